// Shared set-up of the tests that run against the development server: its development token, a
// live portal signed in over a real care client, and a window that shows one widget offscreen.
#pragma once

#include "fakes/wait.h"

#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "state/navigation.h"
#include "state/portal.h"

#include "dev_server.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace corvane::testing {

// A network owner of the sample tenant "demo-b": may change everything.
inline const QString kDevToken = QStringLiteral("dev:Nell Ostrand:network-owner@demo-b");

// A development server on a free port and a started portal over a real care client.
struct DevSession {
    devserver::DevServer server;
    std::unique_ptr<state::Portal> portal;
    state::Navigation navigation;

    explicit DevSession(int channels = 24, int bundles = 4,
                        const std::function<void(devserver::PortalData &)> &prepare = {},
                        const QString &token = kDevToken)
        : DevSession(options(channels, bundles), prepare, token)
    {}

    DevSession(devserver::DevServerOptions serverOptions,
               const std::function<void(devserver::PortalData &)> &prepare,
               const QString &token = kDevToken)
        : server(std::move(serverOptions))
    {
        const int port = server.start();
        if (prepare)
            server.update(prepare);
        auto client = std::make_unique<api::GrpcCareApi>(QByteArray("unused"),
                                                         api::Endpoint{QStringLiteral("127.0.0.1"),
                                                                       port, QString()},
                                                         [] {});
        client->setToken(token);
        portal = std::make_unique<state::Portal>(std::move(client), [] {});
        portal->start();
    }
    ~DevSession() { portal->dispose(); }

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

// A window holding one widget, shown under the offscreen platform.
struct TestWindow {
    QWidget window;
    explicit TestWindow(QWidget *content, QSize size = {1000, 720})
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    template<typename T>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
};

} // namespace corvane::testing
