// Live events touch only what shows the records they change: the mosaic's tile, an open channel
// sheet, the connection page's counts and a ticket's row, through the real pages against the
// development server's care service on 127.0.0.1.
#include "fakes/dev_session.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_label.h"
#include "overlays/corvane_route.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/timing.h"
#include "table/corvane_table.h"
#include "theme/corvane_theme.h"
#include "ui/mosaic/channel_sheet.h"
#include "ui/mosaic/channel_tile.h"
#include "ui/mosaic/mosaic_page.h"
#include "ui/connection/status_page.h"
#include "ui/mosaic/still_view.h"
#include "ui/tickets/ticket_text.h"
#include "ui/tickets/tickets_page.h"

#include "dev_server.h"

#include <QAbstractButton>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;
using state::Portal;
using state::Section;
using ui::TileFrame;

// Feeds single-record events to the real pages and checks that only the widgets showing that
// record react. Two tests go through the development server and wait for the change to arrive; the
// others call Portal::applyEvent themselves, so that a whole burst falls into one turn of the
// event loop. Every test makes its own session and waits for the portal to be loaded before it
// builds a page. Paint counts and the address of the grid's list then show that nothing else was
// made again. The timing factor is shared by all tests, set before the first and restored after
// the last.
Q_DECLARE_METATYPE(ui::TileFrame)

namespace {

using Session = corvane::testing::DevSession;
using Window = corvane::testing::TestWindow;

// Keeps the order of the list, so comparing two results notices a moved, missing or extra channel,
// but not a record replaced under the same id.
QStringList idsOf(const api::SharedList<care::Channel> &channels)
{
    QStringList ids;
    for (const auto &c : channels)
        ids.append(QString::fromStdString(c->id()));
    return ids;
}

// Counts the paints of the widgets it watches.
struct PaintCounter : QObject {
    // Never reset here: a test starts watching once the page has settled, and the total then holds
    // only what came later.
    int paints = 0;
    void watch(QWidget *widget)
    {
        widget->installEventFilter(this);
        // Children receive paint events of their own, so each needs the filter. The search goes
        // down all levels but sees only widgets that exist now.
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning true would swallow the event, and the watched widgets would never paint.
        return false;
    }
};

// The mosaic with every picture in view arrived, so that only events can cause a paint.
bool picturesArrived(ui::MosaicPage *page)
{
    const auto tiles = page->grid()->liveTiles();
    // all_of is true for an empty range, so without the first test a page with no tiles yet would
    // pass as ready.
    return !tiles.isEmpty() && std::all_of(tiles.begin(), tiles.end(), [](auto *t) {
        return t->stillView()->hasPicture();
    });
}

} // namespace

// Qt Test runs the private slots as tests, with initTestCase first and cleanupTestCase last. A
// slot whose name ends in _data fills the rows for the slot of the same name.
class tst_Events : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void burstForOneChannelUpdatesItsTileOnceWithTheLastRecord();
    void eventForAChannelNotShownTouchesNoTile_data();
    void eventForAChannelNotShownTouchesNoTile();
    void healthChangeUnderAFilterMovesTheChannelOutAndIn();
    void tileSheetAndCountsShowTheNewRecord();
    void burstForOneTicketUpdatesItsRow();
};

void tst_Events::initTestCase()
{
    // App delays are multiplied by this, so the 2 s live delay takes 20 ms. The QTRY macros keep
    // their own real-time limit.
    state::Timing::setFactor(0.01);
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
}

void tst_Events::cleanupTestCase()
{
    state::Timing::setFactor(1.0);
}

