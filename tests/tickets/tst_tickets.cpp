// The tickets section: the table, the deep link, the detail with its reloads and changes, through
// the widget tree against the development server's real care service on 127.0.0.1; the detail's
// controller alone against the in-memory care service where only it can hold a reply back.
#include "fakes/app_time.h"
#include "fakes/dev_session.h"
#include "fakes/fake_care_api.h"
#include "fakes/save_dialog.h"
#include "fakes/fake_portal.h"
#include "fakes/wait.h"

#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_text_field.h"
#include "state/keychain_channel.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/ticket_detail_controller.h"
#include "state/timing.h"
#include "table/corvane_table.h"
#include "theme/corvane_theme.h"
#include "ui/tickets/ticket_detail.h"
#include "ui/tickets/ticket_text.h"
#include "ui/tickets/tickets_page.h"

#include "dev_server.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QFile>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QTemporaryDir>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::testing::FakeCareApi;
using corvane::testing::SaveDialog;
using corvane::testing::wait;
using state::Section;

// Drives the tickets page and the ticket detail by clicks and key presses, and compares what the
// widgets show with the data and calls the development server has recorded. Changes enter either
// through the user's buttons or through a write to the server's data that is then pushed as a live
// event, and both meet in the portal's list, which page and detail follow. Ticket versions tie it
// together: a detail reloads when the list holds a higher version than it has seen. Tests that
// need replies in an exact order use a fake service whose calls are resolved by hand. Checks that
// something did not happen first let app time pass.
Q_DECLARE_METATYPE(care::TicketTopic)
Q_DECLARE_METATYPE(care::TicketState)
Q_DECLARE_METATYPE(CorvaneTone)

namespace {

using Session = corvane::testing::DevSession;
using Window = corvane::testing::TestWindow;

// Long enough for a reload that should not happen to have happened.
void letQuietPass()
{
    // The wait has to stand between the change and the check of a call count. Compared at once,
    // the count would be right simply because an unwanted reload had not started yet.
    corvane::testing::letAppTimePass(std::chrono::milliseconds(20000));
}

// Pushes a copy of the server's ticket, changed by `change`, as a write by someone else would.
void changeOnServer(devserver::DevServer &server, const std::string &id,
                    const std::function<void(care::Ticket &)> &change, bool push = true)
{
    // The copy is taken inside the update, after the version has gone up, so the event carries
    // exactly what the server now stores.
    care::Ticket changed;
    server.update([&](devserver::PortalData &data) {
        // `id` must name a ticket the server already has, as the pointer is used directly.
        care::Ticket *ticket = data.ticket(id);
        change(*ticket);
        // The version rises even when `change` does nothing. Some tests pass an empty function for
        // just that: a new version with the same content.
        ticket->set_version(ticket->version() + 1);
        changed = *ticket;
    });
    // Without the push the server is one version ahead and the client has not been told, which is
    // how a stale write is set up.
    if (push) {
        care::PortalEvent event;
        *event.mutable_ticket() = changed;
        server.pushEvent(event);
    }
}

// A label that is not there reads as an empty string, so the result can be polled with
// QTRY_COMPARE while the detail is still loading.
QString detailText(const Window &w, const char *key)
{
    auto *label = w.find<QLabel>(QLatin1String(key));
    return label ? label->text() : QString();
}

// Sends key events to the inner editor, so the text takes the same path as a user's typing. A
// missing field marks the test as failed but leaves this helper only; the calling test goes on.
void typeNote(const Window &w, const QString &text)
{
    auto *field = w.find<CorvaneTextField>(QStringLiteral("td-comment"));
    QVERIFY(field);
    QTest::keyClicks(field->editor(), text);
}

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Counts what the server has recorded for the method so far, not since the last look. Tests that
// count calls therefore start a session of their own, where the first load of a detail is call
// number one.
int callCount(const devserver::DevServer &server, const char *method)
{
    return int(server.calls(method).size());
}

// Fills in just what the controller tests need: an id, the version that decides between replies,
// and an open state. Each call makes a new object, so two tickets with the same version are equal
// in content but not the same pointer.
api::Shared<care::Ticket> ticketWith(const char *id, qint64 version)
{
    auto ticket = std::make_shared<care::Ticket>();
    ticket->set_id(id);
    ticket->set_version(version);
    ticket->set_state(care::TICKET_STATE_IN_PROGRESS);
    return ticket;
}

} // namespace

// Tests that change server data or count its calls build their own Session or FakePortal, so they
// do not depend on the order of the slots. The two that merely read use the shared session and
// must leave it as they found it. A slot ending in `_data` supplies the rows for the test of the
// same name.
class tst_Tickets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void titles_data();
    void titles();
    void stateLabelsAndTones_data();
    void stateLabelsAndTones();

    void headerShowsWhileTheListLoads();
    void tableListsOpenTicketsNewestFirst();
    void equalKeysKeepThePortalOrder();
    void emptyTextsFollowTheFilter_data();
    void emptyTextsFollowTheFilter();
    void ticketLinkOpensOnceAndShowsAll();
    void liveEventUpdatesItsRowInPlace();
    void ticketsComingAndGoingMoveOnlyTheirRows();
    void exportWritesTheTicketsShown();
    void resolvedThroughTheStreamLeavesOpenListButStaysInDetail();

    void detailSectionsFollowTheState_data();
    void detailSectionsFollowTheState();
    void noteThenAnotherClientsChangeReloadsOnce();
    void staleConfirmShowsServiceTextAndKeepsNote();
    void blankNoteSendsNothingButConfirmSendsEmpty();
    void busyChangeShowsSpinnersAndLocksTheNote();
    void failedLoadShowsTheError();

    void olderRepliesAreDropped();
    void onlyAHigherListVersionReloads();
    void higherVersionListedWhileBusyReloadsAfterTheChange();
    void goneDetailDropsItsPendingLoad_data();
    void goneDetailDropsItsPendingLoad();

private:
    std::unique_ptr<Session> _shared; // read-only tests share it
};

