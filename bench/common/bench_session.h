// Shared set-up of the benchmarks that run against the development server: an event-loop wait and
// a portal signed in over a real care client and fully loaded.
#pragma once

#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "state/portal.h"
#include "state/timing.h"

#include "dev_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>
#include <memory>

namespace corvane::bench {

// Runs the event loop until `done` holds or `ms` have passed; returns `done()`.
inline bool spinUntil(const std::function<bool()> &done, int ms = 120000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A development server with `options` and a started portal that has finished its full load.
// The live delay is scaled down so that the portal loads at once.
struct BenchSession {
    devserver::DevServer server;
    std::unique_ptr<state::Portal> portal;

    explicit BenchSession(devserver::DevServerOptions options)
        : server(std::move(options))
    {
        state::Timing::setFactor(0.01);
        const int port = server.start();
        auto client = std::make_unique<api::GrpcCareApi>(QByteArray("unused"),
                                                         api::Endpoint{QStringLiteral("127.0.0.1"),
                                                                       port, QString()},
                                                         [] {});
        client->setToken(QStringLiteral("dev:Nell Ostrand:network-owner@demo-b"));
        portal = std::make_unique<state::Portal>(std::move(client), [] {});
        portal->start();
        spinUntil([this] { return portal->loaded(); });
    }
    ~BenchSession() { portal->dispose(); }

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
};

} // namespace corvane::bench
