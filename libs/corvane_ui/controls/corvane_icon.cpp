/*
 * Draws the symbol set as vector paths and wraps it in a small widget. drawing() builds a symbol
 * in grid units as a stroked part and a filled part; paintCorvaneSymbol() fits the grid to a box
 * and paints both in one colour. The pixmap function and CorvaneIcon::paintEvent() both go through
 * that painter, so a symbol has the same shape in either. The enum's order is shared with the list
 * and name functions, which work on the numeric values.
 */
#include "controls/corvane_icon.h"

#include "theme/corvane_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Side of the square grid in which the symbol coordinates are given, with y growing downwards; the
// painter scales it to the wanted size.
constexpr qreal kGrid = 24.0;

// Joins the points in order and leaves the path open; a caller that needs a closed outline calls
// closeSubpath() itself.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

QPainterPath circle(QPointF c, qreal r)
{
    QPainterPath path;
    path.addEllipse(c, r, r);
    return path;
}

QPainterPath roundRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// An arrow head at `tip`, pointing along `direction` (a unit vector).
QPainterPath arrowHead(QPointF tip, QPointF direction, qreal length)
{
    // Each barb is the vector back from the tip, turned 40 degrees to one side. For direction (1,
    // 0) and length 4.2, back is (-4.2, 0) and the barbs end about 3.2 behind the tip and 2.7 to
    // either side.
    const qreal angle = qDegreesToRadians(40.0);
    auto rotate = [](QPointF v, qreal a) {
        return QPointF(v.x() * qCos(a) - v.y() * qSin(a), v.x() * qSin(a) + v.y() * qCos(a));
    };
    const QPointF back(-direction.x() * length, -direction.y() * length);
    return polyline({tip + rotate(back, angle), tip, tip + rotate(back, -angle)});
}

// The two parts of a symbol, in grid units. Stroked lines get a width that depends on the painted
// size, while filled shapes such as dots keep their proportion to the grid.
struct Drawing {
    QPainterPath stroke; // outlined with the symbol's line width
    QPainterPath fill;   // filled
};

