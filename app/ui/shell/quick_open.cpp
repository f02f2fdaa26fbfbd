/*
 * Puts a search box over the window that jumps to a section, channel or ticket. showQuickOpen
 * checks that nothing else is open, puts the panel on a route, places it and acts on the link that
 * was picked. Inside the panel, each change of the field runs search, which refills a fixed pool
 * of rows, resets the selection and asks for a new placement. Mouse moves, clicks and keys all end
 * in select or choose, so they share one selected index into the current results.
 */
#include "ui/shell/quick_open.h"

#include "state/navigation.h"
#include "state/portal.h"
#include "ui/common/health_text.h"
#include "ui/root/link_opener.h"
#include "ui/shell/sections.h"
#include "ui/tickets/ticket_text.h"

#include "controls/corvane_accessible.h"
#include "controls/corvane_icon.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "overlays/corvane_dialog.h"
#include "overlays/corvane_route.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace corvane::ui {

namespace {

using state::AppLink;
using state::QuickOpenResult;

constexpr int kPad = 8;
constexpr int kRowPadX = 10;
constexpr int kRowPadY = 7;
constexpr int kSymbol = 16;
constexpr int kSymbolGap = 10;
constexpr int kDetailGap = 16;
constexpr int kGap = 6;
// The panel's top edge, as a share of the window's height: high, where the eye already is.
constexpr double kTopShare = 0.12;
// Kept free below the panel: in a route 800 high the top is at 96, which leaves the panel at most
// 800 - 96 - 24 = 680.
constexpr int kBottomMargin = 24;

CorvaneSymbol symbolOf(const QuickOpenResult &result)
{
    // There is no default case, so a compiler that warns about switches can point to a kind added
    // later; the return after the switch only serves a value outside the three.
    switch (result.link.kind) {
    case AppLink::Kind::Section:
        return sectionEntry(result.link.section).symbol;
    case AppLink::Kind::Channel:
        return CorvaneSymbol::Television;
    case AppLink::Kind::Ticket:
        return CorvaneSymbol::Box;
    }
    return CorvaneSymbol::Magnifier;
}

// A result row as assistive technology sees it: an item of the list, selected when chosen.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(QWidget *w)
        : QAccessibleWidget(w, QAccessible::ListItem)
    {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // The cast relies on rowAccessibleFactory, which makes this interface only when asked for
        // QuickOpenRow by name.
        s.selected = static_cast<const QuickOpenRow *>(widget())->isSelected();
        return s;
    }
    QStringList actionNames() const override
    {
        // Press comes first, and the actions QWidget's own interface offers stay available behind
        // it.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        // Pressing through assistive technology emits the same signal as a mouse release, so both
        // reach the panel's choose.
        if (action == pressAction())
            emit static_cast<QuickOpenRow *>(widget())->chosen();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt asks each installed factory by class name, namespace included, so the string has to change
// along with the class or its namespace. Null means "not mine" and lets Qt go on to its other
// factories.
QAccessibleInterface *rowAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("corvane::ui::QuickOpenRow") && object->isWidgetType())
        return new RowAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// "In progress" read on after "Ticket, ": the first letter only, names stay as they are.
QString continued(QString text)
{
    // An empty text has no first character to change and is returned as it came.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// Looks at the routes of the whole top-level window, not just of the context widget. A route that
// was popped but is still listed does not count as open.
bool otherRouteOpen(const QWidget *context)
{
    const QList<CorvaneRoute *> routes = CorvaneRoute::routesOf(context->window());
    return std::any_of(routes.begin(), routes.end(), [](auto *r) { return !r->isPopped(); });
}

} // namespace

// ---- QuickOpenRow

QuickOpenRow::QuickOpenRow(QWidget *parent)
    : QWidget(parent)
{
    // A static local is initialised once, so the factory is installed with the first row and not
    // again for the others.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFont(CorvaneText::body());
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // select a row.
    setMouseTracking(true);
    // The fixed height matters: heightFor and the page keys reckon with sizeHint as the real
    // height of a row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The detail comes in separately because the panel words it from the portal's records at the time
// of the search, not only from what the index holds.
void QuickOpenRow::setResult(const QuickOpenResult &result, const QString &detail)
{
    _result = result;
    _detail = detail;
    // "Channel 103  Sport One, working", "Ticket T-1002, Picture freezes", "Section News".
    setAccessibleName(result.title);
    setAccessibleDescription(detail);
    update();
}

void QuickOpenRow::setSelected(bool selected)
{
    // Nothing changed means no repaint and no second announcement.
    if (_selected == selected)
        return;
    _selected = selected;
    update();
    // The keyboard focus stays in the text field while the arrows move, so this event is how a
    // screen reader learns which row is now chosen.
    if (selected && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    }
}

QSize QuickOpenRow::sizeHint() const
{
    // 600 less the panel's padding on both sides gives 584 wide; a line height of 18 would give 18
    // + 14 = 32 high.
    return {QuickOpenPanel::kWidth - 2 * kPad, CorvaneText::lineHeight(font()) + 2 * kRowPadY};
}

void QuickOpenRow::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accent);
        painter.drawRoundedRect(rect(), kMenuRowRadius + 2, kMenuRowRadius + 2);
    }
    // On the accent fill both texts and the symbol take the one colour meant for it; the fainter
    // shade is only for rows that are not selected.
    const QColor fg = _selected ? p.onAccent : p.label;
    const QColor faint = _selected ? p.onAccent : p.secondaryLabel;
    int x = kRowPadX;
    paintCorvaneSymbol(painter, symbolOf(_result),
                       QRectF(x, (height() - kSymbol) / 2.0, kSymbol, kSymbol), faint);
    x += kSymbol + kSymbolGap;

    // The detail at the right takes at most two fifths; the title has the rest.
    const QFont captionFont = CorvaneText::caption();
    const QFontMetrics captionMetrics(captionFont, this);
    // For a row 584 wide, x is now 10 + 16 + 10 = 36 and the room is 584 - 36 - 10 = 538. The
    // detail may take 538 * 2 / 5 = 215 of it, and a detail that long leaves the title 538 - 215 -
    // 16 = 307.
    const int room = width() - x - kRowPadX;
    // Rounded up: a box of the rounded-down advance would cut the detail's last letters.
    const int detailWidth
        = std::min(int(std::ceil(QFontMetricsF(captionFont, this).horizontalAdvance(_detail))) + 1,
                   room * 2 / 5);
    const QRect detailBox(width() - kRowPadX - detailWidth, 0, detailWidth, height());
    const QRect titleBox(x, 0, room - detailWidth - kDetailGap, height());
    painter.setFont(font());
    painter.setPen(fg);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(_result.title, Qt::ElideRight, titleBox.width()));
    painter.setFont(captionFont);
    painter.setPen(faint);
    painter.drawText(detailBox, Qt::AlignRight | Qt::AlignVCenter,
                     captionMetrics.elidedText(_detail, Qt::ElideRight, detailBox.width()));
}

