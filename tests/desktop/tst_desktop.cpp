// The desktop around the window: its size, place and section remembered between runs, the
// "Notifications" switch, and notifications of the open portal through a recording stand-in for
// the platform's service, against the development server's real care service.
#include "fakes/app_time.h"
#include "fakes/dev_session.h"

#include "state/navigation.h"
#include "state/notifier.h"
#include "state/preferences.h"
#include "state/timing.h"
#include "state/watch_controller.h"
#include "ui/mosaic/channel_sheet.h"
#include "ui/root/desktop_notices.h"
#include "ui/root/link_opener.h"
#include "ui/shell/network_menu_bar.h"
#include "ui/root/window_memory.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::devserver::PortalData;
using corvane::testing::DevSession;
using corvane::testing::letAppTimePass;
using corvane::testing::TestWindow;
using state::Notice;
using state::Preferences;
using state::Section;
using state::Timing;

namespace {

// Stands in for the platform's notification service: keeps what it was asked to show.
class RecordingNotices : public state::NoticeService {
public:
    using state::NoticeService::NoticeService;
    // Just records and emits nothing, so a click happens only where a test emits the signal
    // itself.
    void show(const Notice &notice) override { shown.append(notice); }
    QList<Notice> shown;
};

// Every channel active and working and no ticket waiting, so each test decides what changes.
void allQuiet(PortalData &data)
{
    // Resets the channels' own flags and health; the list of inactive ids is cleared separately
    // below. Both places say whether a channel is on, and they have to agree.
    for (care::Channel &channel : data.channels) {
        channel.set_active(true);
        channel.set_health(care::HEALTH_OK);
    }
    data.configuration.clear_inactive_channel_ids();
    // Only tickets that wait for the tenant are moved on; the others keep their state.
    for (care::Ticket &ticket : data.tickets) {
        if (ticket.state() == care::TICKET_STATE_WAITING_FOR_TENANT)
            ticket.set_state(care::TICKET_STATE_IN_PROGRESS);
    }
}

// A live session whose portal has loaded once, watched by a notifier that reports to `notices`.
struct Watched {
    // The order of the members matters. They are destroyed from last to first, so the notifier
    // goes while the portal and the notices it points to still exist.
    DevSession session;
    RecordingNotices notices;
    // Read through the notifier's callback when it asks, so a test can set it after construction.
    bool windowActive = false;
    state::Notifier notifier;

    // The callback captures this object, so a Watched must stay where it was built. The waits make
    // sure the watch is live before a test pushes its first event, and that the starting data is
    // known, so later changes count as changes.
    explicit Watched(int channels = 24)
        : session(channels, 4, allQuiet)
        , notifier(session.portal.get(), &notices, [this] { return windowActive; })
    {
        QTRY_VERIFY(session.portal->watcher()->status() == state::WatchStatus::Live);
        QTRY_VERIFY(session.portal->loaded());
    }

    // Channels `from` to `to` (exclusive) off air on the server, each sent as its own event.
    void offAir(int from, int to, bool events = true)
    {
        // Copies are gathered inside the update and sent after it. With `events` false the
        // server's data changes in silence, and the portal learns of it only at the next reload.
        std::vector<care::Channel> changed;
        session.server.update([&](PortalData &data) {
            for (int i = from; i < to; ++i) {
                data.channels[size_t(i)].set_health(care::HEALTH_OFF_AIR);
                changed.push_back(data.channels[size_t(i)]);
            }
        });
        for (const care::Channel &channel : changed) {
            if (!events)
                break;
            care::PortalEvent event;
            *event.mutable_channel() = channel;
            session.server.pushEvent(event);
        }
    }
    // The index counts in the server's own ticket list. The event takes its copy inside the same
    // update, so the event and the stored ticket cannot differ.
    void waiting(int index)
    {
        care::PortalEvent event;
        session.server.update([&](PortalData &data) {
            data.tickets[size_t(index)].set_state(care::TICKET_STATE_WAITING_FOR_TENANT);
            *event.mutable_ticket() = data.tickets[size_t(index)];
        });
        session.server.pushEvent(event);
    }
    QString channelId(int index) const
    {
        return QString::fromStdString(session.channels()[size_t(index)].id());
    }
    // Long enough for any gathered notice to have been shown.
    void settle() const { letAppTimePass(2 * state::Notifier::kBurst); }
};

// A notification server on a private session bus, as a desktop has one: it records each Notify
// call and answers with an id counting from 1.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One entry per call, holding the eight arguments in the order of Notify: 3 is the summary, 4
    // the body, 5 the actions.
    QList<QVariantList> calls;

public slots:
    // Qt derives the D-Bus signature from these parameter types, so changing one makes the
    // caller's message fail to match. The id is the number of calls so far; `replaces` is recorded
    // but does not lead to an old id being used again.
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints,
                int timeout)
    {
        calls.append({app, replaces, icon, summary, body, actions, hints, timeout});
        return uint(calls.size());
    }
};

