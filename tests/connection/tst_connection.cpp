// The connection page and its report sheet: the rules of the verdict, the facts and the
// announcements as tables, and the page through the widget tree against the development server's
// real care service on 127.0.0.1, in each state the server can put the connection in.
#include "fakes/app_time.h"
#include "fakes/dev_session.h"
#include "fakes/wait.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "overlays/corvane_route.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/report_controller.h"
#include "state/timing.h"
#include "theme/corvane_theme.h"
#include "ui/common/page_frame.h"
#include "ui/connection/report_form.h"
#include "ui/connection/status_page.h"
#include "ui/common/text_format.h"

#include "dev_server.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
namespace state = corvane::state;
namespace ui = corvane::ui;
using state::Section;

// Checks the connection page on two levels. Table tests call the page's static functions with
// hand-built records and a fixed clock, so limits can be hit to the second. Widget tests put a
// page in a window over a session with its own local server, change what the server says, and read
// the widgets back by object name. One session, loaded before the first test, is shared by tests
// that leave it as it is; tests that push events, set faults or send a report build their own. The
// metatype declarations let the tables carry these types as columns.
Q_DECLARE_METATYPE(care::Health)
Q_DECLARE_METATYPE(CorvaneTone)
Q_DECLARE_METATYPE(care::Connection)
Q_DECLARE_METATYPE(care::Announcement)

namespace {

using Session = corvane::testing::DevSession;
using Window = corvane::testing::TestWindow;

// A fixed "now" for the rules, and timestamps relative to it.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'750'000'000);

// Negative values lie in the past and 0 is exactly kNow. The nanos stay unset, so limits fall on
// whole seconds: at(-300) is 1'749'999'700.
google::protobuf::Timestamp at(qint64 secondsFromNow)
{
    google::protobuf::Timestamp t;
    t.set_seconds(kNow.toSecsSinceEpoch() + secondsFromNow);
    return t;
}

constexpr qint64 kDay = 86400;

// Returns the first fact with the key. With no match it returns a default fact, so an absent row
// shows up as a failed comparison of its value and not as a crash.
ui::StatusFact factOf(const QList<ui::StatusFact> &facts, const QString &key)
{
    for (const auto &fact : facts)
        if (fact.key == key)
            return fact;
    return {};
}

// Gives an empty string when there is no label of that name, so a comparison with real text fails
// with a readable message instead of dereferencing null.
QString labelText(const Window &w, const char *key)
{
    auto *label = w.find<QLabel>(QLatin1String(key));
    return label ? label->text() : QString();
}

} // namespace

// Qt Test pairs a test with its table by name: a slot ending in _data fills the rows for the slot
// without the suffix. Renaming one means renaming the other, or the test runs without its rows.
class tst_Connection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void verdict_data();
    void verdict();
    void linkFacts_data();
    void linkFacts();
    void channelCounts_data();
    void channelCounts();
    void announcementSpan_data();
    void announcementSpan();

    void pageShowsTheConnection();
    void serverStatesReachThePage_data();
    void serverStatesReachThePage();
    void staleCleanBillReadsNotKnown();
    void timesMoveOnWhileThePageShows_data();
    void timesMoveOnWhileThePageShows();
    void countsOpenTheMosaicFiltered_data();
    void countsOpenTheMosaicFiltered();
    void loadingThenFailure();
    void reportSheetOpensAConnectionTicket();
    void goneReportDropsItsReply_data();
    void goneReportDropsItsReply();

    void screenshots();

private:
    // Pages built on it hold the raw portal pointer, so their windows must be gone before it is
    // reset. Each test keeps its window as a local for that reason.
    std::unique_ptr<Session> _shared; // read-only tests share it
};

void tst_Connection::initTestCase()
{
    // Set before the session is built, so that the session starts under the short factor and not
    // halfway through a wait of normal length.
    state::Timing::setFactor(0.01);
    // Pins the palette, so that the colour comparison further down does not depend on the
    // desktop's own light or dark setting.
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
    _shared = std::make_unique<Session>();
    // The tests on the shared session dereference the portal's connection without waiting. If this
    // wait fails, Qt Test runs none of them.
    QTRY_VERIFY(_shared->portal->loaded());
}

