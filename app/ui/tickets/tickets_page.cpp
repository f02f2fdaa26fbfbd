/*
 * Builds a page that lists tickets beside the selected one and keeps both in step with the portal,
 * the filter and links from the navigation. Two members decide what shows: _openOnly picks the
 * rows through shows(), and _selectedId picks the detail. A whole change calls the inherited
 * refresh(), while a change to single tickets goes through followTickets(), which touches just
 * their rows. updateContent() and the live path both end in showSelection(), which marks the row
 * and swaps the detail widget. The widgets must be built before a ticket link is taken, since
 * taking one sets the filter control.
 */
#include "ui/tickets/tickets_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_segmented.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "state/ticket_detail_controller.h"
#include "table/corvane_table.h"
#include "theme/corvane_text.h"
#include "ui/common/figure_export.h"
#include "ui/common/text_format.h"
#include "ui/tickets/ticket_detail.h"
#include "ui/tickets/ticket_text.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

using Row = api::Shared<care::Ticket>;

// The filter hands one of these back in its changed signal; buildHeader() compares it with kOpen,
// so any other value means all tickets.
const QString kOpen = QStringLiteral("open");
const QString kAll = QStringLiteral("all");

// The row key is the ticket id, the same string by which followTickets(), the selection and the
// CSV export find a row or its ticket again.
QString keyOf(const Row &ticket)
{
    return QString::fromStdString(ticket->id());
}

} // namespace

void TicketsPage::setUpTable(CorvaneTable *table)
{
    QList<CorvaneColumn<Row>> columns;
    CorvaneColumn<Row> id;
    id.id = QStringLiteral("id");
    id.title = QStringLiteral("Ticket");
    id.cell = [](const Row &t) { return CorvaneCell(QString::fromStdString(t->id())); };
    id.sortKey = [](const Row &t) { return QString::fromStdString(t->id()); };
    id.width = 92;
    columns.append(id);
    CorvaneColumn<Row> subject;
    subject.id = QStringLiteral("subject");
    subject.title = QStringLiteral("About");
    subject.cell = [](const Row &t) { return CorvaneCell(ticketTitle(*t)); };
    subject.sortKey = [](const Row &t) { return ticketTitle(*t); };
    // The other three columns have fixed widths, 92 + 110 + 140 = 342 of the table's 520, which
    // leaves at most 178 for this one.
    subject.flex = 3;
    columns.append(subject);
    CorvaneColumn<Row> source;
    source.id = QStringLiteral("source");
    source.title = QStringLiteral("From");
    source.cell = [](const Row &t) { return CorvaneCell(ticketSourceText(*t)); };
    source.sortKey = [](const Row &t) { return ticketSourceText(*t); };
    source.width = 110;
    columns.append(source);
    // Shows the state but sorts by the opening time, so ordering by this column orders by age. Its
    // id must match the one the constructor passes to the table.
    CorvaneColumn<Row> opened;
    opened.id = QStringLiteral("opened");
    opened.title = QStringLiteral("State");
    opened.cell = [](const Row &t) {
        const QString label = ticketStateLabel(t->state());
        const CorvaneTone tone = ticketStateTone(t->state());
        CorvaneCell cell(label);
        cell.tone = tone;
        // A badge at the left; a label too long for the column ends in an ellipsis inside it.
        cell.paint = [label, tone](QPainter &painter, const QRectF &box, const CorvanePalette &) {
            QString text = label;
            QSize size = CorvaneBadge::sizeFor(text);
            if (size.width() > box.width()) {
                const QFontMetrics metrics(CorvaneText::caption(QFont::DemiBold));
                // What the badge adds around its text. If the badge is 150 wide and its text 130,
                // the frame is 20, and in a box of 120 the text is cut to fit 100.
                const int frame = size.width() - metrics.horizontalAdvance(text);
                text = metrics.elidedText(label, Qt::ElideRight, int(box.width()) - frame);
                size = CorvaneBadge::sizeFor(text);
            }
            CorvaneBadge::paint(painter,
                                QRectF(box.left(), box.top() + (box.height() - size.height()) / 2.0,
                                       size.width(), size.height()),
                                text, tone);
        };
        return cell;
    };
    // No opening time sorts as opened at 0 s: last, newest first.
    opened.sortKey = [](const Row &t) { return qint64(t->opened_at().seconds()); };
    opened.width = 140;
    columns.append(opened);
    table->setColumns(columns);
}

