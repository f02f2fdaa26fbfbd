// Links into the app and quick open: how links are read, how quick open ranks what it finds, quick
// open in the window, links opened in the window (from the command line, a later launch over the
// real local socket, a notification, "Copy Link"), and the package files that register the
// scheme. Window tests run against the development server's real care service.
#include "fakes/dev_session.h"

#include "api/grpc_care_api.h"
#include "state/app_link.h"
#include "state/instance_channel.h"
#include "state/navigation.h"
#include "state/notifier.h"
#include "state/quick_open_index.h"
#include "state/session_controller.h"
#include "state/session_store.h"
#include "state/ticket_detail_controller.h"
#include "state/timing.h"
#include "ui/common/channel_search.h"
#include "ui/mosaic/channel_sheet.h"
#include "ui/root/desktop_notices.h"
#include "ui/root/link_opener.h"
#include "ui/root/login_screen.h"
#include "ui/root/network_app.h"
#include "ui/shell/network_menu_bar.h"
#include "ui/shell/quick_open.h"
#include "ui/shell/sections.h"
#include "ui/shell/shell.h"
#include "ui/tickets/ticket_detail.h"

#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "overlays/corvane_route.h"
#include "theme/corvane_app.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <future>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::testing::DevSession;
using corvane::testing::TestWindow;
using state::AppLink;
using state::HandOff;
using state::InstanceServer;
using state::Notice;
using state::QuickOpenIndex;
using state::QuickOpenResult;
using state::Section;

// Checks links from text to screen. Rows of link text go through AppLink, rows of typed text
// through QuickOpenIndex, and the same links are then opened in a window, where the tests read
// back Navigation, the channel sheet and the dialog sentence. LinkedWindow gives most window tests
// a loaded session with a LinkOpener, while SignedInRoot builds the whole program root and signs
// in by clicking. Socket tests keep InstanceServer on the main thread and put the blocking client
// on another one through offThread. The timing factor and the XDG variables are shared by the
// whole process, so initTestCase, init and cleanup set them around the tests.
Q_DECLARE_METATYPE(AppLink)
Q_DECLARE_METATYPE(std::optional<AppLink>)