// Takes effect in the temporary folder, because initTestCase() moves the settings there before
// anything calls this.
void clearSettings()
{
    QSettings(QStringLiteral("Corvane"), QStringLiteral("Corvane Network")).clear();
}

} // namespace

// init() and cleanup() run around each test and each row of a table, so no row sees the settings
// or the timing factor that another one left.
class tst_Desktop : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _config; // the XDG config home of this run

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // ---- the window ----
    void placementAndSectionComeBackAsTheyWere();
    void firstRunKeepsTheHostsPlacement();
    void placementIsClampedToTheScreens_data();
    void placementIsClampedToTheScreens();
    void windowSavedOffScreenComesBackOnTheScreen();

    // ---- notifications ----
    void offAirChannelWhileInactiveGivesOneNotice();
    void ticketWaitingForYouGivesOneNotice_data();
    void ticketWaitingForYouGivesOneNotice();
    void burstOfFiftyGivesOneSummary_data();
    void burstOfFiftyGivesOneSummary();
    void nothingIsShownWhen_data();
    void nothingIsShownWhen();
    void clickingANoticeOpensWhatItNames_data();
    void clickingANoticeOpensWhatItNames();
    void switchInTheAppMenuIsRemembered();
    void freedesktopServiceShowsAndReportsTheClick();
};

void tst_Desktop::initTestCase()
{
    QVERIFY(_config.isValid());
    // Before the first settings are read: the run never touches the person's own.
    qputenv("XDG_CONFIG_HOME", _config.path().toLocal8Bit());
}

void tst_Desktop::init()
{
    // Starts from the defaults: no saved window, and notifications on. Several tests depend on
    // exactly that.
    clearSettings();
    Timing::setFactor(0.05); // the watch goes live after 100 ms
}

void tst_Desktop::cleanup()
{
    Timing::setFactor(1.0);
    clearSettings();
}

// ---- the window

void tst_Desktop::placementAndSectionComeBackAsTheyWere()
{
    // Placed inside the area the screen really has free, so that clamping has no reason to move
    // the window and the exact rectangle can be expected back.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed(available.topLeft() + QPoint(20, 30), QSize(500, 400));
    {
        // The first window lives in its own scope, so what the second one knows can come only from
        // the stored preferences.
        QWidget window;
        state::Navigation navigation;
        new ui::WindowMemory(&window, &navigation);
        window.setGeometry(placed);
        window.show();
        // The window has to be really on the screen before it is closed, or there would be no
        // placement worth keeping.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        navigation.go(Section::Tickets);
        window.close();
    }
    QCOMPARE(Preferences::window()->geometry, placed);

    QWidget window;
    // A size unlike the saved 500 by 400, so that the restored one cannot be a coincidence.
    window.resize(900, 700);
    state::Navigation navigation;
    // The constructor restores at once: geometry and section are compared without the window ever
    // being shown.
    new ui::WindowMemory(&window, &navigation);
    QCOMPARE(window.geometry(), placed);
    QCOMPARE(navigation.section(), Section::Tickets);
}