void tst_Tickets::initTestCase()
{
    // Set before the first session exists, so nothing in the run starts with the full factor.
    // cleanupTestCase puts 1.0 back.
    state::Timing::setFactor(0.01);
    // Pinned so the theme does not follow the brightness of the desktop the tests run on.
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
    _shared = std::make_unique<Session>();
    // The tests on the shared session build their widgets without waiting, so the portal has to be
    // loaded before the first of them runs.
    QTRY_VERIFY(_shared->portal->loaded());
}

void tst_Tickets::cleanupTestCase()
{
    // The session goes while the short factor still holds; the factor is restored after it.
    _shared.reset();
    state::Timing::setFactor(1.0);
}

void tst_Tickets::titles_data()
{
    // An enum of the service can be a column because it is declared as a metatype at the top;
    // addColumn does not compile for a type that Qt does not know.
    QTest::addColumn<care::TicketTopic>("topic");
    QTest::addColumn<QString>("channelName");
    QTest::addColumn<int>("channelNumber");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fullTitle");
    // Channel number 0 means no number: the title is the bare name, where number 12 in the next
    // row is put in front. The full title adds the subject after a colon.
    QTest::newRow("channel 0") << care::TICKET_TOPIC_CHANNEL << "Sport One" << 0 << "No sound"
                               << "Sport One"
                               << "Sport One: No sound";
    // With an empty subject the full title has no colon either, so it equals the short one.
    QTest::newRow("channel 12") << care::TICKET_TOPIC_CHANNEL << "Sport One" << 12 << ""
                                << "12 Sport One"
                                << "12 Sport One";
    QTest::newRow("connection") << care::TICKET_TOPIC_CONNECTION << "" << 0 << "Slow"
                                << "Your connection"
                                << "Your connection: Slow";
    // For this topic the subject already is the title, so the full title must not become "Slow:
    // Slow".
    QTest::newRow("other") << care::TICKET_TOPIC_OTHER << "" << 0 << "Slow"
                           << "Slow"
                           << "Slow";
    QTest::newRow("other, no subject") << care::TICKET_TOPIC_OTHER << "" << 0 << ""
                                       << "Other"
                                       << "Other";
    // Without a name the number 3 is not shown alone; the title falls back to the subject, as for
    // the topic "other".
    QTest::newRow("channel without a name") << care::TICKET_TOPIC_CHANNEL << "" << 3 << "Slow"
                                            << "Slow"
                                            << "Slow";
}

void tst_Tickets::titles()
{
    // The expected columns are not fetched here: QTEST looks up "title" and "fullTitle" by name
    // itself.
    QFETCH(care::TicketTopic, topic);
    QFETCH(QString, channelName);
    QFETCH(int, channelNumber);
    QFETCH(QString, subject);
    care::Ticket ticket;
    ticket.set_topic(topic);
    ticket.set_channel_name(channelName.toStdString());
    ticket.set_channel_number(channelNumber);
    ticket.set_subject(subject.toStdString());
    QTEST(ui::ticketTitle(ticket), "title");
    QTEST(ui::ticketFullTitle(ticket), "fullTitle");
}

void tst_Tickets::stateLabelsAndTones_data()
{
    QTest::addColumn<care::TicketState>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<CorvaneTone>("tone");
    QTest::newRow("new") << care::TICKET_STATE_NEW << "New" << CorvaneTone::Neutral;
    QTest::newRow("acknowledged") << care::TICKET_STATE_ACKNOWLEDGED << "Received by Corvane"
                                  << CorvaneTone::Accent;
    QTest::newRow("in progress") << care::TICKET_STATE_IN_PROGRESS << "In progress"
                                 << CorvaneTone::Accent;
    QTest::newRow("waiting") << care::TICKET_STATE_WAITING_FOR_TENANT << "Waiting for you"
                             << CorvaneTone::Warning;
    QTest::newRow("resolved") << care::TICKET_STATE_RESOLVED << "Resolved" << CorvaneTone::Success;
    QTest::newRow("not resolved") << care::TICKET_STATE_NOT_RESOLVED << "Not resolved"
                                  << CorvaneTone::Danger;
    QTest::newRow("unspecified") << care::TICKET_STATE_UNSPECIFIED << "New" << CorvaneTone::Neutral;
    // A number without a named state, as a newer service could send, must still give a label and a
    // tone. It gets the same ones as an unspecified state.
    QTest::newRow("unknown number") << care::TicketState(42) << "New" << CorvaneTone::Neutral;
}

void tst_Tickets::stateLabelsAndTones()
{
    QFETCH(care::TicketState, state);
    QTEST(ui::ticketStateLabel(state), "label");
    QTEST(ui::ticketStateTone(state), "tone");
}

void tst_Tickets::headerShowsWhileTheListLoads()
{
    devserver::DevServerOptions options = Session::options(24, 4);
    // The fault is part of the options, not set later, because the portal asks for the list as
    // soon as the session starts.
    options.faults["ListTickets"] = {13, "The ticket store is down.", 0};
    Session session(options, {});
    // The portal is not waited for, unlike in the other page tests: the page must be built while
    // the first list is still on its way.
    auto *page = new ui::TicketsPage(session.portal.get(), &session.navigation);
    Window w(page);
    auto *status = w.find<CorvaneEmpty>(QStringLiteral("tk-status"));
    auto *subtitle = w.find<QLabel>(QStringLiteral("page-subtitle"));
    auto *filter = w.find<QWidget>(QStringLiteral("tk-filter"));
    const QString text = QStringLiteral(
        "Problems you reported, and the ones Corvane found and is fixing.");
    // Plain checks, without retrying, because this state ends when the failure arrives.
    QVERIFY(status->isVisible());
    QCOMPARE(status->message(), QStringLiteral("Loading…"));
    QVERIFY(status->loading());
    QVERIFY(subtitle->isVisible());
    QCOMPARE(subtitle->text(), text);
    QVERIFY(filter->isVisible());
    // The failure takes the place of the list; the header stays.
    QTRY_COMPARE(status->message(), QStringLiteral("The ticket store is down."));
    QVERIFY(!status->loading());
    QVERIFY(subtitle->isVisible());
    QCOMPARE(subtitle->text(), text);
    QVERIFY(filter->isVisible());
    // The table is in the widget tree all the time and is merely hidden, so it can be found here;
    // a test for its absence would fail.
    QVERIFY(!w.find<QWidget>(QStringLiteral("tk-table"))->isVisible());
}