namespace {

using Match = QuickOpenResult::Match;

// Builds a channel record in memory, with no server behind it, so an index test can choose ids
// that real data would not have, such as an empty or a repeated one.
api::Shared<care::Channel> channel(const std::string &id, int number, const std::string &name,
                                   bool active = true)
{
    auto record = std::make_shared<care::Channel>();
    record->set_id(id);
    record->set_number(number);
    record->set_name(name);
    record->set_active(active);
    record->set_health(care::HEALTH_OK);
    return record;
}

// Sets only the id and the subject, which are the two texts the ranking tests type to find a
// ticket.
api::Shared<care::Ticket> ticket(const std::string &id, const std::string &subject)
{
    auto record = std::make_shared<care::Ticket>();
    record->set_id(id);
    record->set_subject(subject);
    return record;
}

// A small network whose names exercise every kind of match.
QuickOpenIndex sampleIndex()
{
    QuickOpenIndex index;
    index.setSections({{Section::Mosaic, QStringLiteral("Mosaic")},
                       {Section::News, QStringLiteral("News")},
                       {Section::Status, QStringLiteral("Connection")},
                       {Section::Tickets, QStringLiteral("Tickets")}});
    // The numbers overlap on purpose: 103 is both a whole number and the start of 1030. The names
    // put "sport" at the start, at a later word and inside a word, which gives one channel for
    // each of those kinds of match.
    index.setChannels({channel("ch-1", 103, "Sport One"), channel("ch-2", 10, "Télé Nord"),
                       channel("ch-3", 1030, "Eurosport"), channel("ch-4", 210, "Kids Sport"),
                       channel("ch-5", 5, "News 24"), channel("ch-6", 310, "Cinema")});
    index.setTickets({ticket("T-1002", "Picture freezes or breaks up"),
                      ticket("T-1003", "Some receivers are not working"),
                      ticket("T-2103", "No sound on Sport One")});
    return index;
}

// Reduces results to their titles, so that a failed comparison prints readable text and the order
// can be checked as one list.
QStringList titles(const QList<QuickOpenResult> &results)
{
    QStringList out;
    for (const QuickOpenResult &result : results)
        out.append(result.title);
    return out;
}

// Runs `work` on a thread of its own while this one runs its event loop (the server lives here).
template<typename F>
auto offThread(F work)
{
    // The launch policy has to be async. A deferred future would never become ready, and the loop
    // below would spin for ever.
    auto future = std::async(std::launch::async, std::move(work));
    // Polls without blocking and gives the event loop 5 ms at a time. Waiting on the future
    // directly would stop the server on this thread from answering, and the client would wait for
    // a reply that cannot come. Since the function returns only when the work is done, callers may
    // capture their locals by reference.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return future.get();
}

// The reply of the server at `path` to `bytes` sent at once, over a socket of this thread.
QByteArray exchange(const QString &path, const QByteArray &bytes)
{
    // The socket is created in the calling thread and used only through its waitFor functions, so
    // that thread needs no event loop of its own.
    QLocalSocket socket;
    socket.connectToServer(path);
    // This text equals neither "ok" nor "refused" with its newline, so a failed connection shows
    // up in the comparison under its own name.
    if (!socket.waitForConnected(2000))
        return "no connection";
    socket.write(bytes);
    socket.flush();
    QByteArray reply;
    // A reply may come in pieces, so reading goes on until the newline. The loop also ends when
    // the peer closes or nothing arrives for five seconds, and then returns whatever was read,
    // possibly nothing.
    while (!reply.contains('\n') && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    return reply;
}

// A window over a signed-in development session, with a link opener in it.
struct LinkedWindow {
    // The order of the members matters. The navigation reference and the opener are initialised
    // from the session and the window above them, and destruction runs in reverse, so the opener
    // goes before the things it points to.
    DevSession session;
    TestWindow window{new QWidget};
    state::Navigation &navigation = session.navigation;
    ui::LinkOpener opener{window.window.layout()->itemAt(0)->widget(), &navigation};

    LinkedWindow()
    {
        // The load comes before follow, so the opener meets a portal that is already filled. Tests
        // can then check navigation straight after open(); with a load still under way, the link
        // would wait, as linkWaitsForSignInThenOpens shows.
        session.reload();
        opener.follow(session.portal.get());
    }
    // Null while no channel sheet is open, so callers test it before asking for the channel id.
    ui::ChannelSheet *sheet() const { return window.find<ui::ChannelSheet>({}); }
    QString dialogMessage() const
    {
        // Gives an empty string when no dialog is up, which lets a test compare or wait on the
        // text without a null check.
        auto *message = window.find<CorvaneLabel>(QStringLiteral("dialog-message"));
        return message ? message->text() : QString();
    }
};

// Start-up as the program does it, against a development server: the root, its menu bar and a
// development sign-in.
struct SignedInRoot {
    DevSession server; // its own portal stays unused; the root signs in with its own
    // Declared before the window because the root is built on this session. The window is
    // therefore destroyed first, while the session still exists.
    std::unique_ptr<state::SessionController> session;
    std::unique_ptr<CorvaneApp> window;
    ui::NetworkApp *root = nullptr;

    SignedInRoot()
    {
        // The session controller calls this with the endpoint it is to use, and it hands the
        // expiry callback on to the new connection. That keeps the real gRPC client in the path
        // instead of a fake.
        auto factory = [](const api::Endpoint &endpoint, std::function<void()> onExpired) {
            return std::unique_ptr<api::CareApi>(
                std::make_unique<api::GrpcCareApi>(QByteArray(), endpoint, std::move(onExpired)));
        };
        session = std::make_unique<state::SessionController>(factory, std::nullopt,
                                                             state::KeychainSessionStore());
        // The port comes from the development server started with this struct, so the endpoint has
        // to be set before the login button is clicked below.
        session->setEndpoint(
            {QStringLiteral("127.0.0.1"), server.server.port(), QStringLiteral("localhost")});
        // createRoot returns a plain pointer and the unique_ptr takes it over. The NetworkApp
        // inside is looked up afterwards as a child of that window.
        window.reset(ui::NetworkApp::createRoot(session.get()));
        root = window->findChild<ui::NetworkApp *>();
        window->resize(1320, 820);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Key events and focus checks in the tests need an active window, so nothing is clicked
        // before the window system reports it active.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(window->findChild<ui::NetworkMenuBar *>());
        // The root shows its login screen only after the event loop has run. Clicking before the
        // cast succeeds would look for the button on another screen or on none.
        QTRY_VERIFY(qobject_cast<ui::LoginScreen *>(root->screen()));
        QTest::mouseClick(root->screen()->findChild<CorvaneButton *>(
                              QStringLiteral("login-submit")),
                          Qt::LeftButton);
        // shell() stays null while the login screen is up, and the && keeps the portal from being
        // read until then. Waiting for loaded() as well means tests start with channels and
        // tickets in place.
        QTRY_VERIFY(shell() && shell()->portal()->loaded());
    }
    // The cast gives null for any screen other than the shell, so this also tells whether the
    // sign-in has gone through.
    ui::Shell *shell() const { return qobject_cast<ui::Shell *>(root->screen()); }
    ui::QuickOpenPanel *quickOpen() const
    {
        // A panel whose route has been popped counts as closed even if the widget can still be
        // found. Tests that wait for quick open to close rely on this, not on the widget's
        // deletion.
        auto *panel = window->findChild<ui::QuickOpenPanel *>();
        CorvaneRoute *route = panel ? CorvaneRoute::of(panel) : nullptr;
        return route && !route->isPopped() ? panel : nullptr;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it fills the rows for the slot of the same name, which then runs once for each row, with
// init and cleanup around every run.
class tst_Links : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // ---- reading links ----
    void linksAreReadStrictly_data();
    void linksAreReadStrictly();
    void writtenLinksReadBack_data();
    void writtenLinksReadBack();
    void noticesOpenTheirLinks_data();
    void noticesOpenTheirLinks();

    // ---- ranking ----
    void bestMatchesComeFirst_data();
    void bestMatchesComeFirst();
    void channelsMatchAsTheMosaicSearchDoes();
    void atMostTwentyAndSectionsWhenEmpty();
    void oddRecordsAreListedOnceOrNotAtAll();

    // ---- quick open in the window ----
    void shortcutOpensQuickOpenFromATextField();
    void arrowsChooseAndEnterOpens_data();
    void arrowsChooseAndEnterOpens();
    void escapeClosesAndNothingMatchingSaysSo();
    void fieldAndResultsHaveAccessibleNames();

    // ---- links in the window ----
    void linkWaitsForSignInThenOpens();
    void linksOpenWhatTheyName_data();
    void linksOpenWhatTheyName();
    void copyLinkCopiesALinkThatOpensTheSame_data();
    void copyLinkCopiesALinkThatOpensTheSame();

    // ---- later launches ----
    void socketIsForThisUserAlone();
    void laterLaunchHandsItsLinkToTheWindow();
    void serverRefusesAnythingButOneLink_data();
    void serverRefusesAnythingButOneLink();
    void slowPeerIsLetGo();
    void leftoverSocketIsReplacedButALiveOneIsNot();
    void secondProgramHandsOverAndEnds();

    // ---- package files ----
    void desktopEntryAndBundleDeclareTheScheme();

private:
    // Lives as long as the test object, since the environment variables set in initTestCase keep
    // pointing into it. The folder is removed when the object is destroyed.
    QTemporaryDir _home; // XDG folders of this run
};

void tst_Links::initTestCase()
{
    // Checked first because an invalid temporary folder has no path, and the variables below would
    // then point at "/config" and at nothing.
    QVERIFY(_home.isValid());
    // Settings and sockets of this run stay out of the person's own.
    qputenv("XDG_CONFIG_HOME", (_home.path() + QStringLiteral("/config")).toLocal8Bit());
    // socketIsForThisUserAlone compares the server's default path with this very folder, so the
    // variable has to be set before that test runs.
    qputenv("XDG_RUNTIME_DIR", _home.path().toLocal8Bit());
}

void tst_Links::init()
{
    // Shortens the program's waits to a twentieth before each test and each row: the 100 ms named
    // here are 2 seconds times 0.05.
    state::Timing::setFactor(0.05); // the watch goes live after 100 ms
}

void tst_Links::cleanup()
{
    // Runs after a failed test too, so a test that picks its own factor, as slowPeerIsLetGo does,
    // cannot pass it on to the next one.
    state::Timing::setFactor(1.0);
}

// ---- reading links

void tst_Links::linksAreReadStrictly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<AppLink>>("link");

    // Expected links are put together field by field, not through AppLink::ticket, so they do not
    // depend on the id checks that the program's own functions make. They are wrapped in optional
    // because a value must have exactly the type of its column.
    const auto ticketLink = [](const char *id) {
        return std::optional<AppLink>(AppLink{AppLink::Kind::Ticket, QString::fromLatin1(id)});
    };
    const auto channelLink = [](const char *id) {
        return std::optional<AppLink>(AppLink{AppLink::Kind::Channel, QString::fromLatin1(id)});
    };
    const auto section = [](Section s, std::optional<care::Health> health = std::nullopt) {
        return std::optional<AppLink>(AppLink::sectionLink(s, health));
    };
    // A typed empty optional is needed here, as std::nullopt has a type of its own and would not
    // fit the column.
    const std::optional<AppLink> none;
    // Exactly as long as an id may be. It is accepted in the "longest id" row, and the same text
    // with one more digit is refused in "id too long", so both sides of the limit are pinned.
    const QString longId(AppLink::kMaxIdLength, QLatin1Char('7'));

    QTest::newRow("ticket") << QStringLiteral("corvane-network://ticket/T-1002")
                            << ticketLink("T-1002");
    // Reading does not tell numbers from ids: "103" and "ch-5" both end up as the id of a channel
    // link. Which channel is meant is settled only when the link is opened against the loaded
    // channels.
    QTest::newRow("channel number")
        << QStringLiteral("corvane-network://channel/103") << channelLink("103");
    QTest::newRow("channel id") << QStringLiteral("corvane-network://channel/ch-5")
                                << channelLink("ch-5");
    QTest::newRow("section") << QStringLiteral("corvane-network://section/news")
                             << section(Section::News);
    // The Status section is called "connection" in links, to match its label, so the word in a
    // link and the name in the code differ here.
    QTest::newRow("section as people call it")
        << QStringLiteral("corvane-network://section/connection") << section(Section::Status);
    QTest::newRow("section by its own id")
        << QStringLiteral("corvane-network://section/ai") << section(Section::Ai);
    // Letter case is ignored in the scheme and the kind, while the id comes back just as it was
    // written.
    QTest::newRow("scheme and kind in capitals")
        << QStringLiteral("Corvane-Network://TICKET/T-1002") << ticketLink("T-1002");
    QTest::newRow("mosaic off air")
        << QStringLiteral("corvane-network://section/mosaic?health=off-air")
        << section(Section::Mosaic, care::HEALTH_OFF_AIR);
    QTest::newRow("longest id") << QStringLiteral("corvane-network://ticket/") + longId
                                << ticketLink(qPrintable(longId));

    // From here on each text must give no link at all. Most rows differ from a good link in one
    // place, so a failing row points at the rule that was loosened.
    QTest::newRow("other scheme") << QStringLiteral("https://ticket/T-1002") << none;
    QTest::newRow("no slashes") << QStringLiteral("corvane-network:ticket/T-1002") << none;
    QTest::newRow("unknown kind") << QStringLiteral("corvane-network://bundle/b-1") << none;
    QTest::newRow("unknown section")
        << QStringLiteral("corvane-network://section/settings") << none;
    QTest::newRow("no id") << QStringLiteral("corvane-network://ticket/") << none;
    QTest::newRow("no kind") << QStringLiteral("corvane-network:///T-1002") << none;
    QTest::newRow("id too long") << QStringLiteral("corvane-network://ticket/") + longId
                                        + QLatin1Char('8')
                                 << none;
    // An id is a single path segment. Anything after a further slash refuses the link, instead of
    // being cut off or resolved as a relative path.
    QTest::newRow("deeper path") << QStringLiteral("corvane-network://ticket/T-1/../../etc")
                                 << none;
    // Decoded, %2F would be a slash within the id, so the encoded form is refused just like a
    // plain one.
    QTest::newRow("encoded slash") << QStringLiteral("corvane-network://ticket/T%2F1") << none;
    QTest::newRow("space") << QStringLiteral("corvane-network://ticket/T 1") << none;
    // Quick open ignores accents, but an id in a link does not: letters outside the plain set are
    // refused, not folded.
    QTest::newRow("other letters") << QStringLiteral("corvane-network://channel/télé") << none;
    QTest::newRow("user and port") << QStringLiteral("corvane-network://me@ticket:80/T-1") << none;
    QTest::newRow("fragment") << QStringLiteral("corvane-network://ticket/T-1#x") << none;
    QTest::newRow("query on a ticket")
        << QStringLiteral("corvane-network://ticket/T-1?a=b") << none;
    QTest::newRow("unknown health")
        << QStringLiteral("corvane-network://section/mosaic?health=bad") << none;
    // The health filter is read with the mosaic section. On another section it refuses the whole
    // link and is not quietly dropped.
    QTest::newRow("health on news")
        << QStringLiteral("corvane-network://section/news?health=off-air") << none;
    QTest::newRow("trailing slash") << QStringLiteral("corvane-network://section/news/") << none;
    // A newline ends a message on the socket between launches, so a link must not be able to carry
    // one.
    QTest::newRow("newline") << QStringLiteral("corvane-network://ticket/T-1\n") << none;
    QTest::newRow("over the length cap")
        << QStringLiteral("corvane-network://section/mosaic?health=") + QString(300, u'x') << none;
    QTest::newRow("empty") << QString() << none;
}

void tst_Links::linksAreReadStrictly()
{
    QFETCH(QString, text);
    QFETCH(std::optional<AppLink>, link);
    QCOMPARE(AppLink::parse(text), link);
}

void tst_Links::writtenLinksReadBack_data()
{
    QTest::addColumn<AppLink>("link");
    QTest::addColumn<QString>("text");
    // The star is fine here because the ids are valid. AppLink::ticket and AppLink::channel return
    // an empty optional for an id that a link cannot hold.
    QTest::newRow("ticket") << *AppLink::ticket(QStringLiteral("T-1002"))
                            << QStringLiteral("corvane-network://ticket/T-1002");
    QTest::newRow("channel") << *AppLink::channel(QStringLiteral("ch-5"))
                             << QStringLiteral("corvane-network://channel/ch-5");
    QTest::newRow("connection") << AppLink::sectionLink(Section::Status)
                                << QStringLiteral("corvane-network://section/connection");
    QTest::newRow("mosaic degraded")
        << AppLink::sectionLink(Section::Mosaic, care::HEALTH_DEGRADED)
        << QStringLiteral("corvane-network://section/mosaic?health=degraded");
    // Every section in the table gets its row by itself, including one added later. The expected
    // text comes from toString(), so what such a row really proves is that parse() reads the text
    // back to the same section.
    for (const ui::SectionEntry &entry : ui::sectionTable()) {
        const AppLink link = AppLink::sectionLink(entry.section);
        QTest::addRow("%s", qPrintable(entry.label)) << link << link.toString();
    }
}

void tst_Links::writtenLinksReadBack()
{
    QFETCH(AppLink, link);
    QFETCH(QString, text);
    QCOMPARE(link.toString(), text);
    // The way back matters as much as the text: a link that is written but cannot be read would be
    // copied or put in a notice and then refused.
    QCOMPARE(AppLink::parse(text), std::optional<AppLink>(link));
    // Ids a link cannot hold make no link at all.
    QVERIFY(!AppLink::ticket(QString()));
    QVERIFY(!AppLink::channel(QStringLiteral("a/b")));
}

void tst_Links::noticesOpenTheirLinks_data()
{
    QTest::addColumn<Notice::Target>("target");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("link");
    QTest::newRow("a channel") << Notice::Target::Channel << QStringLiteral("ch-3")
                               << QStringLiteral("corvane-network://channel/ch-3");
    QTest::newRow("a ticket") << Notice::Target::Ticket << QStringLiteral("T-1001")
                              << QStringLiteral("corvane-network://ticket/T-1001");
    // This target carries no id. It stands for several channels, so the link is the mosaic
    // filtered by health.
    QTest::newRow("channels off air")
        << Notice::Target::OffAirChannels << QString()
        << QStringLiteral("corvane-network://section/mosaic?health=off-air");
    QTest::newRow("tickets") << Notice::Target::Tickets << QString()
                             << QStringLiteral("corvane-network://section/tickets");
    // The space and the slash in "T 1/2" cannot stand in a link. The notice then falls back to the
    // list of tickets, so a click still leads somewhere useful.
    QTest::newRow("a ticket no link can name")
        << Notice::Target::Ticket << QStringLiteral("T 1/2")
        << QStringLiteral("corvane-network://section/tickets");
}

void tst_Links::noticesOpenTheirLinks()
{
    QFETCH(Notice::Target, target);
    QFETCH(QString, id);
    QFETCH(QString, link);
    const Notice notice{QStringLiteral("title"), QStringLiteral("body"), target, id};
    QCOMPARE(notice.link(), link);

    // Clicked, it opens that link in the window.
    LinkedWindow linked;
    // Takes the place of the desktop's notification service: show() does nothing, and the test
    // emits clicked() itself. The class adds no signals or slots, so it needs no Q_OBJECT and can
    // be local to the function.
    class Clicks : public state::NoticeService {
    public:
        using state::NoticeService::NoticeService;
        void show(const Notice &) override {}
    } service;
    // Has to exist before clicked() is emitted, since it is what passes the click on to the
    // opener.
    ui::DesktopNotices notices(&linked.opener, &service);
    // Minimised first, so the check after the click proves that the window was brought back and
    // did not merely stay open.
    linked.window.window.showMinimized();
    emit service.clicked(notice);
    QVERIFY(!linked.window.window.isMinimized());
    const AppLink opened = *AppLink::parse(link);
    // A channel link has no section of its own: its sheet opens over the mosaic, so Mosaic is
    // expected for it.
    QCOMPARE(linked.navigation.section(), opened.kind == AppLink::Kind::Section  ? opened.section
                                          : opened.kind == AppLink::Kind::Ticket ? Section::Tickets
                                                                                 : Section::Mosaic);
    QCOMPARE(linked.navigation.health(), opened.health);
    // Goes by the link that was opened, not by the notice. In the "T 1/2" row the notice names a
    // ticket but the link is a section, so no ticket may be selected.
    QCOMPARE(linked.navigation.ticketId(),
             opened.kind == AppLink::Kind::Ticket ? std::optional<QString>(id) : std::nullopt);
    QCOMPARE(linked.sheet() ? linked.sheet()->channelId() : QString(),
             opened.kind == AppLink::Kind::Channel ? id : QString());
}

// ---- ranking

void tst_Links::bestMatchesComeFirst_data()
{
    // "first" holds the titles the results must begin with, in order; more results may follow.
    // "match" is the kind of match of the very first one.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<Match>("match");

    // 103 equals the first channel's number and only begins 1030, so the exact match leads.
    QTest::newRow("exact number before its prefixes")
        << QStringLiteral("103")
        << QStringList{QStringLiteral("103  Sport One"), QStringLiteral("1030  Eurosport")}
        << Match::Exact;
    QTest::newRow("exact id before subjects")
        << QStringLiteral("t-1002")
        << QStringList{QStringLiteral("T-1002  Picture freezes or breaks up")} << Match::Exact;
    // "Sport One" starts with the word, "Kids Sport" and "No sound on Sport One" have it at the
    // start of a later word, and "Eurosport" has it inside one. Between the two word starts the
    // channel comes before the ticket.
    QTest::newRow("prefix, then word start, then anywhere")
        << QStringLiteral("sport")
        << QStringList{QStringLiteral("103  Sport One"), QStringLiteral("210  Kids Sport"),
                       QStringLiteral("T-2103  No sound on Sport One"),
                       QStringLiteral("1030  Eurosport")}
        << Match::Prefix;
    QTest::newRow("accents and case ignored")
        << QStringLiteral("TELE") << QStringList{QStringLiteral("10  Télé Nord")} << Match::Prefix;
    // Folding is done on both sides: "nörd" becomes "nord", which starts the second word of "Télé
    // Nord".
    QTest::newRow("typed accents ignored too")
        << QStringLiteral("nörd") << QStringList{QStringLiteral("10  Télé Nord")}
        << Match::WordStart;
    // The section's name is the whole typed text, so it is exact, while "News 24" only begins with
    // it.
    QTest::newRow("section by name")
        << QStringLiteral("news")
        << QStringList{QStringLiteral("News"), QStringLiteral("5  News 24")} << Match::Exact;
    QTest::newRow("ticket by subject word")
        << QStringLiteral("freezes")
        << QStringList{QStringLiteral("T-1002  Picture freezes or breaks up")} << Match::WordStart;
    // The hyphen in T-1003 separates words, so the digits after it count as the start of a word
    // and not as text inside one.
    QTest::newRow("ticket number without its letter")
        << QStringLiteral("1003")
        << QStringList{QStringLiteral("T-1003  Some receivers are not working")}
        << Match::WordStart;
    QTest::newRow("nothing") << QStringLiteral("zebra") << QStringList{} << Match::Anywhere;
}

void tst_Links::bestMatchesComeFirst()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, first);
    QFETCH(Match, match);
    const QList<QuickOpenResult> results = sampleIndex().find(typed);
    QCOMPARE(titles(results).mid(0, first.size()), first);
    // first() must not be called on an empty list, and the row with no results has none.
    if (!results.isEmpty())
        QCOMPARE(results.first().match, match);
    // Never a worse match before a better one.
    for (qsizetype i = 1; i < results.size(); ++i)
        QVERIFY(results[i - 1].match <= results[i].match);
}

