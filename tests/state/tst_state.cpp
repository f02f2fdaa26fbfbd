// Portal, still cache and live watch against an in-memory care service.
#include "fakes/app_time.h"
#include "fakes/wait.h"
#include "fakes/fake_care_api.h"

#include "state/bundles_controller.h"
#include "state/portal.h"
#include "state/still_cache.h"
#include "state/timing.h"
#include "state/watch_controller.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace api = corvane::api;
namespace state = corvane::state;
using corvane::testing::FakeCareApi;
using corvane::testing::letAppTimePass;
using state::Portal;
using state::StillCache;
using state::WatchController;
using state::WatchStatus;
namespace care = corvane::care::v1;

namespace {

// Tests the portal, the still cache, the watch controller and the bundles controller against
// FakeCareApi, which keeps its data and its calls in memory. The tests decide when and how an
// answer comes: they resolve or fail still calls by hand, park a named call with hold until it is
// released, make the next call of a name fail with failNext, and push into or finish the watch
// streams. This makes every race a fixed order of steps. Small builders make the records, and a
// fixture for the portal and one for the watch wire the callbacks to counters.
api::Shared<care::Channel> channel(const char *id, const char *bundle = "b1", int number = 1)
{
    auto c = std::make_shared<care::Channel>();
    c->set_id(id);
    c->set_bundle_id(bundle);
    c->set_number(number);
    c->set_active(true);
    return c;
}

// The events are history entries named "note 0", "note 1" and so on. With 0 the ticket looks like
// one sent without its history.
api::Shared<care::Ticket> ticket(const char *id, care::TicketState state, int events = 0)
{
    auto t = std::make_shared<care::Ticket>();
    t->set_id(id);
    t->set_state(state);
    for (int i = 0; i < events; ++i)
        t->add_events()->set_text("note " + std::to_string(i));
    return t;
}

// Works on a copy of the built ticket, so the version is set before the record is shared.
api::Shared<care::Ticket> ticketAt(const char *id, qint64 version, int events = 0)
{
    auto t = std::make_shared<care::Ticket>(*ticket(id, care::TICKET_STATE_IN_PROGRESS, events));
    t->set_version(version);
    return t;
}

// Each pair is a channel id and its number: {{"a", 7}} gives a bundle with channel a at number 7.
// The channels carry the bundle's own id.
api::Shared<care::Bundle> bundleAt(const char *id, qint64 version,
                                   std::initializer_list<std::pair<const char *, int>> numbers)
{
    auto b = std::make_shared<care::Bundle>();
    b->set_id(id);
    b->set_version(version);
    b->set_range_start(1);
    b->set_range_end(99);
    for (const auto &[channelId, number] : numbers)
        *b->add_channels() = *channel(channelId, id, number);
    return b;
}

// One of the portal's changes, by the name of its care call.
QCoro::Task<> makeChange(Portal *portal, QString change)
{
    // Named locals only in the awaited calls (GCC 12).
    const auto held = portal->ticketById(QStringLiteral("t1"));
    const QString text = QStringLiteral("Mine");
    const QString channelId = QStringLiteral("a");
    const QByteArray png("png");
    // These names are also the keys for hold in the fake, so a test can park exactly the call it
    // starts here. Any other name ends in setServiceName.
    if (change == QLatin1String("CommentTicket"))
        co_await portal->comment(held, text);
    else if (change == QLatin1String("ConfirmTicket"))
        co_await portal->confirm(held, true, text);
    else if (change == QLatin1String("SetLogo"))
        co_await portal->setLogo(png);
    else if (change == QLatin1String("SetChannelActive"))
        co_await portal->setChannelActive(channelId, false);
    else
        co_await portal->setServiceName(text);
}

// The version is the one the service answers with, which may differ from the one the cache asked
// for.
api::Shared<care::Still> still(qint64 version, const QByteArray &jpeg)
{
    auto s = std::make_shared<care::Still>();
    s->set_still_version(version);
    s->set_jpeg(jpeg.toStdString());
    return s;
}

// The portal owns the fake, and the raw pointer lets the test reach it while the portal lives.
// Members are initialised in the order declared, so api has to stand before portal.
struct PortalFixture {
    FakeCareApi *api = new FakeCareApi;
    // Counts the calls of the portal's expiry callback, so a test can tell one end of the session
    // from two.
    int expired = 0;
    Portal portal{std::unique_ptr<api::CareApi>(api), [this] { ++expired; }};
};

} // namespace

class tst_State : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // --- still cache
    void twentyViewsStartFourFetchesInFirstAskedOrder();
    void ensureRules();
    void failedFetchCanBeRetried();
    void invalidateFetchesAgainAndKeepsThePicture();
    void olderReplyKeepsTheWantAndIsNotQueuedAgain();
    void stillNeverGoesBackwards();
    void disposedCacheIgnoresLateReplies();
    void largeStillThatEndsUnviewedIsFetchedAgain();
    void droppedBytesLetTheSameVersionBeFetchedAgain();

    // --- portal
    void channelEventReplacesOrAppends();
    void eventsOfOneTurnAreToldOnce();
    void wholeListChangeTellsNoSingleRecord();
    void ticketsAreFoundByIdAfterManyCreated();
    void ticketEventKeepsKnownHistory();
    void createdTicketComesFirstAndCountsAsOpen();
    void configurationEventSyncsActiveAndName();
    void waitingForPublishComparesSixtyFourBits_data();
    void waitingForPublishComparesSixtyFourBits();
    void channelsOfGroupsByBundleThenStrays();
    void versionedRecordsNeverGoBack_data();
    void versionedRecordsNeverGoBack();
    void changeReplyOlderThanItsEventKeepsTheEvent_data();
    void changeReplyOlderThanItsEventKeepsTheEvent();
    void fullLoadKeepsWhatCameNewerWhileItRan();
    void fullLoadReplacesOlderHeldRecordsWhatever();
    void lateBundleRefetchNeverUndoesASave();
    void fullLoadAppliesEverythingAndInvalidatesStills();
    void failedLoadKeepsDataAndFirstFailureDecides();
    void expiredLoadEndsTheSessionSilently();
    void loadAfterDisposeChangesNothing();
    void changeFetchesMissingConfigurationFirst();
    void changeFailsBeforeCallingWhenConfigurationCannotBeRead();
    void numberingChangeSurvivesFailedConfigurationRefresh();

    // --- watch
    void quietStreamGoesLiveOnceAfterTheLiveDelay();
    void firstEventGoesLiveAtOnce();
    void resyncReloadsOnlyOnALiveStream();
    void backoffGrowsAndRepeatsItsLastStep();
    void longLiveStreamResetsTheBackoff();
    void expiryOnTheStreamEndsTheSessionOnce();
    void disposeDuringBackoffOpensNoFurtherStream();
    void burstGivesTheLoopTurnsInBetween_data();
    void burstGivesTheLoopTurnsInBetween();
};

void tst_State::init()
{
    // The 2 s live delay takes 2 ms here. Tests that need a timer to stay out of the way, or to be
    // measured, set a factor of their own.
    state::Timing::setFactor(0.001);
}

void tst_State::cleanup()
{
    state::Timing::setFactor(1.0);
}

// ---------------------------------------------------------------- still cache