// init() has cleared the settings, so there is nothing to restore. The window keeps the geometry
// set before the memory was attached, and the section is the mosaic.
void tst_Desktop::firstRunKeepsTheHostsPlacement()
{
    QWidget window;
    const QRect host(QPoint(40, 50), QSize(600, 500));
    window.setGeometry(host);
    state::Navigation navigation;
    new ui::WindowMemory(&window, &navigation);
    QCOMPARE(window.geometry(), host);
    QCOMPARE(navigation.section(), Section::Mosaic);
}

void tst_Desktop::placementIsClampedToTheScreens_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("restored");

    const QRect wide(0, 0, 2560, 1440);
    const QRect small(0, 0, 1280, 800);
    // Lies directly to the right of the wide screen, starting at x 2560 where that one ends.
    const QRect right(2560, 0, 1920, 1080);
    QTest::newRow("inside stays") << QRect(100, 100, 1320, 820) << QList<QRect>{wide}
                                  << QRect(100, 100, 1320, 820);
    // Too big for the screen in both directions, so the size is cut from 1320 by 820 to 1280 by
    // 800, which leaves 0, 0 as the only place it fits.
    QTest::newRow("screen shrank")
        << QRect(1200, 600, 1320, 820) << QList<QRect>{small} << QRect(0, 0, 1280, 800);
    // Only the side that sticks out is corrected: x goes from -300 to 0, while y stays at 700
    // because 700 + 600 = 1300 fits into 1440.
    QTest::newRow("half off the edge")
        << QRect(-300, 700, 1000, 600) << QList<QRect>{wide} << QRect(0, 700, 1000, 600);
    QTest::newRow("second screen kept")
        << QRect(3000, 100, 1320, 820) << QList<QRect>{wide, right} << QRect(3000, 100, 1320, 820);
    // The size fits, so just the position moves: the rightmost possible x is 2560 - 1320 = 1240.
    QTest::newRow("second screen gone")
        << QRect(3000, 100, 1320, 820) << QList<QRect>{wide} << QRect(1240, 100, 1320, 820);
    // The window covers x 2200 to 3200, 360 pixels on the first screen and 640 on the second. The
    // larger share wins, and the window is pushed fully onto that screen.
    QTest::newRow("mostly on the second")
        << QRect(2200, 200, 1000, 600) << QList<QRect>{wide, right} << QRect(2560, 200, 1000, 600);
}

// The screens are passed in as rectangles, so layouts with two screens can be tested on a machine
// that has one or none.
void tst_Desktop::placementIsClampedToTheScreens()
{
    QFETCH(QRect, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, restored);
    QCOMPARE(Preferences::clampToScreens(saved, screens), restored);
}

void tst_Desktop::windowSavedOffScreenComesBackOnTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Beyond the lower right corner and 200 pixels wider than the screen, but only 300 high. The
    // width therefore has to shrink while the height stays.
    Preferences::setWindow(
        {QRect(available.right() + 900, available.bottom() + 900, available.width() + 200, 300),
         false});
    QWidget window;
    // Works without a navigation too; then there is only the placement to restore.
    new ui::WindowMemory(&window, nullptr);
    QVERIFY(available.contains(window.geometry()));
    QCOMPARE(window.width(), available.width());
    QCOMPARE(window.height(), 300);
}

// ---- notifications

void tst_Desktop::offAirChannelWhileInactiveGivesOneNotice()
{
    Watched watched;
    // Back to normal length once the watch is live, so that events sent one after another still
    // fall into the same gathering time.
    Timing::setFactor(1.0);
    watched.offAir(3, 4);
    QTRY_COMPARE(watched.notices.shown.size(), 1);
    const Notice notice = watched.notices.shown.first();
    const care::Channel channel = watched.session.channels()[3];
    QCOMPARE(notice.title,
             QStringLiteral("%1 is off air").arg(QString::fromStdString(channel.name())));
    QCOMPARE(notice.target, Notice::Target::Channel);
    QCOMPARE(notice.id, watched.channelId(3));
    // A second notice would come after the first, so the count is taken again once the gathering
    // time has passed twice.
    watched.settle();
    QCOMPARE(watched.notices.shown.size(), 1);
}