void tst_Links::channelsMatchAsTheMosaicSearchDoes()
{
    DevSession session(120, 4);
    session.reload();
    QuickOpenIndex index;
    index.setChannels(session.portal->channels());
    // The texts cover digits, a name in another case, a name together with a digit, and a single
    // accented letter, where two separate matchers would be likely to drift apart.
    for (const QString &typed : {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("sport"),
                                 QStringLiteral("NEWS 2"), QStringLiteral("plus"),
                                 QStringLiteral("é"), QStringLiteral("x")}) {
        ui::ChannelSearch search;
        search.setText(typed);
        // Sets are compared, not lists: both searches must find the same channels, but the order
        // belongs to quick open alone.
        QSet<QString> expected;
        for (const auto &channel : session.portal->channels()) {
            if (search.matches(QString::fromStdString(channel->name()), channel->number()))
                expected.insert(QString::fromStdString(channel->id()));
        }
        QSet<QString> found;
        // The second argument lifts the usual limit on results. With the default, a text matching
        // more than twenty of the 120 channels would fail for being cut short and not for matching
        // differently.
        for (const QuickOpenResult &result : index.find(typed, 100000))
            found.insert(result.link.id);
        QCOMPARE(found, expected);
    }
}

void tst_Links::atMostTwentyAndSectionsWhenEmpty()
{
    QuickOpenIndex index = sampleIndex();
    api::SharedList<care::Channel> many;
    // Numbers run against the order of insertion: i = 0 gets number 500 and i = 499 gets number 1.
    // An index that merely kept the order of insertion would put "500  Sport 0" first, so the
    // check on the first title below would notice.
    for (int i = 0; i < 500; ++i)
        many.append(channel("c" + std::to_string(i), 500 - i, "Sport " + std::to_string(i)));
    index.setChannels(many);
    const QList<QuickOpenResult> sport = index.find(QStringLiteral("sport"));
    QCOMPARE(sport.size(), QuickOpenIndex::kMaxResults);
    QCOMPARE(sport.first().title, QStringLiteral("1  Sport 499")); // by number within a match
    // Blanks alone count as nothing typed. The answer is then the sections, in the order they were
    // given, with no channels or tickets.
    const QList<QuickOpenResult> empty = index.find(QStringLiteral("   "));
    QCOMPARE(titles(empty), (QStringList{QStringLiteral("Mosaic"), QStringLiteral("News"),
                                         QStringLiteral("Connection"), QStringLiteral("Tickets")}));
}