// Both pointers are held in a QPointer, which turns null when its object is destroyed, so methods
// test them before use. Without a navigation the page works but follows no links.
TicketsPage::TicketsPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent)
    : SectionPage({QStringLiteral("Tickets"), QStringLiteral("tickets-page"), false,
                   QStringLiteral("tk-status")},
                  parent)
    , _portal(portal)
    , _navigation(navigation)
    , _follower(new state::PortalFollower(portal, state::PortalFollower::Tickets, this))
    , _filter(new CorvaneSegmented({{kOpen, QStringLiteral("Open")}, {kAll, QStringLiteral("All")}},
                                   kOpen))
    , _export(new CorvaneButton(QStringLiteral("Export…")))
    , _exportError(new CorvaneBanner({}, CorvaneTone::Danger))
    , _table(new CorvaneTable(QStringLiteral("opened"), false))
    , _detailArea(new QStackedWidget)
    , _noSelection(new CorvaneEmpty(QStringLiteral("Choose a ticket to read it.")))
{
    buildHeader();
    buildContent();
    connect(_follower, &state::PortalFollower::changed, this, &TicketsPage::onPortalChanged);
    followNavigation();
    // Comes before refresh() so that the first listing already has the link's filter and
    // selection. The result can be ignored because refresh() follows in any case.
    takeTicketLink();
    refresh();
}

void TicketsPage::buildHeader()
{
    // Both show while the list loads too.
    setSubtitle(QStringLiteral("Problems you reported, and the ones Corvane found and is fixing."));
    _filter->setObjectName(QStringLiteral("tk-filter"));
    _filter->setAccessibleName(QStringLiteral("Show"));
    connect(_filter, &CorvaneSegmented::changed, this,
            [this](const QString &value) { setOpenOnly(value == kOpen); });
    // Export only with the list: there is nothing to take while it loads.
    _export->setObjectName(QStringLiteral("tk-export"));
    _export->setCompact(true);
    setContentActions({_export}, {_filter});
    connect(_export, &QAbstractButton::clicked, this, &TicketsPage::exportShown);
}

// The table, banner and detail area were made without a parent; the layouts give them one here,
// and the stack adopts the empty text.
void TicketsPage::buildContent()
{
    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    _exportError->setObjectName(QStringLiteral("tk-export-error"));
    _exportError->hide();
    column->addWidget(_exportError);
    auto *row = new QHBoxLayout;
    column->addLayout(row, 1);
    row->setSpacing(kGap);
    _table->setObjectName(QStringLiteral("tk-table"));
    _table->setAccessibleName(QStringLiteral("Tickets"));
    _table->setFixedWidth(kTableWidth);
    setUpTable(_table);
    row->addWidget(_table);
    _noSelection->setObjectName(QStringLiteral("tk-none"));
    _detailArea->addWidget(_noSelection);
    row->addWidget(_detailArea, 1);
    connect(_table, &CorvaneTable::selectRequested, this, [this](const QSet<QString> &keys) {
        // The table reports a set, but the page reads one ticket at a time. An empty set clears
        // the selection; of several keys it takes whichever comes first, as a QSet has no order.
        select(keys.isEmpty() ? std::nullopt : std::optional<QString>(*keys.cbegin()));
    });
}

void TicketsPage::followNavigation()
{
    if (!_navigation)
        return;
    connect(_navigation, &state::Navigation::changed, this, [this] {
        // A ticket link while this page is already shown.
        if (_navigation->section() != state::Section::Tickets || !_navigation->ticketId())
            return;
        // True means the filter changed, so the rows must be listed again. Otherwise only the
        // selection moved and the rows can stay.
        if (takeTicketLink())
            refresh();
        else if (showsContent())
            showSelection();
    });
}

bool TicketsPage::takeTicketLink()
{
    if (!_navigation || !_navigation->ticketId())
        return false;
    // The linked ticket may be closed: show all, so that it is listed.
    _selectedId = _navigation->takeTicketId();
    const bool filterChanged = _openOnly;
    // Cleared before the control is set: should setSelected() emit changed, setOpenOnly(false)
    // finds nothing to do and no extra refresh runs.
    _openOnly = false;
    _filter->setSelected(kAll);
    return filterChanged;
}

void TicketsPage::setOpenOnly(bool openOnly)
{
    if (_openOnly == openOnly)
        return;
    _openOnly = openOnly;
    _filter->setSelected(_openOnly ? kOpen : kAll);
    refresh();
}

void TicketsPage::select(const std::optional<QString> &id)
{
    if (_selectedId == id)
        return;
    _selectedId = id;
    // While a placeholder shows, only the id is kept; updateContent() applies it later through
    // showSelection().
    if (showsContent())
        showSelection();
}

// The one filter test, shared by listRows() and followTickets(), so that a full listing and a live
// change agree on which rows belong.
bool TicketsPage::shows(const care::Ticket &ticket) const
{
    return !_openOnly || !ticketClosed(ticket);
}

std::optional<SectionPage::Placeholder> TicketsPage::placeholderNow() const
{
    return whileLoading(_portal, QStringLiteral("Loading…"));
}

void TicketsPage::updateContent()
{
    // Rows first, so that the selected key is already in the table when showSelection() names it.
    listRows();
    showSelection();
}

