// corvane-tour DIR: a screenshot tour of the real application. Starts the development server in
// this process, signs in with the development identity and saves the sign-in screen, the shell on
// every section, the line-up and figures pages in their states, the week's news, assistant answers
// (one failed half-way), a ticket's detail, the connection when stale and when the certificate ran
// out, the menus and the session-ended notice, in light and dark, as PNGs in DIR; then pages on
// their own in states the walk does not reach (page_shots.h), as PNGs in DIR/pages.
// Runs offscreen (-platform offscreen) or under any display.
#include "page_shots.h"

#include "common/drive.h"

#include "api/grpc_care_api.h"
#include "state/activations_controller.h"
#include "state/analytics_controller.h"
#include "state/bundles_controller.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/session_controller.h"
#include "state/session_store.h"
#include "state/ticket_detail_controller.h"
#include "ui/insight/activations_page.h"
#include "ui/insight/analytics_page.h"
#include "ui/lineup/bundles_page.h"
#include "ui/root/link_opener.h"
#include "ui/root/login_screen.h"
#include "ui/root/network_app.h"
#include "ui/shell/network_menu_bar.h"
#include "ui/shell/quick_open.h"
#include "ui/common/page_frame.h"
#include "ui/shell/shell.h"
#include "ui/tickets/ticket_detail.h"

#include "dev_server.h"
#include "sample_data.h"

#include "controls/corvane_button.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_text_field.h"
#include "overlays/corvane_route.h"
#include "theme/corvane_app.h"
#include "theme/corvane_theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <functional>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;

namespace {

using corvane::tools::click;

// Waits until `done` holds (at most `ms`), and at least `minMs` so that layouts, animations and
// deferred deletions settle.
bool settle(const std::function<bool()> &done, int ms = 10000, int minMs = 150)
{
    return corvane::tools::runEventsUntil(done, ms, minMs);
}

// A plain wait with no condition and so no verdict: steps that use it are judged by the picture
// saved afterwards or by a later lookup.
void settle(int ms)
{
    corvane::tools::runEventsFor(ms);
}

// Walks one window through the whole application, once for each call of run(). The helper methods
// photograph and search _window, so they work only while run() has a window open. The server
// outlives a run, so what one run leaves in its data is what the next one starts from.
class Tour {
public:
    Tour(QString dir, int port)
        : _dir(std::move(dir))
        , _port(port)
    {}