void tst_Tickets::tableListsOpenTicketsNewestFirst()
{
    // T-1004 loses its opening time: it sorts as opened at 0 s, last.
    Session session(24, 4,
                    [](devserver::PortalData &data) { data.ticket("T-1004")->clear_opened_at(); });
    QTRY_VERIFY(session.portal->loaded());
    auto *page = new ui::TicketsPage(session.portal.get(), &session.navigation);
    Window w(page);
    auto *table = w.find<CorvaneTable>(QStringLiteral("tk-table"));
    QVERIFY(table);
    QCOMPARE(table->width(), ui::TicketsPage::kTableWidth);
    QStringList titles;
    for (int c = 0; c < table->columnCount(); ++c)
        titles.append(table->columnTitle(c));
    QCOMPARE(titles, texts({"Ticket", "About", "From", "State"}));
    // None of the four titles names the opening time, yet the list starts sorted by it,
    // descending.
    QCOMPARE(table->sortColumn(), QStringLiteral("opened"));
    QVERIFY(!table->ascending());
    // Open ones only, newest first (T-1002 2 h, T-1001 6 h, T-1003 26 h ago), no time last.
    QCOMPARE(table->sortedKeys(), texts({"T-1002", "T-1001", "T-1003", "T-1004"}));
    // Rows are counted in the sorted order just checked: row 2 is T-1003, row 1 is T-1001 and row
    // 0 is T-1002. Columns count from 0 as well, so 1 is "About", 2 "From" and 3 "State".
    QCOMPARE(table->cellText(2, 1), QStringLiteral("Your connection"));
    QCOMPARE(table->cellText(1, 2), QStringLiteral("Corvane, automatic"));
    QCOMPARE(table->cellText(0, 3), QStringLiteral("New"));

    // A click on another column's header starts that column ascending, although the sort before it
    // was descending.
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("col-subject")), Qt::LeftButton);
    QCOMPARE(table->sortColumn(), QStringLiteral("subject"));
    QVERIFY(table->ascending());
    // Neighbours are compared with the table's own key order, not with QString's, and equal
    // subjects are allowed. Starting at row 1 gives each row one before it.
    for (int row = 1; row < table->rowCount(); ++row)
        QVERIFY(CorvaneTable::compareKeys(table->cellText(row - 1, 1), table->cellText(row, 1))
                <= 0);
    QVERIFY(!page->detail());
    QCOMPARE(w.find<CorvaneEmpty>(QStringLiteral("tk-none"))->message(),
             QStringLiteral("Choose a ticket to read it."));
}

