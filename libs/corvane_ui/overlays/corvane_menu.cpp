/*
 * Shows a list of items as a pop-up panel in a CorvaneRoute and runs the callback of the chosen
 * one. showCorvaneMenu() builds the rows, measures them, fixes the panel's size and clamps its
 * position before opening the route. Mouse and keyboard meet in MenuPanel: rows only report
 * hovering and clicks, while the panel moves the highlight and calls choose. The highlight is
 * stored in the rows themselves, so there is no separate current index to keep in step. The
 * returned future finishes when the route is popped, before the item's callback runs.
 */
#include "overlays/corvane_menu.h"

#include "overlays/corvane_route.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace corvane;

namespace corvane {

// The outer qMax keeps each upper bound from falling below kMenuEdgeMargin, as qBound needs min <=
// max; a panel too big for the window then starts at the margin. With a margin of 8, a window 400
// wide and a panel 150 wide, maxX is 242, so a wanted x of 300 becomes 242 and an x of 2 becomes
// 8.
QPoint menuPosition(const QPoint &position, const QSize &panel, const QSize &window)
{
    const int maxX = qMax(kMenuEdgeMargin, window.width() - panel.width() - kMenuEdgeMargin);
    const int maxY = qMax(kMenuEdgeMargin, window.height() - panel.height() - kMenuEdgeMargin);
    return {qBound(kMenuEdgeMargin, position.x(), maxX),
            qBound(kMenuEdgeMargin, position.y(), maxY)};
}

// The cap is applied last and so beats minWidth: with a cap of 320, a widest row of 90 and a
// minWidth of 400 give 320.
int menuWidth(int widestRow, int minWidth)
{
    return qMin(qMax(widestRow, minWidth), kMenuMaxWidth);
}

} // namespace corvane

CorvaneMenuRow::CorvaneMenuRow(const CorvaneMenuItem &item, bool reserveIcon, QWidget *parent)
    : QWidget(parent)
    , _item(item)
    , _reserveIcon(reserveIcon)
{
    // Set before anything is measured, because sizeHint() and paintEvent() both work from font().
    setFont(CorvaneText::body());
    setAccessibleName(item.label);
    setAttribute(Qt::WA_Hover);
}

QSize CorvaneMenuRow::sizeHint() const
{
    const QFontMetrics fm(font());
    int w = 2 * kMenuRowPadX + fm.horizontalAdvance(_item.label);
    if (_reserveIcon)
        w += kMenuIconSize + kMenuIconGap;
    return {w, CorvaneText::lineHeight(font()) + 2 * kMenuRowPadY};
}

void CorvaneMenuRow::setHovered(bool hovered)
{
    // MenuPanel::hover() calls this on every row for each move; the early return limits repainting
    // to the rows that change.
    if (_hovered == hovered)
        return;
    _hovered = hovered;
    update();
}

void CorvaneMenuRow::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accent);
        painter.drawRoundedRect(rect(), kMenuRowRadius, kMenuRowRadius);
    }
    const QColor fg = _hovered ? p.onAccent : p.label;
    int x = kMenuRowPadX;
    // The icon is drawn at the unshifted x, and the label moves right whenever the slot is
    // reserved, even in a row without an icon, so that the labels line up.
    if (_item.icon) {
        paintCorvaneSymbol(painter, *_item.icon,
                           QRectF(x, (height() - kMenuIconSize) / 2.0, kMenuIconSize, kMenuIconSize),
                           fg);
    }
    if (_reserveIcon)
        x += kMenuIconSize + kMenuIconGap;
    painter.setPen(fg);
    painter.setFont(font());
    const QRect textBox(x, 0, width() - x - kMenuRowPadX, height());
    // Text is cut with an ellipsis when the menu's width was capped below what this row asked for.
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(_item.label, Qt::ElideRight, textBox.width()));
}

void CorvaneMenuRow::enterEvent(QEnterEvent *)
{
    // The row does not highlight itself: the panel must also clear a highlight that the arrow keys
    // left on another row.
    emit hoverRequested();
}

void CorvaneMenuRow::leaveEvent(QEvent *)
{
    setHovered(false);
}

void CorvaneMenuRow::mousePressEvent(QMouseEvent *event)
{
    // QWidget ignores presses by default, which would pass this one up through the parents towards
    // the route.
    event->accept();
}

void CorvaneMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The choice is made on release, so pressing a row and dragging off it before letting go
    // chooses nothing.
    if (rect().contains(event->position().toPoint()))
        emit chosen();
}

namespace {

// The menu's surface and keyboard handler. showCorvaneMenu() fills rows and choose before the
// route opens; an index passed to choose must be a valid position in rows.
class MenuPanel : public QWidget {
public:
    explicit MenuPanel(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("corvane-menu"));
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<CorvaneMenuRow *> rows;
    std::function<void(int)> choose;
    QScrollArea *scroll = nullptr; // holds the rows; scrolls when they outgrow the window

    int hoveredIndex() const
    {
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->isHovered())
                return i;
        return -1;
    }
    // Highlights one row and clears the rest; an index outside the list clears them all. With zero
    // margins the list scrolls no further than needed to show the row.
    void hover(int index)
    {
        for (int i = 0; i < rows.size(); ++i)
            rows[i]->setHovered(i == index);
        if (scroll && index >= 0 && index < rows.size())
            scroll->ensureWidgetVisible(rows[index], 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CorvanePalette &p = CorvaneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(p.separator, 1));
        painter.setBrush(p.menuBackground);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kMenuRadius,
                                kMenuRadius);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // n is at least 1, since showCorvaneMenu() returns early without items. The arrows stop at
        // the ends instead of wrapping: with 4 rows, Down goes from none to 0 and stays at 3,
        // while Up goes from none to 3 and stays at 0.
        const int n = rows.size();
        const int at = hoveredIndex();
        switch (event->key()) {
        case Qt::Key_Down:
            hover(at < 0 ? 0 : qMin(n - 1, at + 1));
            break;
        case Qt::Key_Up:
            hover(at < 0 ? n - 1 : qMax(0, at - 1));
            break;
        case Qt::Key_Home:
            hover(0);
            break;
        case Qt::Key_End:
            hover(n - 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (at >= 0)
                choose(at);
            break;
        default:
            // An ignored key travels up to the route, which closes the menu on Escape and swallows
            // the others.
            event->ignore();
            return;
        }
        event->accept();
    }
};