    // Returns true only if every counted wait and picture succeeded. "ok &=" evaluates its right
    // side even when ok is already false, so a failed picture does not keep the later ones from
    // being taken.
    bool run(CorvaneBrightness brightness)
    {
        // Set before the window is made, so that even the sign-in screen is drawn in this
        // brightness.
        CorvaneTheme::setBrightnessOverride(brightness);
        _suffix = brightness == CorvaneBrightness::Dark ? QStringLiteral("dark")
                                                        : QStringLiteral("light");

        // The endpoint is a parameter of the factory, so the factory can be handed over before
        // setEndpoint() below says where the server listens.
        auto factory = [](const api::Endpoint &endpoint, std::function<void()> onExpired) {
            return std::unique_ptr<api::CareApi>(
                std::make_unique<api::GrpcCareApi>(QByteArray(), endpoint, std::move(onExpired)));
        };
        state::SessionController session(factory, std::nullopt, state::KeychainSessionStore());
        session.setEndpoint({QStringLiteral("127.0.0.1"), _port, QStringLiteral("localhost")});
        // The window works on a pointer to the session. The session is declared first and is
        // therefore destroyed last, so the pointer holds for the window's whole life.
        std::unique_ptr<CorvaneApp> window(ui::NetworkApp::createRoot(&session));
        auto *root = window->findChild<ui::NetworkApp *>();
        window->resize(1320, 820);
        window->show();
        window->activateWindow();
        _window = window.get();

        bool ok = settle([root] { return qobject_cast<ui::LoginScreen *>(root->screen()); });
        ok &= save(QStringLiteral("signin"));

        click(root->screen()->findChild<CorvaneButton *>(QStringLiteral("login-submit")));
        // Until the sign-in is through, the cast gives null and the condition is false. The shell
        // alone is not enough: its portal must have loaded, or the section pictures would show
        // pages without data.
        ok &= settle([root] {
            auto *shell = qobject_cast<ui::Shell *>(root->screen());
            return shell && shell->portal()->loaded();
        });
        settle(400);
        for (const state::Section section : ui::Shell::sections()) {
            root->navigation()->go(section);
            settle(section == state::Section::Mosaic ? 1200 : 250); // the mosaic fetches its stills
            ok &= save(QStringLiteral("section-") + state::Navigation::sectionName(section));
        }

        ok &= tourQuickOpenAndLinks(root);
        ok &= tourNewsAndAssistant(root);
        ok &= lineup(root);
        ok &= tourInsight(root);

        // The tickets table with a ticket's detail and its history open.
        root->navigation()->go(state::Section::Tickets, std::nullopt, QStringLiteral("T-1001"));
        // The lambda takes the raw pointer, as a unique_ptr cannot be copied into a std::function.
        // The detail widget can exist before its ticket has arrived, so both are waited for.
        ok &= settle([window = window.get()] {
            auto *detail = window->findChild<ui::TicketDetail *>();
            return detail && detail->controller()->ticket();
        });
        settle(200);
        ok &= save(QStringLiteral("tickets-detail"));

        // The connection while live figures are stale, channels have problems and the
        // certificate runs out soon; then as it was.
        const auto connection = _server->data().connection;
        _server->setConnectionState("stale");
        _server->setConnectionState("cert-expiring");
        _server->setConnectionState("maintenance-now");
        root->navigation()->go(state::Section::Status);
        settle(400);
        ok &= save(QStringLiteral("status-stale"));
        _server->setConnectionState("cert-expired");
        _server->setConnectionState("relay-never-seen");
        settle(300);
        ok &= save(QStringLiteral("status-expired"));
        // Put back in two steps: the stored data for whoever loads it later, such as the next run,
        // and then the same connection as an event for the window that is already open.
        _server->update(
            [&connection](corvane::devserver::PortalData &data) { data.connection = connection; });
        corvane::care::v1::PortalEvent restored;
        *restored.mutable_connection() = connection;
        _server->pushEvent(restored);
        settle(200);

        auto *menuBar = window->findChild<ui::NetworkMenuBar *>();
        ok &= saveMenu(menuBar->applicationMenu(), QStringLiteral("menu-app"));
        ok &= saveMenu(menuBar->windowMenu(), QStringLiteral("menu-window"));

        // Live updates pause while the stream is away.
        _server->setFault("Watch", {14, "away", 0});
        _server->dropWatches(grpc::StatusCode::UNAVAILABLE, "dropped");
        settle(600);
        ok &= save(QStringLiteral("shell-paused"));
        _server->clearFault("Watch");

        // The session ends on the server's word: the notice above the form.
        settle([this] { return _server->openWatchCount() > 0; }, 5000, 300);
        _server->dropWatches(grpc::StatusCode::UNAUTHENTICATED, "expired");
        ok &= settle([root] { return qobject_cast<ui::LoginScreen *>(root->screen()); });
        ok &= save(QStringLiteral("signin-session-ended"));

        // _window only borrows the window, so it is cleared before the window is destroyed. The
        // short wait then lets deferred deletions run while the session still exists.
        _window = nullptr;
        window.reset();
        settle(100);
        return ok;
    }

