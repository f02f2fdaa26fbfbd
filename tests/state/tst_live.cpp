// The portal and its live watch against the development server's real services.
#include "fakes/app_time.h"
#include "fakes/signed_in_session.h"

#include "state/portal.h"
#include "state/timing.h"
#include "state/watch_controller.h"

#include "dev_server.h"

#include <QSignalSpy>
#include <QTest>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
using corvane::state::Portal;
using corvane::state::Timing;
using corvane::state::WatchController;
using corvane::state::WatchStatus;
using corvane::testing::letAppTimePass;

namespace {

// Runs a signed-in session, with its portal and live watch, against a development server started
// inside the test. Each test sets the timing factor, starts the server, hands the result of
// start() to the session and then waits on the watch status, the loaded flag or the calls the
// server has counted. The value given here decides whether a new stream sends an event by itself:
// -1 keeps it quiet, 250 sends one after a quarter of a second.
devserver::DevServerOptions options(int firstEventMs)
{
    devserver::DevServerOptions o;
    // Port 0 lets the system choose a free port, so no fixed one has to be available.
    o.port = 0;
    o.watchFirstEventMs = firstEventMs;
    return o;
}

using Session = corvane::testing::SignedInSession;

// A full load asks for the overview once, so these calls count the loads.
size_t loads(const devserver::DevServer &server)
{
    return server.calls("GetOverview").size();
}

} // namespace

class tst_Live : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void quietStreamGoesLiveAfterTheDelayAndLoadsOnce();
    void firstEventMakesTheStreamLiveAtOnce();
    void resyncOnALiveStreamLoadsAgain();
    void serverRestartReconnectsAndLosesNothing();
    void expiredTokenOnTheStreamEndsTheSessionOnce();
};

void tst_Live::cleanup()
{
    // Runs after every test, also one that a failed check left early, so no factor leaks into the
    // next.
    Timing::setFactor(1.0);
}

void tst_Live::quietStreamGoesLiveAfterTheDelayAndLoadsOnce()
{
    Timing::setFactor(0.05); // live after 100 ms
    devserver::DevServer server(options(-1));
    Session session(server.start());
    QCOMPARE(session.watch()->status(), WatchStatus::Connecting);
    // The load starts when the watch goes live, so a loaded portal implies the status checked
    // next.
    QTRY_VERIFY(session.portal->loaded());
    QCOMPARE(session.watch()->status(), WatchStatus::Live);
    // 3 × 2 s at factor 0.05 is 300 ms, time enough for a second load to show itself.
    letAppTimePass(3 * WatchController::kLiveAfter);
    QCOMPARE(loads(server), size_t(1));
    QVERIFY(session.portal->channels().size() > 0);
}

void tst_Live::firstEventMakesTheStreamLiveAtOnce()
{
    Timing::setFactor(100); // the live timer is minutes away: only the event can make it live
    devserver::DevServer server(options(250));
    Session session(server.start());
    QTRY_COMPARE(session.watch()->status(), WatchStatus::Live);
    QTRY_VERIFY(session.portal->loaded());
    letAppTimePass(WatchController::kLiveAfter / 1000); // at this factor, 200 ms
    QCOMPARE(loads(server), size_t(1)); // the resync that arrived first adds no load of its own
}

void tst_Live::resyncOnALiveStreamLoadsAgain()
{
    Timing::setFactor(0.05);
    devserver::DevServer server(options(-1));
    Session session(server.start());
    // The stream must be live first: a resync that arrives as the first event only makes it live.
    QTRY_VERIFY(session.portal->loaded());
    care::PortalEvent resync;
    resync.set_resync(true);
    server.pushEvent(resync);
    QTRY_COMPARE(loads(server), size_t(2));
    letAppTimePass(2 * WatchController::kLiveAfter);
    QCOMPARE(loads(server), size_t(2));
}

void tst_Live::serverRestartReconnectsAndLosesNothing()
{
    Timing::setFactor(0.05); // reconnection delays of 50, 100, 200 ... ms
    devserver::DevServer server(options(-1));
    Session session(server.start());
    QTRY_VERIFY(session.portal->loaded());
    QSignalSpy status(session.watch(), &WatchController::statusChanged);

    server.stop();
    QTRY_COMPARE(session.watch()->status(), WatchStatus::Reconnecting);
    QVERIFY(session.watch()->paused());
    // Changed while the stream was down: no event carries it.
    const std::string id = server.data().channels.at(1).id();
    // With the stream down, the new name can reach the portal only through the load that follows
    // the reconnection.
    server.update(
        [&](devserver::PortalData &data) { data.channel(id)->set_name("Renamed While Away"); });
    // The session keeps the address it was given at first, so the server has to come back on the
    // same one.
    server.start();

    QTRY_VERIFY_WITH_TIMEOUT(session.watch()->status() == WatchStatus::Live, 15000);
    QVERIFY(!session.watch()->paused());
    // Live is reached before the load has finished, so the name needs a wait of its own.
    QTRY_COMPARE(session.portal->channelById(QString::fromStdString(id))->name(),
                 "Renamed While Away");
    QCOMPARE(session.expired, 0);
}

void tst_Live::expiredTokenOnTheStreamEndsTheSessionOnce()
{
    Timing::setFactor(0.05);
    devserver::DevServer server(options(-1));
    // The server does not know this token and refuses the stream as unauthenticated.
    Session session(server.start(), QStringLiteral("not-a-session"));
    QTRY_COMPARE(session.expired, 1);
    QCOMPARE(session.watch()->status(), WatchStatus::Stopped);
    letAppTimePass(
        8 * WatchController::kBackoff.front()); // several backoff steps: nothing more is opened
    QCOMPARE(server.calls("Watch").size(), size_t(1));
    QCOMPARE(session.expired, 1);
    // The stream never went live, so no load was started.
    QVERIFY(!session.portal->loaded());
}

QTEST_MAIN(tst_Live)
#include "tst_live.moc"