void tst_Tickets::equalKeysKeepThePortalOrder()
{
    // Sixty open tickets opened at the same second, every seventh with no time at all: more
    // than a sort does by simple insertion.
    devserver::DevServerOptions options = Session::options(24, 4);
    options.tickets = 60;
    Session session(options, [](devserver::PortalData &data) {
        for (size_t i = 0; i < data.tickets.size(); ++i) {
            auto &ticket = data.tickets[i];
            // All are made open, so the "Open" filter the page starts with hides none of them.
            ticket.set_state(care::TICKET_STATE_NEW);
            // Takes the indexes 3, 10, 17 and so on up to 59: nine tickets without a time,
            // scattered among 51 that share one second. Both groups then have equal keys that were
            // not next to each other before the sort.
            if (i % 7 == 3)
                ticket.clear_opened_at();
            else
                ticket.mutable_opened_at()->set_seconds(1'700'000'000);
        }
    });
    QTRY_VERIFY(session.portal->loaded());
    // The expected order comes from the portal's own list: each group is collected in the order
    // the portal gives. A ticket without an opening time reads as 0 seconds, the protobuf default,
    // and so lands in `untimed`.
    QStringList timed, untimed;
    for (const auto &ticket : session.portal->tickets())
        (ticket->opened_at().seconds() ? timed : untimed)
            .append(QString::fromStdString(ticket->id()));
    auto *page = new ui::TicketsPage(session.portal.get(), &session.navigation);
    Window w(page);
    auto *table = page->table();
    // Descending puts the time 1,700,000,000 before 0, so the timed group leads.
    const QStringList newestFirst = timed + untimed;
    QCOMPARE(table->sortedKeys(), newestFirst);
    table->sortBy(QStringLiteral("opened"));
    // Ascending swaps the two groups but not the order inside them. Turning the whole descending
    // list round would fail here, as equal keys would then stand backwards.
    QCOMPARE(table->sortedKeys(), untimed + timed);
    table->sortBy(QStringLiteral("opened"));
    QCOMPARE(table->sortedKeys(), newestFirst);
    // A live change of one of them leaves the order of the others as it was.
    const int row = 10;
    // Row 10 is within the 51 timed tickets. The change leaves its opening time alone and keeps it
    // open, so neither the sort nor the filter has a reason to move it.
    changeOnServer(session.server, newestFirst.at(row).toStdString(),
                   [](care::Ticket &t) { t.set_state(care::TICKET_STATE_IN_PROGRESS); });
    QTRY_COMPARE(table->cellText(row, 3), QStringLiteral("In progress"));
    QCOMPARE(table->sortedKeys(), newestFirst);
}

void tst_Tickets::emptyTextsFollowTheFilter_data()
{
    QTest::addColumn<bool>("noTickets");
    QTest::addColumn<bool>("openOnly");
    QTest::addColumn<QString>("text");
    // There is no row for closed tickets under "all": the table would then have rows, and the test
    // expects an empty one.
    QTest::newRow("all closed, open") << false << true << "No open tickets.";
    QTest::newRow("none, open") << true << true << "No open tickets.";
    QTest::newRow("none, all") << true << false << "No tickets yet.";
}

void tst_Tickets::emptyTextsFollowTheFilter()
{
    QFETCH(bool, noTickets);
    QFETCH(bool, openOnly);
    Session session(24, 4, [noTickets](devserver::PortalData &data) {
        if (noTickets)
            data.tickets.clear();
        // Does nothing when the list was just cleared, so one setup serves both cases.
        for (auto &ticket : data.tickets)
            ticket.set_state(care::TICKET_STATE_RESOLVED);
    });
    QTRY_VERIFY(session.portal->loaded());
    auto *page = new ui::TicketsPage(session.portal.get(), &session.navigation);
    Window w(page);
    auto *filter = w.find<CorvaneSegmented>(QStringLiteral("tk-filter"));
    QCOMPARE(filter->selected(), QStringLiteral("open"));
    // The page starts on "open", so a click is needed just for the row that wants all tickets;
    // segment 1 is that choice.
    if (!openOnly)
        QTest::mouseClick(filter->segments().at(1), Qt::LeftButton);
    QCOMPARE(page->openOnly(), openOnly);
    QCOMPARE(page->table()->rowCount(), 0);
    QTEST(page->table()->emptyText(), "text");
}

void tst_Tickets::ticketLinkOpensOnceAndShowsAll()
{
    Session &s = *_shared;
    // The link is left in the navigation before any page exists; the page picks it up while it is
    // being built.
    s.navigation.go(Section::Tickets, std::nullopt, QStringLiteral("T-1007"));
    {
        auto *page = new ui::TicketsPage(s.portal.get(), &s.navigation);
        Window w(page);
        // A link may name a closed ticket, which the "Open" filter would hide. The page therefore
        // switches to all tickets, seven here, so that the linked one has a row to select.
        QVERIFY(!page->openOnly());
        QCOMPARE(page->selectedId(), std::optional<QString>(QStringLiteral("T-1007")));
        QCOMPARE(page->table()->selected(), QSet<QString>{QStringLiteral("T-1007")});
        QCOMPARE(page->table()->rowCount(), 7);
        // The page takes the id out of the navigation. Left there, it would open the same ticket
        // again each time the user comes back to the section.
        QVERIFY(!s.navigation.ticketId());
        QTRY_COMPARE(detailText(w, "td-id"), QStringLiteral("T-1007"));
    }
    // The first page and its window are gone by now. A new page on the same navigation starts as
    // if there had been no link: open tickets, nothing selected.
    auto *again = new ui::TicketsPage(s.portal.get(), &s.navigation);
    Window w(again);
    QVERIFY(again->openOnly());
    QVERIFY(!again->selectedId());
    QVERIFY(!again->detail());
    // The navigation belongs to the shared session, so the section chosen above is put back for
    // the tests after this one.
    s.navigation.reset();
}

void tst_Tickets::liveEventUpdatesItsRowInPlace()
{
    devserver::DevServerOptions options = Session::options(24, 4);
    options.tickets = 400;
    Session session(options, {});
    QTRY_VERIFY(session.portal->loaded());
    auto *page = new ui::TicketsPage(session.portal.get(), &session.navigation);
    Window w(page);
    // Switches to all tickets, so the list holds the full 400 and no change of state can take a
    // row out of it.
    QTest::mouseClick(w.find<CorvaneSegmented>(QStringLiteral("tk-filter"))->segments().at(1),
                      Qt::LeftButton);
    auto *table = page->table();
    QCOMPARE(table->rowCount(), 400);
    // The click goes to the viewport, which counts from its own corner, while the row's rectangle
    // is measured in the table. Taking off the viewport's position turns one into the other.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->rowRect(3).center() - table->viewport()->pos());
    const QString selected = table->sortedKeys().at(3);
    QCOMPARE(page->selectedId(), std::optional<QString>(selected));
    QVERIFY(table->hasFocus());
    // Scrolled to 1400, away from the top, so that a list filled anew would show by jumping back.
    table->verticalScrollBar()->setValue(28 * 50);
    const QStringList before = table->sortedKeys();
    // Read after the filter click, since showing all tickets makes rows too. From here on, the
    // counter moves for the live event alone.
    const qint64 made = page->rowsMade();

    // A ticket far down changes state without changing its place.
    const QString other = before.at(60);
    changeOnServer(session.server, other.toStdString(),
                   [](care::Ticket &t) { t.set_state(care::TICKET_STATE_WAITING_FOR_TENANT); });
    QTRY_COMPARE(page->rowsMade(), made + 1); // its row alone, not the list again
    QTRY_COMPARE(table->cellText(60, 3), QStringLiteral("Waiting for you"));
    QCOMPARE(table->sortedKeys(), before);
    // Selection, scroll position, focus and the open detail are what a user would lose if the
    // whole list were rebuilt for one ticket.
    QCOMPARE(table->selected(), QSet<QString>{selected});
    QCOMPARE(table->verticalScrollBar()->value(), 28 * 50);
    QVERIFY(table->hasFocus());
    QCOMPARE(page->detail()->ticketId(), selected);
}

void tst_Tickets::ticketsComingAndGoingMoveOnlyTheirRows()
{
    devserver::DevServerOptions options = Session::options(24, 4);
    options.tickets = 400;
    Session session(options, {});
    QTRY_VERIFY(session.portal->loaded());
    auto *page = new ui::TicketsPage(session.portal.get(), &session.navigation);
    Window w(page);
    auto *table = page->table();
    // By who wrote last: few distinct keys, so most rows stand by the portal's order.
    table->sortBy(QStringLiteral("source"));
    // Where a page made now would put every row.
    const auto listedAfresh = [&session, table] {
        // This page is never shown and ends with the lambda. It reads the same portal, so its
        // order is what a full sort of the present list gives, against which the row put in live
        // is checked.
        ui::TicketsPage fresh(session.portal.get(), &session.navigation);
        fresh.table()->sortBy(QStringLiteral("source"));
        // The first sortBy on a new column sorts ascending and a second one turns it round, so the
        // call is repeated when the table under test is descending.
        if (!table->ascending())
            fresh.table()->sortBy(QStringLiteral("source"));
        return fresh.table()->sortedKeys();
    };
    QString resolved, open;
    // The page shows open tickets, so having a row means being open. Each id is overwritten as the
    // loop goes on, which leaves the last open and the last closed ticket of the portal's list.
    for (const auto &t : session.portal->tickets()) {
        const QString id = QString::fromStdString(t->id());
        (table->hasRow(id) ? open : resolved) = id;
    }
    QVERIFY(!resolved.isEmpty() && !open.isEmpty());

    // Both directions are needed: equal keys keep the portal's order in each of them, so the place
    // for a new row cannot be found by mirroring the ascending one.
    for (const bool ascending : {true, false}) {
        if (table->ascending() != ascending)
            table->sortBy(QStringLiteral("source"));
        // A resolved ticket opens again: it comes into the "Open" list at its place.
        qint64 made = page->rowsMade();
        changeOnServer(session.server, resolved.toStdString(),
                       [](care::Ticket &t) { t.set_state(care::TICKET_STATE_IN_PROGRESS); });
        QTRY_VERIFY(table->hasRow(resolved));
        // One row is made for the ticket that came in; the rows around it are moved, not made
        // again.
        QCOMPARE(page->rowsMade(), made + 1);
        QCOMPARE(table->sortedKeys(), listedAfresh());
        // An open one is resolved: only its row goes.
        made = page->rowsMade();
        changeOnServer(session.server, open.toStdString(),
                       [](care::Ticket &t) { t.set_state(care::TICKET_STATE_RESOLVED); });
        QTRY_VERIFY(!table->hasRow(open));
        // Taking a row out makes none, so the counter must stand still.
        QCOMPARE(page->rowsMade(), made);
        QCOMPARE(table->sortedKeys(), listedAfresh());
        // The two have changed roles: the ticket just opened is the one to resolve in the second
        // pass, and the other way round. After both passes `open` again names an open ticket,
        // which the copy below relies on.
        std::swap(resolved, open);
    }

    // A ticket nobody listed yet comes first in the portal's list, and into its place here.
    care::Ticket fresh = *session.portal->ticketById(open);
    // A copy of a known open ticket under a new id shares that ticket's sort key, so its place
    // among equals depends on the portal's order.
    fresh.set_id("T-9999");
    fresh.set_state(care::TICKET_STATE_NEW);
    care::PortalEvent event;
    *event.mutable_ticket() = fresh;
    const qint64 made = page->rowsMade();
    // Just the event is sent; the server's data does not get T-9999. The portal has to list a
    // ticket it has never loaded from the event alone.
    session.server.pushEvent(event);
    QTRY_VERIFY(table->hasRow(QStringLiteral("T-9999")));
    QCOMPARE(page->rowsMade(), made + 1);
    QCOMPARE(table->sortedKeys(), listedAfresh());
}

void tst_Tickets::exportWritesTheTicketsShown()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    // The page is deleted further down while its own export is running, and QPointer turns null
    // then, so the test can see that it is gone.
    QPointer<ui::TicketsPage> page = new ui::TicketsPage(session.portal.get(), &session.navigation);
    Window w(page);
    auto *table = page->table();
    // Sorted by id rather than by the opening time it starts with, so a file written in the
    // default order would not match.
    table->sortBy(QStringLiteral("id"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Open tickets.csv"));
    SaveDialog dialog(path);

    QTest::mouseClick(w.find<QWidget>(QStringLiteral("tk-export")), Qt::LeftButton);
    QCOMPARE(dialog.asked, QStringList{QStringLiteral("Open tickets.csv")});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The last line ends in CRLF as well, which would leave an empty piece at the end. Skipping
    // empty parts makes the count the header plus one line for each row.
    const QStringList lines = QString::fromUtf8(file.readAll())
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The file has a fifth column, the opening time, which the table does not show under a title
    // of its own.
    QCOMPARE(lines.first(), QStringLiteral("Ticket,About,From,State,Opened"));
    // The rows shown, in the order shown, each with its opening time.
    QCOMPARE(lines.size() - 1, table->rowCount());
    // With a single row the loop below would say nothing about the order.
    QVERIFY(table->rowCount() > 1);
    for (int row = 0; row < table->rowCount(); ++row) {
        QVERIFY2(lines[row + 1].startsWith(table->keyAt(row) + u','), qPrintable(lines[row + 1]));
        QVERIFY(lines[row + 1].endsWith(u'Z'));
    }
    QVERIFY(!w.find<QWidget>(QStringLiteral("tk-export-error"))->isVisible());
    file.close();
    // Removed so that a file found at the same path at the end can only come from the second
    // export.
    QVERIFY(file.remove());

    // The page taken away while the dialog is open (the session ends): nothing is written.
    dialog.whileOpen = [&page] { delete page; };
    // The page is deleted inside this click, before the dialog returns to the export that opened
    // it. From there on, the export must not use the page.
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("tk-export")), Qt::LeftButton);
    QVERIFY(!page);
    QVERIFY(!QFile::exists(path));
}

