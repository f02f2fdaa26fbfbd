#include "app_main.h"

#include "api/api_error.h"
#include "api/channels.h"
#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "state/heap_trim.h"
#include "state/instance_channel.h"
#include "state/navigation.h"
#include "state/session_store.h"
#include "ui/root/desktop_notices.h"
#include "ui/root/link_opener.h"
#include "ui/root/network_app.h"
#include "ui/root/window_memory.h"

#include "identity_sign_in.h"

#include <QPointer>
#include "updater.h"

#include "theme/corvane_app.h"

#include <QApplication>
#include <QLayout>
#include <QVBoxLayout>

namespace corvane {

state::CareApiFactory careApiFactory(QByteArray caPem)
{
    return
        [caPem = std::move(caPem)](const api::Endpoint &endpoint, std::function<void()> onExpired) {
            return std::unique_ptr<api::CareApi>(
                std::make_unique<api::GrpcCareApi>(caPem, endpoint, std::move(onExpired)));
        };
}

int runApp(QApplication &application, QWidget *window, const Launch &launch)
{
    // Before any channel (and its threads) exists.
    state::tuneHeap();

    // 1. The toolkit is up (the host made the application object); the kit configures it.
    CorvaneApp::configureApplication(QStringLiteral("Corvane Network"));

    // 2. The updater comes first, so that it observes every call on every channel. Its check at
    // launch waits for the window's first frame (below).
    update::Updater::Options updaterOptions;
    updaterOptions.checkAtLaunch = false;
    QPointer<update::Updater> updater = update::Updater::install(std::move(updaterOptions));

    // 3. The operator's certificate authority; without it no channel may be made.
    QByteArray caPem;
    try {
        caPem = api::loadPilotCa();
    } catch (const api::ApiError &error) {
        qCritical("Corvane Network cannot start: %s", qUtf8Printable(error.message));
        return 1;
    }

    // 4. The identity client, except against a development server on this machine.
    std::optional<identity::IdentitySignIn> identity;
    if (!api::isDevMode())
        identity = identity::IdentitySignIn::grpc(caPem);

    // 5.-7. The saved-session store, the care-client factory and the session controller.
    auto *session = new state::SessionController(careApiFactory(caPem), std::move(identity),
                                                 state::KeychainSessionStore(), window);

    // 8. The root, which restores the saved session when first shown.
    auto *layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    CorvaneApp *root = ui::NetworkApp::createRoot(session);
    layout->addWidget(root);

    // 9. The window as it was left: size, position and section.
    auto *app = root->findChild<ui::NetworkApp *>();
    state::Navigation *navigation = app ? app->navigation() : nullptr;
    new ui::WindowMemory(window, navigation);

    // The updater's check at launch sets up HTTPS (the TLS plug-in, the system's certificates,
    // name resolution): it starts once the first frame is on screen.
    if (app) {
        QObject::connect(app, &ui::NetworkApp::firstFrameShown, app, [updater] {
            if (updater)
                updater->checkAtLaunch();
        });
    }

    // 10. Links: the launch's own, later launches' and the notifications'. Each waits for the
    // open session's first load. Finding the platform's notification service asks the session bus
    // and waits for its answers, so it happens when the first session opens, never before the
    // first frame.
    auto *links = new ui::LinkOpener(app ? static_cast<QWidget *>(app) : window, navigation, window);
    application.installEventFilter(links);
    if (launch.instances)
        QObject::connect(launch.instances, &state::InstanceServer::activated, links,
                         qOverload<const QString &>(&ui::LinkOpener::open));
    QObject::connect(session, &state::SessionController::changed, window,
                     [window, links, session, notices = QPointer<ui::DesktopNotices>()]() mutable {
                         links->follow(session->portal());
                         if (!notices && !session->portal())
                             return;
                         if (!notices)
                             notices = new ui::DesktopNotices(links,
                                                              ui::createDesktopNoticeService(window),
                                                              window);
                         notices->follow(session->portal());
                     });
    window->show();
    if (!launch.link.isEmpty()) {
        // After the window is up, so that a sentence about the link has a window to show in.
        QMetaObject::invokeMethod(
            links, [links, link = launch.link] { links->open(link); }, Qt::QueuedConnection);
    }
    return application.exec();
}

} // namespace corvane