void tst_State::twentyViewsStartFourFetchesInFirstAskedOrder()
{
    // The cache keeps a plain pointer to the fake, so the fake is declared first and destroyed
    // last.
    FakeCareApi api;
    StillCache cache(&api);
    for (int i = 0; i < 20; ++i)
        cache.ensure(QStringLiteral("c%1").arg(i), 1);
    QCOMPARE(api.stillCalls.size(), 4);
    QCOMPARE(cache.inFlight(), 4);
    QCOMPARE(api.stillCalls.at(3)->argument, QStringLiteral("c3"));

    // The second call is answered before the first: any finished fetch frees a place. The next
    // one, c4, starts inside resolve, without a turn of the event loop.
    api.stillCalls.at(1)->resolve(still(1, "x"));
    QCOMPARE(api.stillCalls.size(), 5);
    QCOMPARE(api.stillCalls.at(4)->argument, QStringLiteral("c4"));
    QCOMPARE(cache.inFlight(), 4);
}

// A fetch starts only for a version above both the one held and the one already asked for. Here 7
// and 8 each cost one call, and the repeats and the older 5 cost none.
void tst_State::ensureRules()
{
    FakeCareApi api;
    StillCache cache(&api);
    cache.ensure(QStringLiteral("a"), 7);
    cache.ensure(QStringLiteral("a"), 7); // same version: one fetch
    QCOMPARE(api.stillCalls.size(), 1);
    api.stillCalls.at(0)->resolve(still(7, "seven"));
    QCOMPARE(cache.listenable(QStringLiteral("a"))->jpeg(), QByteArray("seven"));

    cache.ensure(QStringLiteral("a"), 5); // older than held: nothing
    cache.ensure(QStringLiteral("a"), 7);
    QCOMPARE(api.stillCalls.size(), 1);

    cache.ensure(QStringLiteral("a"), 8); // an empty picture updates the version only
    // Version 8 counts as held although its picture is empty, so asking for 8 again starts nothing
    // and the old picture stays on show.
    api.stillCalls.at(1)->resolve(still(8, ""));
    QCOMPARE(cache.listenable(QStringLiteral("a"))->jpeg(), QByteArray("seven"));
    cache.ensure(QStringLiteral("a"), 8);
    QCOMPARE(api.stillCalls.size(), 2);
}

void tst_State::failedFetchCanBeRetried()
{
    FakeCareApi api;
    StillCache cache(&api);
    cache.ensure(QStringLiteral("a"), 3);
    api.stillCalls.at(0)->fail(api::ApiError(api::ApiError::Unavailable, QStringLiteral("down")));
    // A failure frees the place and forgets the want. If the want stayed, the next ensure for 3
    // would look like a duplicate and the picture would never come.
    QCOMPARE(cache.inFlight(), 0);
    cache.ensure(QStringLiteral("a"), 3);
    QCOMPARE(api.stillCalls.size(), 2);
}