void tst_Tickets::resolvedThroughTheStreamLeavesOpenListButStaysInDetail()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    auto *page = new ui::TicketsPage(session.portal.get(), &session.navigation);
    Window w(page);
    page->select(QStringLiteral("T-1004"));
    QTRY_COMPARE(detailText(w, "td-id"), QStringLiteral("T-1004"));
    changeOnServer(session.server, "T-1004", [](care::Ticket &t) {
        t.set_state(care::TICKET_STATE_RESOLVED);
        t.set_resolution("Answered by phone.");
    });
    QTRY_VERIFY(!page->table()->hasRow(QStringLiteral("T-1004")));
    // Four tickets were open and T-1004 was one of them. Its row goes, but the selection is kept
    // by id and does not need a row, so the detail is not closed under the reader.
    QCOMPARE(page->table()->rowCount(), 3);
    QCOMPARE(page->selectedId(), std::optional<QString>(QStringLiteral("T-1004")));
    // The detail takes the new version over: resolved, with the confirmation.
    QTRY_COMPARE(w.find<CorvaneBadge>(QStringLiteral("td-state"))->text(),
                 QStringLiteral("Resolved"));
    QVERIFY(w.find<QWidget>(QStringLiteral("td-yes"))->isVisible());
    QVERIFY(w.find<QWidget>(QStringLiteral("td-resolution"))->isVisible());
}

void tst_Tickets::detailSectionsFollowTheState_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<bool>("resolution");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("note");
    QTest::addColumn<int>("events");
    // The four rows fix which parts go with which state: the resolution shows once there is an
    // outcome, the confirmation just for "Resolved", and the note in every state here but "Not
    // resolved".
    QTest::newRow("in progress") << "T-1001"
                                 << "In progress" << false << false << false << true << 4;
    QTest::newRow("waiting") << "T-1004"
                             << "Waiting for you" << true << false << false << true << 2;
    QTest::newRow("resolved") << "T-1005"
                              << "Resolved" << false << true << true << true << 2;
    QTest::newRow("not resolved") << "T-1006"
                                  << "Not resolved" << false << true << false << false << 2;
}