// Builds the paths anew on each call. There is no default case: a symbol without a case here gives
// an empty drawing, and nothing is painted for it.
Drawing drawing(CorvaneSymbol s)
{
    Drawing d;
    switch (s) {
    case CorvaneSymbol::ChevronDown:
        d.stroke = polyline({{6, 9}, {12, 15}, {18, 9}});
        break;
    case CorvaneSymbol::ChevronUp:
        d.stroke = polyline({{6, 15}, {12, 9}, {18, 15}});
        break;
    case CorvaneSymbol::ChevronLeft:
        d.stroke = polyline({{15, 6}, {9, 12}, {15, 18}});
        break;
    case CorvaneSymbol::ChevronRight:
        d.stroke = polyline({{9, 6}, {15, 12}, {9, 18}});
        break;
    case CorvaneSymbol::Checkmark:
        d.stroke = polyline({{5, 12.5}, {10, 17.5}, {19, 6.5}});
        break;
    case CorvaneSymbol::Xmark:
        d.stroke = polyline({{6, 6}, {18, 18}});
        // addPath() starts a separate subpath, so no line joins the end of the first stroke to the
        // start of the second.
        d.stroke.addPath(polyline({{18, 6}, {6, 18}}));
        break;
    case CorvaneSymbol::Plus:
        d.stroke = polyline({{12, 5}, {12, 19}});
        d.stroke.addPath(polyline({{5, 12}, {19, 12}}));
        break;
    case CorvaneSymbol::Minus:
        d.stroke = polyline({{5, 12}, {19, 12}});
        break;
    case CorvaneSymbol::Ellipsis:
        // The outer dots sit 6.5 units either side of the middle one at x = 12, which keeps the
        // row centred.
        d.fill = circle({5.5, 12}, 1.8);
        d.fill.addPath(circle({12, 12}, 1.8));
        d.fill.addPath(circle({18.5, 12}, 1.8));
        break;
    case CorvaneSymbol::Television:
        d.stroke = roundRect(2.5, 4, 19, 13, 2.5);
        d.stroke.addPath(polyline({{8, 20.5}, {16, 20.5}}));
        break;
    case CorvaneSymbol::SquareStack: {
        const QPainterPath front = roundRect(3, 8, 13, 13, 2.5);
        const QPainterPath back = roundRect(8, 3, 13, 13, 2.5);
        // The back square shows only where the front one does not cover it.
        QPainterPath cover = roundRect(1.2, 6.2, 16.6, 16.6, 3.5);
        QPainterPath visible;
        visible.addRect(0, 0, kGrid, kGrid);
        d.stroke = front;
        d.fill = QPainterPathStroker().createStroke(back).intersected(visible.subtracted(cover));
        break;
    }
    case CorvaneSymbol::DocMagnifier: {
        QPainterPath doc = polyline({{14, 3}, {5.5, 3}});
        doc.quadTo(4.5, 3, 4.5, 4);
        doc.lineTo(4.5, 20);
        doc.quadTo(4.5, 21, 5.5, 21);
        doc.lineTo(18.5, 21);
        doc.quadTo(19.5, 21, 19.5, 20);
        doc.lineTo(19.5, 8.5);
        // From the right edge the path cuts diagonally to the top, then runs down and back across
        // to (19.5, 8.5), which draws the folded corner.
        doc.lineTo(14, 3);
        doc.lineTo(14, 8.5);
        doc.lineTo(19.5, 8.5);
        d.stroke = doc;
        d.stroke.addPath(circle({11, 13.5}, 3.2));
        // The handle starts 2.4 right of and below the lens centre, about 3.4 away, so it begins
        // just outside the ring of radius 3.2.
        d.stroke.addPath(polyline({{13.4, 15.9}, {16, 18.5}}));
        break;
    }
    case CorvaneSymbol::Person: {
        d.stroke = circle({12, 8}, 4);
        QPainterPath body;
        body.moveTo(4.5, 20.5);
        body.cubicTo(4.5, 15.5, 8, 13.5, 12, 13.5);
        body.cubicTo(16, 13.5, 19.5, 15.5, 19.5, 20.5);
        body.closeSubpath();
        d.stroke.addPath(body);
        break;
    }
    case CorvaneSymbol::Person2: {
        d.stroke = circle({9, 8.5}, 3.3);
        QPainterPath body;
        body.moveTo(2.5, 20);
        body.cubicTo(2.5, 15.5, 5.5, 14, 9, 14);
        body.cubicTo(12.5, 14, 15.5, 15.5, 15.5, 20);
        body.closeSubpath();
        d.stroke.addPath(body);
        QPainterPath backHead;
        backHead.arcMoveTo(QRectF(13.8, 4.8, 5.8, 5.8), 140);
        // Qt measures these angles anticlockwise from three o'clock, so a negative sweep runs
        // clockwise. From 140 degrees it ends at -150, the same as 210, leaving a 70 degree gap on
        // the left, towards the front head.
        backHead.arcTo(QRectF(13.8, 4.8, 5.8, 5.8), 140, -290);
        d.stroke.addPath(backHead);
        QPainterPath backBody;
        backBody.moveTo(16.8, 13.6);
        backBody.cubicTo(19.6, 13.8, 21.5, 15.5, 21.5, 19);
        backBody.lineTo(18.5, 19);
        d.stroke.addPath(backBody);
        break;
    }
    case CorvaneSymbol::InfoCircle:
        d.stroke = circle({12, 12}, 9);
        d.stroke.addPath(polyline({{12, 11}, {12, 16.5}}));
        // The dot is a filled circle, so its radius stays 1.2 units whatever the line width.
        d.fill = circle({12, 7.9}, 1.2);
        break;
    case CorvaneSymbol::Magnifier:
        d.stroke = circle({10.5, 10.5}, 6.2);
        d.stroke.addPath(polyline({{15, 15}, {20, 20}}));
        break;
    case CorvaneSymbol::CloudUp: {
        QPainterPath cloud = circle({8.5, 13.5}, 4.5);
        // The shapes are united so that only the outer contour is stroked; separate circles would
        // show their arcs inside the cloud. The rectangle ends at y = 18, level with the bottoms
        // of the left and right circles, which gives the cloud a flat base.
        cloud = cloud.united(circle({13.5, 10.5}, 5.5));
        cloud = cloud.united(circle({17.5, 14}, 4));
        cloud = cloud.united(roundRect(8.5, 12, 9, 6, 0));
        d.stroke = cloud.simplified();
        d.stroke.addPath(polyline({{12.5, 16}, {12.5, 10.5}}));
        d.stroke.addPath(polyline({{10.3, 12.6}, {12.5, 10.4}, {14.7, 12.6}}));
        break;
    }
    case CorvaneSymbol::Box:
        d.stroke = roundRect(3, 4.5, 18, 4.5, 1.5);
        d.stroke.addPath(roundRect(4.5, 9, 15, 11, 2));
        d.stroke.addPath(polyline({{10, 13}, {14, 13}}));
        break;
    case CorvaneSymbol::LockShield: {
        QPainterPath shield;
        shield.moveTo(12, 2.8);
        shield.lineTo(19.5, 5.6);
        shield.lineTo(19.5, 11.5);
        shield.cubicTo(19.5, 16, 16.5, 19.4, 12, 21.2);
        shield.cubicTo(7.5, 19.4, 4.5, 16, 4.5, 11.5);
        shield.lineTo(4.5, 5.6);
        shield.closeSubpath();
        d.stroke = shield;
        d.fill = roundRect(9, 11, 6, 4.6, 1);
        QPainterPath shackle;
        shackle.moveTo(10.3, 11);
        shackle.lineTo(10.3, 9.8);
        // The arc starts at 180 degrees, exactly where the line before it ended at (10.3, 9.8),
        // and runs clockwise over the top to (13.7, 9.8). If the rectangle moved without the
        // lines, arcTo() would add a connecting segment.
        shackle.arcTo(QRectF(10.3, 8.1, 3.4, 3.4), 180, -180);
        shackle.lineTo(13.7, 11);
        d.stroke.addPath(shackle);
        break;
    }
    case CorvaneSymbol::Lock: {
        d.stroke = roundRect(5.5, 10.5, 13, 10, 2);
        QPainterPath shackle;
        shackle.moveTo(8.5, 10.5);
        shackle.lineTo(8.5, 7.5);
        // Built like the shield's shackle: the rectangle's left middle, (8.5, 7.5), is the end of
        // the upright, and the half turn finishes above the other one.
        shackle.arcTo(QRectF(8.5, 4, 7, 7), 180, -180);
        shackle.lineTo(15.5, 10.5);
        d.stroke.addPath(shackle);
        break;
    }
    case CorvaneSymbol::ExclamationTriangle: {
        QPainterPath tri;
        tri.moveTo(10.3, 4.4);
        // The corners are rounded by control points that lie beyond the curve: the top one is at y
        // = 1.8, but the curve peaks halfway between 4.4 and 1.8, at 3.1.
        tri.quadTo(12, 1.8, 13.7, 4.4);
        tri.lineTo(21, 17.6);
        tri.quadTo(22.3, 20.3, 19.4, 20.3);
        tri.lineTo(4.6, 20.3);
        tri.quadTo(1.7, 20.3, 3, 17.6);
        tri.closeSubpath();
        d.stroke = tri;
        d.stroke.addPath(polyline({{12, 9}, {12, 13.5}}));
        d.fill = circle({12, 16.6}, 1.2);
        break;
    }
    case CorvaneSymbol::CheckCircle:
        d.stroke = circle({12, 12}, 9);
        d.stroke.addPath(polyline({{8, 12.3}, {11, 15.2}, {16, 9}}));
        break;
    case CorvaneSymbol::XCircle:
        d.stroke = circle({12, 12}, 9);
        d.stroke.addPath(polyline({{9, 9}, {15, 15}}));
        d.stroke.addPath(polyline({{15, 9}, {9, 15}}));
        break;
    case CorvaneSymbol::ArrowClockwise: {
        const QRectF r(4.5, 4.5, 15, 15);
        // A clockwise turn from 110 degrees that ends at -190, the same as 170, so the circle
        // stays open for 60 degrees at the upper left.
        const qreal start = 110, sweep = -300;
        QPainterPath arc;
        arc.arcMoveTo(r, start);
        arc.arcTo(r, start, sweep);
        d.stroke = arc;
        const qreal end = qDegreesToRadians(start + sweep);
        const QPointF tip = arc.currentPosition();
        // The direction is the circle's clockwise tangent with y pointing down. At -190 degrees it
        // is about (0.17, -0.98), nearly straight up, as expected on the left side of the circle.
        d.stroke.addPath(arrowHead(tip, QPointF(qSin(end), qCos(end)), 4.2));
        break;
    }
    case CorvaneSymbol::ArrowUpRight:
        d.stroke = polyline({{6.5, 17.5}, {17, 7}});
        d.stroke.addPath(polyline({{8.5, 7}, {17, 7}, {17, 15.5}}));
        break;
    case CorvaneSymbol::Paperplane: {
        QPainterPath plane = polyline({{3, 11}, {21, 3}, {13, 21}, {11, 13}});
        // Closing joins the last point to the first, so that corner gets a proper line join too.
        plane.closeSubpath();
        d.stroke = plane;
        d.stroke.addPath(polyline({{11, 13}, {21, 3}}));
        break;
    }
    case CorvaneSymbol::Trash:
        d.stroke = polyline({{3.5, 6}, {20.5, 6}});
        d.stroke.addPath(polyline({{9, 6}, {9, 3.5}, {15, 3.5}, {15, 6}}));
        d.stroke.addPath(polyline({{5.8, 6}, {6.8, 20.5}, {17.2, 20.5}, {18.2, 6}}));
        d.stroke.addPath(polyline({{10, 10}, {10, 17}}));
        d.stroke.addPath(polyline({{14, 10}, {14, 17}}));
        break;
    case CorvaneSymbol::Bubble: {
        QPainterPath bubble;
        bubble.moveTo(7, 4);
        bubble.lineTo(17, 4);
        bubble.quadTo(21, 4, 21, 8);
        bubble.lineTo(21, 12.5);
        bubble.quadTo(21, 16.5, 17, 16.5);
        bubble.lineTo(11, 16.5);
        // These two lines leave the bottom edge for the tail's tip and come back to it further
        // left, where the rounded corner continues.
        bubble.lineTo(6.5, 20.5);
        bubble.lineTo(7, 16.5);
        bubble.quadTo(3, 16.5, 3, 12.5);
        bubble.lineTo(3, 8);
        bubble.quadTo(3, 4, 7, 4);
        d.stroke = bubble;
        break;
    }
    case CorvaneSymbol::Clock:
        d.stroke = circle({12, 12}, 9);
        d.stroke.addPath(polyline({{12, 6.5}, {12, 12}, {15.5, 14.5}}));
        break;
    case CorvaneSymbol::ChartBar:
        // In each bar y plus height is 20, so the three share a baseline; keep that sum when
        // changing a height.
        d.stroke = roundRect(4, 12, 4, 8, 1);
        d.stroke.addPath(roundRect(10, 8, 4, 12, 1));
        d.stroke.addPath(roundRect(16, 4, 4, 16, 1));
        break;
    }
    return d;
}

} // namespace