void tst_Connection::cleanupTestCase()
{
    // The session goes while the short factor still holds; only then does the factor return to
    // normal.
    _shared.reset();
    state::Timing::setFactor(1.0);
}

// Staleness changes just one answer: an old "working" can no longer be vouched for and becomes
// unknown. Old bad news stands, because hiding a known problem would be worse than showing it
// late.
void tst_Connection::verdict_data()
{
    QTest::addColumn<bool>("stale");
    QTest::addColumn<care::Health>("health");
    QTest::addColumn<care::Health>("shown");
    QTest::newRow("fresh and working") << false << care::HEALTH_OK << care::HEALTH_OK;
    QTest::newRow("stale and working: no clean bill")
        << true << care::HEALTH_OK << care::HEALTH_UNKNOWN;
    QTest::newRow("stale with problems") << true << care::HEALTH_DEGRADED << care::HEALTH_DEGRADED;
    QTest::newRow("stale and off air") << true << care::HEALTH_OFF_AIR << care::HEALTH_OFF_AIR;
}

// QTEST looks the column up with the type of the actual value, so the "shown" column has to be
// declared as exactly the type that verdict() returns.
void tst_Connection::verdict()
{
    QFETCH(bool, stale);
    QFETCH(care::Health, health);
    care::Connection connection;
    connection.set_stale(stale);
    connection.set_health(health);
    QTEST(ui::StatusPage::verdict(connection), "shown");
}

void tst_Connection::linkFacts_data()
{
    QTest::addColumn<care::Connection>("connection");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<CorvaneTone>("tone");
    const auto base = [] {
        // A link with nothing wrong: relay up and seen 300 seconds ago, 10 of 10 receivers, 90
        // days left on the certificate. A row then needs to state just what differs from this.
        care::Connection c;
        c.set_relay_up(true);
        *c.mutable_relay_last_seen() = at(-5 * 60);
        c.set_receivers_known(10);
        c.set_receivers_up(10);
        *c.mutable_certificate_expires_at() = at(90 * kDay);
        return c;
    };
    // Applies the change to a fresh copy of the base record, so no row sees what another row
    // changed.
    const auto with = [&](const std::function<void(care::Connection &)> &change) {
        care::Connection c = base();
        change(c);
        return c;
    };
    QTest::newRow("relay up") << base() << "fact-relay"
                              << "Up"
                              << "Last seen 5 minutes ago" << CorvaneTone::Success;
    // Two fields make up this fact. The flag decides "Up" or "Down" and the tone, the timestamp
    // decides the detail; here both are changed.
    QTest::newRow("relay never seen") << with([](care::Connection &c) {
        c.set_relay_up(false);
        c.clear_relay_last_seen();
    }) << "fact-relay"
                                      << "Down"
                                      << "Never seen" << CorvaneTone::Danger;
    // A timestamp that is present but zero counts as absent; otherwise the detail would give an
    // age reaching back to 1970. The flag is untouched, so value and tone still say the relay is
    // up.
    QTest::newRow("relay seen at 0 s is never seen")
        << with([](care::Connection &c) { c.mutable_relay_last_seen()->set_seconds(0); })
        << "fact-relay"
        << "Up"
        << "Never seen" << CorvaneTone::Success;
    QTest::newRow("all receivers") << base() << "fact-receivers"
                                   << "10 of 10"
                                   << "working" << CorvaneTone::Success;
    // One receiver short of the known number is enough to leave the success tone: 9 of 10 is
    // already a warning.
    QTest::newRow("some receivers")
        << with([](care::Connection &c) { c.set_receivers_up(9); }) << "fact-receivers"
        << "9 of 10"
        << "working" << CorvaneTone::Warning;
    // Equal counts are not enough for success. With 0 known and 0 up nothing is proven to work, so
    // a plain comparison of the two numbers would wrongly turn this row green.
    QTest::newRow("no receivers known") << with([](care::Connection &c) {
        c.set_receivers_known(0);
        c.set_receivers_up(0);
    }) << "fact-receivers"
                                        << "0 of 0"
                                        << "working" << CorvaneTone::Warning;
    // A number of players is neither good nor bad news, so its tone stays neutral.
    QTest::newRow("players") << with([](care::Connection &c) { c.set_players_connected(312); })
                             << "fact-players"
                             << "312"
                             << "watching or ready" << CorvaneTone::Neutral;
    // The seconds are captured by value and counted from kNow, so the rows below can sit exactly
    // on a limit or just beside it.
    const auto certificate = [&](qint64 seconds) {
        return with(
            [seconds](care::Connection &c) { *c.mutable_certificate_expires_at() = at(seconds); });
    };
    // Builds the expected date with the page's own formatter, so the rows hold in whichever time
    // zone or locale the test runs. What is tested is the wording around the date and the choice
    // of case.
    const auto until = [](qint64 seconds) {
        return QStringLiteral("Until ")
               + ui::dateText(QDateTime::fromSecsSinceEpoch(kNow.toSecsSinceEpoch() + seconds));
    };
    // The limit belongs to the good side: exactly 30 days, 2,592,000 seconds, is still valid
    // without a warning.
    QTest::newRow("certificate in 30 days") << certificate(30 * kDay) << "fact-cert"
                                            << until(30 * kDay) << "Valid" << CorvaneTone::Success;
    // One hour under the limit, 2,588,400 seconds, is the first of the two warning rows.
    QTest::newRow("certificate in 29 days 23 hours")
        << certificate(30 * kDay - 3600) << "fact-cert" << until(30 * kDay - 3600)
        << "Renews soon. Corvane looks after it." << CorvaneTone::Warning;
    // The other end of the warning range: with one second left the certificate still counts as
    // running, so the value keeps its "Until" form.
    QTest::newRow("certificate in one second")
        << certificate(1) << "fact-cert" << until(1) << "Renews soon. Corvane looks after it."
        << CorvaneTone::Warning;
    // Once expired, the date moves from the value to the detail, since the value then says
    // "Expired".
    const auto on = [](qint64 seconds) {
        return QStringLiteral("On ")
               + ui::dateText(QDateTime::fromSecsSinceEpoch(kNow.toSecsSinceEpoch() + seconds))
               + QStringLiteral(". Corvane looks after it.");
    };
    QTest::newRow("certificate expired") << certificate(-3 * kDay) << "fact-cert"
                                         << "Expired" << on(-3 * kDay) << CorvaneTone::Danger;
    // Zero seconds left already counts as expired, so the warning range runs from just under 30
    // days down to just above zero.
    QTest::newRow("certificate expires now") << certificate(0) << "fact-cert"
                                             << "Expired" << on(0) << CorvaneTone::Danger;
    QTest::newRow("no certificate")
        << with([](care::Connection &c) { c.clear_certificate_expires_at(); }) << "fact-cert"
        << "Not known"
        << "Valid" << CorvaneTone::Neutral;
}