void tst_Links::oddRecordsAreListedOnceOrNotAtAll()
{
    QuickOpenIndex index;
    const std::string endless(10000, 'a');
    // Searching for "twin" reaches four of these. The second "dup" repeats an id, and "bad id/.."
    // cannot stand in a link, so two are left. The first channel has no id to open and is not
    // listed at all.
    index.setChannels({channel("", 1, "Nameless id"), channel("dup", 2, "Twin"),
                       channel("dup", 3, "Twin"), channel("bad id/..", 4, "Twin"),
                       channel("long", 5, "Twin & " + endless)});
    // The word "tail" comes after 10,000 letters, beyond the part of a subject that is compared.
    // The second T-9 repeats an id and must not add a second row.
    index.setTickets({ticket("T-9", endless + " tail"), ticket("T-9", "again")});
    QCOMPARE(titles(index.find(QStringLiteral("twin"))).size(), 2); // "dup" once, "long"
    QVERIFY(index.find(QStringLiteral("nameless")).isEmpty());      // nothing could open it
    const QList<QuickOpenResult> tickets = index.find(QStringLiteral("t-9"));
    QCOMPARE(tickets.size(), 1);
    QVERIFY(tickets.first().detail.size() <= 200);         // shown, not all 10,000 characters
    QVERIFY(index.find(QStringLiteral("tail")).isEmpty()); // past what is compared
}

