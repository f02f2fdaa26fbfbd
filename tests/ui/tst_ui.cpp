// The root, the sign-in screen, the shell and the menu bar, driven through the real widget tree
// against the development server's care and identity services (TLS, with a certificate
// authority made for this run). Only the keychain is in memory: this machine has none.
#include "fakes/fake_keychain.h"
#include "fakes/test_certificates.h"

#include "api/grpc_care_api.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/session_controller.h"
#include "state/session_store.h"
#include "state/timing.h"
#include "state/watch_controller.h"
#include "ui/mosaic/channel_sheet.h"
#include "ui/mosaic/mosaic_wall.h"
#include "ui/root/login_screen.h"
#include "ui/root/network_app.h"
#include "ui/shell/network_menu_bar.h"
#include "ui/common/open_in_browser.h"
#include "ui/shell/shell.h"

#include "dev_server.h"
#include "grpc_identity_transport.h"
#include "identity_sign_in.h"
#include "update_channel.h"
#include "update_host.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "layout/corvane_sidebar.h"
#include "overlays/corvane_route.h"
#include "theme/corvane_app.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace api = corvane::api;
namespace state = corvane::state;
namespace ui = corvane::ui;
namespace care = corvane::care::v1;
using corvane::devserver::DevServer;
using corvane::devserver::DevServerOptions;
using corvane::devserver::Fault;
using corvane::devserver::PortalData;
using corvane::identity::GrpcIdentityTransport;
using corvane::identity::IdentitySignIn;
using corvane::testing::FakeKeychain;
using corvane::testing::TestCertificates;
using corvane::update::UpdateChannel;

namespace {

// Drives the window as a user would, with clicks, typed text and shortcuts, and checks widgets,
// session and server. One server runs for all tests; init installs a new keychain and cleanup
// removes the window and session and puts the server's data back, so no test builds on another. A
// test that needs a window calls start, then signs in through devSignIn or by filling in the
// fields. Replies come through the event loop, so their effects are awaited with the QTRY macros;
// plain checks are for what must hold at once.
const QString kPassword = QStringLiteral("corvane-dev");
const QString kEnded = QStringLiteral("Your session ended. Sign in again.");

// Dev signs in with one line of identity text and no identity service. Normal signs in with user
// name, password and, for some accounts, a code.
enum class Mode { Dev, Normal };

} // namespace

class tst_Ui : public QObject {
    Q_OBJECT

private:
    // Holds the server's certificate and key files, and the authority that both client channels
    // are told to trust.
    TestCertificates _certs;
    std::unique_ptr<DevServer> _server;
    PortalData _data; // the sample data as started, put back after every test
    // Made new for each test and deleted in cleanup; a saved session therefore lasts only for one
    // test.
    FakeKeychain *_keychain = nullptr;
    // The window is given a bare pointer to this object, so it has to outlive the window.
    std::unique_ptr<state::SessionController> _session;
    CorvaneApp *_window = nullptr;
    // A child of _window, deleted along with it.
    ui::NetworkApp *_root = nullptr;
    QStringList _screens; // objectNames of the screens shown, in order

    // The window with the root, as start-up builds it; dev mode is a loopback care endpoint.
    void start(Mode mode);

    // The screen shown right now. It is replaced on sign-in, sign-out and expiry, so fetch it
    // again after such a step instead of keeping the pointer.
    QWidget *screen() const;
    ui::LoginScreen *login() const;
    ui::Shell *shell() const;
    template<typename T>
    T *onScreen(const QString &key) const;
    // Null until the first frame has been shown, as the menu bar is made after it.
    ui::NetworkMenuBar *menuBar() const;

    QWidget *focused() const;
    QWidget *editorOf(const char *key) const;
    CorvaneBanner *loginError() const;

    void typeInto(const char *key, const QString &text);
    void devSignIn();
    void setOpenTickets(int count);

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // ---- dev mode ----

    void devSignInLandsOnTheShellWithNineSections();
    void devSignInFailureShowsTheError_data();
    void devSignInFailureShowsTheError();
    void expiryShowsTheSignInScreenWithTheNotice();
    void signOutReturnsToSignInOnTheMosaic();
    void leavingTheSessionClosesEveryOverlay_data();
    void leavingTheSessionClosesEveryOverlay();
    void ticketsBadgeShowsOpenTickets_data();
    void ticketsBadgeShowsOpenTickets();
    void pausedBannerComesAndGoesWithoutRebuildingThePage();
    void signOutIsInTheMenuOnlyWhileSignedIn();
    void menuBarFollowsTheFirstFrame();
    void goMenuListsTheShortcutsWhileSignedIn();
    void goShortcutOpensItsSection_data();
    void goShortcutOpensItsSection();
    void reloadShortcutRunsAFullLoad();
    void fullScreenKeyOpensTheWallAndLeavesIt();
    void sampleDataShowsBannerAndBadge();

    // ---- sign-in with the identity service ----

    void firstStartShowsSigningInThenFocusesTheUserName();
    void enterSubmitsOnlyFromPasswordAndCode_data();
    void enterSubmitsOnlyFromPasswordAndCode();
    void secondFactorShowsTheCodeRowAndTheAccentPrompt();
    void wrongPasswordShowsTheRefusalInDanger();
    void afterSignOutTheUserNameStaysAndThePasswordHasFocus();
    void unreachableViewTryAgainShowsSigningIn();

