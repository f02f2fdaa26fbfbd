/*
 * Shows a modal sheet and reports how it closed. showSheet() passes a route to the builder,
 * installs the returned widget as the route's panel and returns a future that the route's popped
 * signal completes. The sheet widget stacks heading, scrolling body and action row, and asks for
 * its full unscrolled height in sizeHint(). The route then centres it and cuts that height to the
 * window, which leaves the body to scroll.
 */
#include "overlays/corvane_sheet.h"

#include "controls/corvane_label.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace corvane;

namespace {

// Sizes the sheet: its width, and the height its content needs, at most the window's height - 80.
class SheetRoute : public CorvaneRoute {
public:
    using CorvaneRoute::CorvaneRoute;

protected:
    // Without a panel the rectangle is empty. If the reserve is 80, a 1000 x 600 window and a 480
    // x 700 hint give a height of 520 and a top left corner of (260, 40).
    QRect panelGeometry() const override
    {
        QWidget *p = panel();
        if (!p)
            return {};
        const int maxHeight = qMax(0, height() - kSheetVerticalReserve);
        QSize s = p->sizeHint();
        s.setWidth(qMin(s.width(), width()));
        s.setHeight(qMin(s.height(), maxHeight));
        return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    }
};

} // namespace

CorvaneSheet::CorvaneSheet(const QString &title, QWidget *body, int width, QWidget *parent)
    : QWidget(parent)
    , _width(width)
    , _title(new CorvaneLabel(title, CorvaneTextStyle::Headline))
    , _subtitle(new CorvaneLabel({}, CorvaneTextStyle::Secondary))
    , _body(body)
    , _scroll(new QScrollArea)
    , _actionsRow(new QWidget)
    , _actions(new QHBoxLayout(_actionsRow))
{
    setObjectName(QStringLiteral("corvane-sheet"));
    setAccessibleName(title);
    setFont(CorvaneText::body());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QVBoxLayout;
    head->setContentsMargins(kSheetPadX, kSheetTitleTop, kSheetPadX, kSheetTitleBottom);
    head->setSpacing(kSheetSubtitleGap);
    _title->setObjectName(QStringLiteral("sheet-title"));
    _title->setWordWrap(true);
    _subtitle->setObjectName(QStringLiteral("sheet-subtitle"));
    _subtitle->setWordWrap(true);
    // Hidden until setSubtitle() gets text, so it takes no room in the layout or in sizeHint().
    _subtitle->hide();
    head->addWidget(_title);
    head->addWidget(_subtitle);
    column->addLayout(head);

    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(kSheetPadX, kSheetBodyTop, kSheetPadX, kSheetBodyBottom);
    innerLayout->setSpacing(0);
    if (body)
        innerLayout->addWidget(body);
    _scroll->setObjectName(QStringLiteral("sheet-body"));
    _scroll->setWidget(inner);
    // The inner widget follows the viewport's width, so wrapped text reflows instead of needing
    // the horizontal bar turned off below.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(
        false); // QScrollArea::setWidget() turned it on: the sheet's fill shows
    CorvaneStyle::polishScrollBars(_scroll);
    // The only stretch in the column: when the route cuts the height, the body gives way and the
    // heading and actions keep theirs.
    column->addWidget(_scroll, 1);

    _actions->setContentsMargins(kSheetPadX, kSheetActionsTop, kSheetPadX, kSheetActionsBottom);
    _actions->setSpacing(kSheetActionGap);
    // Stays at index 0 and pushes the buttons right; setActions() relies on it being there.
    _actions->addStretch(1);
    _actionsRow->setObjectName(QStringLiteral("sheet-actions"));
    _actionsRow->hide();
    column->addWidget(_actionsRow);
}

void CorvaneSheet::setTitle(const QString &title)
{
    _title->setText(title);
    setAccessibleName(title);
}

void CorvaneSheet::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
    updateGeometry();
}

// Removal starts after the stretch at index 0. The old widgets are deleted at once, so the new
// list must not contain any of them.
void CorvaneSheet::setActions(const QList<QWidget *> &actions)
{
    while (_actions->count() > 1) {
        QLayoutItem *item = _actions->takeAt(1);
        delete item->widget();
        delete item;
    }
    for (QWidget *a : actions)
        _actions->addWidget(a);
    _actionsRow->setVisible(!actions.isEmpty());
    updateGeometry();
}

void CorvaneSheet::setSheetWidth(int width)
{
    if (_width == width)
        return;
    _width = width;
    updateGeometry();
}

QSize CorvaneSheet::sizeHint() const
{
    // The height the whole body needs without scrolling; the route cuts it to the window.
    const int contentWidth = _width - 2 * kSheetPadX;
    int h = kSheetTitleTop + kSheetTitleBottom + _title->heightForWidth(contentWidth);
    // isVisibleTo() asks whether the label would show once the sheet does; isVisible() would be
    // false while the sheet is not yet on screen.
    if (_subtitle->isVisibleTo(this))
        h += kSheetSubtitleGap + _subtitle->heightForWidth(contentWidth);
    int bodyHeight = 0;
    if (_body) {
        bodyHeight = _body->hasHeightForWidth() ? _body->heightForWidth(contentWidth)
                                                : _body->sizeHint().height();
        bodyHeight = qMax(bodyHeight, _body->minimumSizeHint().height());
    }
    h += kSheetBodyTop + bodyHeight + kSheetBodyBottom;
    if (_actionsRow->isVisibleTo(this))
        h += _actionsRow->sizeHint().height();
    return {_width, h};
}

void CorvaneSheet::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(p.windowBackground);
    // Half a pixel inwards puts the 1 px pen on pixel centres, so the straight edges stay sharp
    // and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSheetRadius,
                            kSheetRadius);
}

namespace corvane::detail {

QFuture<QVariant> showSheet(QWidget *context, const CorvaneSheetBuilder &builder)
{
    // QPromise can only be moved; the shared pointer lets the lambda below keep it alive after
    // this function returns.
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> future = promise->future();

    auto *route = new SheetRoute(context);
    route->setObjectName(QStringLiteral("corvane-sheet-route"));
    route->setAccessibleName(QObject::tr("Close"));
    route->setBarrierColor(QColor::fromRgba(kSheetBarrier));
    route->setBarrierDismissible(true);
    route->setEscapeDismissible(true);
    route->setAnimated(true);
    route->setPanelShadow(kSheetRadius, QColor::fromRgba(kSheetShadow), kSheetShadowOffset,
                          kSheetShadowBlur);
    // Connected before the builder runs and the route opens, so no pop goes unheard. If the route
    // dies without popping, the connection drops the promise, whose destructor cancels the future.
    QObject::connect(route, &CorvaneRoute::popped, route, [promise](const QVariant &result) {
        promise->addResult(result);
        promise->finish();
    });
    QWidget *content = builder(route);
    if (content)
        route->setPanel(content);
    route->open();
    return future;
}

} // namespace corvane::detail
