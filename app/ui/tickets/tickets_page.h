// The tickets section: a sortable table of the tenant's tickets, open ones or all, beside the
// selected ticket in full. The table follows the portal's live list row by row.
#pragma once

#include "api/records.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class CorvaneEmpty;
class CorvaneSegmented;
class CorvaneTable;
class QStackedWidget;

namespace corvane::state {
class Navigation;
class Portal;
} // namespace corvane::state

namespace corvane::ui {

class AppPage;
class TicketDetail;

class TicketsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTableWidth = 520;
    static constexpr int kGap = 16;

    TicketsPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent = nullptr);

    bool openOnly() const { return _openOnly; }
    const std::optional<QString> &selectedId() const { return _selectedId; }
    CorvaneTable *table() const { return _table; }
    TicketDetail *detail() const { return _detail; }
    AppPage *page() const { return _page; }

    void setOpenOnly(bool openOnly);
    void select(const std::optional<QString> &id);

    // The table's columns (ids "id", "subject", "source", "opened"), for the page and benchmarks.
    static void setUpTable(CorvaneTable *table);

private:
    void rebuild();
    void takeTicketLink();
    void refreshRows();
    // A live event or a change of one ticket: its row follows where it stands.
    void onTicketChanged(const QString &ticketId);
    bool shows(const care::Ticket &ticket) const;
    void showDetail();

    QPointer<state::Portal> _portal;
    QPointer<state::Navigation> _navigation;
    bool _openOnly = true;
    std::optional<QString> _selectedId;

    // What the table's rows were made from: the list as of this revision with this filter, and
    // every ticket changed since (onTicketChanged). A ticket that comes into view needs its place
    // in the portal's order: the rows are made again.
    quint64 _sourceRevision = 0;
    bool _sourceOpenOnly = true;
    bool _hasSource = false;
    bool _relist = false;

    AppPage *_page;
    CorvaneSegmented *_filter;
    QStackedWidget *_stack;
    CorvaneEmpty *_status;
    QWidget *_content;
    CorvaneTable *_table;
    QStackedWidget *_detailArea;
    CorvaneEmpty *_noSelection;
    TicketDetail *_detail = nullptr;
};

} // namespace corvane::ui