    // ---- opening web addresses ----

    void onlyWebAddressesReachTheOpener_data();
    void onlyWebAddressesReachTheOpener();
};

// The order counts: the endpoint is set before the root is built on the session, and screenChanged
// is connected before the window is shown, so that _screens holds the very first screen too. It
// returns with an active window that has its menu bar, but possibly before a sign-in screen is up.
void tst_Ui::start(Mode mode)
{
    // Stays empty in dev mode, so the session has no identity service to ask.
    std::optional<IdentitySignIn> identity;
    if (mode == Mode::Normal) {
        identity = IdentitySignIn(std::make_shared<GrpcIdentityTransport>(
            UpdateChannel::createSecure("127.0.0.1", _server->identityPort(),
                                        "identity.corvane.test", _certs.caPem.toStdString())));
    }
    // Every endpoint leads to the development server; the controller cannot tell.
    auto factory = [this](const api::Endpoint &, std::function<void()> onExpired) {
        // Runs later, when the session needs a client, so it reads the port and certificates
        // through this.
        auto channel = UpdateChannel::createSecure("127.0.0.1", _server->port(), "localhost",
                                                   _certs.caPem.toStdString());
        return std::unique_ptr<api::CareApi>(
            std::make_unique<api::GrpcCareApi>(channel, std::move(onExpired)));
    };
    _session = std::make_unique<state::SessionController>(factory, identity,
                                                          state::KeychainSessionStore());
    // Dev mode follows from the loopback address. The other endpoint only has to be a different
    // host: the factory ignores its argument, so nothing connects to that name.
    _session->setEndpoint(mode == Mode::Dev
                              ? api::Endpoint{QStringLiteral("127.0.0.1"), _server->port(),
                                              QStringLiteral("localhost")}
                              : api::Endpoint{QStringLiteral("care.corvane.test"), 9600,
                                              QStringLiteral("care.corvane.test")});
    _window = ui::NetworkApp::createRoot(_session.get());
    _root = _window->findChild<ui::NetworkApp *>();
    _screens.clear();
    connect(_root, &ui::NetworkApp::screenChanged, this,
            [this](QWidget *screen) { _screens << screen->objectName(); });
    // A fixed size keeps the layout the same for every test.
    _window->resize(1320, 820);
    _window->show();
    QApplication::setActiveWindow(_window);
    // Shortcuts and focus belong to the active window, so nothing may be typed before this.
    QVERIFY(QTest::qWaitForWindowActive(_window));
    QTRY_VERIFY(menuBar()); // it follows the first frame
}

QWidget *tst_Ui::screen() const
{
    return _root->screen();
}

ui::LoginScreen *tst_Ui::login() const
{
    // Null while another screen is up, so tests also use it to ask whether the sign-in screen is
    // showing.
    return qobject_cast<ui::LoginScreen *>(screen());
}

ui::Shell *tst_Ui::shell() const
{
    return qobject_cast<ui::Shell *>(screen());
}

// Searches the current screen only, so a widget of the same name elsewhere in the window is not
// found. Gives null when there is none, which tests use to check that a field does not exist.
template<typename T>
T *tst_Ui::onScreen(const QString &key) const
{
    return screen()->findChild<T *>(key);
}

ui::NetworkMenuBar *tst_Ui::menuBar() const
{
    return _window->findChild<ui::NetworkMenuBar *>();
}

QWidget *tst_Ui::focused() const
{
    // Asks this window for its focus widget, which it remembers even while another window is
    // active.
    return _window->focusWidget();
}

QWidget *tst_Ui::editorOf(const char *key) const
{
    // Focus sits on the editor inside the field, not on the field itself, so this is what
    // focused() has to be compared with.
    return onScreen<CorvaneTextField>(QLatin1String(key))->editor();
}

CorvaneBanner *tst_Ui::loginError() const
{
    // The banner exists while there is no error and is just hidden, so check isVisible and not the
    // pointer.
    return onScreen<CorvaneBanner>(QStringLiteral("login-error"));
}

// Replaces what the field holds: select all, delete, then type. With an empty text the field is
// simply left empty, which is how the test of an empty identity clears the filled-in one.
void tst_Ui::typeInto(const char *key, const QString &text)
{
    auto *field = onScreen<CorvaneTextField>(QLatin1String(key));
    field->editor()->setFocus();
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    // Qt Test makes key events from plain ASCII only. A text with "ë" (0xEB) is above 0x7F and
    // takes the other way below.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        QTest::keyClicks(field->lineEdit(), text);
        return;
    }
    // Other letters arrive as an input method's commit, as from a compose key.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field->lineEdit(), &commit);
}

// Submits the identity text as it stands in the field. It returns only when the portal has loaded,
// so a test can read the portal's data straight away.
void tst_Ui::devSignIn()
{
    QTRY_VERIFY(login());
    QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("login-submit")), Qt::LeftButton);
    QTRY_VERIFY(shell());
    QTRY_VERIFY(shell()->portal()->loaded());
}