void tst_State::invalidateFetchesAgainAndKeepsThePicture()
{
    FakeCareApi api;
    StillCache cache(&api);
    cache.ensure(QStringLiteral("a"), 3);
    api.stillCalls.at(0)->resolve(still(3, "old"));
    // Forgets which versions are held but not the pictures, so the views have something to show
    // until the new ones arrive.
    cache.invalidate();
    cache.ensure(QStringLiteral("a"), 3);
    QCOMPARE(api.stillCalls.size(), 2);
    QCOMPARE(cache.listenable(QStringLiteral("a"))->jpeg(), QByteArray("old"));
    QSignalSpy changed(cache.listenable(QStringLiteral("a")), &state::StillSlot::changed);
    // The same version number is accepted after invalidate, because a service that started afresh
    // may reuse it for another picture.
    api.stillCalls.at(1)->resolve(still(3, "new"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(cache.listenable(QStringLiteral("a"))->jpeg(), QByteArray("new"));
}

void tst_State::olderReplyKeepsTheWantAndIsNotQueuedAgain()
{
    FakeCareApi api;
    StillCache cache(&api);
    cache.ensure(QStringLiteral("a"), 9);
    // Answers 8 where 9 was wanted. Fetching again at once could go on without end while the
    // service lags, so the cache waits until a newer version is asked for.
    api.stillCalls.at(0)->resolve(still(8, "eight"));
    QCOMPARE(cache.queued(), 0);
    cache.ensure(QStringLiteral("a"), 9); // still wanted: nothing new
    QCOMPARE(api.stillCalls.size(), 1);
    cache.ensure(QStringLiteral("a"), 10);
    // 10 is above the wanted 9, so this one does start a fetch.
    QCOMPARE(api.stillCalls.size(), 2);

    // A newer version asked for while a fetch runs waits for that fetch (one per channel at a
    // time, so replies come in the order asked); the older reply does not satisfy the want.
    cache.ensure(QStringLiteral("a"), 11);
    QCOMPARE(api.stillCalls.size(), 2);
    QCOMPARE(cache.queued(), 1);
    api.stillCalls.at(1)->resolve(still(10, "ten"));
    QCOMPARE(cache.queued(), 0);
    // 10 arrived but 11 was wanted, so the waiting fetch starts as soon as the running one ends.
    QCOMPARE(api.stillCalls.size(), 3);
    QCOMPARE(api.stillCalls.at(2)->argument, QStringLiteral("a"));
    api.stillCalls.at(2)->resolve(still(11, "eleven"));
    cache.ensure(QStringLiteral("a"), 11);
    QCOMPARE(api.stillCalls.size(), 3);
    QCOMPARE(cache.listenable(QStringLiteral("a"))->jpeg(), QByteArray("eleven"));
}

void tst_State::stillNeverGoesBackwards()
{
    FakeCareApi api;
    StillCache cache(&api);
    cache.ensure(QStringLiteral("a"), 10);
    api.stillCalls.at(0)->resolve(still(10, "ten"));

    // A newer want waits behind the running fetch of its channel, not behind other channels.
    cache.ensure(QStringLiteral("a"), 12);
    // The fetch for 12 is already running, so 13 waits. Channel b has no fetch of its own and
    // starts at once, as the third call.
    cache.ensure(QStringLiteral("a"), 13);
    cache.ensure(QStringLiteral("b"), 1);
    QCOMPARE(api.stillCalls.size(), 3);
    QCOMPARE(api.stillCalls.at(2)->argument, QStringLiteral("b"));

    // An answer older than the picture held changes nothing.
    QSignalSpy changed(cache.listenable(QStringLiteral("a")), &state::StillSlot::changed);
    // Held is 10, so 9 is dropped without a signal. Taking it would show the viewer an older
    // picture.
    api.stillCalls.at(1)->resolve(still(9, "nine"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(cache.listenable(QStringLiteral("a"))->jpeg(), QByteArray("ten"));
    QCOMPARE(api.stillCalls.size(), 4); // 13 is still wanted
    api.stillCalls.at(3)->resolve(still(13, "thirteen"));
    QCOMPARE(cache.listenable(QStringLiteral("a"))->jpeg(), QByteArray("thirteen"));
    cache.ensure(QStringLiteral("a"), 10); // held is 13, not the 9 of the stale answer
    QCOMPARE(api.stillCalls.size(), 4);
}

void tst_State::disposedCacheIgnoresLateReplies()
{
    FakeCareApi api;
    StillCache cache(&api);
    cache.ensure(QStringLiteral("a"), 1);
    QSignalSpy changed(cache.listenable(QStringLiteral("a")), &state::StillSlot::changed);
    // One fetch is still under way. Its answer comes after this and must neither fill the slot nor
    // signal.
    cache.dispose();
    api.stillCalls.at(0)->resolve(still(1, "late"));
    QCOMPARE(changed.size(), 0);
    // The slot can still be read after dispose; it just stays empty.
    QVERIFY(cache.listenable(QStringLiteral("a"))->jpeg().isEmpty());
    // A disposed cache accepts no new wants, so the call count stays at one.
    cache.ensure(QStringLiteral("b"), 1);
    QCOMPARE(api.stillCalls.size(), 1);
}

void tst_State::largeStillThatEndsUnviewedIsFetchedAgain()
{
    FakeCareApi api;
    StillCache cache(&api);
    const QString id = QStringLiteral("big");
    // A retained picture is on show and does not count as spare. After release its bytes have to
    // fit within kSpareBytes.
    cache.retain(id);
    cache.ensure(id, 3);
    cache.release(id); // scrolled away while the fetch runs
    // Larger than all the spare bytes: dropped as soon as it lands.
    api.stillCalls.at(0)->resolve(still(3, QByteArray(StillCache::kSpareBytes + 1, 'x')));
    // One byte over the limit is enough for the picture to be dropped on arrival.
    QCOMPARE(cache.heldBytes(), 0);

    cache.retain(id); // scrolled back
    cache.ensure(id, 3);
    // Dropping the bytes also forgets the version. Otherwise 3 would still count as held and the
    // view would stay empty.
    QCOMPARE(api.stillCalls.size(), 2);
    api.stillCalls.at(1)->resolve(still(3, QByteArray(StillCache::kSpareBytes + 1, 'y')));
    // The channel is retained this time, so the same size is kept.
    QCOMPARE(cache.listenable(id)->jpeg().size(), StillCache::kSpareBytes + 1);
}

void tst_State::droppedBytesLetTheSameVersionBeFetchedAgain()
{
    FakeCareApi api;
    StillCache cache(&api);
    const QString id = QStringLiteral("a");
    cache.ensure(id, 9);
    api.stillCalls.at(0)->resolve(still(8, "eight")); // older than wanted: 9 stays wanted
    cache.ensure(id, 9);
    QCOMPARE(api.stillCalls.size(), 1);

    // A large picture released after it pushes the spare "eight" out.
    cache.ensure(QStringLiteral("big"), 1);
    // Exactly kSpareBytes fits by itself, but not together with the 5 bytes of "eight", so the
    // older spare has to go.
    api.stillCalls.at(1)->resolve(still(1, QByteArray(StillCache::kSpareBytes, 'x')));
    QVERIFY(cache.listenable(id)->jpeg().isEmpty());

    cache.ensure(id, 9); // nothing is shown for it any more: fetched again
    // 9 was still marked as wanted, which held back the ensure above. With the picture gone that
    // mark must go too, or nothing would be fetched.
    QCOMPARE(api.stillCalls.size(), 3);
    QCOMPARE(api.stillCalls.at(2)->argument, id);
}

// ---------------------------------------------------------------- portal

void tst_State::channelEventReplacesOrAppends()
{
    PortalFixture f;
    *f.api->channels.add_channels() = *channel("a");
    // Runs the load to its end before the spies exist, so its own signal is not counted.
    corvane::testing::wait(f.portal.reload());
    QSignalSpy changed(&f.portal, &Portal::changed);
    QSignalSpy one(&f.portal, &Portal::channelChanged);
    care::PortalEvent event;
    *event.mutable_channel() = *channel("new");
    f.portal.applyEvent(event);
    // The event changes the portal's state at once; only the signal waits for the end of the turn.
    QCOMPARE(f.portal.channels().size(), 2);
    QCOMPARE(f.portal.channels().last()->id(), "new");
    QCOMPARE(f.portal.channelById(QStringLiteral("new"))->id(), "new");
    QTRY_COMPARE(changed.size(), 1); // at the end of the turn
    // takeFirst empties the spy, so the next check sees the next signal.
    QCOMPARE(one.takeFirst().at(0).toString(), QStringLiteral("new"));

    const auto before = f.portal.channels(); // a held snapshot never changes
    auto renamed = std::make_shared<care::Channel>(*channel("a"));
    renamed->set_name("Renamed");
    f.portal.applyChannel(renamed); // a change notifies at once
    QCOMPARE(f.portal.channels().first()->name(), "Renamed");
    QCOMPARE(f.portal.channelById(QStringLiteral("a"))->name(), "Renamed");
    // The snapshot still holds the unnamed record: the portal puts a new record into its list and
    // leaves the old one alone.
    QCOMPARE(before.first()->name(), "");
    // One signal from the event and one from applyChannel.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(one.takeFirst().at(0).toString(), QStringLiteral("a"));
}

void tst_State::eventsOfOneTurnAreToldOnce()
{
    PortalFixture f;
    for (const char *id : {"a", "b", "c"})
        *f.api->channels.add_channels() = *channel(id);
    corvane::testing::wait(f.portal.reload());
    const auto snapshot = f.portal.channels();
    QSignalSpy changed(&f.portal, &Portal::changed);
    QSignalSpy channels(&f.portal, &Portal::channelChanged);
    QSignalSpy tickets(&f.portal, &Portal::ticketChanged);

    care::PortalEvent event;
    // Odd steps go to c and even ones to a, so a ends with "name 1000" and c with "name 999".
    // Channel b is never touched and must not be told.
    for (int i = 1; i <= 1000; ++i) {
        *event.mutable_channel() = *channel(i % 2 ? "c" : "a");
        event.mutable_channel()->set_name("name " + std::to_string(i));
        f.portal.applyEvent(event);
    }
    *event.mutable_ticket() = *ticket("t1", care::TICKET_STATE_NEW);
    f.portal.applyEvent(event);
    *event.mutable_ticket() = *ticket("t1", care::TICKET_STATE_RESOLVED);
    f.portal.applyEvent(event);
    // The state is there at once; the listeners hear of it at the end of the turn.
    QCOMPARE(f.portal.channelById(QStringLiteral("a"))->name(), "name 1000");
    QCOMPARE(f.portal.channelById(QStringLiteral("c"))->name(), "name 999");
    QCOMPARE(f.portal.ticketById(QStringLiteral("t1"))->state(), care::TICKET_STATE_RESOLVED);
    // Nothing has been told yet, because the test has not gone back to the event loop since the
    // first event.
    QCOMPARE(changed.size(), 0);

    QTRY_COMPARE(changed.size(), 1);
    letAppTimePass(WatchController::kLiveAfter); // nothing more is told
    QCOMPARE(changed.size(), 1);
    QCOMPARE(channels.size(), 2);
    // Told in the order first touched, not in list order: step 1 was for c, although a stands
    // first in the list.
    QCOMPARE(channels.at(0).at(0).toString(), QStringLiteral("c"));
    QCOMPARE(channels.at(1).at(0).toString(), QStringLiteral("a"));
    // The two ticket events also become one signal, and it is the resolved state that counts.
    QCOMPARE(tickets.size(), 1);
    QCOMPARE(f.portal.openTicketCount(), 0);
    // The list held before the turn is as it was; the portal's own has the last records.
    QCOMPARE(snapshot.at(0)->name(), "");
    QCOMPARE(f.portal.channels().at(0)->name(), "name 1000");
    QCOMPARE(f.portal.channels().size(), 3);
}

// An event leaves a notice for one channel, then a bundle changes the whole list in the same turn.
// The wider notice must replace the single one, not be followed by it.
void tst_State::wholeListChangeTellsNoSingleRecord()
{
    PortalFixture f;
    *f.api->channels.add_channels() = *channel("a");
    corvane::testing::wait(f.portal.reload());
    QSignalSpy changed(&f.portal, &Portal::changed);
    QSignalSpy one(&f.portal, &Portal::channelChanged);
    care::PortalEvent event;
    *event.mutable_channel() = *channel("a");
    event.mutable_channel()->set_name("Event");
    f.portal.applyEvent(event);
    const quint64 revision = f.portal.channelListRevision();
    auto bundle = std::make_shared<care::Bundle>();
    bundle->set_id("b1");
    *bundle->add_channels() = *channel("a", "b1", 7);
    f.portal.applyBundle(bundle); // in the same turn: the whole list is to be read again
    // applyBundle tells at once, so no wait is needed here.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(one.size(), 0);
    // A higher revision marks the list as changed as a whole, which the single signal would not
    // say.
    QVERIFY(f.portal.channelListRevision() > revision);
    QCOMPARE(f.portal.channelById(QStringLiteral("a"))->number(), 7);
    letAppTimePass(WatchController::kLiveAfter);
    QCOMPARE(changed.size(), 1); // what the event left untold went with it
}

void tst_State::ticketsAreFoundByIdAfterManyCreated()
{
    PortalFixture f;
    *f.api->tickets.add_tickets() = *ticket("old", care::TICKET_STATE_IN_PROGRESS, 1);
    *f.api->tickets.add_tickets() = *ticket("done", care::TICKET_STATE_RESOLVED);
    corvane::testing::wait(f.portal.reload());
    QCOMPARE(f.portal.openTicketCount(), 1);
    // Each new ticket goes to the front and shifts all the others by one, which would break a
    // lookup that remembered old positions.
    for (int i = 0; i < 5; ++i)
        f.portal.applyTicket(ticket(("new-" + std::to_string(i)).c_str(), care::TICKET_STATE_NEW));
    QCOMPARE(f.portal.tickets().first()->id(), "new-4");
    // The one in progress from the load and the five new ones; "done" does not count.
    QCOMPARE(f.portal.openTicketCount(), 6);
    // Looks up every ticket by its id and compares shared pointers, so a position that is off by
    // one fails for at least one of them.
    for (const auto &t : f.portal.tickets())
        QCOMPARE(f.portal.ticketById(QString::fromStdString(t->id())), t);
    // Replaced where it stands, with its history; closed, it leaves the open count.
    f.portal.applyTicket(ticket("old", care::TICKET_STATE_RESOLVED));
    // Five tickets stand before it, so "old" is at index 5, as before its replacement.
    QCOMPARE(f.portal.tickets().at(5)->id(), "old");
    // The replacement came without history, so the one known entry was carried over.
    QCOMPARE(f.portal.tickets().at(5)->events_size(), 1);
    QCOMPARE(f.portal.openTicketCount(), 5);
    QVERIFY(!f.portal.ticketById(QStringLiteral("missing")));
}

// A ticket without history keeps the entries already known, while one with history replaces them,
// even by fewer. The count goes from 2 to 2 and then to 1.
void tst_State::ticketEventKeepsKnownHistory()
{
    PortalFixture f;
    f.portal.applyTicket(ticket("t1", care::TICKET_STATE_NEW, 2));
    f.portal.applyTicket(ticket("t1", care::TICKET_STATE_IN_PROGRESS, 0));
    QCOMPARE(f.portal.tickets().first()->events_size(), 2);
    QCOMPARE(f.portal.tickets().first()->state(), care::TICKET_STATE_IN_PROGRESS);
    f.portal.applyTicket(ticket("t1", care::TICKET_STATE_IN_PROGRESS, 1));
    QCOMPARE(f.portal.tickets().first()->events_size(), 1);
}

void tst_State::createdTicketComesFirstAndCountsAsOpen()
{
    PortalFixture f;
    f.portal.applyTicket(ticket("old", care::TICKET_STATE_RESOLVED));
    f.portal.applyTicket(ticket("gone", care::TICKET_STATE_NOT_RESOLVED));
    // Resolved and not resolved are both closed states.
    QCOMPARE(f.portal.openTicketCount(), 0);
    const auto created = corvane::testing::wait(
        f.portal.createTicket(care::TICKET_TOPIC_CONNECTION, QString(), QStringLiteral("d"),
                              QStringLiteral("s")));
    // The created ticket is in the portal as soon as the task ends, without waiting for an event.
    QCOMPARE(f.portal.tickets().first()->id(), created->id());
    QCOMPARE(f.portal.openTicketCount(), 1);
}

void tst_State::configurationEventSyncsActiveAndName()
{
    PortalFixture f;
    // Puts the channel in place without a full load, so the test starts from channels alone.
    f.portal.applyChannelQuiet(channel("a"));
    f.portal.applyChannelQuiet(channel("b"));
    auto named = std::make_shared<care::Overview>();
    named->set_service_name("Before");
    f.api->overview = *named;

    care::PortalEvent event;
    // The list of inactive ids is complete: a channel it names is off and every other one is on.
    // Clearing it below switches b on again.
    event.mutable_configuration()->add_inactive_channel_ids("b");
    f.portal.applyEvent(event);
    QVERIFY(f.portal.channels().at(0)->active());
    QVERIFY(!f.portal.channels().at(1)->active());
    QCOMPARE(f.portal.overview().service_name(), ""); // empty name leaves the overview alone

    event.mutable_configuration()->set_service_name("After");
    event.mutable_configuration()->clear_inactive_channel_ids();
    f.portal.applyEvent(event);
    QVERIFY(f.portal.channels().at(1)->active());
    QCOMPARE(f.portal.serviceName(), QStringLiteral("After"));

    // A change copies the reply's name even when it is empty.
    f.api->configuration.set_service_name("");
    corvane::testing::wait(f.portal.setServiceName(QString()));
    QCOMPARE(f.portal.overview().service_name(), "");
}

void tst_State::waitingForPublishComparesSixtyFourBits_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<qint64>("published");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<bool>("waiting");
    // No event is sent for this row, so the portal has no configuration at all, and then nothing
    // is waiting.
    QTest::newRow("no configuration") << false << qint64(0) << qint64(0) << false;
    QTest::newRow("6 < 7") << true << qint64(6) << qint64(7) << true;
    QTest::newRow("7 = 7") << true << qint64(7) << qint64(7) << false;
    // Equal as doubles, different as integers.
    QTest::newRow("above 2^53") << true << qint64(9007199254740992) << qint64(9007199254740993)
                                << true;
}

// Waiting means that the published version is behind the configuration's version, compared as
// whole 64-bit numbers.
void tst_State::waitingForPublishComparesSixtyFourBits()
{
    QFETCH(bool, known);
    QFETCH(qint64, published);
    QFETCH(qint64, version);
    PortalFixture f;
    if (known) {
        care::PortalEvent event;
        event.mutable_configuration()->set_published_version(published);
        event.mutable_configuration()->set_version(version);
        f.portal.applyEvent(event);
    }
    // QTEST compares with the "waiting" column of the current row.
    QTEST(f.portal.waitingForPublish(), "waiting");
}

void tst_State::channelsOfGroupsByBundleThenStrays()
{
    PortalFixture f;
    // b2 is added before b1, so a result sorted by bundle id would show.
    f.api->bundles.add_bundles()->set_id("b2");
    f.api->bundles.add_bundles()->set_id("b1");
    // Within b1 the numbers 2 and 3 put z before x, and within b2 4 and 9 put w before y. The
    // stray comes last although its number 1 is the lowest, because its bundle is not known.
    for (const auto &c : {channel("x", "b1", 3), channel("stray", "nowhere", 1),
                          channel("y", "b2", 9), channel("z", "b1", 2), channel("w", "b2", 4)})
        *f.api->channels.add_channels() = *c;
    corvane::testing::wait(f.portal.reload());

    const auto ids = [](const api::SharedList<care::Channel> &list) {
        QStringList out;
        for (const auto &c : list)
            out << QString::fromStdString(c->id());
        return out;
    };
    QCOMPARE(ids(f.portal.channelsOf(QStringLiteral("b1"))),
             QStringList({QStringLiteral("z"), QStringLiteral("x")}));
    // An empty bundle id asks for the channels of all bundles.
    QCOMPARE(ids(f.portal.channelsOf(QString())),
             QStringList({QStringLiteral("w"), QStringLiteral("y"), QStringLiteral("z"),
                          QStringLiteral("x"), QStringLiteral("stray")}));
}

// Only tickets are tried by both ways. Bundles come as the reply to a change here, and the
// configuration as an event.
void tst_State::versionedRecordsNeverGoBack_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("byEvent");
    QTest::newRow("ticket, event") << QStringLiteral("ticket") << true;
    QTest::newRow("ticket, change") << QStringLiteral("ticket") << false;
    QTest::newRow("bundle, change") << QStringLiteral("bundle") << false;
    QTest::newRow("configuration, event") << QStringLiteral("configuration") << true;
}

// Puts a record at version 6 and then offers 5, 6 and 7. The 5 must leave no trace, neither in the
// record nor in the channels and overview that depend on it; an equal or higher version is taken.
void tst_State::versionedRecordsNeverGoBack()
{
    QFETCH(QString, record);
    QFETCH(bool, byEvent);
    PortalFixture f;
    // Number 5 is the one a bundle at version 5 would give, and the channel is active, so both
    // kinds of side effect can be seen on it.
    f.portal.applyChannelQuiet(channel("a", "b1", 5));
    // Puts the record at `version`, as an event or as a change's reply would.
    const auto put = [&](qint64 version) {
        care::PortalEvent event;
        // The number of history entries equals the version, so entries taken from a stale ticket
        // would show as 5 where 6 are expected.
        if (record == QLatin1String("ticket")) {
            *event.mutable_ticket() = *ticketAt("t1", version, int(version));
            if (!byEvent)
                return f.portal.applyTicket(ticketAt("t1", version, int(version)));
        } else if (record == QLatin1String("bundle")) {
            return f.portal.applyBundle(bundleAt("b1", version, {{"a", int(version)}}));
        } else {
            event.mutable_configuration()->set_version(version);
            event.mutable_configuration()->set_service_name("v" + std::to_string(version));
            // Odd versions switch channel a off. Version 6 leaves it on, so a stale 5 that got
            // through would change the channel list.
            if (version % 2)
                event.mutable_configuration()->add_inactive_channel_ids("a");
        }
        f.portal.applyEvent(event);
    };
    const auto held = [&]() -> qint64 {
        if (record == QLatin1String("ticket"))
            return f.portal.ticketById(QStringLiteral("t1"))->version();
        if (record == QLatin1String("bundle"))
            return f.portal.bundles().first()->version();
        return f.portal.configuration()->version();
    };
    put(6);
    QTRY_VERIFY(!f.portal.channels().isEmpty()); // the event's turn is over
    // Delivers the notice that version 6 left for the end of its turn, so the spy below starts
    // from zero.
    QCoreApplication::processEvents();
    const auto channels = f.portal.channels();
    const auto overview = f.portal.overview().SerializeAsString();
    QSignalSpy changed(&f.portal, &Portal::changed);

    put(5);
    // A notice for the stale record would wait for the end of the turn, so the loop must run
    // before its absence means anything.
    QCoreApplication::processEvents();
    QCOMPARE(held(), qint64(6));
    QCOMPARE(changed.size(), 0);
    // Compares shared pointers, so even an equal copy of a record put in its place would be
    // noticed.
    QVERIFY(f.portal.channels() == channels); // nor what the record decides for the channels
    QVERIFY(f.portal.overview().SerializeAsString() == overview);
    if (record == QLatin1String("ticket"))
        QCOMPARE(f.portal.ticketById(QStringLiteral("t1"))->events_size(), 6);

    put(6); // the same version again is taken
    QTRY_COMPARE(changed.size(), 1);
    put(7);
    QTRY_COMPARE(held(), qint64(7));
}

// The strings are the names that makeChange and hold expect.
void tst_State::changeReplyOlderThanItsEventKeepsTheEvent_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("comment") << QStringLiteral("CommentTicket");
    QTest::newRow("confirm") << QStringLiteral("ConfirmTicket");
    QTest::newRow("logo") << QStringLiteral("SetLogo");
    QTest::newRow("active") << QStringLiteral("SetChannelActive");
    QTest::newRow("service name") << QStringLiteral("SetServiceName");
}

// Makes a change whose reply is held back while a newer event arrives. The reply, at version 4,
// must then not overwrite the event's version 5.
void tst_State::changeReplyOlderThanItsEventKeepsTheEvent()
{
    QFETCH(QString, change);
    PortalFixture f;
    *f.api->channels.add_channels() = *channel("a");
    *f.api->tickets.add_tickets() = *ticketAt("t1", 3);
    f.api->configuration.set_version(3);
    f.api->configuration.set_service_name("Mine");
    corvane::testing::wait(f.portal.reload());
    // The call reaches the fake and stops there until release(), which leaves room for the event
    // in between.
    f.api->hold.insert(change);
    // CommentTicket and ConfirmTicket answer with a ticket, the other three with the
    // configuration.
    const bool ticket = change.endsWith(QLatin1String("Ticket"));
    // The task is kept and not awaited yet: the change has to stay open while the event is
    // applied.
    QCoro::Task<> pending = makeChange(&f.portal, change);
    QTRY_COMPARE(f.api->held.size(), 1);
    // Someone else's later change arrives first (version 5); then the reply (version 4).
    care::PortalEvent event;
    if (ticket) {
        *event.mutable_ticket() = *ticketAt("t1", 5);
    } else {
        event.mutable_configuration()->set_version(5);
        event.mutable_configuration()->set_service_name("Theirs");
    }
    f.portal.applyEvent(event);
    f.api->held.at(0)->release();
    corvane::testing::wait(std::move(pending));
    if (ticket) {
        QCOMPARE(f.portal.ticketById(QStringLiteral("t1"))->version(), 5);
    } else {
        QCOMPARE(f.portal.configuration()->version(), 5);
        QCOMPARE(f.portal.serviceName(), QStringLiteral("Theirs"));
        // The reply to SetChannelActive would have switched a off. Version 5 names no inactive
        // channel, so a must stay on.
        QVERIFY(f.portal.channelById(QStringLiteral("a"))->active()); // as version 5 has it
    }
}

// A load is stopped halfway while newer records arrive. When it ends, it must not put its older
// snapshot over them, yet it must still apply everything else it brought.
void tst_State::fullLoadKeepsWhatCameNewerWhileItRan()
{
    PortalFixture f;
    *f.api->channels.add_channels() = *channel("a", "b1", 1);
    *f.api->bundles.add_bundles() = *bundleAt("b1", 2, {{"a", 1}});
    f.api->configuration.set_version(4);
    *f.api->tickets.add_tickets() = *ticketAt("t1", 3);
    *f.api->tickets.add_tickets() = *ticketAt("t2", 3);
    // Only the tickets are held back, so the load cannot finish before the events below have been
    // applied.
    f.api->hold.insert(QStringLiteral("ListTickets"));
    auto load = f.portal.reload(); // its snapshot is taken now
    QTRY_COMPARE(f.api->held.size(), 1);

    care::PortalEvent event;
    *event.mutable_ticket() = *ticketAt("t1", 5);
    f.portal.applyEvent(event);
    *event.mutable_ticket() = *ticketAt("new", 1);
    // The load's snapshot does not contain this ticket. Being absent there must not count as
    // deleted, because it came after the load set off.
    f.portal.applyEvent(event);
    event.mutable_configuration()->set_version(6);
    event.mutable_configuration()->set_service_name("Newer");
    f.portal.applyEvent(event);
    // Version 3 is above the 2 in the snapshot, and its number 7 for channel a must also win over
    // the 1 in the loaded channel list.
    f.portal.applyBundle(bundleAt("b1", 3, {{"a", 7}}));
    f.api->held.at(0)->release();
    corvane::testing::wait(std::move(load));

    QCOMPARE(f.portal.ticketById(QStringLiteral("t1"))->version(), 5);
    // Nothing newer came for t2, so it is taken from the load.
    QCOMPARE(f.portal.ticketById(QStringLiteral("t2"))->version(), 3);
    QCOMPARE(f.portal.tickets().first()->id(), "new"); // created meanwhile: still first
    // The two loaded tickets and the new one, with no duplicate of t1.
    QCOMPARE(f.portal.tickets().size(), 3);
    QCOMPARE(f.portal.bundles().first()->version(), 3);
    QCOMPARE(f.portal.channelById(QStringLiteral("a"))->number(), 7);
    QCOMPARE(f.portal.configuration()->version(), 6);
    QCOMPARE(f.portal.serviceName(), QStringLiteral("Newer"));
}

void tst_State::fullLoadReplacesOlderHeldRecordsWhatever()
{
    // What was held before the load set off is replaced, even by lower versions: a service that
    // started afresh counts from the start again.
    PortalFixture f;
    // Arrives before the load starts, and that decides: only records that came while a load runs
    // are protected by their version.
    f.portal.applyTicket(ticketAt("t1", 9));
    *f.api->tickets.add_tickets() = *ticketAt("t1", 1);
    corvane::testing::wait(f.portal.reload());
    QCOMPARE(f.portal.ticketById(QStringLiteral("t1"))->version(), 1);
    QCOMPARE(f.portal.tickets().size(), 1);
}

// Two refused saves fetch the bundle again, and the answers are held until a third save has
// succeeded. They carry version 1 and must change neither the portal's bundle nor the editor,
// which are both at 2.
void tst_State::lateBundleRefetchNeverUndoesASave()
{
    PortalFixture f;
    f.api->overview.set_can_change(true);
    *f.api->bundles.add_bundles() = *bundleAt("b1", 1, {{"a", 1}, {"b", 2}});
    corvane::testing::wait(f.portal.reload());
    state::BundlesController controller(&f.portal);
    const QString id = QStringLiteral("b1");
    // Set after the first load, so only the fetches that follow a refused save are held.
    f.api->hold.insert(QStringLiteral("ListBundles"));
    // Two refused saves: each fetches the bundle again, and both fetches are slow.
    std::vector<QCoro::Task<bool>> refused;
    for (int i = 0; i < 2; ++i) {
        // Brings b to the place of a, so a save that succeeds gives b number 1.
        controller.move(id, QStringLiteral("b"), QStringLiteral("a"), false);
        // Used up by one call, so it has to be set again for each round, and the third save goes
        // through.
        f.api->failNext.insert_or_assign(QStringLiteral("SetChannelNumbers"),
                                         api::ApiError(api::ApiError::Aborted,
                                                       QStringLiteral("changed")));
        // The task is stored and not awaited: it stays open inside its refetch, and destroying it
        // here would end the race.
        refused.push_back(controller.save(id));
        QTRY_COMPARE(f.api->held.size(), i + 1);
    }
    // Drops the moves left from the refused saves, so the third save starts from the order the
    // portal holds.
    controller.undo(id);
    controller.move(id, QStringLiteral("b"), QStringLiteral("a"), false);
    QVERIFY(corvane::testing::wait(controller.save(id)));
    QCOMPARE(f.portal.bundles().first()->version(), 2);

    // The refetches answer now, with the bundle as it was before the save.
    for (const auto &call : f.api->held)
        call->release();
    // A refused save ends with false once its refetch is through, whatever became of the fetched
    // bundle.
    for (auto &task : refused)
        QVERIFY(!corvane::testing::wait(std::move(task)));
    QCOMPARE(f.portal.bundles().first()->version(), 2);
    QCOMPARE(controller.editor(id)->version(), 2);
    // Still the number from the successful save; the refetched bundle has b at 2.
    QCOMPARE(f.portal.channelById(QStringLiteral("b"))->number(), 1);
}

void tst_State::fullLoadAppliesEverythingAndInvalidatesStills()
{
    PortalFixture f;
    f.api->overview.set_tenant_name("Tenant");
    *f.api->channels.add_channels() = *channel("a");
    f.api->configuration.set_version(4);
    f.api->connection.set_summary("fine");
    *f.api->tickets.add_tickets() = *ticket("t", care::TICKET_STATE_NEW);

    // Makes the cache hold version 1 before the load, to show below that the load forgets it.
    f.portal.stills()->ensure(QStringLiteral("a"), 1);
    f.api->stillCalls.at(0)->resolve(still(1, "x"));

    QSignalSpy changed(&f.portal, &Portal::changed);
    corvane::testing::wait(f.portal.reload());
    // All the replies are applied together and told once, so no listener sees a half-loaded
    // portal.
    QCOMPARE(changed.size(), 1);
    QVERIFY(f.portal.loaded());
    // The service name is empty here, and the tenant's name stands in for it.
    QCOMPARE(f.portal.serviceName(), QStringLiteral("Tenant"));
    QCOMPARE(f.portal.channels().size(), 1);
    QCOMPARE(f.portal.configuration()->version(), 4);
    QCOMPARE(f.portal.connection()->summary(), "fine");
    QCOMPARE(f.portal.tickets().size(), 1);
    f.portal.stills()->ensure(QStringLiteral("a"), 1); // forgotten by the load: fetched again
    QCOMPARE(f.api->stillCalls.size(), 2);
    // Checks that each part was asked for but not in which order, since the order is no promise.
    for (const char *method : {"GetOverview", "ListChannels", "ListBundles", "GetConfiguration",
                               "GetConnection", "ListTickets"})
        QVERIFY2(f.api->calls.contains(QLatin1String(method)), method);
}

// Two parts of a second load fail. The portal keeps what it had, stays loaded and reports the
// first failure only; the next load that succeeds clears the error.
void tst_State::failedLoadKeepsDataAndFirstFailureDecides()
{
    PortalFixture f;
    *f.api->channels.add_channels() = *channel("a");
    corvane::testing::wait(f.portal.reload());
    // The failure is used up by one call, so the third load below runs through without being set
    // up again.
    f.api->failNext.insert_or_assign(QStringLiteral("ListChannels"),
                                     api::ApiError(api::ApiError::Internal,
                                                   QStringLiteral("first")));
    f.api->failNext.insert_or_assign(QStringLiteral("ListTickets"),
                                     api::ApiError(api::ApiError::Unavailable,
                                                   QStringLiteral("later")));
    corvane::testing::wait(f.portal.reload());
    QCOMPARE(f.portal.error().value_or(QString()), QStringLiteral("first"));
    QCOMPARE(f.portal.channels().size(), 1);
    QVERIFY(f.portal.loaded());
    corvane::testing::wait(f.portal.reload());
    QVERIFY(!f.portal.error());
}

// Expiry during a load goes to the callback alone. There is neither an error text nor a changed
// signal, because the session is over and no page has to show it.
void tst_State::expiredLoadEndsTheSessionSilently()
{
    PortalFixture f;
    f.api->failNext.insert_or_assign(QStringLiteral("GetConnection"),
                                     api::ApiError(api::ApiError::Unauthenticated,
                                                   QStringLiteral("expired")));
    QSignalSpy changed(&f.portal, &Portal::changed);
    corvane::testing::wait(f.portal.reload());
    QCOMPARE(f.expired, 1);
    QCOMPARE(changed.size(), 0);
    QVERIFY(!f.portal.error());
}

void tst_State::loadAfterDisposeChangesNothing()
{
    PortalFixture f;
    *f.api->channels.add_channels() = *channel("a");
    QSignalSpy changed(&f.portal, &Portal::changed);
    // The coroutine runs until its first reply is awaited and then stands still until the event
    // loop turns.
    auto load = f.portal.reload(); // in flight
    f.portal.dispose();
    // The load must still run to its end after dispose. The test waits for that, so its last steps
    // happen before the checks and while the portal exists.
    corvane::testing::wait(std::move(load));
    QVERIFY(f.api->closed);
    QCOMPARE(changed.size(), 0);
    QVERIFY(f.portal.channels().isEmpty());
    QVERIFY(!f.portal.loaded());
}

// A configuration change needs the version it starts from. With none held, the portal reads it
// first, so 41 is fetched and the change returns 42.
void tst_State::changeFetchesMissingConfigurationFirst()
{
    PortalFixture f;
    f.portal.applyChannelQuiet(channel("a"));
    f.api->configuration.set_version(41);
    corvane::testing::wait(f.portal.setChannelActive(QStringLiteral("a"), false));
    // Compares the whole list, so a second read or a reversed order would fail.
    QCOMPARE(f.api->calls,
             QStringList({QStringLiteral("GetConfiguration"), QStringLiteral("SetChannelActive")}));
    QCOMPARE(f.portal.configuration()->version(), 42);
    QVERIFY(!f.portal.channelById(QStringLiteral("a"))->active());
}

void tst_State::changeFailsBeforeCallingWhenConfigurationCannotBeRead()
{
    PortalFixture f;
    f.api->failNext.insert_or_assign(QStringLiteral("GetConfiguration"),
                                     api::ApiError(api::ApiError::Unavailable,
                                                   QStringLiteral("down")));
    bool failed = false;
    try {
        // The error leaves the task as an exception, and wait passes it on to the test.
        corvane::testing::wait(f.portal.setLogo(QByteArray("png")));
    } catch (const api::ApiError &error) {
        failed = error.code == api::ApiError::Unavailable;
    }
    QVERIFY(failed);
    // SetLogo was never sent: without a known version the change must not go out.
    QCOMPARE(f.api->calls, QStringList({QStringLiteral("GetConfiguration")}));
    QVERIFY(!f.portal.configuration());
}

// The numbers are already saved when the configuration is read again. A failure of that read must
// not make the save look failed, so the bundle is returned and applied all the same.
void tst_State::numberingChangeSurvivesFailedConfigurationRefresh()
{
    PortalFixture f;
    f.portal.applyChannelQuiet(channel("a", "b1", 1));
    f.api->failNext.insert_or_assign(QStringLiteral("GetConfiguration"),
                                     api::ApiError(api::ApiError::Unavailable,
                                                   QStringLiteral("down")));
    const auto bundle = corvane::testing::wait(
        f.portal.saveNumbers(QStringLiteral("b1"), {{QStringLiteral("a"), 7}}, 3));
    QCOMPARE(bundle->id(), "b1");
    // The portal knew no bundle before, so the reply adds one.
    QCOMPARE(f.portal.bundles().size(), 1);
    QCOMPARE(f.portal.channelById(QStringLiteral("a"))->number(), 7);
}

// ---------------------------------------------------------------- watch

namespace {

// Replaces the portal by three callbacks that count. watch is declared last because its callbacks
// use the other members, and so it is also destroyed first.
struct WatchFixture {
    FakeCareApi api;
    QList<int> events;
    // Raised when the watch asks for a full load; nothing is loaded here.
    int loads = 0;
    int expired = 0;
    std::function<void()> onEach; // work that one event takes, if any
    WatchController watch{&api,
                          [this](api::Shared<care::PortalEvent> e) {
                              // Keeps only the kind of each event, in the order of arrival.
                              events << int(e->event_case());
                              if (onEach)
                                  onEach();
                          },
                          [this] { ++loads; }, [this] { ++expired; }};

    // The stream opened last. At least one must have been opened, so call it after start().
    api::StreamPtr<care::PortalEvent> stream() const { return api.watchStreams.last(); }
};

std::shared_ptr<const care::PortalEvent> resync()
{
    auto event = std::make_shared<care::PortalEvent>();
    event->set_resync(true);
    return event;
}

} // namespace

void tst_State::quietStreamGoesLiveOnceAfterTheLiveDelay()
{
    WatchFixture f;
    QSignalSpy status(&f.watch, &WatchController::statusChanged);
    f.watch.start();
    // A second start must not open a second stream beside the first.
    f.watch.start();
    QCOMPARE(f.api.watchStreams.size(), 1);
    QCOMPARE(f.watch.status(), WatchStatus::Connecting);
    QTRY_COMPARE(f.watch.status(), WatchStatus::Live);
    letAppTimePass(10 * WatchController::kLiveAfter); // ten live delays later: still one load
    QCOMPARE(f.loads, 1);
    QVERIFY(!f.watch.paused());
}

void tst_State::firstEventGoesLiveAtOnce()
{
    state::Timing::setFactor(1.0); // the 2 s timer must not be what makes it live
    WatchFixture f;
    f.watch.start();
    auto event = std::make_shared<care::PortalEvent>();
    event->mutable_channel()->set_id("a");
    // push delivers the event within the call, so the checks below need no wait.
    f.stream()->push(event);
    QCOMPARE(f.watch.status(), WatchStatus::Live);
    // Going live starts the load, also when it is an event and not the timer that makes the stream
    // live.
    QCOMPARE(f.loads, 1);
    // The event that made the stream live is not used up by that; it is still passed on.
    QCOMPARE(f.events, QList<int>({int(care::PortalEvent::kChannel)}));
}

void tst_State::resyncReloadsOnlyOnALiveStream()
{
    state::Timing::setFactor(1.0);
    WatchFixture f;
    f.watch.start();
    f.stream()->push(resync()); // first event: goLive's load only
    QCOMPARE(f.loads, 1);
    // On a live stream a resync means that events may have been missed, so everything is loaded
    // again.
    f.stream()->push(resync());
    QCOMPARE(f.loads, 2);
    // The watch handles a resync itself and does not pass it on as an event.
    QVERIFY(f.events.isEmpty());
}

void tst_State::backoffGrowsAndRepeatsItsLastStep()
{
    state::Timing::setFactor(0.01);
    WatchFixture f;
    f.api.watchFailure = api::ApiError(api::ApiError::Unavailable,
                                       QStringLiteral("down")); // refused at once, every time
    QSignalSpy paused(&f.watch, &WatchController::pausedChanged);
    QSignalSpy delays(&f.watch, &WatchController::reconnectScheduled);
    f.watch.start();
    // The seven delays before the eighth entry add up to 90 s, or 900 ms at this factor, well
    // within the limit.
    QTRY_VERIFY_WITH_TIMEOUT(delays.size() >= 8, 5000);
    f.watch.dispose();
    QList<qint64> seconds;
    // Each signal carries the scaled delay in milliseconds: 1 s becomes 10, and divided by 10 it
    // is 1 again.
    for (int i = 0; i < 8; ++i)
        seconds << delays.at(i).at(0).toLongLong() / 10; // scaled by 1/100
    QCOMPARE(seconds, QList<qint64>({1, 2, 4, 8, 15, 30, 30, 30}));
    QCOMPARE(paused.size(), 1); // paused from the first failure on
    // No stream ever went live, so there was nothing to load for.
    QCOMPARE(f.loads, 0);
}

// Three failures move the backoff on by 1, 2 and 4 s. A stream that stays live for kStableAfter
// then starts it over, while one that is live only briefly does not.
void tst_State::longLiveStreamResetsTheBackoff()
{
    state::Timing::setFactor(0.01); // live after 20 ms, stable after 300 ms
    WatchFixture f;
    QSignalSpy delays(&f.watch, &WatchController::reconnectScheduled);
    f.watch.start();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each new stream opens only after its delay, so it must be waited for before it can be
        // finished.
        QTRY_COMPARE(f.api.watchStreams.size(), attempt + 1);
        f.stream()->finish(api::ApiError(api::ApiError::Unavailable, QStringLiteral("down")));
    }
    QTRY_COMPARE(f.api.watchStreams.size(), 4);
    f.stream()->push(resync());
    letAppTimePass(WatchController::kStableAfter + WatchController::kLiveAfter); // stable
    // A stream that ends without an error is reopened in the same way as one that failed.
    f.stream()->finish();
    QCOMPARE(delays.last().at(0).toLongLong(), 10); // back to "1 s"

    QTRY_COMPARE(f.api.watchStreams.size(), 5);
    f.stream()->push(resync()); // live only briefly: the sequence goes on
    f.stream()->finish();
    // The step after 1 s is 2 s, which is 20 ms here.
    QCOMPARE(delays.last().at(0).toLongLong(), 20);
}