void QuickOpenRow::mouseMoveEvent(QMouseEvent *)
{
    // The panel answers by selecting this row, which sets the flag, so further moves inside it
    // stay silent.
    if (!_selected)
        emit hovered();
}

void QuickOpenRow::mousePressEvent(QMouseEvent *event)
{
    // Accepted so the press ends here; QWidget's default would ignore it and pass it on to the
    // parent. Choosing waits for the release.
    event->accept();
}

void QuickOpenRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The row that took the press also gets the release, wherever the pointer is by then. Dragging
    // off the row before letting go therefore cancels the choice.
    if (rect().contains(event->position().toPoint()))
        emit chosen();
}

// ---- QuickOpenPanel

QuickOpenPanel::QuickOpenPanel(state::Portal *portal, QWidget *parent)
    : QWidget(parent)
    , _portal(portal)
    , _field(new CorvaneTextField)
    , _scroll(new QScrollArea)
    , _list(new QWidget)
    , _empty(new CorvaneLabel({}, CorvaneTextStyle::Secondary))
    , _hint(new CorvaneLabel(QStringLiteral("↑ ↓ to choose, Enter to open, Esc to close"),
                             CorvaneTextStyle::Caption))
{
    setObjectName(QStringLiteral("quick-open"));
    setAccessibleName(QStringLiteral("Quick open"));
    setAccessibleRole(this, QAccessible::Dialog);

    QList<std::pair<state::Section, QString>> sections;
    for (const SectionEntry &entry : sectionTable())
        sections.append({entry.section, entry.label});
    _index.setSections(sections);
    // Without a portal the index holds the sections alone.
    if (portal) {
        // Taken once: a keystroke then only compares (a record gone meanwhile is told when opened).
        _index.setChannels(portal->channels());
        _index.setTickets(portal->tickets());
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPad, kPad, kPad, kPad);
    column->setSpacing(kGap);

    _field->setObjectName(QStringLiteral("quick-open-field"));
    _field->setPlaceholder(QStringLiteral("Go to a section, channel or ticket"));
    _field->setAccessibleName(QStringLiteral("Go to a section, channel or ticket"));
    _field->lineEdit()->setAccessibleName(_field->accessibleName());
    // The line edit has the focus and would get the arrows and Enter itself; the filter sees them
    // first and turns them into moves in the list.
    _field->lineEdit()->installEventFilter(this);
    column->addWidget(_field);

    _scroll->setObjectName(QStringLiteral("quick-open-results"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    // A click on the results must not take the focus from the field, or typing and the arrow keys
    // would stop working.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->viewport()->setAutoFillBackground(false);
    CorvaneStyle::polishScrollBars(_scroll);
    _list->setAutoFillBackground(false);
    _list->setAccessibleName(QStringLiteral("Results"));
    setAccessibleRole(_list, QAccessible::List);
    auto *rows = new QVBoxLayout(_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // All rows are made once and then only filled, shown or hidden. That keeps the index captured
    // by the two connections right for the panel's whole life.
    for (int i = 0; i < state::QuickOpenIndex::kMaxResults; ++i) {
        auto *row = new QuickOpenRow(_list);
        row->setObjectName(QStringLiteral("quick-open-result-%1").arg(i));
        row->hide();
        rows->addWidget(row);
        _rows.append(row);
        connect(row, &QuickOpenRow::hovered, this, [this, i] { select(i); });
        connect(row, &QuickOpenRow::chosen, this, [this, i] { choose(i); });
    }
    // Takes up spare height, so that a few rows stay together at the top.
    rows->addStretch(1);
    _scroll->setWidget(_list);
    column->addWidget(_scroll, 1);

    _empty->setObjectName(QStringLiteral("quick-open-empty"));
    _empty->setWordWrap(true);
    _empty->setContentsMargins(kRowPadX, kGap, kRowPadX, kGap);
    column->addWidget(_empty);
    _hint->setObjectName(QStringLiteral("quick-open-hint"));
    _hint->setContentsMargins(kRowPadX, 0, kRowPadX, 0);
    column->addWidget(_hint);

    connect(_field, &CorvaneTextField::changed, this, &QuickOpenPanel::search);
    // Fills the panel for an empty query before it is shown. The resized signal sent from here has
    // no listener yet, which is why showQuickOpen places the panel once itself.
    search(QString());
}

QList<QuickOpenRow *> QuickOpenPanel::shownRows() const
{
    // search fills the rows from the front, so the shown ones are the first as many as there are
    // results.
    return _rows.mid(0, _results.size());
}

int QuickOpenPanel::heightFor(int room) const
{
    const int rowHeight = _rows.first()->sizeHint().height();
    // Adds up what the layout will show. The results and the "nothing matches" text are never
    // visible together, so either one adds a single further gap: five rows of 32 add 6 + 160 =
    // 166. When the sum exceeds the room, the scroll area takes up the difference.
    int height = 2 * kPad + _field->sizeHint().height() + kGap + _hint->sizeHint().height();
    if (_results.isEmpty())
        height += kGap + _empty->heightForWidth(kWidth - 2 * kPad);
    else
        height += kGap + int(_results.size()) * rowHeight;
    return std::min(height, room);
}

void QuickOpenPanel::search(const QString &text)
{
    _results = _index.find(text);
    for (int i = 0; i < _rows.size(); ++i) {
        QuickOpenRow *row = _rows[i];
        const bool shown = i < _results.size();
        if (shown)
            row->setResult(_results[i], detailOf(_results[i]));
        // Cleared on every row, so that selecting the first one below counts as a change and is
        // announced again, now with its new result.
        row->setSelected(false);
        row->setVisible(shown);
    }
    _scroll->setVisible(!_results.isEmpty());
    _empty->setVisible(_results.isEmpty());
    if (_results.isEmpty()) {
        _empty->setText(
            QStringLiteral("No section, channel or ticket matches “%1”. Try a name, a number or "
                           "a ticket id.")
                .arg(text.trimmed().left(60)));
    }
    // The count, for screen readers that read the field's description.
    _field->lineEdit()->setAccessibleDescription(
        _results.size() == 1 ? QStringLiteral("1 result")
                             : QStringLiteral("%1 results").arg(_results.size()));
    // select returns early when the index is the current one. If the first row was chosen before
    // this search and the old value stayed, the loop above would have unmarked it and nothing
    // would mark it again.
    _selected = -1;
    select(_results.isEmpty() ? -1 : 0);
    _scroll->verticalScrollBar()->setValue(0);
    // Sent after each search, even when the count is the same, since the "nothing matches" text
    // quotes the query and can change its height.
    emit resized();
}

QString QuickOpenPanel::detailOf(const QuickOpenResult &result) const
{
    // The pointer turns null when the portal is destroyed; the text stored in the index is then
    // all there is to show.
    if (!_portal)
        return result.detail;
    if (result.link.kind == AppLink::Kind::Ticket) {
        const api::Shared<care::Ticket> ticket = _portal->ticketById(result.link.id);
        // The index was filled once, while the state is looked up at each search. A ticket that
        // has gone meanwhile falls back to its stored detail.
        return ticket ? QStringLiteral("Ticket, ") + continued(ticketStateLabel(ticket->state()))
                      : result.detail;
    }
    if (result.link.kind != AppLink::Kind::Channel)
        return result.detail;
    const api::Shared<care::Channel> channel = _portal->channelById(result.link.id);
    if (!channel)
        return result.detail;
    // Tested before the health, so a channel that is switched off is never described by a health
    // word.
    if (!channel->active())
        return QStringLiteral("Channel, off on your network");
    return QStringLiteral("Channel, ") + continued(healthWord(channel->health()));
}

void QuickOpenPanel::select(int index)
{
    // A negative index passes and clears the selection. One past the results is refused, as the
    // rows there are hidden and hold results of an earlier search.
    if (index == _selected || index >= _results.size())
        return;
    if (_selected >= 0 && _selected < _rows.size())
        _rows[_selected]->setSelected(false);
    _selected = index;
    if (index < 0)
        return;
    _rows[index]->setSelected(true);
    // With margins of 0 the list scrolls just far enough to show the whole row.
    _scroll->ensureWidgetVisible(_rows[index], 0, 0);
}

void QuickOpenPanel::choose(int index)
{
    // Enter with nothing found arrives here as -1 and does nothing.
    if (index < 0 || index >= _results.size())
        return;
    emit chosen(_results[index].link);
}

bool QuickOpenPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _field->lineEdit() || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int count = int(_results.size());
    // The rows that fit in the visible part: 320 high with rows of 32 gives 10. At least 1, so the
    // page keys still move when less than one row fits.
    const int page = std::max(1, _scroll->viewport()->height() / _rows.first()->sizeHint().height());
    switch (key->key()) {
    case Qt::Key_Down:
        // The selection stops at the ends instead of wrapping: with 5 results and the last one
        // chosen, min(4, 5) stays 4. Returning true keeps the key from the line edit.
        select(count == 0 ? -1 : std::min(count - 1, _selected + 1));
        return true;
    case Qt::Key_Up:
        select(count == 0 ? -1 : std::max(0, _selected - 1));
        return true;
    case Qt::Key_PageDown:
        select(count == 0 ? -1 : std::min(count - 1, _selected + page));
        return true;
    case Qt::Key_PageUp:
        select(count == 0 ? -1 : std::max(0, _selected - page));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(_selected);
        return true;
    default:
        // Letters, Left, Right, Home and End keep their editing meaning. Escape is not handled
        // here either; the route is set up to close on it.
        return QWidget::eventFilter(watched, event);
    }
}

void QuickOpenPanel::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(p.menuBackground);
    // Moved in by half a pixel, so the 1 pixel outline lies wholly inside the widget and falls on
    // whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSheetRadius,
                            kSheetRadius);
}