// Leaves exactly count open tickets and one resolved one. A count of 2 gives t-open-0, t-open-1
// and t-closed, and a badge of 3 would mean that the resolved ticket was counted. The first
// existing ticket serves as the pattern, so its other fields stay filled in.
void tst_Ui::setOpenTickets(int count)
{
    _server->update([count](PortalData &data) {
        // A copy, taken before the list is cleared; a reference to the front would dangle after
        // that.
        care::Ticket ticket = data.tickets.empty() ? care::Ticket() : data.tickets.front();
        data.tickets.clear();
        for (int i = 0; i < count; ++i) {
            ticket.set_id("t-open-" + std::to_string(i));
            ticket.set_state(care::TICKET_STATE_NEW);
            data.tickets.push_back(ticket);
        }
        ticket.set_id("t-closed");
        ticket.set_state(care::TICKET_STATE_RESOLVED);
        data.tickets.push_back(ticket);
    });
}

// Runs once before all tests. The time factor is set before any session exists, so that every wait
// is shortened.
void tst_Ui::initTestCase()
{
    state::Timing::setFactor(0.01); // the 2 s liveness wait and the reconnection delays
    _certs = TestCertificates::make({QStringLiteral("identity.corvane.test")});
    QVERIFY(!_certs.caPem.isEmpty());
    DevServerOptions options;
    // Port 0 lets the system pick a free port. The real number is known only once the server has
    // started, so start asks the server for it each time.
    options.port = 0;
    options.identityPort = 0;
    options.tlsCert = _certs.path("server.crt").toStdString();
    options.tlsKey = _certs.path("server.key").toStdString();
    _server = std::make_unique<DevServer>(options);
    _server->start();
    // Copied before any test has changed the data.
    _data = _server->data();
}

void tst_Ui::init()
{
    // Has to be in place before start, which builds the session store on top of the keychain.
    _keychain = new FakeKeychain(this);
    _keychain->install();
}

void tst_Ui::cleanup()
{
    // Window first, then session, then keychain, each before what it uses. A test without a window
    // gets here with null pointers, which delete accepts.
    delete _window;
    _window = nullptr;
    _root = nullptr;
    _session.reset();
    delete _keychain;
    _keychain = nullptr;
    // A test that fails half-way can leave a fault behind; without this the next tests would run
    // into it.
    _server->clearFaults();
    _server->update([this](PortalData &data) { data = _data; });
    // Carries out deletions that were put off, so that no widget of this test is deleted in the
    // middle of the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_Ui::cleanupTestCase()
{
    _server.reset();
}

void tst_Ui::devSignInLandsOnTheShellWithNineSections()
{
    start(Mode::Dev);
    QTRY_VERIFY(login());
#ifdef Q_OS_MACOS
    const QString where = QStringLiteral("Development server on this Mac");
#else
    const QString where = QStringLiteral("Development server on this computer");
#endif
    QCOMPARE(onScreen<CorvaneLabel>(QStringLiteral("login-subtitle"))->text(), where);
    auto *dev = onScreen<CorvaneTextField>(QStringLiteral("login-dev"));
    QCOMPARE(dev->text(), QStringLiteral("Nell Ostrand:network-owner@demo-b"));
    // The field has the focus from the start, so Enter below works without a click first.
    QCOMPARE(focused(), dev->editor());
    // In dev mode the user name field does not exist at all; it is not merely hidden.
    QVERIFY(!onScreen<QWidget>(QStringLiteral("login-user")));

    QTest::keyClick(dev->lineEdit(), Qt::Key_Return); // Enter submits from the one field
    QTRY_VERIFY(shell());
    QStringList ids;
    for (CorvaneSidebarRow *row : shell()->sidebar()->rows())
        ids << row->item().id;
    // The order is part of the check, since the digit shortcuts follow the positions of the
    // sections.
    QCOMPARE(ids,
             (QStringList{QStringLiteral("mosaic"), QStringLiteral("bundles"),
                          QStringLiteral("analytics"), QStringLiteral("activations"),
                          QStringLiteral("news"), QStringLiteral("ai"), QStringLiteral("status"),
                          QStringLiteral("tickets"), QStringLiteral("configuration")}));
    QCOMPARE(shell()->sidebar()->selectedId(), QStringLiteral("mosaic"));
    // The caption turns to "Live" only when the stream of updates is up, which can be later than
    // the shell.
    QTRY_COMPARE(onScreen<ui::LiveStatus>(QStringLiteral("watch-status"))->caption(),
                 QStringLiteral("Live"));
    QTRY_COMPARE(onScreen<ui::ClampedLabel>(QStringLiteral("header-tenant"))->text(),
                 QString::fromStdString(_data.tenantName));
    // The footer shows only the part of the identity before the colon.
    QCOMPARE(onScreen<CorvaneLabel>(QStringLiteral("footer-person"))->text(),
             QStringLiteral("Nell Ostrand"));

    // Choosing an item shows that section's page.
    QTest::mouseClick(shell()->sidebar()->row(QStringLiteral("news")), Qt::LeftButton);
    // Checked without waiting: navigation, sidebar and page all follow within the click itself.
    QCOMPARE(_root->navigation()->section(), state::Section::News);
    QCOMPARE(shell()->sidebar()->selectedId(), QStringLiteral("news"));
    QCOMPARE(shell()->pageSection(), state::Section::News);
}

void tst_Ui::devSignInFailureShowsTheError_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("message"); // empty: the server's own
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no roles or tenant") << QStringLiteral("Nell Ostrand") << QString();
    // No header can carry it: refused with a sentence, and the app keeps running.
    QTest::newRow("accented letter") << QStringLiteral("Zoë Ostrand:network-owner@demo-b")
                                     << state::SessionController::devIdentityUnusableText();
}

