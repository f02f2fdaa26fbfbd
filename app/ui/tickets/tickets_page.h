// The tickets section: a sortable table of the tenant's tickets, open ones or all, beside the
// selected ticket in full. The table follows the portal's live list row by row.
#pragma once

#include "api/records.h"
#include "ui/common/section_page.h"

#include <QPointer>

#include <optional>

class CorvaneBanner;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneSegmented;
class CorvaneTable;
class QHBoxLayout;
class QStackedWidget;

namespace corvane::state {
class Navigation;
class Portal;
class PortalFollower;
struct PortalChange;
} // namespace corvane::state

namespace corvane::ui {

class TicketDetail;

class TicketsPage : public SectionPage {
    Q_OBJECT
public:
    static constexpr int kTableWidth = 520;
    static constexpr int kGap = 16;

    TicketsPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent = nullptr);

    bool openOnly() const { return _openOnly; }
    const std::optional<QString> &selectedId() const { return _selectedId; }
    CorvaneTable *table() const { return _table; }
    TicketDetail *detail() const { return _detail; }
    // Rows handed to the table since the page was made: a listing counts each of its rows, a live
    // change its one.
    qint64 rowsMade() const { return _rowsMade; }

    void setOpenOnly(bool openOnly);
    void select(const std::optional<QString> &id);
    // The tickets shown, in the filter and order shown, as CSV: the table's columns, then when
    // each ticket was opened (UTC, ISO 8601).
    QByteArray shownAsCsv() const;

    // The table's columns (ids "id", "subject", "source", "opened"), for the page and benchmarks.
    static void setUpTable(CorvaneTable *table);

protected:
    std::optional<Placeholder> placeholderNow() const override;
    // Lists the rows again and shows the selection.
    void updateContent() override;

private:
    void buildHeader();
    void buildContent();
    void followNavigation();
    // The linked ticket, when there is one; true when it changed the filter.
    bool takeTicketLink();
    void onPortalChanged(const state::PortalChange &change);
    // Each told ticket's row follows where it stands: changed in place, added at its place, or
    // removed, without touching the other rows.
    void followTickets(const QStringList &ids);
    void listRows();
    bool shows(const care::Ticket &ticket) const;
    void showSelection();
    void showDetail();
    void dropDetail();
    // "Export…": asks where, and saves shownAsCsv() there.
    void exportShown();

    QPointer<state::Portal> _portal;
    QPointer<state::Navigation> _navigation;
    state::PortalFollower *_follower;
    bool _openOnly = true;
    std::optional<QString> _selectedId;
    qint64 _rowsMade = 0;

    CorvaneSegmented *_filter;
    CorvaneButton *_export;
    CorvaneBanner *_exportError;
    CorvaneTable *_table;
    QStackedWidget *_detailArea;
    CorvaneEmpty *_noSelection;
    TicketDetail *_detail = nullptr;
};

} // namespace corvane::ui
