// The push button in four kinds. clicked() is onPressed; a disabled or busy button
// takes neither focus, clicks nor keys.
#pragma once

#include "controls/corvane_clickable.h"
#include "theme/corvane_palette.h"

#include <QBasicTimer>

enum class CorvaneButtonKind { Primary, Secondary, Destructive, Plain };

// How a kind of button looks: palette roles only, one row per kind.
struct CorvaneButtonLook {
    QColor CorvanePalette::*fill;    // nullptr: no fill
    QColor CorvanePalette::*text;    // the label, and the spinner while busy
    bool border;                     // a separator hairline round the fill
    QColor CorvanePalette::*hover;   // laid over the fill under the pointer
    QColor CorvanePalette::*pressed; // laid over the fill while pressed
    QColor CorvanePalette::*spinner; // the busy spinner
    bool ringInside;                 // the fill steps inside the focus ring (an accent fill)
};

class CorvaneButton : public CorvaneClickable {
    Q_OBJECT
public:
    explicit CorvaneButton(const QString &label = {},
                           CorvaneButtonKind kind = CorvaneButtonKind::Secondary,
                           QWidget *parent = nullptr);

    // The row of the look table for a kind.
    static const CorvaneButtonLook &lookOf(CorvaneButtonKind kind);

    void setKind(CorvaneButtonKind kind);
    void setCompact(bool compact);
    void setBusy(bool busy);
    CorvaneButtonKind kind() const { return _kind; }
    bool isCompact() const { return _compact; }

    // The fill the button shows now (kind, hover and pressed overlays), for tests and the gallery.
    QColor currentFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    CorvaneButtonKind _kind;
    bool _compact = false;
    int _spinnerPhase = 0;
    QBasicTimer _spinnerTimer;
};
