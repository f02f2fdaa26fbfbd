// The development token and a portal signed in over a real care client against a development
// server, shared by the tests and the benchmarks (no Qt Test here).
#pragma once

#include "fakes/dev_token.h"
#include "fakes/wait.h"

#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/watch_controller.h"

#include "dev_server.h"

#include <functional>
#include <memory>

namespace corvane::testing {

// A started portal over a real care client for the server on 127.0.0.1:`port`, signed in with
// `token`; counts the times the client or the portal said the session expired.
struct SignedInSession {
    int expired = 0;
    std::unique_ptr<state::Portal> portal;

    explicit SignedInSession(int port, const QString &token = kDevToken)
    {
        // On the loopback the channel is plaintext: no certificate authority.
        auto client = std::make_unique<api::GrpcCareApi>(QByteArray(),
                                                         api::Endpoint{QStringLiteral("127.0.0.1"),
                                                                       port, QString()},
                                                         [this] { ++expired; });
        client->setToken(token);
        portal = std::make_unique<state::Portal>(std::move(client), [this] { ++expired; });
        portal->start();
    }
    ~SignedInSession()
    {
        if (portal)
            portal->dispose();
    }
    SignedInSession(const SignedInSession &) = delete;
    SignedInSession &operator=(const SignedInSession &) = delete;

    state::WatchController *watch() const { return portal->watcher(); }
};

namespace detail {
// Holds the server so that it is started before, and stopped after, the session on it.
struct ServerHolder {
    devserver::DevServer server;
    explicit ServerHolder(devserver::DevServerOptions options)
        : server(std::move(options))
    {}
    // Starts the server with `prepare` applied to its data; returns its port.
    int start(const std::function<void(devserver::PortalData &)> &prepare)
    {
        const int port = server.start();
        if (prepare)
            server.update(prepare);
        return port;
    }
};
} // namespace detail

// A development server on a free port and a portal signed in to it.
struct DevSession
    : detail::ServerHolder
    , SignedInSession {
    state::Navigation navigation;

    explicit DevSession(int channels = 24, int bundles = 4,
                        const std::function<void(devserver::PortalData &)> &prepare = {},
                        const QString &token = kDevToken)
        : DevSession(options(channels, bundles), prepare, token)
    {}

    DevSession(devserver::DevServerOptions serverOptions,
               const std::function<void(devserver::PortalData &)> &prepare,
               const QString &token = kDevToken)
        : ServerHolder(std::move(serverOptions))
        , SignedInSession(start(prepare), token)
    {}

    static devserver::DevServerOptions options(int channels, int bundles)
    {
        devserver::DevServerOptions o;
        o.port = 0;
        o.channels = channels;
        o.bundles = bundles;
        return o;
    }
    // A full load, awaited: the portal then holds the server's data.
    void reload() { wait(portal->reload()); }
    std::vector<care::v1::Channel> channels() const { return server.data().channels; }
};

} // namespace corvane::testing