// Passes kNow in as the clock. With the real time the rows on a limit would drift off it while the
// test runs.
void tst_Connection::linkFacts()
{
    QFETCH(care::Connection, connection);
    QFETCH(QString, key);
    const QList<ui::StatusFact> facts = ui::StatusPage::linkFacts(connection, kNow);
    // Checked in each row: a fact without data is still listed with a substitute text, so the page
    // keeps its four places.
    QCOMPARE(facts.size(), 4);
    const ui::StatusFact fact = factOf(facts, key);
    QTEST(fact.value, "value");
    QTEST(fact.detail, "detail");
    QTEST(fact.tone, "tone");
}

// A count of zero must not alarm anyone, so it is neutral; a single channel is enough for the
// warning or danger tone.
void tst_Connection::channelCounts_data()
{
    QTest::addColumn<int>("degraded");
    QTest::addColumn<int>("offAir");
    QTest::addColumn<CorvaneTone>("degradedTone");
    QTest::addColumn<CorvaneTone>("offAirTone");
    QTest::newRow("none") << 0 << 0 << CorvaneTone::Neutral << CorvaneTone::Neutral;
    QTest::newRow("one each") << 1 << 1 << CorvaneTone::Warning << CorvaneTone::Danger;
}

// The working channels are held at 20 in both rows, which shows that their success tone does not
// depend on the two other counts.
void tst_Connection::channelCounts()
{
    QFETCH(int, degraded);
    QFETCH(int, offAir);
    care::Connection connection;
    connection.set_channels_ok(20);
    connection.set_channels_degraded(degraded);
    connection.set_channels_off_air(offAir);
    const auto facts = ui::StatusPage::channelFacts(connection);
    QCOMPARE(factOf(facts, QStringLiteral("count-ok")).tone, CorvaneTone::Success);
    QCOMPARE(factOf(facts, QStringLiteral("count-ok")).value, QStringLiteral("20"));
    QCOMPARE(factOf(facts, QStringLiteral("count-degraded")).value, QString::number(degraded));
    QTEST(factOf(facts, QStringLiteral("count-degraded")).tone, "degradedTone");
    QTEST(factOf(facts, QStringLiteral("count-off")).tone, "offAirTone");
}

