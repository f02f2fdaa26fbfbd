#pragma once

#include <QWidget>

namespace corvane::ui {

// Text cut to at most `maxLines` lines, the last one ending in an ellipsis when cut.
class ClampedLabel : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(const QFont &font, int maxLines, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return _text; }
    // The lines as shown for the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString _text;
    int _maxLines;
};

} // namespace corvane::ui
