/*
 * Paints a text wrapped to the widget's width and cut to a maximum number of lines. linesFor()
 * does the wrapping both for the height calculation and for painting, so the height reported for a
 * width matches the lines drawn at that width. Nothing is cached: each call lays out the current
 * text in the current font.
 */
#include "ui/shell/clamped_label.h"

#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"

#include <QPainter>
#include <QTextLayout>

namespace corvane::ui {

ClampedLabel::ClampedLabel(const QFont &font, int maxLines, QWidget *parent)
    : QWidget(parent)
    , _maxLines(maxLines)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString &text)
{
    if (_text == text)
        return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QStringList ClampedLabel::linesFor(int width) const
{
    QStringList lines;
    if (_text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a maximum of 3 this holds once two lines are stored. The maximum must be at least 1
        // for it ever to match.
        if (lines.size() == _maxLines - 1) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            const QString rest = _text.mid(line.textStart());
            // simplified() turns line breaks and runs of spaces into single spaces, so the rest
            // can stand on one line.
            lines.append(fontMetrics().elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        lines.append(_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList ClampedLabel::shownLines() const
{
    return linesFor(width());
}

int ClampedLabel::heightForWidth(int width) const
{
    // Empty text gives no lines but still takes the height of one.
    const int lines = qMax<qsizetype>(1, linesFor(width).size());
    return lines * CorvaneText::lineHeight(font());
}

QSize ClampedLabel::sizeHint() const
{
    // The width is that of the whole text on one line. The height is for the current width, raised
    // to 1 because linesFor() returns nothing for 0.
    return {fontMetrics().horizontalAdvance(_text), heightForWidth(qMax(width(), 1))};
}

QSize ClampedLabel::minimumSizeHint() const
{
    return {0, CorvaneText::lineHeight(font())};
}

void ClampedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(CorvaneTheme::of(this).label);
    const int lineHeight = CorvaneText::lineHeight(font());
    int y = 0;
    for (const QString &line : shownLines()) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace corvane::ui
