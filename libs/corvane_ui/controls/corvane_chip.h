// A short text in a rounded box that the user presses: a topic chip (one choice among its
// sibling chips: checkable, and checking one unchecks the others; arrow keys move between them)
// or a starter chip (a prompt to send; a long one wraps onto a few lines and is cut with "…").
// Its text is plain ("&" is shown as it is; see CorvaneClickable). Assistive technology reads a
// button named by its text, checkable for a topic chip.
#pragma once

#include "controls/corvane_clickable.h"
#include "theme/corvane_palette.h"

#include <QStringList>

enum class CorvaneChipKind { Topic, Starter };

// How a kind of chip looks and sizes itself: palette roles and metrics, one row per kind.
struct CorvaneChipLook {
    int radius;
    int padX;
    int padY;
    bool caption;                          // caption text; body text otherwise
    QColor CorvanePalette::*fill;          // the box
    QColor CorvanePalette::*text;          // the label
    QColor CorvanePalette::*checkedText;   // the label of a checked chip
    QColor CorvanePalette::*border;        // a hairline round the box
    QColor CorvanePalette::*checkedBorder; // the hairline of a checked chip
    int maxWidth;                          // the widest box; longer texts wrap or are cut
    int maxLines;                          // lines shown at most
};

class CorvaneChip : public CorvaneClickable {
    Q_OBJECT
public:
    explicit CorvaneChip(const QString &text = {}, CorvaneChipKind kind = CorvaneChipKind::Topic,
                         QWidget *parent = nullptr);

    // The row of the look table for a kind.
    static const CorvaneChipLook &lookOf(CorvaneChipKind kind);

    CorvaneChipKind kind() const { return _kind; }
    // The lines the chip shows in a box `width` wide: wrapped at most to the look's number of
    // lines, the last one cut with "…" when the text goes on.
    QStringList lines(int width) const;
    // What the chip paints now, for tests and the gallery: its fill (with hover and pressed
    // overlays) and its border.
    QColor currentFill() const;
    QColor currentBorder() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    const CorvaneChipLook &look() const { return lookOf(_kind); }

    CorvaneChipKind _kind;
    // The last lines laid out: a layout asks for the same width several times per pass.
    mutable QString _linesText;
    mutable int _linesWidth = -1;
    mutable QStringList _lines;
};
