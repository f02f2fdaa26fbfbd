// Shared set-up of the benchmarks that run against the development server: an event-loop wait and
// the tests' signed-in session (tests/fakes), fully loaded.
#pragma once

#include "fakes/signed_in_session.h"

#include "state/portal.h"
#include "state/timing.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace corvane::bench {

// Runs the event loop until `done` holds or `ms` have passed; returns `done()`.
inline bool spinUntil(const std::function<bool()> &done, int ms = 120000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A development server with `options` and a portal signed in to it that has finished its full
// load. The live delay is scaled down so that the portal loads at once.
struct BenchSession : testing::DevSession {
    explicit BenchSession(devserver::DevServerOptions options)
        : DevSession(scaledDown(std::move(options)), {})
    {
        spinUntil([this] { return portal->loaded(); });
    }

    // Hands `event` to the portal as the watch does and delivers the portal's end-of-turn
    // notification at once, so that the pages' reaction is part of the timed event.
    void applyAndTell(const care::v1::PortalEvent &event)
    {
        portal->applyEvent(event);
        QCoreApplication::sendPostedEvents(portal.get(), QEvent::MetaCall);
    }

    // What the event loop does between turns, not timed: a filtered sendPostedEvents() leaves
    // what it delivered in Qt's queue, which only the unfiltered form clears.
    static void settle() { QCoreApplication::sendPostedEvents(); }

private:
    // Runs before the portal starts, so that its watch goes live at the scaled delay.
    static devserver::DevServerOptions scaledDown(devserver::DevServerOptions options)
    {
        state::Timing::setFactor(0.01);
        return options;
    }
};

} // namespace corvane::bench