QList<CorvaneSymbol> corvaneSymbols()
{
    QList<CorvaneSymbol> all;
    // Relies on the enumerators being consecutive from zero with ChartBar last; a symbol added
    // after it needs this bound moved.
    for (int i = 0; i <= int(CorvaneSymbol::ChartBar); ++i)
        all.append(CorvaneSymbol(i));
    return all;
}

QString corvaneSymbolName(CorvaneSymbol s)
{
    // Indexed by the enumerator's value, so the entries must follow the enum's order and there
    // must be one for each symbol.
    static const char *const names[] = {"chevron-down",   "chevron-up",   "chevron-left",
                                        "chevron-right",  "checkmark",    "xmark",
                                        "plus",           "minus",        "ellipsis",
                                        "television",     "square-stack", "doc-magnifier",
                                        "person",         "person-2",     "info-circle",
                                        "magnifier",      "cloud-up",     "box",
                                        "lock-shield",    "lock",         "exclamation-triangle",
                                        "check-circle",   "x-circle",     "arrow-clockwise",
                                        "arrow-up-right", "paperplane",   "trash",
                                        "bubble",         "clock",        "chart-bar"};
    return QString::fromLatin1(names[int(s)]);
}

void paintCorvaneSymbol(QPainter &painter, CorvaneSymbol symbol, const QRectF &box,
                        const QColor &color)
{
    const Drawing d = drawing(symbol);
    // The shorter side sets the scale. The line width is chosen in box units, then divided by the
    // scale because the painter multiplies it again: a 12 unit box has scale 0.5 and width 1.1,
    // stored as 2.2 grid units, while a 24 unit box gets about 1.7.
    const qreal scale = qMin(box.width(), box.height()) / kGrid;
    // About one fourteenth of the size, never thinner than one device-independent pixel.
    const qreal lineWidth = qMax(1.1, qMin(box.width(), box.height()) / 14.0) / scale;
    // Paired with restore() at the end, so the caller's transform, pen, brush and render hints
    // come back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the grid in a box that is not square: in one of 40 by 24 at the origin the scale is
    // 1 and the grid starts at x = 8. The move comes before the scaling so that the offset is not
    // scaled.
    painter.translate(box.center().x() - kGrid * scale / 2, box.center().y() - kGrid * scale / 2);
    painter.scale(scale, scale);
    if (!d.stroke.isEmpty()) {
        painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(d.stroke);
    }
    if (!d.fill.isEmpty()) {
        if (symbol == CorvaneSymbol::SquareStack) {
            // The back square's visible part is a stroke outline: fill it with the line width.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // A pen stroke cannot be intersected with another shape, so the stroke is first turned
            // into an area and then cut.
            QPainterPathStroker stroker;
            stroker.setWidth(lineWidth);
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            const QPainterPath back = roundRect(8, 3, 13, 13, 2.5);
            QPainterPath visible;
            visible.addRect(0, 0, kGrid, kGrid);
            // The cut-out reaches 1.4 units beyond the front square: its right edge is at 17.4
            // against 16. At size 24 half the line width is about 0.86, which leaves a gap of
            // roughly 0.5 between the squares.
            visible = visible.subtracted(roundRect(1.6, 6.6, 15.8, 15.8, 3.6));
            painter.drawPath(stroker.createStroke(back).intersected(visible));
        } else {
            // The pen from the stroke step may still be set and would enlarge the filled shape by
            // half its width.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(d.fill);
        }
    }
    painter.restore();
}