void tst_Events::burstForOneChannelUpdatesItsTileOnceWithTheLastRecord()
{
    // Locals are destroyed in reverse order: the window goes before the session whose portal and
    // navigation the page points to.
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    // A picture arriving later would paint its tile and be counted as the work of an event.
    QTRY_VERIFY(picturesArrived(page));
    QCoreApplication::processEvents();
    ui::ChannelTile *tile = page->grid()->tileFor(QStringLiteral("ch-1"));
    QVERIFY(tile);
    PaintCounter others;
    // The tile of ch-1 has to paint when its record changes, so it is left out of the count.
    for (ui::ChannelTile *t : page->grid()->liveTiles())
        if (t != tile)
            others.watch(t);
    // The address of the list's storage: finding the same one later means the grid did not build a
    // new list.
    const auto *list = page->grid()->channels().constData();
    QSignalSpy told(s.portal.get(), &Portal::channelChanged);

    // A thousand events for the same channel in one turn; the last one takes it off air.
    care::PortalEvent event;
    *event.mutable_channel() = *s.portal->channelById(QStringLiteral("ch-1"));
    for (int i = 1; i <= 1000; ++i) {
        event.mutable_channel()->set_health(i == 1000 ? care::HEALTH_OFF_AIR
                                                      : care::HEALTH_DEGRADED);
        event.mutable_channel()->set_reason("event " + std::to_string(i));
        // The loop never returns to the event loop, so all the events belong to one turn.
        s.portal->applyEvent(event);
    }
    QCOMPARE(tile->frame(), TileFrame::Plain); // told at the end of the turn, not before

    QTRY_COMPARE(told.size(), 1);
    // Compares shared pointers: the tile must hold the portal's own record, not an equal copy.
    QCOMPARE(tile->channel(), s.portal->channelById(QStringLiteral("ch-1")));
    QCOMPARE(tile->channel()->reason(), "event 1000");
    QCOMPARE(tile->frame(), TileFrame::OffAir);
    // The same tile in the same list: nothing else was made again or painted.
    QCOMPARE(page->grid()->tileFor(QStringLiteral("ch-1")), tile);
    QCOMPARE(page->grid()->channels().constData(), list);
    // Lets posted paints run first; otherwise the count would be zero only because nothing had
    // been painted yet.
    QCoreApplication::processEvents();
    QCOMPARE(others.paints, 0);
}

void tst_Events::eventForAChannelNotShownTouchesNoTile_data()
{
    QTest::addColumn<bool>("filtered");
    // In the first row the channel is missing from the grid's list; in the second it is in the
    // list but has no tile.
    QTest::newRow("filtered out") << true;
    QTest::newRow("scrolled out of view") << false;
}

void tst_Events::eventForAChannelNotShownTouchesNoTile()
{
    QFETCH(bool, filtered);
    Session s(300, 4);
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    if (filtered)
        s.navigation.go(Section::Mosaic, care::HEALTH_OFF_AIR);
    // The last working channel of the list: far below the first screen, and never off air.
    QString id;
    // There is no break, so the last match wins. Being HEALTH_OK, it cannot pass the off-air
    // filter.
    for (const auto &c : s.portal->channelsOf(QString()))
        if (c->active() && c->health() == care::HEALTH_OK)
            id = QString::fromStdString(c->id());
    QVERIFY(!id.isEmpty());
    QVERIFY(!page->grid()->tileFor(id));
    QCOMPARE(page->grid()->shownChannel(id) != nullptr, !filtered);
    QTRY_VERIFY(picturesArrived(page));
    QCoreApplication::processEvents();
    PaintCounter tiles;
    for (ui::ChannelTile *t : page->grid()->liveTiles())
        tiles.watch(t);
    const auto *list = page->grid()->channels().constData();
    const QStringList shown = idsOf(page->grid()->channels());
    QSignalSpy told(s.portal.get(), &Portal::channelChanged);

    care::PortalEvent event;
    *event.mutable_channel() = *s.portal->channelById(id);
    // Health stays as it was, so the filter's answer for this channel cannot change and the list
    // must keep its members.
    event.mutable_channel()->set_reason("A new reason nobody sees here.");
    s.portal->applyEvent(event);
    // The portal still announces the change. Waiting for that makes the zero paints below mean
    // that the page heard of it and left its tiles alone.
    QTRY_COMPARE(told.size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(tiles.paints, 0);
    QCOMPARE(page->grid()->channels().constData(), list);
    QCOMPARE(idsOf(page->grid()->channels()), shown);
    QVERIFY(!page->grid()->tileFor(id));
    if (!filtered) // the grid holds the new record for when it scrolls into view
        QCOMPARE(page->grid()->shownChannel(id), s.portal->channelById(id));
}

void tst_Events::healthChangeUnderAFilterMovesTheChannelOutAndIn()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    s.navigation.go(Section::Mosaic, care::HEALTH_OK);
    const QStringList working = idsOf(page->grid()->channels());
    // With more than two channels, index 1 has a neighbour on each side, so coming back at either
    // end of the list would show.
    QVERIFY(working.size() > 2);
    const QString id = working.at(1);

    // Changed on the server, so the record has to travel to the page through the session.
    QVERIFY(s.server.setChannelHealth(id.toStdString(), care::HEALTH_DEGRADED, "Blocky."));
    QTRY_VERIFY(!idsOf(page->grid()->channels()).contains(id));
    QCOMPARE(idsOf(page->grid()->channels()).size(), working.size() - 1);
    QVERIFY(!page->grid()->tileFor(id));

    QVERIFY(s.server.setChannelHealth(id.toStdString(), care::HEALTH_OK, ""));
    QTRY_COMPARE(idsOf(page->grid()->channels()), working); // back in its place
    QVERIFY(page->grid()->tileFor(id));
    QCOMPARE(page->grid()->tileFor(id)->frame(), TileFrame::Plain);
}