void tst_Tickets::detailSectionsFollowTheState()
{
    QFETCH(QString, id);
    QFETCH(bool, waiting);
    QFETCH(bool, resolution);
    QFETCH(bool, confirm);
    QFETCH(bool, note);
    QFETCH(int, events);
    // The detail is built without the page around it. It takes its ticket by id from the portal,
    // so it needs neither a table nor a selection.
    auto *detail = new ui::TicketDetail(_shared->portal.get(), id);
    Window w(detail);
    QTRY_COMPARE(detailText(w, "td-id"), id);
    QTEST(w.find<CorvaneBadge>(QStringLiteral("td-state"))->text(), "state");
    QCOMPARE(w.find<QWidget>(QStringLiteral("td-waiting"))->isVisible(), waiting);
    QCOMPARE(w.find<QWidget>(QStringLiteral("td-resolution"))->isVisible(), resolution);
    QCOMPARE(w.find<QWidget>(QStringLiteral("td-yes"))->isVisible(), confirm);
    QCOMPARE(w.find<QWidget>(QStringLiteral("td-no"))->isVisible(), confirm);
    QCOMPARE(w.find<QWidget>(QStringLiteral("td-comment"))->isVisible(), note);
    QCOMPARE(w.find<QWidget>(QStringLiteral("td-send"))->isVisible(), note);
    QVERIFY(!w.find<QWidget>(QStringLiteral("td-error"))->isVisible());
    // Every event the service sends is one row of the history.
    QVERIFY(w.find<QWidget>(QStringLiteral("td-event-%1").arg(events - 1)));
    // History rows are numbered from 0. With 4 events td-event-3 must exist and td-event-4 must
    // not, and the two checks together give the exact count.
    QVERIFY(!w.find<QWidget>(QStringLiteral("td-event-%1").arg(events)));
    QVERIFY(detailText(w, "td-source").contains(QStringLiteral(", opened ")));
}

void tst_Tickets::noteThenAnotherClientsChangeReloadsOnce()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    auto *detail = new ui::TicketDetail(session.portal.get(), QStringLiteral("T-1003"));
    Window w(detail);
    auto *controller = detail->controller();
    QTRY_VERIFY(controller->ticket());
    // The versions below are counted from this one: the note makes it `start + 1` and the other
    // client's note `start + 2`.
    const qint64 start = controller->ticket()->version();
    QCOMPARE(callCount(session.server, "GetTicket"), 1);

    typeNote(w, QStringLiteral("  Still 40 receivers down.  "));
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("td-send")), Qt::LeftButton);
    // The version seen rises before the change is necessarily over, so the end of busy is waited
    // for separately.
    QTRY_COMPARE(controller->seenVersion(), start + 1);
    QTRY_VERIFY(!controller->busy());
    const auto comments = session.server.calls("CommentTicket");
    QCOMPARE(comments.size(), size_t(1));
    QCOMPARE(comments[0].requestAs<care::CommentTicketRequest>()->text(),
             std::string("Still 40 receivers down."));
    // The request names the version the user was looking at. This lets the service refuse a note
    // written against a ticket that has changed since.
    QCOMPARE(comments[0].requestAs<care::CommentTicketRequest>()->expected_version(), start);
    QCOMPARE(w.find<CorvaneTextField>(QStringLiteral("td-comment"))->text(), QString());
    // The live event of its own note brings nothing new: no reload.
    letQuietPass();
    // The event carries `start + 1`, which the detail has already seen from the reply to its own
    // note. It is not higher, so the first load remains the one call.
    QCOMPARE(callCount(session.server, "GetTicket"), 1);

    // Another client writes to the same ticket: the stream brings it, the detail reloads once.
    api::GrpcCareApi other(QByteArray("unused"),
                           api::Endpoint{QStringLiteral("127.0.0.1"), session.server.port(),
                                         QString()},
                           [] {});
    other.setToken(QStringLiteral("dev:Ines Varga:network-owner@demo-b"));
    const QString id = QStringLiteral("T-1003");
    const QString text = QStringLiteral("We replaced the card.");
    // The other client has to name the version after our note. With `start` its own note would be
    // stale and refused.
    wait(other.commentTicket(id, text, start + 1));
    QTRY_COMPARE(controller->ticket()->version(), start + 2);
    letQuietPass();
    // One call for the first load and one for the other client's note. A third would mean that the
    // reload set off another.
    QCOMPARE(callCount(session.server, "GetTicket"), 2);
    QCOMPARE(controller->ticket()->events().rbegin()->text(), text.toStdString());
    other.close();
}

void tst_Tickets::staleConfirmShowsServiceTextAndKeepsNote()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    auto *detail = new ui::TicketDetail(session.portal.get(), QStringLiteral("T-1005"));
    Window w(detail);
    QTRY_VERIFY(detail->controller()->ticket());
    // Someone else changed it, and the stream has not told us yet.
    changeOnServer(
        session.server, "T-1005", [](care::Ticket &) {}, false);
    typeNote(w, QStringLiteral("Sound is back."));
    // The confirmation goes out with the version the detail loaded, which is now one behind the
    // server's, and so the service refuses it.
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("td-yes")), Qt::LeftButton);
    auto *error = w.find<CorvaneBanner>(QStringLiteral("td-error"));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(),
             QStringLiteral("The ticket was changed by someone else. Reload and try again."));
    // A note that was sent is cleared from its field; after a refusal it must stay, or the user
    // would have to type it again.
    QCOMPARE(w.find<CorvaneTextField>(QStringLiteral("td-comment"))->text(),
             QStringLiteral("Sound is back."));
    QCOMPARE(w.find<CorvaneBadge>(QStringLiteral("td-state"))->text(), QStringLiteral("Resolved"));
    QVERIFY(!detail->controller()->busy());
}