void tst_State::expiryOnTheStreamEndsTheSessionOnce()
{
    WatchFixture f;
    f.watch.start();
    // Unauthenticated is the one failure in these tests that is not retried, since the same token
    // would be refused again.
    f.stream()->finish(api::ApiError(api::ApiError::Unauthenticated, QStringLiteral("expired")));
    QTRY_COMPARE(f.expired, 1);
    QCOMPARE(f.watch.status(), WatchStatus::Stopped);
    // Stopped also counts as paused: nothing live arrives any more.
    QVERIFY(f.watch.paused());
    letAppTimePass(std::chrono::seconds(60)); // the first six reconnection delays together
    QCOMPARE(f.api.watchStreams.size(), 1);
    QCOMPARE(f.expired, 1);
}

void tst_State::disposeDuringBackoffOpensNoFurtherStream()
{
    state::Timing::setFactor(0.1); // the first reconnection after 100 ms
    WatchFixture f;
    f.watch.start();
    f.stream()->finish(api::ApiError(api::ApiError::Unavailable, QStringLiteral("down")));
    // Makes sure that a reconnection is really scheduled, so that dispose has something to cancel.
    QTRY_VERIFY(f.watch.pendingDelay().has_value());
    // Made after the change to reconnecting, so it counts only what dispose might still send.
    QSignalSpy status(&f.watch, &WatchController::statusChanged);
    f.watch.dispose();
    // Twice the scheduled delay, 200 ms here: a timer that was not cancelled would have opened a
    // stream by then.
    letAppTimePass(2 * WatchController::kBackoff.front());
    QCOMPARE(f.api.watchStreams.size(), 1);
    QCOMPARE(status.size(), 0);
}