// ---- quick open in the window

void tst_Links::shortcutOpensQuickOpenFromATextField()
{
    // Uses the full root and not a bare window, because the shortcut has to work in the program as
    // it is put together, with another field holding the keyboard.
    SignedInRoot app;
    // The mosaic's search field has the keyboard; Ctrl+K still reaches quick open.
    auto *search = app.shell()->page()->findChild<CorvaneTextField *>(
        QStringLiteral("mosaic-search"));
    QVERIFY(search);
    search->editor()->setFocus();
    QTest::keyClicks(search->lineEdit(), QStringLiteral("spo"));
    // A line edit can have a meaning of its own for Ctrl+K, deleting to the end of the line, so
    // the shortcut has to win over the focused field.
    QTest::keyClick(search->lineEdit(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(app.quickOpen());
    QCOMPARE(search->text(), QStringLiteral("spo")); // the field kept its text
    ui::QuickOpenPanel *panel = app.quickOpen();
    // Focus moves once the panel is up, so this waits. Keys typed earlier would still go to the
    // search field of the mosaic.
    QTRY_COMPARE(QApplication::focusWidget(), panel->field()->editor());

    QTest::keyClicks(panel->field()->lineEdit(), QStringLiteral("new"));
    QCOMPARE(panel->results().first().title, QStringLiteral("News"));
    QTest::keyClick(panel->field()->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(!app.quickOpen());
    QCOMPARE(app.root->navigation()->section(), Section::News);
}

void tst_Links::arrowsChooseAndEnterOpens_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("a section") << QStringLiteral("conn") << 0 << QStringLiteral("Connection");
    QTest::newRow("a channel by number")
        << QStringLiteral("7103") << 0 << QStringLiteral("7103  Zeta One");
    // "zeta" starts the name of 7103, starts a later word of 7210 and lies inside that of 71030.
    // The list is thus in that order, and the number of Down presses picks the row.
    QTest::newRow("the second channel")
        << QStringLiteral("zeta") << 1 << QStringLiteral("7210  Kids Zeta");
    QTest::newRow("the third channel")
        << QStringLiteral("zeta") << 2 << QStringLiteral("71030  Eurozeta");
    const QString freezes = QStringLiteral("T-1002  Picture freezes or breaks up");
    QTest::newRow("a ticket by subject") << QStringLiteral("freez") << 0 << freezes;
    // The same ticket is chosen after no press and after five, so the selection neither wraps
    // round nor runs past the end.
    QTest::newRow("down stops at the last") << QStringLiteral("freez") << 5 << freezes;
}

void tst_Links::arrowsChooseAndEnterOpens()
{
    QFETCH(QString, typed);
    QFETCH(int, downs);
    QFETCH(QString, chosen);

    // The function changes the development server's data before the session loads it, so the names
    // reach the index through the real service and not by a shortcut.
    DevSession session(24, 4, [](corvane::devserver::PortalData &data) {
        // Names and numbers the rows of the table expect, unlike any other.
        const char *names[] = {"Zeta One", "Kids Zeta", "Eurozeta"};
        const int numbers[] = {7103, 7210, 71030};
        for (int i = 0; i < 3; ++i) {
            data.channels[size_t(i)].set_name(names[i]);
            data.channels[size_t(i)].set_number(numbers[i]);
        }
    });
    session.reload();
    TestWindow window(new QWidget, {1100, 760});
    QWidget *context = window.window.layout()->itemAt(0)->widget();
    CorvaneRoute *route = ui::showQuickOpen(context, session.portal.get(), &session.navigation);
    QVERIFY(route);
    auto *panel = window.find<ui::QuickOpenPanel>(QStringLiteral("quick-open"));
    QLineEdit *field = panel->field()->lineEdit();
    // The field has the keyboard as soon as the panel opens, with no click and no wait, so the
    // typing below goes where a person's would.
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, typed);
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    const int at = panel->selectedIndex();
    // A negative index would mean that nothing is selected, and the lines below use it to reach
    // into the results and the rows.
    QVERIFY(at >= 0);
    QCOMPARE(panel->results()[at].title, chosen);
    // Results and rows run in parallel, so one index has to name both the entry that will open and
    // the row drawn as selected.
    QVERIFY(panel->shownRows()[at]->isSelected());
    // Copied before Enter, because Enter closes the panel that owns the results.
    const AppLink link = panel->results()[at].link;
    // The Enter key of the number pad, where other tests press Return. Both must open the
    // selection.
    QTest::keyClick(field, Qt::Key_Enter);
    QVERIFY(route->isPopped());

    // What to check follows from the kind of link chosen. A channel leads to the mosaic with its
    // sheet on top, and a ticket to the tickets section with that ticket selected.
    switch (link.kind) {
    case AppLink::Kind::Section:
        QCOMPARE(session.navigation.section(), link.section);
        break;
    case AppLink::Kind::Channel:
        QCOMPARE(session.navigation.section(), Section::Mosaic);
        // The sheet may take a turn of the event loop to appear, so this waits before its channel
        // id is read.
        QTRY_VERIFY(window.find<ui::ChannelSheet>({}));
        QCOMPARE(window.find<ui::ChannelSheet>({})->channelId(), link.id);
        break;
    case AppLink::Kind::Ticket:
        QCOMPARE(session.navigation.section(), Section::Tickets);
        QCOMPARE(session.navigation.ticketId(), std::optional<QString>(link.id));
        break;
    }
}

void tst_Links::escapeClosesAndNothingMatchingSaysSo()
{
    DevSession session;
    session.reload();
    TestWindow window(new QWidget);
    QWidget *context = window.window.layout()->itemAt(0)->widget();
    CorvaneRoute *route = ui::showQuickOpen(context, session.portal.get(), &session.navigation);
    auto *panel = window.find<ui::QuickOpenPanel>(QStringLiteral("quick-open"));
    QLineEdit *field = panel->field()->lineEdit();

    QTest::keyClicks(field, QStringLiteral("zzzq"));
    QVERIFY(panel->results().isEmpty());
    auto *empty = window.find<CorvaneLabel>(QStringLiteral("quick-open-empty"));
    QVERIFY(empty->isVisible());
    QVERIFY(empty->text().startsWith(QStringLiteral("No section, channel or ticket matches")));
    QTest::keyClick(field, Qt::Key_Return); // nothing to open: nothing happens
    QVERIFY(!route->isPopped());

    // Another sheet open: quick open does not open over it.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(route->isPopped());
    // Closing with Escape must leave the person where they were, and Mosaic is where navigation
    // starts.
    QCOMPARE(session.navigation.section(), Section::Mosaic);
    ui::showChannelSheet(context, session.portal.get(), &session.navigation,
                         QString::fromStdString(session.channels()[0].id()));
    // A null route is how showQuickOpen says that it did not open, so callers must be ready for
    // it.
    QVERIFY(!ui::showQuickOpen(context, session.portal.get(), &session.navigation));
}

void tst_Links::fieldAndResultsHaveAccessibleNames()
{
    DevSession session;
    session.reload();
    TestWindow window(new QWidget);
    QWidget *context = window.window.layout()->itemAt(0)->widget();
    ui::showQuickOpen(context, session.portal.get(), &session.navigation);
    auto *panel = window.find<ui::QuickOpenPanel>(QStringLiteral("quick-open"));
    // Asks for what a screen reader would be told, so the names are tested even though no screen
    // reader is running.
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(panel->field()->lineEdit());
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Go to a section, channel or ticket"));

    // The text must leave at least two rows, since the Down press below moves the selection from
    // row 0 to row 1.
    QTest::keyClicks(panel->field()->lineEdit(), QStringLiteral("t-100"));
    QVERIFY(panel->shownRows().size() >= 2);
    // The count is read from the description of the field, so it reaches someone who stays in the
    // field and never visits the rows.
    QCOMPARE(field->text(QAccessible::Description),
             QStringLiteral("%1 results").arg(panel->shownRows().size()));
    QTest::keyClick(panel->field()->lineEdit(), Qt::Key_Down);
    for (int i = 0; i < panel->shownRows().size(); ++i) {
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(panel->shownRows()[i]);
        QCOMPARE(row->role(), QAccessible::ListItem);
        QCOMPARE(row->text(QAccessible::Name), panel->results()[i].title);
        QVERIFY(!row->text(QAccessible::Description).isEmpty());
        // The selected flag is a bit-field and QCOMPARE wants two values of one type, hence the
        // cast. Just the second row may report itself selected.
        QCOMPARE(bool(row->state().selected), i == 1);
    }
}

// ---- links in the window

void tst_Links::linkWaitsForSignInThenOpens()
{
    TestWindow window(new QWidget);
    state::Navigation navigation;
    ui::LinkOpener opener(window.window.layout()->itemAt(0)->widget(), &navigation);
    // No portal is followed yet, so there is nothing to look the ticket up in. The opener keeps
    // one link at most, and the next call replaces it.
    opener.open(QStringLiteral("corvane-network://ticket/T-1003"));
    opener.open(QStringLiteral("corvane-network://section/news")); // the later one wins
    QVERIFY(opener.waiting());
    QCOMPARE(navigation.section(), Section::Mosaic);

    DevSession session; // signed in; the first load is on its way
    opener.follow(session.portal.get());
    // Following a portal is not enough: the link stays back until the first load is done, so
    // navigation has not moved yet.
    QCOMPARE(navigation.section(), Section::Mosaic);
    // Running the event loop lets the load finish, and only then is the waiting link opened, once.
    QTRY_COMPARE(navigation.section(), Section::News);
    QVERIFY(!opener.waiting());
}

void tst_Links::linksOpenWhatTheyName_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<Section>("section");
    QTest::addColumn<QString>("sheet");   // the channel whose sheet opens
    QTest::addColumn<QString>("refusal"); // the start of the sentence shown

    QTest::newRow("section") << QStringLiteral("corvane-network://section/tickets")
                             << Section::Tickets << QString() << QString();
    QTest::newRow("ticket") << QStringLiteral("corvane-network://ticket/T-1002") << Section::Tickets
                            << QString() << QString();
    QTest::newRow("channel by id") << QStringLiteral("corvane-network://channel/ch-3")
                                   << Section::Mosaic << QStringLiteral("ch-3") << QString();
    // The %1 is filled in by the test with the number of the second channel in the session, the
    // one whose id is ch-2. The sheet must report the id although the link gave the number.
    QTest::newRow("channel by number") << QStringLiteral("corvane-network://channel/%1")
                                       << Section::Mosaic << QStringLiteral("ch-2") << QString();
    // A refused link must not move the window, so the section expected is News, where the test
    // starts.
    QTest::newRow("unknown ticket")
        << QStringLiteral("corvane-network://ticket/T-9999") << Section::News << QString()
        << QStringLiteral("There is no ticket “T-9999” on your network.");
    QTest::newRow("unknown channel")
        << QStringLiteral("corvane-network://channel/99999") << Section::News << QString()
        << QStringLiteral("There is no channel “99999” on your network.");
    QTest::newRow("unreadable") << QStringLiteral("corvane-network://bundle/1") << Section::News
                                << QString() << state::unreadableLinkText();
    // The word a later launch sends in place of a link it could not read. The opener must answer
    // it with the same sentence as any unreadable link.
    QTest::newRow("unreadable from a later launch")
        << QString::fromLatin1(InstanceServer::kUnreadable) << Section::News << QString()
        << state::unreadableLinkText();
}