QPixmap corvaneSymbolPixmap(CorvaneSymbol symbol, int size, const QColor &color, qreal dpr)
{
    // The pixmap is allocated in device pixels but painted in logical ones: size 15 at ratio 2
    // gives 30 by 30 pixels, and the symbol is still drawn into a 15 by 15 box.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCorvaneSymbol(painter, symbol, QRectF(0, 0, size, size), color);
    return pixmap;
}

CorvaneIcon::CorvaneIcon(CorvaneSymbol symbol, int size, QWidget *parent)
    : QWidget(parent)
    , _symbol(symbol)
    , _size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Lets clicks and hover reach the widget underneath, such as a control that contains the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CorvaneIcon::setSymbol(CorvaneSymbol symbol)
{
    if (_symbol == symbol)
        return;
    _symbol = symbol;
    update();
}

void CorvaneIcon::setIconSize(int size)
{
    if (_size == size)
        return;
    _size = size;
    // sizeHint() follows the icon size, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void CorvaneIcon::setRole(CorvaneRole role)
{
    // Returns early only if no fixed colour is set; otherwise even the same role must go on to
    // clear that colour.
    if (!_color && _role == role)
        return;
    _role = role;
    _color.reset();
    update();
}

void CorvaneIcon::setColor(const QColor &color)
{
    if (_color == color)
        return;
    _color = color;
    update();
}

QColor CorvaneIcon::color() const
{
    // A fixed colour wins over the role; the role is looked up at each call, so it follows the
    // current theme.
    return _color.value_or(CorvaneTheme::of(this).role(_role));
}

QSize CorvaneIcon::sizeHint() const
{
    return {_size, _size};
}

void CorvaneIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centres the icon at its own size even if the widget is larger: in a width of 20, size 15
    // starts at x = 2.5.
    const QRectF box(QPointF((width() - _size) / 2.0, (height() - _size) / 2.0),
                     QSizeF(_size, _size));
    paintCorvaneSymbol(painter, _symbol, box, color());
}