// The panel's frame and the scrolling list its rows go into; returns the list's column.
QVBoxLayout *buildMenuList(MenuPanel *panel)
{
    auto *frame = new QVBoxLayout(panel);
    frame->setContentsMargins(kMenuInnerMargin, kMenuInnerMargin, kMenuInnerMargin,
                              kMenuInnerMargin);
    frame->setSpacing(0);
    // The rows scroll inside the panel once they are taller than the window allows.
    auto *scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("corvane-menu-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the list follow the viewport's width, so that short rows and their highlight span the
    // menu.
    scroll->setWidgetResizable(true);
    // Keeps the arrow keys with the panel; a focused scroll area would scroll on them instead of
    // moving the highlight.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    CorvaneStyle::polishScrollBars(scroll);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    scroll->setWidget(list);
    frame->addWidget(scroll);
    panel->scroll = scroll;
    return column;
}

} // namespace

QFuture<void> showCorvaneMenu(QWidget *context, const QList<CorvaneMenuItem> &items,
                              const QPoint &position, int minWidth)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // The caller gets a future that is already finished, and no route is created.
    if (items.isEmpty() || !context) {
        promise->finish();
        return future;
    }

    auto *route = new CorvaneRoute(context);
    route->setObjectName(QStringLiteral("corvane-menu-route"));
    route->setAccessibleName(QObject::tr("Close menu"));
    route->setBarrierColor(Qt::transparent);
    route->setBarrierDismissible(true);
    route->setEscapeDismissible(true);
    route->setAnimated(false);
    route->setPanelShadow(kMenuRadius, QColor::fromRgba(kMenuShadow), kMenuShadowOffset,
                          kMenuShadowBlur);

    auto *panel = new MenuPanel;
    QVBoxLayout *column = buildMenuList(panel);
    QWidget *list = column->parentWidget();
    QScrollArea *scroll = panel->scroll;
    // Settled before the loop below, because a row takes its icon slot at construction.
    bool anyIcon = false;
    for (const auto &item : items)
        anyIcon = anyIcon || item.icon.has_value();
    int widest = 0;
    for (int i = 0; i < items.size(); ++i) {
        auto *row = new CorvaneMenuRow(items.at(i), anyIcon, list);
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // rows scroll, never squeeze
        row->setObjectName(QStringLiteral("menu-item-%1").arg(i));
        widest = qMax(widest, row->sizeHint().width());
        column->addWidget(row);
        panel->rows.append(row);
    }
    QPointer<CorvaneRoute> guard(route);
    panel->choose = [guard, panel](int index) {
        // A second choice after the route was popped is dropped, so at most one callback runs per
        // menu.
        if (!guard || guard->isPopped())
            return;
        // Copied to the stack because pop() schedules the route, and the rows with it, for
        // deletion; a callback that runs its own event loop would otherwise outlive the function
        // it was read from. Popping first also gives the focus back before the callback can open
        // something else.
        const std::function<void()> callback = panel->rows.at(index)->item().onSelected;
        guard->pop();
        if (callback)
            callback();
    };
    for (int i = 0; i < panel->rows.size(); ++i) {
        CorvaneMenuRow *row = panel->rows.at(i);
        QObject::connect(row, &CorvaneMenuRow::chosen, panel, [panel, i] { panel->choose(i); });
        QObject::connect(row, &CorvaneMenuRow::hoverRequested, panel,
                         [panel, i] { panel->hover(i); });
    }
    const int rowsHeight = column->sizeHint().height();
    const int roomy = rowsHeight + 2 * kMenuInnerMargin;
    // The tallest panel that leaves the edge margin above and below. With an inner margin of 5 and
    // an edge margin of 8, rows of 700 need 710; a route 600 high allows 584, so the panel is 584
    // high and scrolls.
    const int cap = qMax(0, route->height() - 2 * kMenuEdgeMargin);
    const bool scrolls = roomy > cap;
    // The scroll bar takes its width from the rows, so it is added before the cap to keep labels
    // from being cut needlessly.
    if (scrolls)
        widest += scroll->verticalScrollBar()->sizeHint().width();
    const int width = menuWidth(widest + 2 * kMenuInnerMargin, minWidth);
    const QSize size(width, qMin(roomy, cap));
    // Equal minimum and maximum sizes make panelGeometry() use this size rather than the panel's
    // sizeHint().
    panel->setFixedSize(size);
    route->setPanel(panel);
    // `position` is in window coordinates; the route covers its overlay host.
    const QPoint inHost = route->parentWidget()->mapFrom(context->window(), position);
    // Clamped against the route's size, which is that of the overlay host and may be smaller than
    // the window.
    route->setPanelPosition(menuPosition(inHost, size, route->size()));
    QObject::connect(route, &CorvaneRoute::popped, route,
                     [promise](const QVariant &) { promise->finish(); });
    route->open();
    // open() may have focused a child; the keys are handled by the panel itself.
    panel->setFocus(Qt::PopupFocusReason);
    return future;
}