void tst_Links::linksOpenWhatTheyName()
{
    QFETCH(QString, link);
    QFETCH(Section, section);
    QFETCH(QString, sheet);
    QFETCH(QString, refusal);

    LinkedWindow linked;
    // Starts away from the sections that good links lead to, so both a move and the lack of one
    // can be seen.
    linked.navigation.go(Section::News);
    QSignalSpy refused(&linked.opener, &ui::LinkOpener::refused);
    if (link.contains(QLatin1String("%1")))
        link = link.arg(linked.session.channels()[1].number());
    linked.opener.open(link);

    QCOMPARE(linked.navigation.section(), section);
    QCOMPARE(linked.sheet() ? linked.sheet()->channelId() : QString(), sheet);
    if (link.contains(QLatin1String("ticket/T-1002")))
        QCOMPARE(linked.navigation.ticketId(), std::optional<QString>(QStringLiteral("T-1002")));
    // A refusal is signalled exactly once, and a link that opens does not signal at all.
    QCOMPARE(refused.size(), refusal.isEmpty() ? 0 : 1);
    if (!refusal.isEmpty()) {
        QVERIFY(linked.dialogMessage().startsWith(refusal));
        // The signal carries the same sentence as the dialog, so whoever listens to it reports
        // what the person read.
        QCOMPARE(refused.first().first().toString(), linked.dialogMessage());
    }
}