void tst_Ui::devSignInFailureShowsTheError()
{
    QFETCH(QString, identity);
    QFETCH(QString, message);
    start(Mode::Dev);
    QTRY_VERIFY(login());
    typeInto("login-dev", identity);
    QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("login-submit")), Qt::LeftButton);
    // Covers both ways to fail: a refusal that takes a trip to the server and one made before
    // anything is sent.
    QTRY_VERIFY(!login()->busy());
    QVERIFY(loginError()->isVisible());
    QVERIFY(!loginError()->text().isEmpty());
    if (!message.isEmpty())
        QCOMPARE(loginError()->text(), message);
    QCOMPARE(loginError()->tone(), CorvaneTone::Danger);
    // The field must be usable again, or the user could not correct the text.
    QVERIFY(onScreen<CorvaneTextField>(QStringLiteral("login-dev"))->isEnabled());
    QVERIFY(!_session->portal());
}

void tst_Ui::expiryShowsTheSignInScreenWithTheNotice()
{
    start(Mode::Dev);
    devSignIn();
    // The stream has to be open first; otherwise there would be nothing to drop and the session
    // would not learn of the expiry.
    QTRY_VERIFY(_server->openWatchCount() > 0);
    // The status makes the difference: UNAUTHENTICATED ends the session, while UNAVAILABLE, used
    // for the paused banner, only leads to reconnecting.
    _server->dropWatches(grpc::StatusCode::UNAUTHENTICATED, "expired");
    QTRY_VERIFY(login());
    auto *notice = onScreen<CorvaneBanner>(QStringLiteral("login-notice"));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), kEnded);
    // An ended session is news and not a mistake of the user, so the notice does not use the
    // danger tone.
    QCOMPARE(notice->tone(), CorvaneTone::Accent);
}

void tst_Ui::signOutReturnsToSignInOnTheMosaic()
{
    start(Mode::Dev);
    devSignIn();
    // Moves away from the first section, so that the return to the mosaic can be seen.
    QTest::mouseClick(shell()->sidebar()->row(QStringLiteral("tickets")), Qt::LeftButton);
    QCOMPARE(_root->navigation()->section(), state::Section::Tickets);
    QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("sign-out")), Qt::LeftButton);
    QTRY_VERIFY(login());
    // The notice belongs to an expiry; a sign-out the user asked for shows none.
    QVERIFY(!onScreen<CorvaneBanner>(QStringLiteral("login-notice"))->isVisible());
    QCOMPARE(_root->navigation()->section(), state::Section::Mosaic);
    // The same window and session object are used again, which checks that signing out left both
    // ready for another round.
    devSignIn();
    QCOMPARE(shell()->sidebar()->selectedId(), QStringLiteral("mosaic"));
}

void tst_Ui::leavingTheSessionClosesEveryOverlay_data()
{
    QTest::addColumn<bool>("expiry");
    QTest::newRow("sign-out") << false;
    QTest::newRow("expiry") << true;
}

void tst_Ui::leavingTheSessionClosesEveryOverlay()
{
    QFETCH(bool, expiry);
    start(Mode::Dev);
    devSignIn();
    state::Portal *portal = shell()->portal();
    QVERIFY(!portal->channels().isEmpty());
    const QString channelId = QString::fromStdString(portal->channels().first()->id());
    // The sheet is a route of the window and not a part of the shell, so it would not go away just
    // because the shell is replaced.
    QFuture<std::optional<QVariant>> sheet = ui::showChannelSheet(shell(), portal,
                                                                  _root->navigation(), channelId);
    // Makes sure that there is an overlay to close; otherwise the checks after the sign-in screen
    // would prove nothing.
    QCOMPARE(CorvaneRoute::routesOf(_window).size(), 1);
    // The sheet opens inside the update layer, which can cover it.
    QVERIFY(CorvaneRoute::routesOf(_window).first()->parentWidget()->parentWidget()
            == _window->findChild<corvane::update::UpdateHost *>());

    if (expiry) {
        QTRY_VERIFY(_server->openWatchCount() > 0);
        _server->dropWatches(grpc::StatusCode::UNAUTHENTICATED, "expired");
    } else {
        _session->signOut();
    }
    QTRY_VERIFY(login());
    QVERIFY(CorvaneRoute::routesOf(_window).isEmpty());
    // The future has to finish even though nobody chose anything, or code waiting for the sheet
    // would wait for good.
    QVERIFY(sheet.isFinished());
    // An empty optional is the answer of a sheet that was closed without a result.
    QCOMPARE(sheet.result(), std::optional<QVariant>());
    devSignIn();
    QVERIFY(CorvaneRoute::routesOf(_window).isEmpty());
}