void tst_Desktop::ticketWaitingForYouGivesOneNotice_data()
{
    QTest::addColumn<bool>("listedTwice");
    QTest::newRow("its event") << false;
    // The service lists one ticket twice: still one ticket, one notice.
    QTest::newRow("a resync listing it twice") << true;
}

void tst_Desktop::ticketWaitingForYouGivesOneNotice()
{
    QFETCH(bool, listedTwice);
    Watched watched;
    Timing::setFactor(1.0);
    if (listedTwice) {
        watched.session.server.update([](PortalData &data) {
            data.tickets[0].set_state(care::TICKET_STATE_WAITING_FOR_TENANT);
            // Overwrites the second ticket with the first, so the list holds the same id twice.
            data.tickets[1] = data.tickets[0];
        });
        // No event was pushed for this change, so the reload is what brings it to the portal.
        watched.session.reload();
    } else {
        watched.waiting(0);
    }
    QTRY_COMPARE(watched.notices.shown.size(), 1);
    const Notice notice = watched.notices.shown.first();
    const care::Ticket ticket = watched.session.server.data().tickets[0];
    QCOMPARE(notice.title, QStringLiteral("A ticket is waiting for you"));
    QVERIFY(notice.body.contains(QString::fromStdString(ticket.subject())));
    QCOMPARE(notice.target, Notice::Target::Ticket);
    QCOMPARE(notice.id, QString::fromStdString(ticket.id()));
    watched.settle();
    QCOMPARE(watched.notices.shown.size(), 1);
}

void tst_Desktop::burstOfFiftyGivesOneSummary_data()
{
    QTest::addColumn<bool>("resync");
    QTest::newRow("fifty events") << false;
    QTest::newRow("one resync") << true;
}

void tst_Desktop::burstOfFiftyGivesOneSummary()
{
    QFETCH(bool, resync);
    // Sixty channels, so that ten keep working while fifty go off air.
    Watched watched(60);
    Timing::setFactor(1.0);
    // The two rows differ in the way the news arrives: fifty single events, or none and one reload
    // that brings all fifty at once.
    watched.offAir(0, 50, !resync);
    if (resync)
        watched.session.reload();
    QTRY_COMPARE(watched.notices.shown.size(), 1);
    const Notice notice = watched.notices.shown.first();
    QCOMPARE(notice.title, QStringLiteral("50 channels went off air"));
    // Three channels are named and the rest counted: 3 + 47 = 50.
    QVERIFY(notice.body.endsWith(QStringLiteral(" and 47 more.")));
    QCOMPARE(notice.target, Notice::Target::OffAirChannels);
    watched.settle();
    QCOMPARE(watched.notices.shown.size(), 1);
}

void tst_Desktop::nothingIsShownWhen_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("the window is active") << QStringLiteral("active");
    QTest::newRow("notifications are off") << QStringLiteral("off");
    QTest::newRow("the channel came back") << QStringLiteral("back");
    QTest::newRow("the channel is off on the network") << QStringLiteral("inactive");
}