void tst_Connection::announcementSpan_data()
{
    QTest::addColumn<care::Announcement>("announcement");
    QTest::addColumn<QString>("span");
    // Left without times. An unset start gives an empty span, whether or not there is an end.
    care::Announcement none;
    care::Announcement startOnly;
    *startOnly.mutable_starts_at() = at(2 * kDay);
    // Copied after the start was set above, so both announcements share it. The end follows three
    // hours later, at 183,600 seconds from kNow against 172,800 for the start.
    care::Announcement both = startOnly;
    *both.mutable_ends_at() = at(2 * kDay + 3 * 3600);
    care::Announcement endOnly;
    *endOnly.mutable_ends_at() = at(kDay);
    // Expected texts come from the same formatter and the same reference time as the page is
    // given, so wording that depends on "now" agrees on both sides.
    const auto when = [](qint64 s) {
        return ui::whenText(QDateTime::fromSecsSinceEpoch(kNow.toSecsSinceEpoch() + s), kNow);
    };
    QTest::newRow("no start") << none << QString();
    // An end alone would leave a span with nothing before " to ", so it yields no text at all.
    QTest::newRow("an end without a start") << endOnly << QString();
    QTest::newRow("start only") << startOnly << when(2 * kDay);
    QTest::newRow("start and end")
        << both << when(2 * kDay) + QStringLiteral(" to ") + when(2 * kDay + 3 * 3600);
}

void tst_Connection::announcementSpan()
{
    QFETCH(care::Announcement, announcement);
    QTEST(ui::StatusPage::announcementSpan(announcement, kNow), "span");
}

// Compares the page with the record held by the shared portal, not with fixed texts, so changes to
// the sample data do not break it. It changes nothing in the session.
void tst_Connection::pageShowsTheConnection()
{
    auto *page = new ui::StatusPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    // A reference into the portal's record. It can be dereferenced here because initTestCase()
    // waited for the portal to load.
    const care::Connection &c = *_shared->portal->connection();
    QVERIFY(!w.find<QWidget>(QStringLiteral("status-stale"))->isVisible());
    QCOMPARE(labelText(w, "status-summary"), QString::fromStdString(c.summary()));
    QVERIFY(w.find<CorvaneButton>(QStringLiteral("status-report"))->isVisible());
    // The link facts and the channel counts come from two functions but must share one width, or
    // their columns would not line up.
    for (const char *key : {"fact-relay", "fact-receivers", "fact-players", "fact-cert", "count-ok",
                            "count-degraded", "count-off"}) {
        auto *fact = w.find<QWidget>(QLatin1String(key));
        QVERIFY2(fact && fact->isVisible(), key);
        QCOMPARE(fact->width(), ui::StatusPage::kFactWidth);
    }
    // The counts are buttons, unlike the link facts, because they lead to the mosaic; the number
    // is the button's own text.
    QCOMPARE(w.find<QAbstractButton>(QStringLiteral("count-ok"))->text(),
             QString::number(c.channels_ok()));
    // The maintenance first, tinted and badged; the news after it, in the record's order.
    auto *maintenance = w.find<ui::Panel>(QStringLiteral("announcement-an-1"));
    auto *news = w.find<ui::Panel>(QStringLiteral("announcement-an-2"));
    QVERIFY(maintenance && news);
    // Order is judged by position in the panel's parent, as the reader sees it, and not by the
    // order in which the widgets were created.
    QVERIFY(maintenance->y() < news->y());
    QVERIFY(maintenance->findChild<CorvaneBadge *>()->isVisible());
    // The news panel has a badge as well, but keeps it hidden. The test relies on that: a panel
    // without a badge would give a null pointer here.
    QVERIFY(!news->findChild<CorvaneBadge *>()->isVisible());
    QVERIFY(!w.find<QWidget>(QStringLiteral("status-no-announcements"))->isVisible());
}