// ---- showQuickOpen

CorvaneRoute *showQuickOpen(QWidget *context, state::Portal *portal, state::Navigation *navigation)
{
    // Callers have to expect null, which means that nothing was opened.
    if (!context || !portal || otherRouteOpen(context))
        return nullptr;
    auto *route = new CorvaneRoute(context);
    route->setObjectName(QStringLiteral("quick-open-route"));
    route->setAccessibleName(QStringLiteral("Close quick open"));
    route->setBarrierColor(QColor::fromRgba(kSheetBarrier));
    route->setBarrierDismissible(true);
    route->setEscapeDismissible(true);
    route->setAnimated(false); // it answers a key: at once
    route->setPanelShadow(kSheetRadius, QColor::fromRgba(kSheetShadow), kSheetShadowOffset,
                          kSheetShadowBlur);

    auto *panel = new QuickOpenPanel(portal);
    const QPointer<CorvaneRoute> guard(route);
    // Runs at the start, after each search and when the route is resized. In a route of 1000 by
    // 800 a panel 600 wide stands at x = (1000 - 600) / 2 = 200, y = 96. The guard makes a call
    // after the route is gone do nothing.
    const auto place = [guard, panel] {
        if (!guard)
            return;
        const int top = int(guard->height() * kTopShare);
        const int width = std::min(QuickOpenPanel::kWidth, guard->width() - 2 * kMenuEdgeMargin);
        panel->setFixedSize(width, panel->heightFor(guard->height() - top - kBottomMargin));
        guard->setPanelPosition(QPoint((guard->width() - width) / 2, top));
    };
    QObject::connect(panel, &QuickOpenPanel::resized, route, place);
    route->setPanel(panel);
    place();
    // The window may change its size while quick open is up.
    class Follow : public QObject {
    public:
        // Being a child of the route, it is deleted along with it, so nobody needs to keep the
        // pointer.
        Follow(CorvaneRoute *route, std::function<void()> place)
            : QObject(route)
            , _place(std::move(place))
        {
            route->installEventFilter(this);
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                _place();
            // Only watches: the route still gets its own resize event.
            return false;
        }

    private:
        std::function<void()> _place;
    };
    new Follow(route, place);

    const QPointer<QWidget> where(context);
    const QPointer<state::Portal> from(portal);
    const QPointer<state::Navigation> to(navigation);
    QObject::connect(panel, &QuickOpenPanel::chosen, route,
                     [guard, where, from, to](const AppLink &link) {
                         // A second choice, such as another Enter while the route is closing, is
                         // dropped here.
                         if (!guard || guard->isPopped())
                             return;
                         // Popped before the link opens, so that quick open no longer counts as an
                         // open route when the link or the refusal brings up something of its own.
                         guard->pop();
                         const QString refusal = openAppLink(where, from, to, link);
                         // An empty text means there is nothing to report. The context is checked
                         // again, since opening the link may have replaced the page it belonged
                         // to.
                         if (!refusal.isEmpty() && where) {
                             showCorvaneDialog<int>(where, QStringLiteral("Can’t open this"),
                                                    refusal, {{QStringLiteral("OK"), 0}});
                         }
                     });
    route->open();
    // Done last, so the user can type as soon as the panel is up.
    panel->field()->editor()->setFocus(Qt::PopupFocusReason);
    return route;
}

} // namespace corvane::ui