void tst_Ui::ticketsBadgeShowsOpenTickets_data()
{
    QTest::addColumn<int>("open");
    QTest::addColumn<QString>("badge");
    QTest::newRow("12 open") << 12 << QStringLiteral("12");
    QTest::newRow("one open") << 1 << QStringLiteral("1");
    // With nothing open the badge is empty and does not read "0".
    QTest::newRow("none open") << 0 << QString();
}

void tst_Ui::ticketsBadgeShowsOpenTickets()
{
    QFETCH(int, open);
    QFETCH(QString, badge);
    // Set before start, so that the first load already brings these tickets.
    setOpenTickets(open);
    start(Mode::Dev);
    devSignIn();
    QCOMPARE(shell()->portal()->openTicketCount(), open);
    QCOMPARE(shell()->sidebar()->row(QStringLiteral("tickets"))->item().badge, badge);
    // No other section may carry a badge.
    for (CorvaneSidebarRow *row : shell()->sidebar()->rows())
        QVERIFY(row->item().id == u"tickets" || row->item().badge.isEmpty());
}

void tst_Ui::pausedBannerComesAndGoesWithoutRebuildingThePage()
{
    start(Mode::Dev);
    devSignIn();
    auto *banner = onScreen<CorvaneBanner>(QStringLiteral("live-paused"));
    QVERIFY(!banner->isVisible());
    // A QPointer turns null when its widget is deleted, so a rebuilt page shows even if the new
    // one landed at the same address.
    QPointer<QWidget> page = shell()->page();
    // Any widget inside the page will do: it catches a page that stays but builds its content
    // anew.
    QPointer<QWidget> inner = page->findChildren<QWidget *>().value(0);
    QVERIFY(inner);

    // The fault comes first. If the stream were dropped before it, the client could be back before
    // the banner was seen. 14 is gRPC's code for UNAVAILABLE.
    _server->setFault("Watch", Fault{14, "down for a moment"});
    _server->dropWatches(grpc::StatusCode::UNAVAILABLE, "dropped");
    QTRY_VERIFY(banner->isVisible());
    QCOMPARE(banner->text(),
             QStringLiteral(
                 "Live updates are paused. Reconnecting; what you see may be out of date."));
    QCOMPARE(onScreen<ui::LiveStatus>(QStringLiteral("watch-status"))->caption(),
             QStringLiteral("Reconnecting"));
    QCOMPARE(shell()->page(), page.data());
    QVERIFY(inner);

    // From here on the next attempt to reconnect succeeds, without any help from the test.
    _server->clearFault("Watch");
    QTRY_VERIFY(!banner->isVisible());
    QTRY_COMPARE(onScreen<ui::LiveStatus>(QStringLiteral("watch-status"))->caption(),
                 QStringLiteral("Live"));
    QCOMPARE(shell()->page(), page.data());
    QVERIFY(inner);
}

void tst_Ui::signOutIsInTheMenuOnlyWhileSignedIn()
{
    start(Mode::Dev);
    QTRY_VERIFY(login());
    QVERIFY(!menuBar()->applicationEntries().contains(QStringLiteral("Sign Out")));
    devSignIn();
    QVERIFY(menuBar()->applicationEntries().contains(QStringLiteral("Sign Out")));
    QCOMPARE(menuBar()->windowMenu()->title(), QStringLiteral("Window"));

    // Triggers the action itself rather than clicking, as the menu may belong to the platform's
    // own menu bar.
    QAction *signOut = menuBar()->findChild<QAction *>(QStringLiteral("menu-sign-out"));
    signOut->trigger();
    QTRY_VERIFY(login());
    QVERIFY(!menuBar()->applicationEntries().contains(QStringLiteral("Sign Out")));
    // This is the list's startsWith: it compares the whole first entry and does not look for a
    // prefix.
    QVERIFY(!menuBar()->applicationEntries().startsWith(QString())); // no leading divider
}

void tst_Ui::menuBarFollowsTheFirstFrame()
{
    start(Mode::Dev);
    // Another root over the same session: the first frame comes without the menu bar (making one
    // loads every image-format plug-in), the menu bar right after it.
    std::unique_ptr<CorvaneApp> window(ui::NetworkApp::createRoot(_session.get()));
    auto *root = window->findChild<ui::NetworkApp *>();
    // Set up before the window is shown, so the signal cannot be missed.
    QSignalSpy firstFrame(root, &ui::NetworkApp::firstFrameShown);
    window->resize(1320, 820);
    window->show();
    // Holds because no event loop has run since show, so no frame has been drawn yet.
    QVERIFY(!window->findChild<ui::NetworkMenuBar *>());
    QVERIFY(firstFrame.wait());
    // Looked up right after the signal without polling: the menu bar has to exist by then, though
    // it may become visible a little later.
    auto *menu = window->findChild<ui::NetworkMenuBar *>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->windowMenu()->title(), QStringLiteral("Window"));
    QCOMPARE(firstFrame.size(), 1);
}

