/*
 * Draws shapes that several controls need and decides when a focus ring shows. The drawing helpers
 * work on a painter the caller has already opened, and save and restore its state so that pens,
 * brushes and hints do not leak into later drawing. The focus functions are a pair:
 * rememberFocusReason() stores a flag as a dynamic property on the widget, and focusVisible()
 * reads it back at paint time.
 */
#include "controls/corvane_paint.h"

#include "theme/metrics.h"
#include "theme/corvane_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QtMath>

namespace corvane {

// Divides by the combined alpha because QColor channels are not premultiplied; two fully
// transparent colours return early, before that division. Half-transparent black on opaque white
// gives alpha 0.5 + 1 * 0.5 = 1 and channels of 0.5, a mid grey.
QColor sourceOver(const QColor &overlay, const QColor &fill)
{
    const qreal a = overlay.alphaF(), b = fill.alphaF();
    const qreal out = a + b * (1 - a);
    if (out <= 0)
        return Qt::transparent;
    auto mix = [&](qreal o, qreal f) { return (o * a + f * b * (1 - a)) / out; };
    return QColor::fromRgbF(mix(overlay.redF(), fill.redF()), mix(overlay.greenF(), fill.greenF()),
                            mix(overlay.blueF(), fill.blueF()), out);
}

void strokeRoundedRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                       qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    // The pen straddles its path, so the path moves in by half the width and its radius shrinks as
    // much: width 2 and radius 8 give a path 1 px inside with radius 7, whose outer edge still has
    // radius 8.
    const qreal h = width / 2;
    const QRectF r = rect.adjusted(h, h, -h, -h);
    painter.drawRoundedRect(r, qMax<qreal>(0, radius - h), qMax<qreal>(0, radius - h));
    painter.restore();
}

void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius)
{
    strokeRoundedRect(painter, rect, radius, CorvaneTheme::palette().accent, kFocusRingWidth);
}

void paintShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, qreal dy,
                 qreal blur)
{
    // A blur approximated by stacked rounded rectangles, each adding a little alpha towards the
    // box: cheap to draw and smooth enough at these sizes.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // At least four steps, so that steps - 1 is never zero. A blur of 16 gives 8 layers, from 6 px
    // outside the moved box to 2 px inside it, with alpha rising from 0.06 to 0.2 of the colour's
    // own.
    const int steps = qMax(4, int(blur / 2));
    const QRectF base = box.translated(0, dy);
    const qreal spread = blur / 2;
    const qreal alphaPerStep = color.alphaF() / steps * 1.6;
    for (int i = 0; i < steps; ++i) {
        const qreal t = qreal(i) / (steps - 1); // 0 outermost .. 1 innermost
        const qreal grow = spread * (1 - t) - spread * 0.25;
        QColor c = color;
        c.setAlphaF(qMin(1.0, alphaPerStep * (0.3 + 0.7 * t * t)));
        painter.setBrush(c);
        painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow),
                                radius + qMax<qreal>(0, grow), radius + qMax<qreal>(0, grow));
    }
    painter.restore();
}

void paintSpinner(QPainter &painter, const QPointF &centre, qreal radius, int phase,
                  const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = qMax<qreal>(1.5, radius * 0.22);
    for (int i = 0; i < kSpinnerSpokes; ++i) {
        // Spoke i trails the leading spoke by i steps and fades with it.
        const int age = (phase - i + kSpinnerSpokes) % kSpinnerSpokes;
        QColor c = color;
        // The leading spoke keeps the full alpha and the oldest, at age kSpinnerSpokes - 1, a
        // quarter of it.
        c.setAlphaF(color.alphaF() * (1.0 - 0.75 * age / (kSpinnerSpokes - 1)));
        // Spoke 0 points straight up; as y grows downwards, higher numbers follow clockwise.
        const qreal angle = 2 * M_PI * i / kSpinnerSpokes - M_PI / 2;
        const QPointF dir(qCos(angle), qSin(angle));
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + dir * radius * 0.5, centre + dir * (radius - width / 2));
    }
    painter.restore();
}

bool focusVisible(const QWidget *widget)
{
    // The gallery shows several rings at once, though only one widget can hold the focus.
    if (widget->property("_corvane_force_focus_ring").toBool())
        return true;
    if (!widget->hasFocus())
        return false;
    return widget->property("_corvane_focus_visible").toBool();
}

void rememberFocusReason(QWidget *widget, Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
        widget->setProperty("_corvane_focus_visible", false);
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::MenuBarFocusReason:
        break; // focus comes back as it was shown before
    default:   // Tab, Backtab, shortcuts, popups and programmatic focus
        widget->setProperty("_corvane_focus_visible", true);
        break;
    }
}

} // namespace corvane