void tst_Tickets::blankNoteSendsNothingButConfirmSendsEmpty()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    auto *detail = new ui::TicketDetail(session.portal.get(), QStringLiteral("T-1005"));
    Window w(detail);
    QTRY_VERIFY(detail->controller()->ticket());
    typeNote(w, QStringLiteral("   "));
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("td-send")), Qt::LeftButton);
    letQuietPass();
    // A note of nothing but spaces is empty once trimmed, so no request may go out and the detail
    // must not turn busy.
    QCOMPARE(callCount(session.server, "CommentTicket"), 0);
    QVERIFY(!detail->controller()->busy());

    QTest::mouseClick(w.find<QWidget>(QStringLiteral("td-no")), Qt::LeftButton);
    QTRY_COMPARE(callCount(session.server, "ConfirmTicket"), 1);
    const auto *request = session.server.calls("ConfirmTicket")[0]
                              .requestAs<care::ConfirmTicketRequest>();
    QVERIFY(!request->confirmed());
    // The three spaces typed above are still in the field and are trimmed for the confirmation
    // too. Here an empty text is allowed, because the answer itself is the message.
    QCOMPARE(request->text(), std::string());
    // Still a problem: the ticket is open again, without the confirmation.
    QTRY_COMPARE(w.find<CorvaneBadge>(QStringLiteral("td-state"))->text(),
                 QStringLiteral("In progress"));
    QVERIFY(!w.find<QWidget>(QStringLiteral("td-yes"))->isVisible());
}

void tst_Tickets::busyChangeShowsSpinnersAndLocksTheNote()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    // Holds the reply back, so the busy state lasts long enough to be looked at. It has to be set
    // before the click.
    session.server.setFault("ConfirmTicket", {0, {}, 300});
    auto *detail = new ui::TicketDetail(session.portal.get(), QStringLiteral("T-1005"));
    Window w(detail);
    QTRY_VERIFY(detail->controller()->ticket());
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("td-yes")), Qt::LeftButton);
    // Checked without retrying: the controller must be busy by the time the click returns, so a
    // second click finds the buttons already taken.
    QVERIFY(detail->controller()->busy());
    // All three buttons are busy, not just the one clicked, since each of them would send a change
    // based on the same version.
    for (const char *key : {"td-yes", "td-no", "td-send"})
        QVERIFY2(w.find<CorvaneButton>(QLatin1String(key))->isBusy(), key);
    QVERIFY(!w.find<CorvaneTextField>(QStringLiteral("td-comment"))->isEnabled());
    QTRY_VERIFY(!detail->controller()->busy());
    QVERIFY(w.find<CorvaneTextField>(QStringLiteral("td-comment"))->isEnabled());
    QCOMPARE(w.find<CorvaneBadge>(QStringLiteral("td-state"))->text(), QStringLiteral("Resolved"));
}

void tst_Tickets::failedLoadShowsTheError()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    // Set once the portal has its list and before the detail exists, so it is the detail's first
    // load that fails.
    session.server.setFault("GetTicket", {13, "The ticket store is down.", 300});
    auto *detail = new ui::TicketDetail(session.portal.get(), QStringLiteral("T-1001"));
    Window w(detail);
    auto *loading = w.find<CorvaneEmpty>(QStringLiteral("td-loading"));
    QVERIFY(loading->isVisible());
    QCOMPARE(loading->message(), QStringLiteral("Loading…"));
    QVERIFY(loading->loading());
    auto *error = w.find<CorvaneBanner>(QStringLiteral("td-load-error"));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("The ticket store is down."));
    QVERIFY(!w.find<QWidget>(QStringLiteral("td-loading"))->isVisible());
    // A newer version in the list does not reload a detail that never loaded.
    session.server.clearFault("GetTicket");
    // The fault is gone, so a reload would now succeed and be counted. The count stays at 1, the
    // call that failed.
    changeOnServer(session.server, "T-1001", [](care::Ticket &) {});
    letQuietPass();
    QCOMPARE(callCount(session.server, "GetTicket"), 1);
}

void tst_Tickets::olderRepliesAreDropped()
{
    corvane::testing::FakePortal fixture;
    FakeCareApi *fake = fixture.api;
    state::Portal &portal = fixture.portal;
    // From here each load waits in `ticketCalls`, in the order the loads were made, until the test
    // resolves or fails it.
    fake->holdTickets = true;
    state::TicketDetailController controller(&portal, QStringLiteral("T-1"));
    controller.load();
    controller.load();
    QTRY_COMPARE(fake->ticketCalls.size(), 2);
    // The older load answers first: the newer one is still awaited.
    fake->ticketCalls[0]->resolve(ticketWith("T-1", 4));
    letQuietPass();
    // Version 4 is dropped although the detail has nothing to show yet. What counts here is that a
    // later load has been started, not that a better version is known.
    QVERIFY(!controller.ticket());
    QVERIFY(controller.loading());
    fake->ticketCalls[1]->resolve(ticketWith("T-1", 6));
    QTRY_VERIFY(controller.ticket());
    QCOMPARE(controller.ticket()->version(), 6);
    QVERIFY(!controller.loading());
    // An older load that fails after a newer one succeeded shows no error.
    controller.load();
    controller.load();
    QTRY_COMPARE(fake->ticketCalls.size(), 4);
    // Now the newer load, index 3, answers first and the older one, index 2, fails afterwards. Its
    // error must not cover a ticket that loaded well.
    fake->ticketCalls[3]->resolve(ticketWith("T-1", 6));
    QTRY_VERIFY(!controller.loading());
    fake->ticketCalls[2]->fail(api::ApiError(api::ApiError::Unavailable, QStringLiteral("down")));
    letQuietPass();
    QVERIFY(!controller.error());
    QVERIFY(!controller.loading());

    // A load that set off before a change and answers after it: the change's ticket stays.
    controller.load();
    // This one is the latest load, so the rule for overlapping loads does not drop it. It is the
    // change made meanwhile that makes its answer out of date.
    QTRY_COMPARE(fake->ticketCalls.size(), 5);
    controller.setNote(QStringLiteral("Thanks"));
    wait(controller.sendNote());
    // The fake raises the version by one for the note: 6 becomes 7. The late answer below still
    // carries 6 and would take the detail back to before the note.
    QCOMPARE(controller.ticket()->version(), 7);
    QCOMPARE(controller.note(), QString());
    fake->ticketCalls[4]->resolve(ticketWith("T-1", 6));
    letQuietPass();
    QCOMPARE(controller.ticket()->version(), 7);
    QCOMPARE(controller.seenVersion(), 7);
}