void tst_Desktop::nothingIsShownWhen()
{
    QFETCH(QString, situation);
    Watched watched;
    Timing::setFactor(1.0);
    // The callback reads this later, when the notifier asks, so setting it after construction is
    // early enough.
    watched.windowActive = situation == QStringLiteral("active");
    if (situation == QStringLiteral("off"))
        Preferences::setNotificationsOn(false);
    // The channel is switched off before it goes off air. The later event copies it from the
    // server's data and so carries both facts.
    if (situation == QStringLiteral("inactive")) {
        care::PortalEvent event;
        watched.session.server.update([&](PortalData &data) {
            data.channels[3].set_active(false);
            *event.mutable_channel() = data.channels[3];
        });
        watched.session.server.pushEvent(event);
    }
    watched.offAir(3, 4);
    if (situation == QStringLiteral("back")) {
        // The portal must have seen the channel off air first; otherwise the recovery would be no
        // change and the row would prove nothing. The recovery then has to arrive within the
        // gathering time.
        QTRY_VERIFY(watched.session.portal->channelById(watched.channelId(3))->health()
                    == care::HEALTH_OFF_AIR);
        care::PortalEvent event;
        watched.session.server.update([&](PortalData &data) {
            data.channels[3].set_health(care::HEALTH_OK);
            *event.mutable_channel() = data.channels[3];
        });
        watched.session.server.pushEvent(event);
    }
    // An empty list means something only if the event did arrive. The "back" row is let through
    // because it waited for that above and the channel may be working again by now.
    QTRY_VERIFY(watched.session.portal->channelById(watched.channelId(3))->health()
                    == care::HEALTH_OFF_AIR
                || situation == QStringLiteral("back"));
    watched.settle();
    QCOMPARE(watched.notices.shown.size(), 0);
}

void tst_Desktop::clickingANoticeOpensWhatItNames_data()
{
    QTest::addColumn<Notice::Target>("target");
    QTest::addColumn<Section>("section");
    QTest::addColumn<bool>("sheet");
    QTest::addColumn<bool>("offAirFilter");

    QTest::newRow("a channel") << Notice::Target::Channel << Section::Mosaic << true << false;
    QTest::newRow("a ticket") << Notice::Target::Ticket << Section::Tickets << false << false;
    QTest::newRow("channels off air")
        << Notice::Target::OffAirChannels << Section::Mosaic << false << true;
    QTest::newRow("tickets") << Notice::Target::Tickets << Section::Tickets << false << false;
}

void tst_Desktop::clickingANoticeOpensWhatItNames()
{
    QFETCH(Notice::Target, target);
    QFETCH(Section, section);
    QFETCH(bool, sheet);
    QFETCH(bool, offAirFilter);

    DevSession session;
    session.reload();
    RecordingNotices notices;
    TestWindow window(new QWidget);
    state::Navigation navigation;
    // None of the rows leads to this section, so the one found afterwards was set by the click.
    navigation.go(Section::News);
    ui::LinkOpener links(window.window.layout()->itemAt(0)->widget(), &navigation);
    links.follow(session.portal.get());
    ui::DesktopNotices desktop(&links, &notices);
    desktop.follow(session.portal.get());
    // Minimised, so that the test also sees the click bring the window back.
    window.window.showMinimized();

    const QString channelId = QString::fromStdString(session.channels()[2].id());
    // Notices about one thing carry its id; the two summary targets leave it empty.
    const QString id = target == Notice::Target::Channel  ? channelId
                       : target == Notice::Target::Ticket ? QStringLiteral("T-1001")
                                                          : QString();
    // Plays the user's click. The handlers run within this emit, which is why the checks below do
    // not wait.
    emit notices.clicked({QStringLiteral("title"), QStringLiteral("body"), target, id});

    QVERIFY(!window.window.isMinimized());
    QCOMPARE(navigation.section(), section);
    // An unset filter compares unequal to a health, so this also checks that the three other rows
    // leave the mosaic unfiltered.
    QCOMPARE(navigation.health() == care::HEALTH_OFF_AIR, offAirFilter);
    if (target == Notice::Target::Ticket)
        QCOMPARE(navigation.ticketId(), std::optional<QString>(id));
    // Searched by type with an empty name: whether there is a sheet at all is the question here.
    auto *opened = window.find<ui::ChannelSheet>({});
    QCOMPARE(bool(opened), sheet);
    if (sheet)
        QCOMPARE(opened->channelId(), channelId);
}