void tst_Links::copyLinkCopiesALinkThatOpensTheSame_data()
{
    QTest::addColumn<bool>("ticket");
    QTest::newRow("a channel's sheet") << false;
    QTest::newRow("a ticket's detail") << true;
}

void tst_Links::copyLinkCopiesALinkThatOpensTheSame()
{
    QFETCH(bool, ticket);
    LinkedWindow linked;
    // Text left by an earlier row could otherwise pass for the copied link.
    QGuiApplication::clipboard()->clear();
    const QString channelId = QString::fromStdString(linked.session.channels()[4].id());
    QString key;
    if (ticket) {
        auto *detail = new ui::TicketDetail(linked.session.portal.get(), QStringLiteral("T-1005"));
        linked.window.window.layout()->addWidget(detail);
        // The detail loads its ticket by itself, and the button is not looked at until the ticket
        // has arrived.
        QTRY_VERIFY(detail->controller()->ticket());
        key = QStringLiteral("td-copy-link");
    } else {
        linked.opener.open(*AppLink::channel(channelId));
        QTRY_VERIFY(linked.sheet());
        key = QStringLiteral("channel-copy-link");
    }
    auto *copy = linked.window.find<CorvaneButton>(key);
    QVERIFY(copy && copy->isVisible() && copy->isEnabled());
    QCOMPARE(copy->accessibleName(), QStringLiteral("Copy Link"));
    QTest::mouseClick(copy, Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, ticket ? QStringLiteral("corvane-network://ticket/T-1005")
                            : QStringLiteral("corvane-network://channel/") + channelId);
    QCOMPARE(copy->text(), QStringLiteral("Copied"));
    // "Copied" is shown for a moment only, after which the label goes back, so this has to wait.
    QTRY_COMPARE(copy->text(), QStringLiteral("Copy Link"));

    // Opened again, the link leads to the same place.
    CorvaneRoute::closeAll(&linked.window.window);
    // Sheets are closed and the section changed first; otherwise the sheet or page already there
    // would satisfy the checks below without the link doing anything.
    linked.navigation.go(Section::News);
    linked.opener.open(copied);
    if (ticket) {
        QCOMPARE(linked.navigation.ticketId(), std::optional<QString>(QStringLiteral("T-1005")));
    } else {
        QTRY_VERIFY(linked.sheet());
        QCOMPARE(linked.sheet()->channelId(), channelId);
    }
}

// ---- later launches

void tst_Links::socketIsForThisUserAlone()
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("corvane-network.socket"));
    InstanceServer server;
    QVERIFY(server.listen(path));
    // The word struct is needed, because the function of the same name hides the type.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    // The mask removes the bits for the file type. Connecting to a Unix socket on Linux needs
    // write permission on its file, so 0700 keeps other ordinary users out.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(info.st_uid, ::getuid());
    // The program's own place is the runtime folder.
    QCOMPARE(InstanceServer::defaultPath(),
             _home.filePath(QStringLiteral("corvane-network.socket")));
}

void tst_Links::laterLaunchHandsItsLinkToTheWindow()
{
    LinkedWindow linked;
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("s"));
    InstanceServer server;
    QVERIFY(server.listen(path));
    // open() also takes an AppLink, so the overload for text has to be named. The server passes
    // text on, and reading it is left to the opener.
    connect(&server, &InstanceServer::activated, &linked.opener,
            qOverload<const QString &>(&ui::LinkOpener::open));
    linked.window.window.showMinimized();

    // As main() does it, from another thread (this one serves).
    const QByteArray message = state::handOffMessage(
        QStringLiteral("corvane-network://ticket/T-1004"));
    // Handing off blocks until the server replies, and the server replies from this thread's event
    // loop, hence offThread.
    QCOMPARE(offThread([&] { return state::handOff(path, message); }), HandOff::Taken);
    QTRY_COMPARE(linked.navigation.ticketId(), std::optional<QString>(QStringLiteral("T-1004")));
    QVERIFY(!linked.window.window.isMinimized());

    // Without a link: only to the front. A link it cannot read: a sentence.
    linked.window.window.showMinimized();
    QCOMPARE(offThread([&] { return state::handOff(path, state::handOffMessage({})); }),
             HandOff::Taken);
    QTRY_VERIFY(!linked.window.window.isMinimized());
    // Taken, although the server refuses the text of another scheme: handOffMessage has to send
    // something the server accepts, and the sentence appears in the running window, not in the
    // launch that ends.
    QCOMPARE(offThread([&] {
                 return state::handOff(path, state::handOffMessage(QStringLiteral("x://y")));
             }),
             HandOff::Taken);
    QTRY_COMPARE(linked.dialogMessage(), state::unreadableLinkText());
    // Nobody there: the launch is the first.
    QCOMPARE(state::handOff(runtime.filePath(QStringLiteral("none")), {}), HandOff::NoneRunning);
}

