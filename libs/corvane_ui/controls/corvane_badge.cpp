/*
 * Measures and paints a small rounded label whose text and faint fill share one tone colour. The
 * widget's own paint event and callers without a widget go through the same static sizing and
 * painting functions, so a badge looks the same in both places. Those two functions must keep
 * using the same caption font, or the text would no longer fit the box measured for it.
 */
#include "controls/corvane_badge.h"

#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QFontMetrics>
#include <QPainter>

using namespace corvane;

CorvaneBadge::CorvaneBadge(const QString &text, CorvaneTone tone, QWidget *parent)
    : QWidget(parent)
    , _text(text)
    , _tone(tone)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void CorvaneBadge::setText(const QString &text)
{
    if (_text == text)
        return;
    _text = text;
    setAccessibleName(text);
    // The size hint follows the text, so the layout has to ask again; a new tone needs only a
    // repaint.
    updateGeometry();
    update();
}

void CorvaneBadge::setTone(CorvaneTone tone)
{
    if (_tone == tone)
        return;
    _tone = tone;
    update();
}

QSize CorvaneBadge::sizeFor(const QString &text)
{
    const QFont font = CorvaneText::caption(QFont::DemiBold);
    const QFontMetrics fm(font);
    return {fm.horizontalAdvance(text) + 2 * kBadgePadX,
            CorvaneText::lineHeight(font) + 2 * kBadgePadY};
}

QSize CorvaneBadge::sizeHint() const
{
    return sizeFor(_text);
}

void CorvaneBadge::paint(QPainter &painter, const QRectF &box, const QString &text, CorvaneTone t)
{
    const QColor tone = CorvaneTheme::palette().tone(t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tone, kBadgeFillOpacity));
    const qreal radius = qMin<qreal>(kBadgeRadius, box.height() / 2);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(tone);
    painter.setFont(CorvaneText::caption(QFont::DemiBold));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

void CorvaneBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSize s = sizeHint();
    // Spare height is left empty and the badge centred in it: a hint of 18 in a height of 30
    // starts at 6.
    paint(painter, QRectF(0, (height() - s.height()) / 2.0, width(), s.height()), _text, _tone);
}