void TicketsPage::onPortalChanged(const state::PortalChange &change)
{
    // Most notifications are live events about single tickets: only their rows follow.
    if (change.whole) {
        refresh();
        return;
    }
    followTickets(change.tickets);
    // The selected ticket's row may just have been added and needs its mark. showDetail() keeps a
    // detail that already shows the right ticket.
    showSelection();
}

void TicketsPage::followTickets(const QStringList &ids)
{
    for (const QString &id : ids) {
        const api::Shared<care::Ticket> ticket = _portal ? _portal->ticketById(id) : nullptr;
        if (!ticket)
            continue;
        // With the open filter on, a listed ticket that closes loses its row; if it reopens, it is
        // not listed and is added at its rank.
        const bool listed = _table->hasRow(id);
        if (shows(*ticket)) {
            if (listed)
                _table->setRow(id, ticket);
            else
                _table->addRow(id, ticket, _portal->ticketRank(id).value_or(0));
            ++_rowsMade;
        } else if (listed) {
            _table->removeRow(id);
        }
    }
}

void TicketsPage::listRows()
{
    if (!_portal)
        return;
    const api::SharedList<care::Ticket> &tickets = _portal->tickets();
    api::SharedList<care::Ticket> rows;
    std::vector<qint64> ranks; // so that a ticket added later finds its place among these
    rows.reserve(tickets.size());
    ranks.reserve(size_t(tickets.size()));
    // Rows and ranks grow in step. If the second of three tickets is hidden, the two rows keep the
    // ranks of positions 0 and 2, which leaves the place between them for it.
    for (qsizetype i = 0; i < tickets.size(); ++i) {
        if (shows(*tickets[i])) {
            rows.append(tickets[i]);
            ranks.push_back(_portal->ticketRankAt(i));
        }
    }
    _table->setRows<Row>(rows, keyOf, std::move(ranks));
    _rowsMade += rows.size();
    _table->setEmptyText(_openOnly ? QStringLiteral("No open tickets.")
                                   : QStringLiteral("No tickets yet."));
}

QByteArray TicketsPage::shownAsCsv() const
{
    QStringList header;
    for (int c = 0; c < _table->columnCount(); ++c)
        header.append(_table->columnTitle(c));
    header.append(QStringLiteral("Opened"));
    QList<QList<CsvCell>> rows;
    rows.reserve(_table->rowCount());
    for (int r = 0; r < _table->rowCount(); ++r) {
        QList<CsvCell> cells;
        for (int c = 0; c < _table->columnCount(); ++c)
            cells.append(CsvCell::of(_table->cellText(r, c)));
        // No cell holds the opening time, so it is looked up by the row's key. A ticket the portal
        // does not have gets the unknown cell, which keeps four cells plus one in each row, like
        // the header.
        const auto ticket = _portal ? _portal->ticketById(_table->keyAt(r)) : nullptr;
        // No time, or none a calendar can say, stays empty like any unknown figure.
        const auto opened = ticket ? tsTime(ticket->opened_at()) : std::nullopt;
        cells.append(opened ? CsvCell::of(opened->toUTC().toString(Qt::ISODate))
                            : CsvCell::unknown());
        rows.append(cells);
    }
    return csvText(header, rows);
}

void TicketsPage::exportShown()
{
    // The title is fixed at the click, but shownAsCsv() runs inside the callback, so the file
    // holds the rows as they stand when it is written.
    exportFigure(
        _openOnly ? QStringLiteral("Open tickets") : QStringLiteral("All tickets"),
        QStringLiteral("csv"),
        [this](const QString &path) { return writeFile(path, shownAsCsv()); }, _exportError);
}

void TicketsPage::showSelection()
{
    _table->setSelected(_selectedId ? QSet<QString>{*_selectedId} : QSet<QString>{});
    showDetail();
}

void TicketsPage::showDetail()
{
    if (!_selectedId) {
        _detailArea->setCurrentWidget(_noSelection);
        dropDetail();
        return;
    }
    // A selected ticket that the filter hides stays in the detail.
    if (_detail && _detail->ticketId() == *_selectedId)
        return;
    // Must run before the new detail is stored, because dropDetail() tears down whatever _detail
    // points to.
    dropDetail();
    _detail = new TicketDetail(_portal, *_selectedId);
    _detailArea->addWidget(_detail);
    // Adding a widget to a stack that already has one does not bring it to the front.
    _detailArea->setCurrentWidget(_detail);
}

void TicketsPage::dropDetail()
{
    if (!_detail)
        return;
    _detail->controller()->dispose(); // late replies are dropped
    _detailArea->removeWidget(_detail);
    _detail->hide();
    // removeWidget() does not delete the widget. The member is cleared at once so that nothing
    // reaches the old detail, while deleteLater() waits for the event loop, so a signal from the
    // detail that led here can still finish.
    std::exchange(_detail, nullptr)->deleteLater();
}

} // namespace corvane::ui