void tst_State::burstGivesTheLoopTurnsInBetween_data()
{
    QTest::addColumn<bool>("dispose");
    QTest::newRow("burst handled") << false;
    QTest::newRow("disposed meanwhile") << true;
}

// Pushes three events that each use up more than a slice. One is handled at once and the others
// wait for later turns, where they are either handled or, after dispose, dropped.
void tst_State::burstGivesTheLoopTurnsInBetween()
{
    QFETCH(bool, dispose);
    WatchFixture f;
    f.watch.start();
    // Makes the stream live before onEach is set. A resync is not passed on, so the list of events
    // is still empty when the burst begins.
    f.stream()->push(resync());
    QCOMPARE(f.watch.status(), WatchStatus::Live);
    // Each event takes longer than a slice: after one, the rest wait for the loop's next turn.
    f.onEach = [] {
        QElapsedTimer busy;
        busy.start();
        // Runs until the slice is exceeded and not just reached, so one event is certain to use it
        // up.
        while (busy.nsecsElapsed() <= std::chrono::nanoseconds(WatchController::kSlice).count())
            ;
    };
    auto event = std::make_shared<care::PortalEvent>();
    event->mutable_connection()->set_summary("busy");
    for (int i = 0; i < 3; ++i)
        f.stream()->push(event);
    // The first event was handled inside push. The other two wait, so that painting and input get
    // their turn.
    QCOMPARE(f.events.size(), 1);
    if (dispose) {
        f.watch.dispose();
        letAppTimePass(WatchController::kLiveAfter);
        // The waiting events are dropped by dispose and are not delivered late to an owner that
        // may be gone.
        QCOMPARE(f.events.size(), 1);
    } else {
        QTRY_COMPARE(f.events.size(), 3);
        QCOMPARE(f.watch.status(), WatchStatus::Live);
    }
}

QTEST_MAIN(tst_State)
#include "tst_state.moc"