void tst_Tickets::onlyAHigherListVersionReloads()
{
    corvane::testing::FakePortal fixture;
    FakeCareApi *fake = fixture.api;
    state::Portal &portal = fixture.portal;
    *fake->tickets.add_tickets() = *ticketWith("T-1", 3);
    wait(portal.reload());
    fake->holdTickets = true;
    state::TicketDetailController controller(&portal, QStringLiteral("T-1"));
    controller.load();
    QTRY_COMPARE(fake->ticketCalls.size(), 1);
    fake->ticketCalls[0]->resolve(ticketWith("T-1", 3));
    QTRY_VERIFY(controller.ticket());
    controller.setNote(QStringLiteral("Hello"));
    wait(controller.sendNote()); // the portal's list now holds version 4, as the detail does
    QCOMPARE(portal.tickets().first()->version(), 4);

    // A full load that started before the note lands with version 3: nothing is loaded, however
    // often the portal notifies after it.
    portal.applyTicket(ticketWith("T-1", 3));
    // The list is now at a lower version than the detail. A test for "different" instead of
    // "higher" would load here, and again at each notice, since version 3 never becomes the 4
    // already seen.
    portal.applyTicket(ticketWith("T-1", 3));
    letQuietPass();
    QCOMPARE(fake->ticketCalls.size(), 1);

    // A newer version: one load, even when the portal notifies again meanwhile.
    portal.applyTicket(ticketWith("T-1", 5));
    portal.applyTicket(ticketWith("T-1", 5));
    // The second notice comes while the load for version 5 is still open, so it must not start
    // another. The count is two: the first load and this one.
    QTRY_COMPARE(fake->ticketCalls.size(), 2);
    fake->ticketCalls[1]->resolve(ticketWith("T-1", 5));
    QTRY_COMPARE(controller.ticket()->version(), 5);
    letQuietPass();
    QCOMPARE(fake->ticketCalls.size(), 2);
}

void tst_Tickets::higherVersionListedWhileBusyReloadsAfterTheChange()
{
    corvane::testing::FakePortal fixture;
    FakeCareApi *fake = fixture.api;
    state::Portal &portal = fixture.portal;
    *fake->tickets.add_tickets() = *ticketWith("T-1", 3);
    wait(portal.reload());
    fake->holdTickets = true;
    state::TicketDetailController controller(&portal, QStringLiteral("T-1"));
    controller.load();
    QTRY_COMPARE(fake->ticketCalls.size(), 1);
    fake->ticketCalls[0]->resolve(ticketWith("T-1", 3));
    QTRY_VERIFY(controller.ticket());

    // The note is on its way when someone else's change arrives live (version 5); the note's
    // reply is version 4.
    fake->hold.insert(QStringLiteral("CommentTicket"));
    controller.setNote(QStringLiteral("Hello"));
    // The task is kept and not waited for, because its reply is held until the other change has
    // arrived.
    auto sending = controller.sendNote();
    QTRY_COMPARE(fake->held.size(), 1);
    care::PortalEvent event;
    *event.mutable_ticket() = *ticketWith("T-1", 5);
    portal.applyEvent(event);
    QTRY_COMPARE(portal.ticketById(QStringLiteral("T-1"))->version(), 5);
    letQuietPass();
    // The list is at 5 and the detail at 3, which would normally mean a reload. While the note is
    // under way it has to wait, as the reply to the note brings a new version itself.
    QCOMPARE(fake->ticketCalls.size(), 1); // not while busy
    fake->held[0]->release();
    wait(std::move(sending));

    // The note's reply is version 4 and arrives after the list has reached 5. It must not replace
    // the newer ticket there.
    QCOMPARE(portal.ticketById(QStringLiteral("T-1"))->version(), 5);
    // With the note done the detail has seen 4 and the list holds 5. No further notice from the
    // portal is needed: the end of the change has to make the comparison again.
    QTRY_COMPARE(fake->ticketCalls.size(), 2); // the detail catches up once done
    fake->ticketCalls[1]->resolve(ticketWith("T-1", 5));
    QTRY_COMPARE(controller.ticket()->version(), 5);
    letQuietPass();
    QCOMPARE(fake->ticketCalls.size(), 2);
}

void tst_Tickets::goneDetailDropsItsPendingLoad_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("disposed") << false;
    QTest::newRow("deleted") << true;
}

void tst_Tickets::goneDetailDropsItsPendingLoad()
{
    QFETCH(bool, deleted);
    corvane::testing::FakePortal fixture;
    FakeCareApi *fake = fixture.api;
    state::Portal &portal = fixture.portal;
    *fake->tickets.add_tickets() = *ticketWith("T-1", 1);
    wait(portal.reload());
    fake->holdTickets = true;
    // A plain pointer, so the test itself decides whether the controller is deleted or merely
    // disposed while its load is open.
    auto *controller = new state::TicketDetailController(&portal, QStringLiteral("T-1"));
    QSignalSpy changed(controller, &state::TicketDetailController::changed);
    controller->load();
    QTRY_COMPARE(fake->ticketCalls.size(), 1);
    // Starting the load may signal a change of its own. Cleared here, the spy counts just what
    // comes after the controller was given up.
    changed.clear();
    if (deleted)
        delete controller; // the spy goes with it: only what the portal and service see counts
    else
        controller->dispose();
    // The reply is older than the list: a detail that took it would load again.
    fake->ticketCalls[0]->resolve(ticketWith("T-1", 0));
    // A higher version in the list is what makes a live detail reload, so this also shows that the
    // controller no longer listens to the portal.
    portal.applyTicket(ticketWith("T-1", 2));
    letQuietPass();
    QCOMPARE(fake->ticketCalls.size(), 1);
    // After a delete there is no controller to ask, so the call count above is the whole check for
    // that row.
    if (deleted)
        return;
    QCOMPARE(changed.size(), 0);
    QVERIFY(!controller->ticket());
    QVERIFY(controller->loading()); // left as it was
    // Disposing stops the controller but does not free it; the test still owns it.
    delete controller;
}

// Makes the application object the widgets need and runs the slots. The class with Q_OBJECT stands
// in a .cpp, so the code moc generates for it has to be included after it.
QTEST_MAIN(tst_Tickets)
#include "tst_tickets.moc"