    // Not owned. It must be set before run(), which uses it without a check, and the server must
    // stay alive until run() returns.
    corvane::devserver::DevServer *_server = nullptr;

private:
    // Quick open as it opens (the sections), with results of every kind as a person types, and
    // with nothing found; a link that names no ticket of the network.
    bool tourQuickOpenAndLinks(ui::NetworkApp *root)
    {
        // Starts from a fixed section, so the page behind the panel does not depend on where the
        // walk above ended.
        root->navigation()->go(state::Section::Mosaic);
        settle(300);
        auto *quickOpen = _window->findChild<QAction *>(QStringLiteral("menu-quick-open"));
        if (!quickOpen)
            return false;
        // Types the way a person would: the old text is selected and erased with Backspace, then
        // each character is sent as its own key press. QLineEdit emits textEdited for these, which
        // it does not do for setText(). Returns false if the panel is not open.
        const auto type = [this](const QString &text) {
            auto *panel = _window->findChild<ui::QuickOpenPanel *>(QStringLiteral("quick-open"));
            if (!panel)
                return false;
            QLineEdit *line = panel->field()->lineEdit();
            line->selectAll();
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(line, &erase);
            for (const QChar c : text) {
                // The key code is 0 because QLineEdit inserts the event's text, not its key. The
                // event may live on the stack, as sendEvent() delivers it before returning and
                // does not take ownership.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(line, &press);
            }
            settle(150);
            return true;
        };
        // The action is triggered directly, so no menu has to be opened and none shows in the
        // picture.
        quickOpen->trigger();
        settle(200);
        bool ok = save(QStringLiteral("quickopen-open"));
        ok &= type(QStringLiteral("news"));
        ok &= save(QStringLiteral("quickopen-results"));
        ok &= type(QStringLiteral("no"));
        auto *panel = _window->findChild<ui::QuickOpenPanel *>(QStringLiteral("quick-open"));
        // If the panel is gone, type() just above has already made ok false, so here only the key
        // press is left out.
        if (panel) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(panel->field()->lineEdit(), &down);
            settle(100);
        }
        ok &= save(QStringLiteral("quickopen-tickets"));
        ok &= type(QStringLiteral("weather report"));
        ok &= save(QStringLiteral("quickopen-nothing"));
        // Closes the panel first, so that the dialog for the unknown link is photographed without
        // it.
        CorvaneRoute::closeAll(_window);
        settle(150);

        // The opener lives only as long as this method, so the dialog it brings up is answered
        // below before the method returns.
        ui::LinkOpener links(root, root->navigation());
        links.follow(qobject_cast<ui::Shell *>(root->screen())->portal());
        links.open(QStringLiteral("corvane-network://ticket/T-9999"));
        settle(300);
        ok &= save(QStringLiteral("link-unknown"));
        click(_window->findChild<CorvaneButton *>(QStringLiteral("dialog-action-0")));
        settle(200);
        return ok;
    }

    // The week's news with its summary; an answer with its lookup hints; an answer that failed
    // half-way, after which the day's questions are used up.
    bool tourNewsAndAssistant(ui::NetworkApp *root)
    {
        // Pages left by earlier visits may still wait for deletion: look in the current one.
        const auto page = [root] {
            auto *shell = qobject_cast<ui::Shell *>(root->screen());
            return shell ? shell->page() : nullptr;
        };
        root->navigation()->go(state::Section::News);
        settle(250);
        auto *tabs = page()->findChild<CorvaneSegmented *>(QStringLiteral("news-tab"));
        bool ok = tabs != nullptr;
        // Counting starts at 0, so this is the second tab.
        if (tabs)
            click(tabs->segments().value(1));
        settle(400);
        ok &= save(QStringLiteral("news-week"));

        // Two questions are left and two are asked below, which is how the second picture comes to
        // show the day's questions used up. The count is set anew in each run, so the dark run
        // does not start with what the light one left.
        _server->update([](corvane::devserver::PortalData &data) {
            data.assistant.set_questions_left_today(2);
        });
        root->navigation()->go(state::Section::Ai);
        settle(250);
        // page() is called again after go(), because the page found for the news is no longer the
        // current one.
        auto *send = page()->findChild<CorvaneButton *>(QStringLiteral("ai-send"));
        auto *input = page()->findChild<CorvaneTextField *>(QStringLiteral("ai-input"));
        if (!send || !input)
            return false;
        // Right after the click the button may not be busy yet, and the condition would hold too
        // early. The minimum of 300 ms gives the request time to start before "not busy" is taken
        // to mean answered.
        const auto ask = [&](const QString &question) {
            input->setText(question);
            click(send);
            settle([send] { return !send->isBusy(); }, 10000, 300);
            settle(200);
        };
        ask(QStringLiteral("How many channels do we carry?"));
        ok &= save(QStringLiteral("ai-answer"));
        ask(QStringLiteral("Why did the last answer interrupt?"));
        ok &= save(QStringLiteral("ai-failed"));
        return ok;
    }

