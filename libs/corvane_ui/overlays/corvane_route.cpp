/*
 * Lays a modal layer over its host and takes it from open() to a single popped signal. open()
 * remembers the focused widget, shows the panel and moves the focus into it; pop() gives the focus
 * back, reports the result, then hides and deletes the route, after a closing animation if one is
 * set. While animating, the route paints a picture of the panel and keeps the live one
 * transparent. _popped guards the single report, _closing tells the two animation directions
 * apart, and a non-null _snapshot makes paintEvent() draw the picture.
 */
#include "overlays/corvane_route.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_palette.h"
#include "theme/metrics.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>

using namespace corvane;

namespace {
const char *const kOverlayHost = "corvaneOverlayHost";
} // namespace

void CorvaneRoute::setOverlayHost(QWidget *host)
{
    host->setProperty(kOverlayHost, true);
}

// A marked widget is its own host. The walk ends at the first window, so a host outside a separate
// dialog window is not used. The widget must not be null, as the fallback dereferences it.
QWidget *CorvaneRoute::overlayHostOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(kOverlayHost).toBool())
            return const_cast<QWidget *>(w);
        if (w->isWindow())
            break;
    }
    return widget->window();
}

CorvaneRoute::CorvaneRoute(QWidget *context)
    : QWidget(overlayHostOf(context))
{
    setObjectName(QStringLiteral("corvane-route"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parentWidget()->rect());
    // The route is not managed by a layout, so it learns of its host's new size through this
    // filter.
    parentWidget()->installEventFilter(this);
    _animation.setDuration(kSheetAnimationMs);
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    _animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_animation, &QVariantAnimation::valueChanged, this, &CorvaneRoute::animationStep);
    // After closing, the route removes itself. After opening, dropping the picture and the effect
    // hands the display back to the live panel, and the empty _snapshot makes a later close grab
    // the panel's current look.
    connect(&_animation, &QVariantAnimation::finished, this, [this] {
        if (_closing) {
            hide();
            deleteLater();
            return;
        }
        _snapshot = QPixmap();
        if (_panel)
            _panel->setGraphicsEffect(nullptr);
        update();
    });
}

CorvaneRoute::~CorvaneRoute()
{
    // Covers a route destroyed with its host: listeners still hear "no value", so a future waiting
    // on the signal completes. After a normal pop() the flag is already set and nothing is sent
    // twice.
    if (!_popped) {
        _popped = true;
        emit popped(QVariant());
    }
}

void CorvaneRoute::setPanel(QWidget *panel)
{
    // The route becomes the panel's parent and so deletes it with itself. _panel is a QPointer and
    // turns null if the panel is destroyed earlier.
    _panel = panel;
    panel->setParent(this);
    placePanel();
}

void CorvaneRoute::setBarrierColor(const QColor &color)
{
    _barrier = color;
    update();
}
void CorvaneRoute::setBarrierDismissible(bool dismissible)
{
    _barrierDismissible = dismissible;
}
void CorvaneRoute::setEscapeDismissible(bool dismissible)
{
    _escapeDismissible = dismissible;
}
void CorvaneRoute::setAnimated(bool animated)
{
    _animated = animated;
}
void CorvaneRoute::setPanelPosition(const std::optional<QPoint> &topLeft)
{
    _position = topLeft;
    placePanel();
}

void CorvaneRoute::setPanelShadow(qreal radius, const QColor &color, qreal dy, qreal blur)
{
    _shadowRadius = radius;
    _shadowColor = color;
    _shadowDy = dy;
    _shadowBlur = blur;
    update();
}

CorvaneRoute *CorvaneRoute::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<CorvaneRoute *>(const_cast<QWidget *>(w)))
            return route;
    }
    return nullptr;
}

QList<CorvaneRoute *> CorvaneRoute::routesOf(const QWidget *window)
{
    QList<CorvaneRoute *> routes;
    const auto all = window->findChildren<CorvaneRoute *>();
    for (CorvaneRoute *route : all) {
        // A popped route may still exist while its closing animation runs, and findChildren() also
        // reaches into child dialogs that are windows of their own; both are left out.
        if (!route->isPopped() && route->window() == window->window())
            routes.append(route);
    }
    return routes;
}

void CorvaneRoute::closeAll(const QWidget *window)
{
    // Newest first, so that each route gives the focus back to the one below it.
    const QList<CorvaneRoute *> routes = routesOf(window);
    for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
        QPointer<CorvaneRoute> route(*it);
        if (!route)
            continue;
        // Without _animated, pop() hides the route immediately; only the deletion waits for the
        // event loop.
        route->_animated = false;
        route->_animation.stop();
        route->pop();
    }
}

void CorvaneRoute::open()
{
    // Must be read before the panel takes the focus below, or pop() would have nothing outside the
    // route to return to.
    _previousFocus = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());
    placePanel();
    show();
    raise();
    // The panel takes the keyboard: its first focusable child, else the panel itself.
    if (_panel) {
        QWidget *first = nullptr;
        const auto children = _panel->findChildren<QWidget *>();
        for (QWidget *w : children) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(_panel) && w->isEnabled()) {
                first = w;
                break;
            }
        }
        if (first) {
            first->setFocus(Qt::PopupFocusReason);
        } else {
            _panel->setFocusPolicy(Qt::StrongFocus);
            _panel->setFocus(Qt::PopupFocusReason);
        }
    }
    // Comes last because startAnimation() grabs the panel, which needs its final size by then.
    if (_animated)
        startAnimation(true);
}