// The first column holds names the development server understands, the second the object name of
// the widget that must react. An announcement's widget is named after its id, so "an-now" becomes
// "announcement-an-now".
void tst_Connection::serverStatesReachThePage_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // in the fact's value or its accessible description
    QTest::newRow("relay never seen") << "relay-never-seen"
                                      << "fact-relay"
                                      << "Never seen";
    QTest::newRow("relay down") << "relay-down"
                                << "fact-relay"
                                << "Last seen 3 hours ago";
    QTest::newRow("certificate expiring") << "cert-expiring"
                                          << "fact-cert"
                                          << "Renews soon. Corvane looks after it.";
    QTest::newRow("certificate expired") << "cert-expired"
                                         << "fact-cert"
                                         << "Expired";
    QTest::newRow("certificate unknown") << "cert-unknown"
                                         << "fact-cert"
                                         << "Not known";
    QTest::newRow("maintenance now") << "maintenance-now"
                                     << "announcement-an-now"
                                     << "Maintenance under way";
    QTest::newRow("no announcements") << "no-announcements"
                                      << "status-no-announcements"
                                      << "Nothing from Corvane right now.";
}

void tst_Connection::serverStatesReachThePage()
{
    QFETCH(QString, state);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The test changes the server's record, so it cannot use the shared session.
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    auto *page = new ui::StatusPage(session.portal.get(), &session.navigation);
    Window w(page);
    // Set after the page is up, so the new state has to reach a page that already shows another
    // one, and not just arrive with the first load.
    QVERIFY(session.server.setConnectionState(state.toStdString()));
    // Every text of the element, whichever kind it is.
    const auto shown = [&] {
        // Looked up again at each poll, because an announcement's widget may not exist until the
        // new state has arrived. An absent or hidden element reads as empty and the wait goes on.
        QWidget *element = w.find<QWidget>(key);
        if (!element || !element->isVisible())
            return QString();
        // Accessible texts are read along with the labels, so a text offered to screen readers
        // counts as shown too.
        QStringList texts{element->accessibleName(), element->accessibleDescription()};
        for (auto *label : element->findChildren<QLabel *>())
            texts.append(label->text());
        // findChildren() leaves out the element itself. Where the element is a label, as a plain
        // message can be, its text would be lost without this.
        if (auto *label = qobject_cast<QLabel *>(element))
            texts.append(label->text());
        return texts.join(u'\n');
    };
    QTRY_VERIFY2(shown().contains(expected), qPrintable(shown()));
    // An unknown name is refused. A misspelt state in the table therefore fails at once in the
    // call above, instead of as a timeout with no hint of the cause.
    QVERIFY(!session.server.setConnectionState("no-such-state"));
}

void tst_Connection::staleCleanBillReadsNotKnown()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    auto *page = new ui::StatusPage(session.portal.get(), &session.navigation);
    Window w(page);
    // The stream brings a stale record that says all is well, without a summary of its own.
    care::PortalEvent event;
    *event.mutable_connection() = session.server.data().connection;
    // Starts from the server's full record, so just the fields set here differ from what the page
    // already shows.
    event.mutable_connection()->set_stale(true);
    event.mutable_connection()->set_health(care::HEALTH_OK);
    event.mutable_connection()->clear_summary();
    session.server.pushEvent(event);
    // The banner is the sign that the event has arrived. Once it is visible the comparisons below
    // need no wait of their own.
    QTRY_VERIFY(w.find<QWidget>(QStringLiteral("status-stale"))->isVisible());
    QCOMPARE(w.find<CorvaneBanner>(QStringLiteral("status-stale"))->tone(), CorvaneTone::Warning);
    // Without a summary the verdict's own word takes its place: stale and working gives "Not
    // known".
    QCOMPARE(labelText(w, "status-summary"), QStringLiteral("Not known"));
    // A summary replaces the word; the verdict stays "Not known" on the neutral tint.
    event.mutable_connection()->set_summary("All quiet.");
    // The same event is sent again, still stale and still "working", so the changed text can come
    // only from the summary.
    session.server.pushEvent(event);
    QTRY_COMPARE(labelText(w, "status-summary"), QStringLiteral("All quiet."));
    QCOMPARE(w.find<QWidget>(QStringLiteral("status-verdict"))->accessibleName(),
             QStringLiteral("Not known"));
    // Stale with problems still shows the problem.
    event.mutable_connection()->set_health(care::HEALTH_DEGRADED);
    event.mutable_connection()->clear_summary();
    session.server.pushEvent(event);
    QTRY_COMPARE(labelText(w, "status-summary"), QStringLiteral("Having problems"));
}