void tst_Ui::goMenuListsTheShortcutsWhileSignedIn()
{
    start(Mode::Dev);
    QTRY_VERIFY(login());
    // The menu is there before sign-in, but hidden through its action.
    QVERIFY(!menuBar()->goMenu()->menuAction()->isVisible());
    devSignIn();
    QVERIFY(menuBar()->goMenu()->menuAction()->isVisible());
    QCOMPARE(menuBar()->goMenu()->title(), QStringLiteral("Go"));
    QStringList entries;
    QStringList keys;
    for (const QAction *action : menuBar()->goMenu()->actions()) {
        // A divider gives an empty text here and an empty shortcut in keys, so its place is
        // checked in both lists.
        entries.append(action->isSeparator() ? QString() : action->text());
        keys.append(action->shortcut().toString(QKeySequence::PortableText));
        QVERIFY(action->isSeparator() || action->isEnabled());
    }
    QCOMPARE(entries,
             QStringList({QStringLiteral("Quick Open…"), QString(), QStringLiteral("Mosaic"),
                          QStringLiteral("Bundles"), QStringLiteral("Analytics"),
                          QStringLiteral("Activations"), QStringLiteral("News"),
                          QStringLiteral("Ask"), QStringLiteral("Connection"),
                          QStringLiteral("Tickets"), QStringLiteral("Configuration"), QString(),
                          QStringLiteral("Reload")}));
    // Each divider leaves two spaces in a row in the joined text: after Ctrl+K and after Ctrl+9.
    QCOMPARE(keys.join(QLatin1Char(' ')),
             QStringLiteral(
                 "Ctrl+K  Ctrl+1 Ctrl+2 Ctrl+3 Ctrl+4 Ctrl+5 Ctrl+6 Ctrl+7 Ctrl+8 Ctrl+9  Ctrl+R"));
}

void tst_Ui::goShortcutOpensItsSection_data()
{
    QTest::addColumn<int>("digit");
    // Taken from the shell, so a new section gets a test row by itself.
    const QList<state::Section> sections = ui::Shell::sections();
    for (int i = 0; i < sections.size(); ++i)
        QTest::addRow("Ctrl+%d %s", i + 1, qPrintable(ui::Shell::sectionLabel(sections[i])))
            << i + 1;
}

void tst_Ui::goShortcutOpensItsSection()
{
    QFETCH(int, digit);
    // Digits count from 1 and the list from 0: Ctrl+3 opens the section at index 2.
    const state::Section section = ui::Shell::sections().at(digit - 1);
    start(Mode::Dev);
    devSignIn();
    // Start elsewhere, so that the shortcut has something to change.
    _root->navigation()->go(section == state::Section::Tickets ? state::Section::News
                                                               : state::Section::Tickets);
    // The digit keys have consecutive codes, so Qt::Key_0 + 3 is Qt::Key_3. This holds for one
    // digit, up to 9.
    QTest::keySequence(_window, QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)));
    QTRY_COMPARE(shell()->pageSection(), section);
    QCOMPARE(_root->navigation()->section(), section);
    // The sidebar uses the section names as row ids, so both must agree.
    QCOMPARE(shell()->sidebar()->selectedId(), state::Navigation::sectionName(section));
}

void tst_Ui::reloadShortcutRunsAFullLoad()
{
    start(Mode::Dev);
    devSignIn();
    // Changed on the server without an event: only a full load brings it.
    _server->update([](PortalData &data) { data.channel("ch-1")->set_name("Renamed One"); });
    // The shortcut goes to the window, whichever widget has the focus.
    QTest::keySequence(_window, QKeySequence(Qt::CTRL | Qt::Key_R));
    // The channel is looked up again on every try, since a load may put a new object in its place.
    QTRY_COMPARE(QString::fromStdString(
                     shell()->portal()->channelById(QStringLiteral("ch-1"))->name()),
                 QStringLiteral("Renamed One"));
}

void tst_Ui::fullScreenKeyOpensTheWallAndLeavesIt()
{
    start(Mode::Dev);
    auto *enter = menuBar()->findChild<QAction *>(QStringLiteral("menu-full-screen"));
    QVERIFY(enter);
    QVERIFY(!enter->isEnabled()); // nothing to show before sign-in
    devSignIn();
    QVERIFY(enter->isEnabled());
    QCOMPARE(enter->shortcuts(), ui::fullScreenKeys());
#if !defined(Q_OS_MACOS)
    QCOMPARE(enter->shortcut(), QKeySequence(Qt::Key_F11));
#endif
    _root->navigation()->go(state::Section::Tickets); // from any section: every channel
    QTRY_COMPARE(shell()->pageSection(), state::Section::Tickets);
    // Kept to check that the wall leaves the size and position of the main window as they were.
    const QRect geometry = _window->geometry();

    QTest::keySequence(_window, enter->shortcut());
    QTRY_VERIFY(shell()->wall());
    ui::MosaicWall *wall = shell()->wall();
    // The wall is a window of its own. It must be active before it can take the key that closes
    // it.
    QTRY_COMPARE(QApplication::activeWindow(), wall);
    // The tickets page is open, so the wall has to get its channels from the portal and not from
    // the page.
    QCOMPARE(wall->channels().size(), shell()->portal()->channels().size());
    // The menu is opened because its text is what the user reads at that moment. It is hidden
    // again right away, as an open popup would catch the next key.
    menuBar()->windowMenu()->popup(QPoint(0, 0));
    QCOMPARE(enter->text(), QStringLiteral("Exit Full Screen"));
    menuBar()->windowMenu()->hide();

    QTest::keySequence(wall, enter->shortcut()); // the same key leaves
    QTRY_VERIFY(!shell()->wall());
    QTRY_COMPARE(QApplication::activeWindow(), _window);
    QCOMPARE(_window->geometry(), geometry);
    QCOMPARE(shell()->pageSection(), state::Section::Tickets);
    menuBar()->windowMenu()->popup(QPoint(0, 0));
    QCOMPARE(enter->text(), QStringLiteral("Enter Full Screen"));
    menuBar()->windowMenu()->hide();
}