    // The line-up in the states a person meets: an unsaved order, a save refused because someone
    // else changed the bundle, the reset question, and settings waiting for the next publish.
    bool lineup(ui::NetworkApp *root)
    {
        auto *shell = qobject_cast<ui::Shell *>(root->screen());
        root->navigation()->go(state::Section::Bundles);
        settle(300);
        auto *page = qobject_cast<ui::BundlesPage *>(shell->page()); // not a page on its way out
        if (!page)
            return false;
        state::BundlesController *controller = page->controller();
        const QString bundle = QStringLiteral("bundle-1");
        const QStringList order = controller->editor(bundle)->order();
        // The move below reads order[0] and order[2], so a bundle with fewer than three entries
        // ends this part as failed.
        if (order.size() < 3)
            return false;
        controller->move(bundle, order[0], order[2], true);
        settle(150);
        bool ok = save(QStringLiteral("bundles-changed"));

        // Raises the stored version behind the page's back, as if someone else had saved. If the
        // page loaded version 4, the server now holds 5, and the save clicked next is refused as
        // out of date.
        _server->update([](corvane::devserver::PortalData &data) {
            auto *stored = data.bundle("bundle-1");
            stored->set_version(stored->version() + 1);
        });
        click(page->findChild<CorvaneButton *>(QStringLiteral("save-") + bundle));
        // Waits for the refusal itself, since the error is what the picture is meant to show.
        settle([controller, bundle] { return controller->error(bundle).has_value(); }, 5000);
        ok &= save(QStringLiteral("bundles-conflict"));
        // Drops the unsaved order, so that it does not follow into the pictures after this one.
        controller->undo(bundle);

        click(page->findChild<CorvaneButton *>(QStringLiteral("reset-bundle-2")));
        settle(400);
        ok &= save(QStringLiteral("bundles-reset-confirm"));
        // The question has to be answered before moving on, or its dialog could still lie over the
        // configuration page.
        click(_window->findChild<CorvaneButton *>(QStringLiteral("dialog-action-0")));
        settle(300);

        // With the published version at 0, behind the configuration's own version, the settings
        // count as waiting for a publish. The change is made on the server, so the portal is told
        // to reload before the picture.
        _server->update([](corvane::devserver::PortalData &data) {
            data.configuration.set_published_version(0);
        });
        shell->portal()->reload();
        root->navigation()->go(state::Section::Configuration);
        settle(500);
        ok &= save(QStringLiteral("configuration-waiting"));
        // Ends the waiting by making the two versions equal; the published version from before is
        // not kept. The second reload brings the window in line again.
        _server->update([](corvane::devserver::PortalData &data) {
            data.configuration.set_published_version(data.configuration.version());
        });
        shell->portal()->reload();
        settle(300);
        return ok;
    }