// "before" and "after" are searched for in the fact's texts as a whole, while "value" names one
// label exactly, so that its colour can be checked.
void tst_Connection::timesMoveOnWhileThePageShows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("value"); // after
    QTest::addColumn<CorvaneTone>("tone");
    QTest::newRow("relay seen") << "fact-relay"
                                << "Last seen just now"
                                << "Last seen 1 minute ago"
                                << "Up" << CorvaneTone::Success;
    QTest::newRow("certificate expires") << "fact-cert"
                                         << "Renews soon. Corvane looks after it."
                                         << "Expired"
                                         << "Expired" << CorvaneTone::Danger;
}

void tst_Connection::timesMoveOnWhileThePageShows()
{
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, value);
    QFETCH(CorvaneTone, tone);
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    auto *page = new ui::StatusPage(session.portal.get(), &session.navigation);
    Window w(page);
    // One record, a few seconds before the relay was seen a minute ago and the certificate ends;
    // nothing else comes.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    care::PortalEvent event;
    care::Connection &c = *event.mutable_connection();
    c = session.server.data().connection;
    c.set_relay_up(true);
    // 56 seconds ago still reads "just now"; four seconds later it is 60 seconds and reads "1
    // minute ago". The certificate below has the same four seconds left, so both rows pass their
    // limit at the same moment.
    c.mutable_relay_last_seen()->set_seconds(now - 56);
    c.mutable_certificate_expires_at()->set_seconds(now + 4);
    session.server.pushEvent(event);
    // Taken once and kept by the lambda below, so the page must update this widget in place. If it
    // built a new one, the pointer would be left dangling.
    auto *fact = w.find<QWidget>(key);
    const auto shown = [fact] {
        QStringList texts{fact->accessibleName(), fact->accessibleDescription()};
        for (auto *label : fact->findChildren<QLabel *>())
            texts.append(label->text());
        return texts.join(u'\n');
    };
    // The first text has to be seen before the four seconds are over; without it the test could
    // not tell a change from a page that started out with the second text.
    QTRY_VERIFY2(shown().contains(before), qPrintable(shown()));
    // The wait is for wall-clock time, which the timing factor does not shorten. It therefore gets
    // far more than the four seconds needed.
    QTRY_VERIFY2_WITH_TIMEOUT(shown().contains(after), qPrintable(shown()), 15000);
    QVERIFY(!shown().contains(before));
    // The value label is picked by its text, since the fact holds several labels and only the
    // value carries the tone tested here.
    CorvaneLabel *valueLabel = nullptr;
    for (auto *label : fact->findChildren<CorvaneLabel *>())
        if (label->text() == value)
            valueLabel = label;
    QVERIFY(valueLabel);
    QCOMPARE(valueLabel->color(), CorvaneTheme::palette().tone(tone));
}

void tst_Connection::countsOpenTheMosaicFiltered_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<care::Health>("health");
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("working") << "count-ok" << care::HEALTH_OK << false;
    QTest::newRow("having problems, by keyboard")
        << "count-degraded" << care::HEALTH_DEGRADED << true;
    QTest::newRow("off air") << "count-off" << care::HEALTH_OFF_AIR << false;
}

