// Painting helpers shared by the kit's controls.
#pragma once

#include <QColor>
#include <QRectF>
#include <Qt>

class QPainter;
class QWidget;

namespace corvane {

// `overlay` drawn source-over on `fill` (a hover or pressed tint on a control's fill).
QColor sourceOver(const QColor &overlay, const QColor &fill);
// A rounded border of `width` in `color`, drawn inside `rect`.
void strokeRoundedRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                       qreal width = 1.0);
// The accent focus ring, kFocusRingWidth wide, drawn inside `rect` (it replaces the control's
// border).
void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius);
// A soft shadow under a rounded box: `color` at the centre, fading over `blur` px, moved down by `dy`.
void paintShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, qreal dy,
                 qreal blur);
// The macOS-style activity indicator: twelve spokes, the leading one at `phase` (0..11) darkest.
void paintSpinner(QPainter &painter, const QPointF &centre, qreal radius, int phase,
                  const QColor &color);
// True when `widget` has keyboard focus that a person should see (not after a mouse click).
bool focusVisible(const QWidget *widget);
// Called from focusInEvent: remembers whether the focus came from the keyboard.
void rememberFocusReason(QWidget *widget, Qt::FocusReason reason);

} // namespace corvane