void tst_Links::serverRefusesAnythingButOneLink_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken");
    // Each row is sent as raw bytes, past handOffMessage, so that the checks of the server itself
    // are tested and not those of a well-behaved client.
    const QByteArray link = "corvane-network://section/news";
    QTest::newRow("one link") << link + '\n' << true;
    QTest::newRow("only to the front") << QByteArray("\n") << true;
    QTest::newRow("a link it cannot read") << QByteArray("unreadable\n") << true;
    // The message is refused as a whole. The first link is not opened either, though on its own it
    // would have been.
    QTest::newRow("two links") << link + '\n' + link + '\n' << false;
    QTest::newRow("not a link") << QByteArray("rm -rf ~\n") << false;
    QTest::newRow("another scheme") << QByteArray("https://example.com/\n") << false;
    QTest::newRow("control bytes") << link + "\x01\n" << false;
    // Only a bare newline ends the line. A carriage return before it is part of the text and
    // refuses the link.
    QTest::newRow("carriage return") << link + "\r\n" << false;
    QTest::newRow("too long") << QByteArray(4096, 'a') + '\n' << false;
    // No newline ever comes, so the server has to refuse by length alone and must not go on
    // collecting until the line ends.
    QTest::newRow("too long, no end") << QByteArray(100000, 'a') << false;
}

void tst_Links::serverRefusesAnythingButOneLink()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("s"));
    InstanceServer server;
    QVERIFY(server.listen(path));
    QSignalSpy activated(&server, &InstanceServer::activated);
    const QByteArray reply = offThread([&] { return exchange(path, bytes); });
    QCOMPARE(reply, taken ? QByteArray("ok\n") : QByteArray("refused\n"));
    // A refusal must have no effect: the client hears "refused" and the window hears nothing.
    QCOMPARE(activated.size(), taken ? 1 : 0);
}

void tst_Links::slowPeerIsLetGo()
{
    // Replaces the factor set by init, giving 2 seconds times 0.1. That is long enough to connect
    // and send before the limit, and short enough not to hold up the run.
    state::Timing::setFactor(0.1); // 200 ms to finish the line
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("s"));
    InstanceServer server;
    QVERIFY(server.listen(path));
    QSignalSpy activated(&server, &InstanceServer::activated);
    QLocalSocket slow;
    slow.connectToServer(path);
    QVERIFY(slow.waitForConnected(2000));
    // Half a line, without the newline that would complete it. The server must drop the connection
    // and not act on the part it has.
    slow.write("corvane-network://sec");
    slow.flush();
    // Both ends of the connection live on this thread. Waiting this way runs the event loop, which
    // lets the server's limit pass and the client notice the close.
    QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(activated.size(), 0);
    // The server still serves the next one.
    QCOMPARE(offThread([&] { return state::handOff(path, {}); }), HandOff::Taken);
}

void tst_Links::leftoverSocketIsReplacedButALiveOneIsNot()
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("s"));
    {
        // A socket file whose program has gone, as a crash leaves it: bound, never unlinked.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so the path copied in below ends with a null byte.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The path has to fit the small fixed array of the address, 108 bytes on Linux. The
        // one-letter file name helps to keep it short.
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // Binding creates the file, and closing the descriptor does not remove it. Nobody listens
        // behind it, so a connection is refused and the hand-off takes this launch for the first.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(state::handOff(path, {}), HandOff::NoneRunning);
    }
    InstanceServer first;
    QVERIFY(first.listen(path));
    InstanceServer second;
    // The same path with a live server behind it must be left alone. The hand-off after this shows
    // that the first server still answers there.
    QVERIFY(!second.listen(path));
    QCOMPARE(offThread([&] { return state::handOff(path, {}); }), HandOff::Taken);
}

void tst_Links::secondProgramHandsOverAndEnds()
{
    // A folder apart from the other tests, so the program started here meets neither their sockets
    // nor one that the person is running.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    // Lets the program start its windows where there is no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString program = QStringLiteral(CORVANE_PROGRAM_PATH);

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    const QString socket = home.filePath(QStringLiteral("corvane-network.socket"));
    // The socket file is the sign that the first program can take a hand-off. A launch made before
    // it exists could become a first program itself and not end.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);

    // Gives the exit code of a later launch, -1 if it has not ended within 20 seconds and -2 if it
    // crashed. Neither can pass for the 0 expected below.
    const auto launch = [&](const QStringList &arguments) {
        QProcess later;
        later.setProcessEnvironment(environment);
        later.start(program, arguments);
        if (!later.waitForFinished(20000))
            return -1;
        return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -2;
    };
    QCOMPARE(launch({QStringLiteral("corvane-network://section/news")}), 0);
    QCOMPARE(launch({}), 0);
    // Even a link that cannot be read counts as handed over, so the launch ends with 0 and leaves
    // the answer to the running window.
    QCOMPARE(launch({QStringLiteral("corvane-network://nothing/here")}), 0);
    QCOMPARE(first.state(), QProcess::Running); // one program, still there

    first.terminate();
    QVERIFY(first.waitForFinished(10000));
}

// ---- package files

void tst_Links::desktopEntryAndBundleDeclareTheScheme()
{
    QFile entry(QStringLiteral(CORVANE_DESKTOP_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // Split into whole lines, so the entries must match exactly, including the semicolon that ends
    // the list of types. %u passes a single link to the program.
    const QList<QByteArray> lines = entry.readAll().split('\n');
    QVERIFY(lines.contains("MimeType=x-scheme-handler/corvane-network;"));
    QVERIFY(lines.contains("Exec=corvane-network %u"));

    QFile plist(QStringLiteral(CORVANE_INFO_PLIST));
    QVERIFY(plist.open(QIODevice::ReadOnly));
    // simplified() turns each run of blanks and line breaks into one space, so the indentation of
    // the file does not matter to the text searched for below.
    const QByteArray text = plist.readAll().simplified();
    QVERIFY(text.contains("<key>CFBundleURLSchemes</key> <array> <string>corvane-network</string> "
                          "</array>"));
}

// Provides a main() with a QApplication, which the widgets, the clipboard and the local sockets of
// these tests need.
QTEST_MAIN(tst_Links)
#include "tst_links.moc"