void tst_Ui::sampleDataShowsBannerAndBadge()
{
    start(Mode::Dev);
    devSignIn();
    // Makes sure the server marks its data as a sample, so a missing banner cannot be blamed on
    // the data.
    QVERIFY(shell()->portal()->overview().sample_data());
    auto *banner = onScreen<CorvaneBanner>(QStringLiteral("sample-banner"));
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->tone(), CorvaneTone::Warning);
    QCOMPARE(banner->text(),
             QStringLiteral("SAMPLE DEMO: this is not a real network. Every figure, news item "
                            "and comparison is invented."));
    auto *badge = onScreen<CorvaneBadge>(QStringLiteral("sample-badge"));
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->text(), QStringLiteral("SAMPLE DATA"));
}

void tst_Ui::firstStartShowsSigningInThenFocusesTheUserName()
{
    start(Mode::Normal);
    QTRY_VERIFY(login());
    // Exactly these two in this order: with nothing in the keychain the restoring view still comes
    // first, and no screen in between flashes up.
    QCOMPARE(_screens,
             (QStringList{QStringLiteral("restoring-view"), QStringLiteral("login-screen")}));
    // Searched from the root, because the sign-in screen is the current one by now and the view
    // before it is no longer reached through screen().
    QCOMPARE(_root->findChild<CorvaneEmpty *>(QStringLiteral("restoring"))->message(),
             QStringLiteral("Signing in…"));
    QCOMPARE(onScreen<CorvaneLabel>(QStringLiteral("login-subtitle"))->text(),
             QStringLiteral("Sign in with your account"));
    QVERIFY(onScreen<CorvaneTextField>(QStringLiteral("login-user"))->text().isEmpty());
    QTRY_COMPARE(focused(), editorOf("login-user"));
    // The code row exists but is hidden until it is needed, while the dev field is not made at
    // all.
    QVERIFY(!onScreen<QWidget>(QStringLiteral("login-totp"))->isVisible());
    QVERIFY(!onScreen<QWidget>(QStringLiteral("login-dev")));
}

void tst_Ui::enterSubmitsOnlyFromPasswordAndCode_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("submits");
    QTest::newRow("user name") << QStringLiteral("login-user") << false;
    QTest::newRow("password") << QStringLiteral("login-password") << true;
    QTest::newRow("code") << QStringLiteral("login-totp") << true;
}

void tst_Ui::enterSubmitsOnlyFromPasswordAndCode()
{
    QFETCH(QString, field);
    QFETCH(bool, submits);
    start(Mode::Normal);
    QTRY_VERIFY(login());
    // The code row appears only for an account with a second factor, so this case signs in as a
    // different user.
    const bool code = field == u"login-totp";
    typeInto("login-user", code ? QStringLiteral("otto") : QStringLiteral("nell"));
    typeInto("login-password", kPassword);
    if (code) { // the code row comes with the first refusal
        QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("login-submit")), Qt::LeftButton);
        QTRY_VERIFY(login()->secondFactor());
        // The first submission has to be over before the code is typed and sent.
        QTRY_VERIFY(!login()->busy());
        typeInto("login-totp", QStringLiteral("123456"));
    }
    auto *edit = onScreen<CorvaneTextField>(field)->lineEdit();
    edit->setFocus();
    // The fields are filled in for each case, so an Enter that does nothing is down to the field
    // and not to missing input.
    QTest::keyClick(edit, Qt::Key_Return);
    if (submits) {
        QTRY_VERIFY(shell());
    } else {
        QVERIFY(!login()->busy()); // a submission sets busy at once
        // Checks that nothing was refused either, so Enter in the user name had no effect.
        QVERIFY(!login()->error());
    }
}