    // The figures pages: every period, the lower sections, unknown figures said in words, no
    // projection, and every grouping of the analytics.
    bool tourInsight(ui::NetworkApp *root)
    {
        bool ok = true;
        auto *shell = qobject_cast<ui::Shell *>(root->screen());
        root->navigation()->go(state::Section::Activations);
        settle(100);
        auto *activations = qobject_cast<ui::ActivationsPage *>(shell->page());
        if (!activations)
            return false;
        // data() alone would not do, since figures of the period before may still be held while
        // new ones load. The benchmarks are waited for as well, so that no picture is taken
        // without them.
        auto idle = [activations] {
            return activations->controller()->data() && !activations->controller()->loading()
                   && activations->controller()->benchmarks();
        };
        // The maximum is read at the moment of the call and depends on how tall the page is then,
        // so this is called after the figures have arrived.
        auto scroll = [activations](bool bottom) {
            QScrollBar *bar = activations->scrollArea()->verticalScrollBar();
            bar->setValue(bottom ? bar->maximum() : 0);
        };
        // Each period is paired with the ending used in its picture's name, as in
        // "activations-12m-light.png".
        const std::pair<care::ActivationsPeriod, const char *> periods[]
            = {{care::ACTIVATIONS_PERIOD_DAYS_30, "30d"},
               {care::ACTIVATIONS_PERIOD_DAYS_90, "90d"},
               {care::ACTIVATIONS_PERIOD_MONTHS_12, "12m"},
               {care::ACTIVATIONS_PERIOD_ALL, "all"}};
        for (const auto &[period, name] : periods) {
            clickSegment(activations, QStringLiteral("act-period"), QString::number(period));
            ok &= settle(idle);
            scroll(false);
            settle(150);
            ok &= save(QStringLiteral("activations-") + QLatin1String(name));
        }
        // The loop ended on the whole history, so the page is brought back to 30 days before its
        // lower half is taken.
        clickSegment(activations, QStringLiteral("act-period"),
                     QString::number(care::ACTIVATIONS_PERIOD_DAYS_30));
        ok &= settle(idle);
        scroll(true);
        settle(150);
        ok &= save(QStringLiteral("activations-30d-lower"));

        // Unknown figures and no projection, against the same service.
        const corvane::devserver::PortalData before = _server->data();
        _server->update([](corvane::devserver::PortalData &data) {
            for (const char *figure : {"active-now", "devices", "growth", "churn", "series-active",
                                       "package-added", "reasons"})
                corvane::devserver::markFigureUnknown(data, figure);
        });
        // The page is already on 30 days. This click is the only thing that prompts it to ask
        // again after the data has changed.
        clickSegment(activations, QStringLiteral("act-period"),
                     QString::number(care::ACTIVATIONS_PERIOD_DAYS_30));
        ok &= settle(idle);
        scroll(false);
        settle(150);
        ok &= save(QStringLiteral("activations-unknown"));
        scroll(true);
        settle(150);
        ok &= save(QStringLiteral("activations-unknown-lower"));
        // Adds to the figures marked above instead of replacing them, so this picture shows those
        // as unknown too, with the history gone as well.
        _server->update([](corvane::devserver::PortalData &data) {
            corvane::devserver::markFigureUnknown(data, "history");
        });
        clickSegment(activations, QStringLiteral("act-period"),
                     QString::number(care::ACTIVATIONS_PERIOD_DAYS_30));
        ok &= settle(idle);
        ok &= save(QStringLiteral("activations-nohistory"));
        _server->update([&before](corvane::devserver::PortalData &data) { data = before; });

        root->navigation()->go(state::Section::Analytics);
        settle(100);
        auto *analytics = qobject_cast<ui::AnalyticsPage *>(shell->page());
        if (!analytics)
            return false;
        auto viewing = [analytics] {
            return analytics->controller()->data() && !analytics->controller()->loading();
        };
        const std::pair<care::AnalyticsGroup, const char *> groups[]
            = {{care::ANALYTICS_GROUP_BUNDLE, "bundle"},
               {care::ANALYTICS_GROUP_CHANNEL, "channel"},
               {care::ANALYTICS_GROUP_HOUR_OF_DAY, "hour"}};
        for (const auto &[group, name] : groups) {
            clickSegment(analytics, QStringLiteral("an-group"), QString::number(group));
            ok &= settle(viewing);
            ok &= save(QStringLiteral("analytics-") + QLatin1String(name));
        }
        // The loop left the grouping on the hour of day, so both controls are set here. One wait
        // after the second click covers both changes.
        clickSegment(analytics, QStringLiteral("an-period"),
                     QString::number(care::ANALYTICS_PERIOD_DAY));
        clickSegment(analytics, QStringLiteral("an-group"),
                     QString::number(care::ANALYTICS_GROUP_CHANNEL));
        ok &= settle(viewing);
        ok &= save(QStringLiteral("analytics-day"));
        return ok;
    }