void tst_Desktop::switchInTheAppMenuIsRemembered()
{
    QVERIFY(Preferences::notificationsOn()); // on until turned off
    {
        ui::NetworkMenuBar menu(nullptr, nullptr);
        QVERIFY(menu.applicationEntries().contains(QStringLiteral("Notifications")));
        auto *notifications = menu.findChild<QAction *>(QStringLiteral("menu-notifications"));
        QVERIFY(notifications->isCheckable());
        QVERIFY(notifications->isChecked());
        // Triggering a checkable action flips it, so the checked entry goes off and the preference
        // must follow.
        notifications->trigger();
    }
    QVERIFY(!Preferences::notificationsOn());
    // A second menu, built after the first is gone, can learn the state only from the stored
    // preference.
    ui::NetworkMenuBar menu(nullptr, nullptr);
    QVERIFY(!menu.findChild<QAction *>(QStringLiteral("menu-notifications"))->isChecked());
}

void tst_Desktop::freedesktopServiceShowsAndReportsTheClick()
{
    QProcess daemon;
    // The bus prints its address on standard output, which is how the test finds out where to
    // connect.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted())
        QSKIP("dbus-daemon is not installed here");
    // Waits for a whole line, since part of an address would be of no use; the line end is trimmed
    // off below.
    QTRY_VERIFY(daemon.canReadLine());
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address); // before the app's first look at the bus

    NotificationServer server;
    // A connection with its own name, apart from the one the application uses, so that calls and
    // signals really travel over the bus.
    QDBusConnection serverBus = QDBusConnection::connectToBus(QString::fromLatin1(address),
                                                              QStringLiteral("server"));
    // Name and object are registered before the service is created, so it finds a notification
    // server from its first call.
    QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                     QDBusConnection::ExportAllSlots));

    QObject owner;
    state::NoticeService *service = ui::createDesktopNoticeService(&owner);
    QList<Notice> clicked;
    connect(service, &state::NoticeService::clicked, this,
            [&](const Notice &notice) { clicked.append(notice); });
    // Markup characters in both texts: the summary is plain text and must arrive unchanged, while
    // in the body the ampersand has to be escaped.
    service->show({QStringLiteral("Kanal <b>5</b> is off air"), QStringLiteral("Mast & feed"),
                   Notice::Target::Channel, QStringLiteral("ch-5")});
    QTRY_COMPARE(server.calls.size(), 1);
    const QVariantList call = server.calls.first();
    QCOMPARE(call[3].toString(), QStringLiteral("Kanal <b>5</b> is off air"));
    QCOMPARE(call[4].toString(), QStringLiteral("Mast &amp; feed")); // bodies may hold markup
    // "default" is the action that stands for a click on the notification itself; without it a
    // server would have nothing to report.
    QVERIFY(call[5].toStringList().contains(QStringLiteral("default")));

    auto signal = [&](const QString &name, const QVariantList &arguments) {
        QDBusMessage message
            = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                         QStringLiteral("org.freedesktop.Notifications"), name);
        // The id has to be sent as an unsigned integer, because the signal's signature is part of
        // what the receiver matches.
        message.setArguments(arguments);
        QVERIFY(serverBus.send(message));
    };
    // Another program's notice, then ours.
    signal(QStringLiteral("ActionInvoked"), {uint(99), QStringLiteral("default")});
    // 1 is the id our server gave to the first call, while 99 was given to no one. Signals from
    // one sender keep their order, so once this click is in, the foreign one has been dealt with,
    // and a count of 1 shows it was ignored.
    signal(QStringLiteral("ActionInvoked"), {uint(1), QStringLiteral("default")});
    QTRY_COMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().id, QStringLiteral("ch-5"));
    QCOMPARE(clicked.first().target, Notice::Target::Channel);

    // The server's connection is closed before its bus is stopped, and the process is waited for
    // so that it does not outlive the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    daemon.terminate();
    QVERIFY(daemon.waitForFinished());
}

// The moc output included below covers both classes here that carry Q_OBJECT, the test and the
// notification server.
QTEST_MAIN(tst_Desktop)
#include "tst_desktop.moc"