void tst_Connection::countsOpenTheMosaicFiltered()
{
    QFETCH(QString, key);
    QFETCH(care::Health, health);
    QFETCH(bool, keyboard);
    // A navigation of its own, so that the shared one stays where it is although the page reads
    // the shared portal.
    state::Navigation navigation;
    // Starts away from the mosaic, so that ending up there proves the click moved it.
    navigation.go(Section::Status);
    auto *page = new ui::StatusPage(_shared->portal.get(), &navigation);
    Window w(page);
    auto *count = w.find<QAbstractButton>(key);
    QVERIFY(count);
    QCOMPARE(count->cursor().shape(), Qt::PointingHandCursor);
    if (keyboard) {
        count->setFocus(Qt::TabFocusReason);
        QTest::keyClick(count, Qt::Key_Return);
    } else {
        QTest::mouseClick(count, Qt::LeftButton);
    }
    QCOMPARE(navigation.section(), Section::Mosaic);
    // Compared as an optional, so an unset filter fails the test in each row instead of passing
    // for a default health.
    QCOMPARE(navigation.health(), std::optional<care::Health>(health));
}

void tst_Connection::loadingThenFailure()
{
    devserver::DevServerOptions options = Session::options(24, 4);
    options.faults["GetConnection"] = {13, "The link monitor is down.", 0};
    Session session(options, {});
    // No wait for loaded() comes before this: the page has to be on screen while the first answer
    // is still outstanding, or the loading message would be gone.
    auto *page = new ui::StatusPage(session.portal.get(), &session.navigation);
    Window w(page);
    auto *status = w.find<CorvaneEmpty>(QStringLiteral("status-loading"));
    QVERIFY(status->isVisible());
    QCOMPARE(status->message(), QStringLiteral("Loading…"));
    QVERIFY(status->loading());
    // Reporting is not offered before there is a connection to report about, and the same holds
    // after the failure below.
    QVERIFY(!w.find<QWidget>(QStringLiteral("status-report"))->isVisible());
    // The server's own words replace the loading text in the same widget, and the busy sign goes
    // with it.
    QTRY_COMPARE(status->message(), QStringLiteral("The link monitor is down."));
    QVERIFY(!status->loading());
    QVERIFY(!w.find<QWidget>(QStringLiteral("status-report"))->isVisible());
}

void tst_Connection::reportSheetOpensAConnectionTicket()
{
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    session.navigation.go(Section::Status);
    auto *page = new ui::StatusPage(session.portal.get(), &session.navigation);
    Window w(page);
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("status-report")), Qt::LeftButton);
    QWidget *sheet = nullptr;
    // The assignment inside the condition keeps the pointer once the sheet turns up. The search
    // starts at the window, because the sheet is laid over the page and is not part of it.
    QTRY_VERIFY((sheet = w.window.findChild<QWidget *>(QStringLiteral("status-report-sheet"))));
    auto *form = sheet->findChild<ui::ReportForm *>();
    QVERIFY(form);
    // The first choice is already made when the sheet opens, so the report can be sent without
    // touching anything else.
    QCOMPARE(form->choice(), QStringLiteral("No picture on any channel"));
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("report-send")), Qt::LeftButton);
    QTRY_VERIFY(form->done());
    // The sample tenant has T-1003 open about the connection; the service makes a new one here.
    const auto calls = session.server.calls("CreateTicket");
    // One click, one request: a second entry would mean a second ticket.
    QCOMPARE(calls.size(), size_t(1));
    const auto *request = calls[0].requestAs<care::CreateTicketRequest>();
    QCOMPARE(request->topic(), care::TICKET_TOPIC_CONNECTION);
    // An unset string field reads as empty in protobuf. A report on the connection names no
    // channel.
    QCOMPARE(request->channel_id(), std::string());
    // The number can be predicted because the session is new and no other test has opened a ticket
    // in it.
    QVERIFY(form->done()->startsWith(QStringLiteral("Ticket T-1008 created.")));
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("report-open-tickets")),
                      Qt::LeftButton);
    // Waits until no route is left over the window, since the sheet may take a moment to close.
    QTRY_VERIFY(CorvaneRoute::routesOf(&w.window).isEmpty());
    QCOMPARE(session.navigation.section(), Section::Tickets);
    // The button leads to the list, not to the new ticket, so no ticket may be selected.
    QVERIFY(!session.navigation.ticketId());
}

void tst_Connection::goneReportDropsItsReply_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("disposed") << false;
    QTest::newRow("deleted with its form") << true;
}