void CorvaneRoute::pop(const QVariant &result)
{
    if (_popped)
        return;
    // Set before the focus change and the signal, since handlers of either may call pop() again.
    _popped = true;
    // Lets clicks reach the widgets behind while the closing animation still runs.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The focus moves before popped is emitted, so a handler that opens another route records the
    // restored widget as its previous focus, not one inside this closing panel.
    if (_previousFocus)
        _previousFocus->setFocus(Qt::PopupFocusReason);
    else if (_panel && _panel->isAncestorOf(QApplication::focusWidget()))
        QApplication::focusWidget()->clearFocus();
    emit popped(result);
    if (_animated && isVisible()) {
        startAnimation(false);
    } else {
        hide();
        deleteLater();
    }
}

void CorvaneRoute::startAnimation(bool opening)
{
    if (!_panel)
        return;
    _closing = !opening;
    // A close that interrupts the opening reuses the picture, as the live panel is already
    // transparent then. Otherwise it is grabbed here, before the effect below hides the panel.
    if (_snapshot.isNull())
        _snapshot = _panel->grab();
    // The live panel stays in place (focus, keys) but invisible while its picture animates.
    auto *effect = new QGraphicsOpacityEffect(_panel);
    effect->setOpacity(0.0);
    _panel->setGraphicsEffect(effect);
    // Read before stop() and the new end values. Closing at 0.4 of the opening runs from 0.4 to 0,
    // without a jump to full opacity first.
    const qreal from = _animation.state() == QAbstractAnimation::Running
                           ? _animation.currentValue().toReal()
                           : (opening ? 0.0 : 1.0);
    _animation.stop();
    _animation.setStartValue(from);
    _animation.setEndValue(opening ? 1.0 : 0.0);
    _animation.start();
}

void CorvaneRoute::animationStep()
{
    update();
}

QRect CorvaneRoute::panelGeometry() const
{
    if (!_panel)
        return {};
    // A panel with equal minimum and maximum sizes, such as the menu's, keeps that size. Others
    // use their sizeHint(), and where height depends on width it is asked again for the width left
    // after limiting to the route, so wrapped text fits. Both are cut to the route's size.
    const bool fixed = _panel->minimumSize() == _panel->maximumSize();
    QSize size = (fixed ? _panel->minimumSize() : _panel->sizeHint()).boundedTo(this->size());
    if (!fixed && _panel->hasHeightForWidth())
        size.setHeight(qMin(height(), _panel->heightForWidth(size.width())));
    // Used as given, with no clamping here; showCorvaneMenu() clamps its point beforehand. Without
    // a position the panel is centred: 300 wide in a route of 800 puts its left edge at 250.
    if (_position)
        return QRect(*_position, size);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void CorvaneRoute::placePanel()
{
    if (_panel)
        _panel->setGeometry(panelGeometry());
}

void CorvaneRoute::resizeEvent(QResizeEvent *)
{
    placePanel();
}

bool CorvaneRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The event is only observed; the host still handles its own resize.
    return false;
}

void CorvaneRoute::paintEvent(QPaintEvent *)
{
    // Outside an animation the barrier is at full strength. _closing keeps the last value, 0, once
    // the closing run has stopped, so a late repaint does not flash the barrier back.
    const qreal t = _animated && (_animation.state() == QAbstractAnimation::Running || _closing)
                        ? _animation.currentValue().toReal()
                        : 1.0;
    QPainter painter(this);
    if (_barrier.alpha() > 0)
        painter.fillRect(rect(), withOpacity(_barrier, t));
    if (!_panel)
        return;
    const QRect box = _panel->geometry();
    // At t = 0.5 the scale is 0.97 + 0.03 * 0.5 = 0.985. The shadow is drawn under the same
    // transform and opacity, so it grows and fades with the picture.
    if (!_snapshot.isNull()) {
        // Fade in while scaling from 0.97 to 1.0 about the panel's centre.
        const qreal scale = kSheetStartScale + (1.0 - kSheetStartScale) * t;
        painter.save();
        painter.setOpacity(t);
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        if (_shadowColor.alpha() > 0)
            paintShadow(painter, box, _shadowRadius, _shadowColor, _shadowDy, _shadowBlur);
        painter.drawPixmap(box.topLeft(), _snapshot);
        painter.restore();
    } else if (_shadowColor.alpha() > 0) {
        paintShadow(painter, box, _shadowRadius, _shadowColor, _shadowDy, _shadowBlur);
    }
}

void CorvaneRoute::mousePressEvent(QMouseEvent *event)
{
    // Only the barrier receives presses here: the panel's children take their own.
    event->accept();
    if (_barrierDismissible && !(_panel && _panel->geometry().contains(event->position().toPoint())))
        pop();
}

void CorvaneRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && _escapeDismissible) {
        event->accept();
        pop();
        return;
    }
    // Keys the panel does not take stay in the route: nothing behind it reacts.
    event->accept();
}

bool CorvaneRoute::focusNextPrevChild(bool next)
{
    QList<QWidget *> chain;
    if (_panel) {
        // The focus chain order, restricted to the panel.
        QWidget *w = _panel;
        do {
            w = w->nextInFocusChain();
            if (_panel->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible()
                && w->isEnabled())
                chain.append(w);
        } while (w != _panel && chain.size() < 5000);
    }
    // Returning true reports the Tab as handled; otherwise the focus could move on to widgets
    // behind the route.
    if (chain.isEmpty())
        return true;
    const int at = chain.indexOf(QApplication::focusWidget());
    const int n = chain.size();
    // Adding n before the modulo keeps the backward step from going negative: with 3 widgets, back
    // from 0 gives (0 - 1 + 3) % 3 = 2, and forward from 2 gives 0. If the focus is outside the
    // chain, Tab enters at the first widget and Backtab at the last.
    const int target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : -1) + n) % n;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