void tst_Ui::secondFactorShowsTheCodeRowAndTheAccentPrompt()
{
    start(Mode::Normal);
    QTRY_VERIFY(login());
    typeInto("login-user", QStringLiteral("otto"));
    typeInto("login-password", kPassword);
    QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("login-submit")), Qt::LeftButton);
    QTRY_VERIFY(login()->secondFactor());
    // Waits for the end of the submission as well, since the focus and the message are checked
    // without polling.
    QTRY_VERIFY(!login()->busy());
    QVERIFY(onScreen<QWidget>(QStringLiteral("login-totp"))->isVisible());
    QCOMPARE(loginError()->text(),
             QStringLiteral("Enter the six-digit code from your authenticator."));
    // Asking for the code is the next step and not a refusal, hence no danger tone.
    QCOMPARE(loginError()->tone(), CorvaneTone::Accent);
    // The user can type the code at once, without a click.
    QCOMPARE(focused(), editorOf("login-totp"));
    QCOMPARE(onScreen<CorvaneTextField>(QStringLiteral("login-password"))->text(),
             kPassword); // kept
}

void tst_Ui::wrongPasswordShowsTheRefusalInDanger()
{
    start(Mode::Normal);
    QTRY_VERIFY(login());
    typeInto("login-user", QStringLiteral("nell"));
    typeInto("login-password", QStringLiteral("wrong"));
    QTest::keyClick(onScreen<CorvaneTextField>(QStringLiteral("login-password"))->lineEdit(),
                    Qt::Key_Return);
    QTRY_VERIFY(loginError()->isVisible());
    QCOMPARE(loginError()->text(), QStringLiteral("The user name or password is not correct."));
    QCOMPARE(loginError()->tone(), CorvaneTone::Danger);
    // A refused password alone must not bring up the code row.
    QVERIFY(!onScreen<QWidget>(QStringLiteral("login-totp"))->isVisible());
}

void tst_Ui::afterSignOutTheUserNameStaysAndThePasswordHasFocus()
{
    start(Mode::Normal);
    QTRY_VERIFY(login());
    // The blanks are there on purpose: the name that comes back after signing out has been
    // trimmed.
    typeInto("login-user", QStringLiteral("  nell "));
    typeInto("login-password", kPassword);
    QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("login-submit")), Qt::LeftButton);
    QTRY_VERIFY(shell());
    QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("sign-out")), Qt::LeftButton);
    QTRY_VERIFY(login());
    QCOMPARE(onScreen<CorvaneTextField>(QStringLiteral("login-user"))->text(),
             QStringLiteral("nell"));
    // The password is not kept over a sign-out, so the focus goes to the field that is still to be
    // filled in.
    QVERIFY(onScreen<CorvaneTextField>(QStringLiteral("login-password"))->text().isEmpty());
    QTRY_COMPARE(focused(), editorOf("login-password"));
}

void tst_Ui::unreachableViewTryAgainShowsSigningIn()
{
    // A stored session, put there before start, makes the app try to restore it instead of asking
    // for a sign-in.
    _keychain->setValue(QStringLiteral("Corvane Network"), QStringLiteral("session.v1"),
                        state::KeychainSessionStore::encode(
                            {QStringLiteral("nell"), QStringLiteral("t-x"), true}));
    // Set before start, so that restoring runs into it: the service cannot be reached, which must
    // not count as a refused session.
    _server->setFault("GetOverview", Fault{14, "no route"});
    start(Mode::Normal);
    // Evaluates screen() again on each try, as the restoring view is replaced by the unreachable
    // one.
    QTRY_COMPARE(screen()->findChild<QWidget *>(QStringLiteral("restore-unreachable")) != nullptr,
                 true);
    QVERIFY(!onScreen<CorvaneLabel>(QStringLiteral("restore-detail"))->text().isEmpty());

    _server->setFault("GetOverview", Fault{14, "no route", 300});
    QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("restore-retry")), Qt::LeftButton);
    // Checked right after the click: the restoring view has to come back at once, as a sign that
    // the button worked.
    QCOMPARE(screen()->objectName(), QStringLiteral("restoring-view"));
    QVERIFY(onScreen<CorvaneEmpty>(QStringLiteral("restoring"))->loading());
    // The fault is still set, so the second attempt ends in the same view.
    QTRY_VERIFY(onScreen<QWidget>(QStringLiteral("restore-unreachable")));

    QTest::mouseClick(onScreen<CorvaneButton>(QStringLiteral("restore-signin")), Qt::LeftButton);
    QTRY_VERIFY(login());
    // Choosing to sign in gives up the stored session, so the next start will not try it again.
    QVERIFY(!_keychain->value(QStringLiteral("Corvane Network"), QStringLiteral("session.v1")));
}

void tst_Ui::onlyWebAddressesReachTheOpener_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QStringLiteral("https://news.example.com/a?b=1") << true;
    QTest::newRow("http") << QStringLiteral("http://example.com") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    // A bare path has no scheme and is refused, though a system opener might well run it.
    QTest::newRow("app path") << QStringLiteral("/Applications/Calculator.app") << false;
    // A text that begins with a dash could be read as an option by a command that opens addresses.
    QTest::newRow("option") << QStringLiteral("--help") << false;
    QTest::newRow("other scheme") << QStringLiteral("x-other://run") << false;
}

void tst_Ui::onlyWebAddressesReachTheOpener()
{
    QFETCH(QString, url);
    QFETCH(bool, opens);
    // Tests the decision alone; no browser is started.
    QCOMPARE(ui::isBrowserUrl(url), opens);
}

QTEST_MAIN(tst_Ui)
#include "tst_ui.moc"
