// A modal route inside the window's overlay layer. It covers the whole window with a
// barrier, centres or places one panel, keeps the keyboard inside (Tab cycles within the route),
// and closes once with a result (an invalid QVariant is "no value"). The future of the opener
// completes when the route is popped; the closing animation runs on afterwards.
#pragma once

#include <QPointer>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

class CorvaneRoute : public QWidget {
    Q_OBJECT
public:
    // The route belongs to `context`'s overlay host (see setOverlayHost; the window when there is
    // none) and covers it; it shows when open() is called.
    explicit CorvaneRoute(QWidget *context);
    ~CorvaneRoute() override;

    // The panel: a child of the route, placed by placePanel().
    void setPanel(QWidget *panel);
    QWidget *panel() const { return _panel; }

    void setBarrierColor(const QColor &color);
    void setBarrierDismissible(bool dismissible); // a click on the barrier closes with no value
    void setEscapeDismissible(bool dismissible);  // Escape closes with no value
    void setAnimated(bool animated); // kSheetAnimationMs fade and scale from kSheetStartScale
    // The panel's shadow, painted by the route around the panel.
    void setPanelShadow(qreal radius, const QColor &color, qreal dy, qreal blur);
    // Where the panel goes: centred in the window (the default) or with its top-left at a point.
    void setPanelPosition(const std::optional<QPoint> &topLeft);

    void open();
    // Pops the route with `result` (no value when invalid). Only the first call counts.
    void pop(const QVariant &result = {});
    bool isPopped() const { return _popped; }
    bool isAnimating() const { return _animation.state() == QAbstractAnimation::Running; }
    // The route that contains `widget`, or nullptr.
    static CorvaneRoute *of(const QWidget *widget);
    // The routes open in `window` (at any depth), oldest first.
    static QList<CorvaneRoute *> routesOf(const QWidget *window);
    // Pops every route open in `window` with no value, at once (no closing animation).
    static void closeAll(const QWidget *window);

    // Routes opened from inside `host` become its children and cover it, not the whole window,
    // so that siblings stacked above the host (an update screen) stay above every overlay.
    static void setOverlayHost(QWidget *host);
    // The nearest overlay host around `widget`, else its window.
    static QWidget *overlayHostOf(const QWidget *widget);

signals:
    // Once, when the route is popped (or destroyed before it was).
    void popped(const QVariant &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // The panel's geometry for the route's current size.
    virtual QRect panelGeometry() const;

private:
    void placePanel();
    void startAnimation(bool opening);
    void animationStep();

    QPointer<QWidget> _panel;
    QPointer<QWidget> _previousFocus;
    QColor _barrier = Qt::transparent;
    bool _barrierDismissible = true;
    bool _escapeDismissible = true;
    bool _animated = false;
    bool _popped = false;
    bool _closing = false;
    std::optional<QPoint> _position;
    qreal _shadowRadius = 0;
    QColor _shadowColor = Qt::transparent;
    qreal _shadowDy = 0;
    qreal _shadowBlur = 0;
    QVariantAnimation _animation; // 0 hidden .. 1 shown
    QPixmap _snapshot;            // the panel while it animates
};