// Sends a report and takes the form or its controller away before the reply arrives. The reply
// must still do its work in the portal, but must not touch the report that is gone.
void tst_Connection::goneReportDropsItsReply()
{
    QFETCH(bool, deleted);
    Session session;
    QTRY_VERIFY(session.portal->loaded());
    session.server.setFault("CreateTicket", {0, {}, 300});
    auto *form = new ui::ReportForm(session.portal.get(), &session.navigation,
                                    care::TICKET_TOPIC_CONNECTION, nullptr);
    // The controller goes with its form, so after the delete below neither this pointer nor the
    // form may be used.
    state::ReportController *controller = form->controller();
    // Counted before sending, so that the test does not depend on how many tickets the sample data
    // has.
    const qsizetype tickets = session.portal->tickets().size();
    QSignalSpy changed(controller, &state::ReportController::changed);
    controller->send(QStringLiteral("Other"), QStringLiteral("All dark"));
    // Confirms that the reply is still outstanding; otherwise the rest would test an ordinary
    // finished report.
    QVERIFY(form->isBusy());
    // Sending may itself report a change. The spy is emptied so that it counts just what happens
    // after the report is gone.
    changed.clear();
    if (deleted)
        delete form; // the spy goes with it: what the portal holds is what counts
    else
        controller->dispose();
    // The service opens the ticket all the same, and the portal lists it.
    QTRY_COMPARE(session.portal->tickets().size(), tickets + 1);
    // Gives a late reply or timer ample time to show itself before the test claims that none did.
    corvane::testing::letAppTimePass(std::chrono::milliseconds(20000));
    // The deleted case ends here because the checks below read the controller. Its proof is the
    // listed ticket and the absence of a crash.
    if (deleted)
        return;
    // A disposed controller stays silent: it neither announces the reply nor leaves its busy state
    // for a done one.
    QCOMPARE(changed.size(), 0);
    QVERIFY(controller->busy()); // left as it was
    QVERIFY(!controller->done());
    delete form;
}

// Writes two pictures per brightness, four in all, for a person to look at. It compares nothing,
// and an ordinary run skips it.
void tst_Connection::screenshots()
{
    const QString folder = qEnvironmentVariable("CONNECTION_SHOTS");
    if (folder.isEmpty())
        QSKIP("set CONNECTION_SHOTS to a folder to write the screenshots");
    QDir().mkpath(folder);
    devserver::DevServerOptions options = Session::options(24, 4);
    // Given with the options and not set later, so the first load already brings all three states
    // and no further wait is needed.
    options.connection = {"stale", "cert-expiring", "maintenance-now"};
    Session session(options, {});
    QTRY_VERIFY(session.portal->loaded());
    for (const auto brightness : {CorvaneBrightness::Light, CorvaneBrightness::Dark}) {
        // Set before the page is built, so the page takes its colours from the right palette from
        // the start.
        CorvaneTheme::setBrightnessOverride(brightness);
        const QString suffix = brightness == CorvaneBrightness::Light ? QStringLiteral("light")
                                                                      : QStringLiteral("dark");
        auto *page = new ui::StatusPage(session.portal.get(), &session.navigation);
        Window w(page, {1100, 900});
        // The page sits in a bare window. Without the theme's palette and a filled background, the
        // dark picture would have the platform's colour behind it.
        w.window.setPalette(CorvaneTheme::qtPalette(CorvaneTheme::palette()));
        w.window.setAutoFillBackground(true);
        QVERIFY(w.window.grab().save(folder + QStringLiteral("/connection-stale-") + suffix
                                     + QStringLiteral(".png")));
        QTest::mouseClick(w.find<QWidget>(QStringLiteral("status-report")), Qt::LeftButton);
        // Lets the sheet finish opening, so that the picture does not catch it on the way.
        QTest::qWait(300);
        QVERIFY(w.window.grab().save(folder + QStringLiteral("/connection-report-") + suffix
                                     + QStringLiteral(".png")));
    }
    // Back to the brightness that initTestCase() chose for the whole run.
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
}

// The test class is defined in this source and not in a header, so its moc output has to be
// included below for the program to link.
QTEST_MAIN(tst_Connection)
#include "tst_connection.moc"