    // Segments are named after the number of their enum value, as in "segment-" followed by that
    // number. They are searched for inside their own control, because two controls on one page,
    // such as the period and the grouping of the analytics, can hold segments of the same name. If
    // the control or the segment is not found, click() is given nullptr.
    static void clickSegment(QWidget *page, const QString &control, const QString &value)
    {
        auto *segmented = page->findChild<QWidget *>(control);
        click(segmented ? segmented->findChild<QWidget *>(QStringLiteral("segment-") + value)
                        : nullptr);
    }

    // Saves the window as, for example, "signin-light.png" in the folder. grab() has the widget
    // draw itself instead of copying the screen, so this also works offscreen and other windows do
    // not get into the picture. Popups and menus are windows of their own and do not appear in it
    // either. A failed write is printed and returned, and the caller adds it to its result.
    bool save(const QString &name)
    {
        const QString path = QStringLiteral("%1/%2-%3.png").arg(_dir, name, _suffix);
        const bool ok = _window->grab().save(path);
        qInfo().noquote() << (ok ? "wrote" : "FAILED") << path;
        return ok;
    }

    // A menu is a window of its own and would be missing from a grab of _window, so the menu
    // itself is grabbed. popup() returns at once, unlike exec(), which would block here until
    // someone closed the menu. Hiding it afterwards keeps it from staying open over the next
    // steps.
    bool saveMenu(QMenu *menu, const QString &name)
    {
        menu->popup(_window->mapToGlobal(QPoint(8, 8)));
        settle(200);
        const QString path = QStringLiteral("%1/%2-%3.png").arg(_dir, name, _suffix);
        const bool ok = menu->grab().save(path);
        qInfo().noquote() << (ok ? "wrote" : "FAILED") << path;
        menu->hide();
        settle(50);
        return ok;
    }

    QString _dir;
    int _port;
    // Set at the start of each run and part of every file name, so the dark pictures do not
    // overwrite the light ones.
    QString _suffix;
    // Borrowed from run(), and null whenever no window is open.
    QWidget *_window = nullptr;
};

} // namespace

// Exits with 0 when everything was saved, with 1 when the folder could not be made or any step
// failed, and with 2 when the folder argument is missing or there is more than one.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    CorvaneApp::configureApplication(QStringLiteral("Corvane Network"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Screenshots of Corvane Network against the development server."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("dir"), QStringLiteral("Folder for the PNGs."));
    QCommandLineOption channels(QStringLiteral("channels"),
                                QStringLiteral("Channels of the sample tenant."),
                                QStringLiteral("N"), QStringLiteral("24"));
    parser.addOption(channels);
    // process() ends the program by itself for --help and for unknown options, so from here on the
    // options are known to be valid names.
    parser.process(application);
    // showHelp() does not return; it prints the usage and exits with the given code.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString dir = QDir(parser.positionalArguments().first()).absolutePath();
    // mkpath() also succeeds when the folder is already there, so a tour can be repeated into the
    // same place and replaces its pictures.
    if (!QDir().mkpath(dir)) {
        qCritical("Cannot make %s", qUtf8Printable(dir));
        return 1;
    }

    corvane::devserver::DevServerOptions options;
    // Port 0 lets the system choose a free one. The real number is known only once start() has
    // returned it, which is why the tour is made after that.
    options.port = 0;
    options.channels = parser.value(channels).toInt();
    corvane::devserver::DevServer server(options);
    const int port = server.start();

    Tour tour(dir, port);
    // Has to come before the first run(), which reads the server without checking it.
    tour._server = &server;
    bool ok = true;
    // Both rounds use the same server, so the dark one begins with the data as the light one left
    // it.
    for (const auto brightness : {CorvaneBrightness::Light, CorvaneBrightness::Dark}) {
        ok &= tour.run(brightness);
        // Fixes the brightness for the separate pages here as well, so that they do not depend on
        // the tour having set it.
        CorvaneTheme::setBrightnessOverride(brightness);
        ok &= tourPages(dir + QStringLiteral("/pages"), brightness == CorvaneBrightness::Dark
                                                            ? QStringLiteral("dark")
                                                            : QStringLiteral("light"));
    }
    // Stopped only after both rounds; by then each run() has destroyed its window, so no tour
    // client is cut off in the middle.
    server.stop();
    return ok ? 0 : 1;
}