void tst_Events::tileSheetAndCountsShowTheNewRecord()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    // Both pages share one portal and one window, so a single change must reach the tile, the
    // sheet and the count.
    auto *both = new QWidget;
    auto *row = new QHBoxLayout(both);
    auto *mosaic = new ui::MosaicPage(s.portal.get(), &s.navigation);
    auto *status = new ui::StatusPage(s.portal.get(), &s.navigation);
    row->addWidget(mosaic, 3);
    row->addWidget(status, 2);
    Window w(both, {1600, 800});
    ui::ChannelTile *tile = mosaic->grid()->tileFor(QStringLiteral("ch-1"));
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    auto *sheet = w.window.findChild<ui::ChannelSheet *>();
    QVERIFY(sheet);
    auto *health = sheet->findChild<CorvaneBadge *>(QStringLiteral("channel-health"));
    QCOMPARE(health->text(), QStringLiteral("Working"));
    auto *offAir = w.find<QAbstractButton>(QStringLiteral("count-off"));
    // Read before the change, so the test depends on the difference and not on the server's
    // starting data.
    const int before = offAir->text().toInt();

    QVERIFY(s.server.setChannelHealth("ch-1", care::HEALTH_OFF_AIR, "No signal."));
    QTRY_COMPARE(tile->frame(), TileFrame::OffAir);
    // The badge was found before the change: the open sheet must update it in place and not build
    // a new one.
    QTRY_COMPARE(health->text(), QStringLiteral("Off air"));
    QCOMPARE(sheet->findChild<CorvaneLabel *>(QStringLiteral("channel-reason"))->text(),
             QStringLiteral("No signal."));
    // Waited for separately, because the count comes from the connection record and not from the
    // channel's.
    QTRY_COMPARE(offAir->text(), QString::number(before + 1));
    QCOMPARE(offAir->text(), QString::number(s.portal->connection()->channels_off_air()));
}

void tst_Events::burstForOneTicketUpdatesItsRow()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::TicketsPage(s.portal.get(), &s.navigation);
    Window w(page, {1300, 760});
    // With all tickets shown, the row stays in the table whatever state the burst gives it.
    page->setOpenOnly(false);
    CorvaneTable *table = page->table();
    const auto tickets = s.portal->tickets();
    QVERIFY(tickets.size() > 3);
    // Held as a shared record. The portal replaces records and does not edit them, so version()
    // below stays the starting one.
    const api::Shared<care::Ticket> target = tickets.at(2);
    const QString id = QString::fromStdString(target->id());
    const int column = 3; // "State"
    QSignalSpy told(s.portal.get(), &Portal::ticketChanged);

    care::PortalEvent event;
    *event.mutable_ticket() = *target;
    for (int i = 1; i <= 1000; ++i) {
        // Odd steps set in progress and even steps waiting, so step 1000 leaves the ticket waiting
        // for the tenant.
        event.mutable_ticket()->set_state(i % 2 ? care::TICKET_STATE_IN_PROGRESS
                                                : care::TICKET_STATE_WAITING_FOR_TENANT);
        // The portal drops a ticket older than the one it holds, so the versions must not fall.
        // From version 3 the burst ends at 1003.
        event.mutable_ticket()->set_version(target->version() + i);
        s.portal->applyEvent(event);
    }
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(s.portal->tickets().size(), tickets.size());
    QCOMPARE(s.portal->ticketById(id)->version(), target->version() + 1000);
    QCOMPARE(table->cellText(table->displayIndexOf(id), column),
             ui::ticketStateLabel(care::TICKET_STATE_WAITING_FOR_TENANT));

    // Closed under "Open", it leaves the list; a new ticket comes in at its place.
    page->setOpenOnly(true);
    // The event still carries the version of step 1000. An equal version is accepted, so it need
    // not be raised again.
    event.mutable_ticket()->set_state(care::TICKET_STATE_RESOLVED);
    s.portal->applyEvent(event);
    QTRY_VERIFY(!table->hasRow(id));
    care::PortalEvent created;
    *created.mutable_ticket() = *target;
    // An id the portal does not know makes this a new ticket, which goes to the front of the list.
    created.mutable_ticket()->set_id("T-NEW");
    created.mutable_ticket()->set_state(care::TICKET_STATE_NEW);
    s.portal->applyEvent(created);
    QTRY_VERIFY(table->hasRow(QStringLiteral("T-NEW")));
    QCOMPARE(s.portal->tickets().first()->id(), "T-NEW");
}

QTEST_MAIN(tst_Events)
#include "tst_events.moc"
