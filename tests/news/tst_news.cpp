// The news controller and page against the development server's real care service on 127.0.0.1.
#include "fakes/app_time.h"
#include "fakes/dev_session.h"
#include "fakes/fake_care_api.h"
#include "fakes/wait.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_chip.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "state/news_controller.h"
#include "state/portal.h"
#include "state/timing.h"
#include "theme/corvane_theme.h"
#include "ui/news/news_page.h"
#include "ui/common/page_frame.h"

#include "dev_server.h"

#include <QDir>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::api::ApiError;
using corvane::testing::FakeCareApi;
using corvane::testing::wait;
using state::NewsController;
using state::NewsTab;

// Lets std::optional<QString> travel in a QVariant, which addColumn and QFETCH need for the
// "topic" column. The macro has to stand at global scope, outside any namespace, and ahead of the
// first use of the type as a test column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using Session = corvane::testing::DevSession;
using Window = corvane::testing::TestWindow;

// Seconds in a day. The tests build a week as kMonday to kMonday + 6 * kDay, so the end is the
// start of Sunday 9 March and not the following Monday.
constexpr qint64 kDay = 86400;
// Monday 3 March 2025, 00:00 UTC.
constexpr qint64 kMonday = 1740960000;

google::protobuf::Timestamp at(qint64 seconds)
{
    // Only the seconds are set, so the nanos keep their default of zero.
    google::protobuf::Timestamp ts;
    ts.set_seconds(seconds);
    return ts;
}

// Runs with the process's local time zone set to `zone`, then puts the old one back.
struct TimeZone {
    // Members are initialised before the constructor body runs, so the old value is read before
    // qputenv replaces it.
    QByteArray old = qgetenv("TZ");
    // qgetenv gives an empty array both for an empty TZ and for a missing one. This flag tells the
    // two apart, so that the destructor can remove the variable again instead of leaving it empty.
    bool had = qEnvironmentVariableIsSet("TZ");
    explicit TimeZone(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        // Makes the C library read TZ again. Without it the process could go on converting with
        // the zone it had read before.
        tzset();
    }
    // Also runs when a QCOMPARE fails, because the macro returns from the test function. The zone
    // of one row therefore does not leak into the rows and tests that follow.
    ~TimeZone()
    {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }
};

// Runs the event loop until the load is over, which is also what lets the replies come in. If no
// load has started yet it passes at once, so the load must be under way before the call. On a
// timeout the macro returns from this helper alone and the calling test goes on with its next
// line.
void waitIdle(const NewsController &controller)
{
    QTRY_VERIFY(!controller.loading());
}

// Nothing more happens within a short while.
void settle()
{
    // There is no signal to wait for when nothing is expected, so the tests let time pass first.
    // Without this pause a check such as "no call was made" would pass before a late call had a
    // chance to show up.
    corvane::testing::letAppTimePass(std::chrono::milliseconds(20000));
}

// Looks a card up by object name: the item "n1" is found as "news-n1".
ui::NewsCard *card(const Window &w, const QString &id)
{
    return w.find<ui::NewsCard>(QStringLiteral("news-") + id);
}

// Sends a real mouse click instead of calling the controller, so the way from the control through
// the page to the controller is tested too. In the news tabs, index 1 is the week.
void clickSegment(CorvaneSegmented *segmented, int index)
{
    QTest::mouseClick(segmented->segments().at(index), Qt::LeftButton);
}

// Every card as tall as its text needs (nested wrapping layouts take a few passes).
void settleLayout(const Window &w)
{
    for (auto *c : w.window.findChildren<ui::NewsCard *>())
        QTRY_COMPARE(c->height(), c->heightForWidth(c->width()));
}

// Asks whether the widget would be visible if its window were, so hidden parents count but the
// state of the window itself does not. Null counts as not shown, which means that !shown(...)
// holds for a missing widget as well as for a hidden one.
bool shown(QWidget *widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// slot runs once for each row of it. The controller tests come first, then those of the texts,
// then those of the page.
class tst_News : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sameChoiceDoesNotReload_data();
    void sameChoiceDoesNotReload();
    void weekFetchesListAndSummaryTogether();
    void sampleCountsOnlyWhatIsShown();
    void pendingLoadKeepsTheListsChoice();
    void failedLoadKeepsListAndItsChoice();
    void firstFailureEndsTheLoadAtOnce_data();
    void firstFailureEndsTheLoadAtOnce();
    void weeklySummaryFailureKeepsTheListAndItsChoice();
    void loadsFinishingOutOfOrderShowTheNewest_data();
    void loadsFinishingOutOfOrderShowTheNewest();
    void canOpen_data();
    void canOpen();
    void openHandsOnlyOpenableItemsOn();

    void freshnessLine_data();
    void freshnessLine();
    void weekHeadingNamesCalendarDays_data();
    void weekHeadingNamesCalendarDays();
    void serverWeekEndsOnItsLastDay();

    void todayShowsCardsWithBadgesAndButtons();
    void weekShowsTheSummaryAboveEveryItem();
    void summaryEdgeCases_data();
    void summaryEdgeCases();
    void topicChipsFilterAndShowTheChoice();
    void choiceWithoutItemsShowsTheNote();
    void firstLoadFailureShowsOnlyTheBanner();

private:
    // Tests that set a fault or change the portal data build a Session of their own, because such
    // a change would reach the tests that run later. The call log of this one does grow from test
    // to test, so a test that counts calls clears the log first.
    std::unique_ptr<Session> _shared; // read-only tests share it
};

void tst_News::initTestCase()
{
    // Set before the session is built, so that the session and the tests after it run under the
    // same factor.
    state::Timing::setFactor(0.01);
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
    _shared = std::make_unique<Session>();
}

void tst_News::cleanupTestCase()
{
    // The session goes first, while the factor it was used with is still in force.
    _shared.reset();
    state::Timing::setFactor(1.0);
}

// ---- controller

void tst_News::sameChoiceDoesNotReload_data()
{
    QTest::addColumn<bool>("week");
    QTest::addColumn<std::optional<QString>>("topic");
    QTest::newRow("today, all") << false << std::optional<QString>();
    QTest::newRow("week, regulation")
        << true << std::optional<QString>(QStringLiteral("regulation"));
}

// Makes the same choice twice and expects the second time to cause neither a signal nor a request.
// Other tests rely on this rule, for example when the chip of the chosen topic is clicked again.
void tst_News::sameChoiceDoesNotReload()
{
    QFETCH(bool, week);
    QFETCH(std::optional<QString>, topic);
    NewsController controller(_shared->portal->api());
    controller.setTab(week ? NewsTab::Week : NewsTab::Today);
    controller.setTopic(topic);
    // Needed for the first row: today with every topic is what a new controller starts with, so
    // the two setters alone would leave it without a list.
    wait(controller.load());
    _shared->server.clearCalls();
    // Created after the first load, so the signals of that load are not counted.
    QSignalSpy changed(&controller, &NewsController::changed);

    controller.setTab(week ? NewsTab::Week : NewsTab::Today);
    controller.setTopic(topic);
    settle();
    QCOMPARE(changed.count(), 0);
    QVERIFY(_shared->server.calls("ListNews").empty());
}

// Follows one controller from today to the week and back, and checks which calls each step makes.
// Clearing the log before each switch makes the counts belong to that switch alone.
void tst_News::weekFetchesListAndSummaryTogether()
{
    NewsController controller(_shared->portal->api());
    wait(controller.load());
    QVERIFY(!controller.summary());
    _shared->server.clearCalls();

    controller.setTab(NewsTab::Week);
    // Checked before the event loop runs again, so the setter itself has to start the load.
    QVERIFY(controller.loading());
    waitIdle(controller);
    const auto lists = _shared->server.calls("ListNews");
    QCOMPARE(lists.size(), size_t(1));
    QCOMPARE(lists[0].requestAs<care::ListNewsRequest>()->period(), care::NEWS_PERIOD_WEEK);
    QCOMPARE(_shared->server.calls("GetWeeklySummary").size(), size_t(1));
    // The request names no week, which leaves it to the server to pick one.
    QVERIFY(!_shared->server.calls("GetWeeklySummary")[0]
                 .requestAs<care::GetWeeklySummaryRequest>()
                 ->has_week_start());
    QVERIFY(controller.summary());
    QCOMPARE(controller.newsTab(), NewsTab::Week);

    // Back to today: the summary stays in memory, but is not fetched again.
    _shared->server.clearCalls();
    // summary() tells what is held in memory, summaryShown() whether it belongs to the list now on
    // screen. After this switch the first is still set while the second is false.
    controller.setTab(NewsTab::Today);
    waitIdle(controller);
    QVERIFY(controller.summary());
    QVERIFY(!controller.summaryShown());
    QVERIFY(_shared->server.calls("GetWeeklySummary").empty());
}

// Only the summary is marked as a sample here, so the answer of sample() has to follow the tab:
// false for today, true for the week, and false again back on today.
void tst_News::sampleCountsOnlyWhatIsShown()
{
    // Real items only; the weekly summary is a sample.
    Session session(24, 4, [](devserver::PortalData &data) {
        for (auto &item : data.news)
            item.set_sample(false);
        data.weeklySummary.set_sample(true);
    });
    NewsController controller(session.portal->api());
    wait(controller.load());
    QVERIFY(!controller.sample());
    controller.setTab(NewsTab::Week);
    waitIdle(controller);
    QVERIFY(controller.sample());
    controller.setTab(NewsTab::Today);
    waitIdle(controller);
    QVERIFY(controller.summary()->sample());
    QVERIFY(!controller.sample()); // the summary is no longer on screen
}

// Looks at the page while a load is still running. tab() already names the tab that was asked for,
// while newsTab() names the one the items came from, and the headings of the list follow the
// latter.
void tst_News::pendingLoadKeepsTheListsChoice()
{
    Session session;
    ui::NewsPage *page = new ui::NewsPage(session.portal.get());
    Window w(page);
    NewsController &controller = *page->controller();
    waitIdle(controller);
    auto *allTitle = w.find<ui::SectionTitle>(QStringLiteral("news-all-title"));
    QVERIFY(!shown(allTitle));

    // The call still succeeds under this fault, as the week's list arrives further down. It keeps
    // the load open long enough for the checks in between. It has to be set before the click,
    // which sends the request.
    session.server.setFault("ListNews", {0, {}, 400});
    clickSegment(w.find<CorvaneSegmented>(QStringLiteral("news-tab")), 1);
    QCOMPARE(controller.tab(), NewsTab::Week);
    QVERIFY(controller.loading());
    QVERIFY(shown(w.find<QWidget>(QStringLiteral("news-loading"))));
    // Today's items are not yet this week's.
    QCOMPARE(controller.newsTab(), NewsTab::Today);
    QVERIFY(!shown(allTitle));
    QVERIFY(!shown(w.find<QWidget>(QStringLiteral("digest"))));

    waitIdle(controller);
    QVERIFY(shown(allTitle));
    QVERIFY(shown(w.find<QWidget>(QStringLiteral("digest"))));
    QVERIFY(!shown(w.find<QWidget>(QStringLiteral("news-loading"))));
}

void tst_News::failedLoadKeepsListAndItsChoice()
{
    Session session;
    ui::NewsPage *page = new ui::NewsPage(session.portal.get());
    Window w(page);
    NewsController &controller = *page->controller();
    waitIdle(controller);
    // Kept for the comparison after the failure. What is compared there is the pointer, so the
    // controller must still hold the very same list, not another one with equal items.
    const auto before = controller.news();
    QVERIFY(before && before->items_size() > 0);

    // Set only after the first load has succeeded, so there is a list to keep. The fault stays in
    // force until clearFault, which is why the second try has to remove it.
    session.server.setFault("ListNews", {13, "The news service is not reachable.", 0});
    QTest::mouseClick(w.find<CorvaneChip>(QStringLiteral("topic-regulation")), Qt::LeftButton);
    waitIdle(controller);
    QCOMPARE(controller.error().value_or(QString()),
             QStringLiteral("The news service is not reachable."));
    QCOMPARE(controller.news(), before);
    // The chips show the choice that produced the items on screen.
    QCOMPARE(controller.topic(), std::optional<QString>());
    QVERIFY(w.find<CorvaneChip>(QStringLiteral("topic-all"))->isChecked());
    QVERIFY(!w.find<CorvaneChip>(QStringLiteral("topic-regulation"))->isChecked());
    auto *banner = w.find<CorvaneBanner>(QStringLiteral("news-error"));
    QVERIFY(shown(banner));
    QCOMPARE(banner->text(), QStringLiteral("The news service is not reachable."));
    // The old items have to stay on the page beside the banner. It is not enough that the
    // controller still holds them.
    QVERIFY(card(w, QString::fromStdString(before->items(0).id())));

    // Trying again is a change again, and a success clears the banner.
    session.server.clearFault("ListNews");
    // This works because the failure put the topic back to "all". Had the controller kept
    // "regulation", the click would repeat the current choice and load nothing.
    QTest::mouseClick(w.find<CorvaneChip>(QStringLiteral("topic-regulation")), Qt::LeftButton);
    waitIdle(controller);
    QCOMPARE(controller.newsTopic(), std::optional<QString>(QStringLiteral("regulation")));
    QVERIFY(!shown(banner));
}

// A week load waits for two replies. The rows let each of them be the one that fails, so neither
// has a special role.
void tst_News::firstFailureEndsTheLoadAtOnce_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("late");
    QTest::newRow("summary fails")
        << QStringLiteral("GetWeeklySummary") << QStringLiteral("ListNews");
    QTest::newRow("list fails") << QStringLiteral("ListNews") << QStringLiteral("GetWeeklySummary");
}

void tst_News::firstFailureEndsTheLoadAtOnce()
{
    QFETCH(QString, failing);
    QFETCH(QString, late);
    // The controller keeps a pointer to the fake, so the fake is declared first and thereby
    // destroyed last.
    FakeCareApi fake;
    fake.news.add_items()->set_id("n1");
    // Replies to these methods are held back until the test releases or fails them. The list has
    // to be filled before setTab, which sends both calls straight away, as the count of two right
    // after it shows.
    fake.hold = {QStringLiteral("ListNews"), QStringLiteral("GetWeeklySummary")};
    NewsController controller(&fake);
    controller.setTab(NewsTab::Week);
    QCOMPARE(fake.held.size(), 2);
    // Expects the method to be among the held calls, since the result of the search is used as it
    // is. The count checked above goes with that.
    const auto call = [&fake](const QString &method) {
        return *std::find_if(fake.held.cbegin(), fake.held.cend(),
                             [&](const auto &held) { return held->method == method; });
    };
    call(failing)->fail(ApiError(ApiError::Unavailable, QStringLiteral("Not now.")));
    // Over at once, without waiting for the other reply.
    QVERIFY(!controller.loading());
    QCOMPARE(controller.error().value_or(QString()), QStringLiteral("Not now."));

    // The other reply, late, changes nothing.
    QSignalSpy changed(&controller, &NewsController::changed);
    // This reply is a good one, but it belongs to a load that has already ended. Half a week must
    // not appear, so the list and the summary both stay null even when the list is the part that
    // arrived.
    call(late)->release();
    settle();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!controller.news());
    QVERIFY(!controller.summary());
    QCOMPARE(controller.error().value_or(QString()), QStringLiteral("Not now."));
}

// The list of the week can be fetched here and only the summary fails. The load counts as a whole,
// so the new list is dropped too, and the tab goes back to the one that matches the items still
// held.
void tst_News::weeklySummaryFailureKeepsTheListAndItsChoice()
{
    FakeCareApi fake;
    fake.news.add_items()->set_id("today");
    NewsController controller(&fake);
    wait(controller.load());
    const auto today = controller.news();
    QVERIFY(today);
    fake.news.mutable_items(0)->set_id("week");
    // Set after the first load, so the failure meets the week's summary call.
    fake.failNext.insert_or_assign(QStringLiteral("GetWeeklySummary"),
                                   ApiError(ApiError::Internal,
                                            QStringLiteral("No summary this week.")));
    controller.setTab(NewsTab::Week);
    waitIdle(controller);
    QCOMPARE(controller.error().value_or(QString()), QStringLiteral("No summary this week."));
    QCOMPARE(controller.news(), today);
    QCOMPARE(controller.newsTab(), NewsTab::Today);
    QCOMPARE(controller.tab(), NewsTab::Today); // the tabs show what the items are
    QVERIFY(!controller.summary());
    QVERIFY(!controller.summaryShown());
}

void tst_News::loadsFinishingOutOfOrderShowTheNewest_data()
{
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older answers first") << true;
    QTest::newRow("newer answers first") << false;
}

// Starts a load for today and one for the week before either is answered, then releases the
// replies in both orders. Whatever the order, the load asked for last decides what is shown and
// when loading ends.
void tst_News::loadsFinishingOutOfOrderShowTheNewest()
{
    QFETCH(bool, olderFirst);
    FakeCareApi fake;
    fake.hold = {QStringLiteral("ListNews"), QStringLiteral("GetWeeklySummary")};
    NewsController controller(&fake);
    fake.news.add_items()->set_id("today");
    // Not waited for: its reply is held, so a wait here would not come to an end.
    controller.load(); // today
    fake.news.mutable_items(0)->set_id("week");
    controller.setTab(NewsTab::Week);
    QCOMPARE(fake.held.size(), 3); // today's list, the week's list and summary
    // Taken out by position while the order of the calls is known. The positions 1 and 2 used
    // below still count from the full list, also after the older call has been released.
    const auto older = fake.held.at(0);
    if (olderFirst) {
        older->release();
        QVERIFY(controller.loading()); // not the load asked for last
        QVERIFY(!controller.news());
    }
    fake.held.at(1)->release();
    QVERIFY(controller.loading()); // the summary is still to come
    fake.held.at(2)->release();
    QVERIFY(!controller.loading());
    QSignalSpy changed(&controller, &NewsController::changed);
    // In this row the older reply arrives after the newer load is complete. The spy already
    // exists, so a list of today replacing that of the week would show up as a signal.
    if (!olderFirst)
        older->release();
    settle();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(controller.news()->items(0).id(), "week");
    QCOMPARE(controller.newsTab(), NewsTab::Week);
    QVERIFY(controller.summaryShown());
}

// An item can be opened when its address parses, has the scheme http or https and names a host,
// and when the item is not a sample. The rows below the first two break one of these conditions
// each, or have no address at all.
void tst_News::canOpen_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<bool>("expected");
    QTest::newRow("https") << QStringLiteral("https://news.example.com/a?b=1") << false << true;
    QTest::newRow("http") << QStringLiteral("http://news.example.com/a") << false << true;
    QTest::newRow("sample") << QStringLiteral("https://news.example.com/a") << true << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://news.example.com/a") << false << false;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false << false;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false << false;
    // The scheme is fine but the host between the second and third slash is missing, so a check of
    // the scheme alone would let it through.
    QTest::newRow("empty host") << QStringLiteral("https:///path") << false << false;
    QTest::newRow("no scheme") << QStringLiteral("news.example.com/a") << false << false;
    QTest::newRow("does not parse") << QStringLiteral("https://exa mple.com/") << false << false;
    QTest::newRow("empty") << QString() << false << false;
}

void tst_News::canOpen()
{
    QFETCH(QString, url);
    QFETCH(bool, sample);
    QFETCH(bool, expected);
    care::NewsItem item;
    item.set_url(url.toStdString());
    item.set_sample(sample);
    QCOMPARE(NewsController::canOpen(item), expected);
}

void tst_News::openHandsOnlyOpenableItemsOn()
{
    QStringList opened;
    // Takes the place of the real opener and writes down each address it is handed. It refers to
    // the list above, which therefore has to be declared before the controller.
    NewsController controller(_shared->portal->api(), [&opened](QString url) -> QCoro::Task<> {
        opened.append(url);
        co_return;
    });
    care::NewsItem item;
    item.set_url("https://news.example.com/news-1");
    wait(controller.open(item));
    item.set_sample(true);
    wait(controller.open(item));
    // The sample mark is taken off again, so that the scheme is the only thing that can stop the
    // next call.
    item.set_sample(false);
    item.set_url("ftp://news.example.com/news-1");
    wait(controller.open(item));
    QCOMPARE(opened, QStringList{QStringLiteral("https://news.example.com/news-1")});
}

// ---- texts

void tst_News::freshnessLine_data()
{
    QTest::addColumn<qint64>("asOf");
    QTest::addColumn<int>("down");
    QTest::addColumn<QString>("expected");
    // Read once, so that the seconds given to the page and the time in the expected text come from
    // the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 seconds = now.toSecsSinceEpoch();
    // A fixed locale keeps the expected digits independent of the machine's settings. The time of
    // day is local, as on the page.
    const QString time = QLocale(QLocale::English, QLocale::UnitedStates)
                             .toString(now.time(), QStringLiteral("HH:mm"));
    QTest::newRow("none down") << seconds << 0
                               << QStringLiteral("News as of ") + time
                                      + QStringLiteral(". 12 sources.");
    QTest::newRow("one down") << seconds << 1
                              << QStringLiteral("News as of ") + time
                                     + QStringLiteral(". 12 sources, 1 unavailable.");
    // Without a time the whole line is empty, even though the counts of sources are set.
    QTest::newRow("no time") << qint64(0) << 1 << QString();
}

void tst_News::freshnessLine()
{
    QFETCH(qint64, asOf);
    QFETCH(int, down);
    QFETCH(QString, expected);
    care::NewsList news;
    // Zero leaves the field unset, which is not the same as a timestamp that is set to 1970.
    if (asOf)
        *news.mutable_as_of() = at(asOf);
    news.set_sources_ok(12);
    news.set_sources_down(down);
    QCOMPARE(ui::NewsPage::freshnessLine(news), expected);
}

void tst_News::weekHeadingNamesCalendarDays_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("expected");
    const QString week = QStringLiteral("The week of 3 Mar to 9 Mar");
    QTest::newRow("UTC") << QByteArray("UTC") << kMonday << kMonday + 6 * kDay << week;
    // Midnight UTC on 3 March is still 16:00 on 2 March in Los Angeles. A heading made from local
    // time would read "2 Mar to 8 Mar", so this row shows that the days are taken in UTC.
    QTest::newRow("west of UTC") << QByteArray("America/Los_Angeles") << kMonday
                                 << kMonday + 6 * kDay << week;
    QTest::newRow("east of UTC") << QByteArray("Asia/Tokyo") << kMonday << kMonday + 6 * kDay
                                 << week;
    // With either end of the week missing the heading falls back to "The week", without any dates.
    QTest::newRow("no end") << QByteArray("UTC") << kMonday << qint64(0)
                            << QStringLiteral("The week");
    QTest::newRow("no start") << QByteArray("UTC") << qint64(0) << kMonday
                              << QStringLiteral("The week");
}

void tst_News::weekHeadingNamesCalendarDays()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QString, expected);
    // Has to be a named variable. A temporary would be destroyed at the end of this line and put
    // the old zone back before the heading is made.
    TimeZone local(zone);
    care::WeeklySummary summary;
    if (start)
        *summary.mutable_week_start() = at(start);
    if (end)
        *summary.mutable_week_end() = at(end);
    QCOMPARE(ui::NewsPage::weekHeading(summary), expected);
}

// Checks that the server sends the kind of week the heading rows assume: from Monday 00:00 UTC to
// the start of Sunday, six days later and not seven.
void tst_News::serverWeekEndsOnItsLastDay()
{
    const auto summary = wait(_shared->portal->api()->getWeeklySummary());
    const qint64 start = summary->week_start().seconds();
    const qint64 end = summary->week_end().seconds();
    // Unix time has exactly 86400 seconds a day, so midnight UTC leaves no remainder: 1740960000
    // is 20150 whole days.
    QCOMPARE(start % kDay, 0);
    QCOMPARE(end - start, 6 * kDay);
    const QDate first = QDateTime::fromSecsSinceEpoch(start, Qt::UTC).date();
    QCOMPARE(first.dayOfWeek(), int(Qt::Monday));
    QCOMPARE(QDateTime::fromSecsSinceEpoch(end, Qt::UTC).date(), first.addDays(6));
}

// ---- page

void tst_News::todayShowsCardsWithBadgesAndButtons()
{
    ui::NewsPage *page = new ui::NewsPage(_shared->portal.get());
    Window w(page);
    waitIdle(*page->controller());
    const auto data = _shared->server.data();
    const auto &news = *page->controller()->news();
    QVERIFY(news.items_size() > 0);

    QVERIFY(shown(w.find<CorvaneLabel>(QStringLiteral("news-fresh"))));
    // Only the end is compared, as the time and the number of sources in front of it are not fixed
    // here.
    QVERIFY(w.find<CorvaneLabel>(QStringLiteral("news-fresh"))
                ->text()
                .endsWith(QStringLiteral(" sources, 1 unavailable.")));
    QVERIFY(!shown(w.find<QWidget>(QStringLiteral("digest"))));
    QVERIFY(!shown(w.find<QWidget>(QStringLiteral("news-all-title"))));
    for (const auto &item : news.items()) {
        const QString id = QString::fromStdString(item.id());
        ui::NewsCard *c = card(w, id);
        QVERIFY2(c, qPrintable(id));
        auto *open = c->findChild<CorvaneButton *>(QStringLiteral("open-") + id);
        // A sample has no visible button, in line with canOpen. The real items of the server's
        // data are all expected to have an address that can be opened.
        QCOMPARE(shown(open), !item.sample());
        if (!item.sample())
            QCOMPARE(open->text(),
                     QStringLiteral("Read at ") + QString::fromStdString(item.source()));
        QCOMPARE(shown(c->findChild<QWidget *>(QStringLiteral("not-reviewed"))), !item.reviewed());
        // Topic badges read the label, or the key when the table does not know it.
        QStringList badges;
        // Topic badges are told from others on the card by their accent tone. The lists are then
        // compared with their order, so the badges have to follow the order of the topics in the
        // item.
        for (auto *badge : c->findChildren<CorvaneBadge *>()) {
            if (badge->tone() == CorvaneTone::Accent && shown(badge))
                badges.append(badge->text());
        }
        QStringList expected;
        for (const auto &topic : item.topics())
            expected.append(state::newsTopicLabel(QString::fromStdString(topic)));
        QCOMPARE(badges, expected);
    }
    // "sport" is not a topic of the table: its key is shown as it is.
    QCOMPARE(state::newsTopicLabel(QStringLiteral("sport")), QStringLiteral("sport"));
    QCOMPARE(state::newsTopicLabel(QStringLiteral("ott")), QStringLiteral("Streaming"));
}

void tst_News::weekShowsTheSummaryAboveEveryItem()
{
    ui::NewsPage *page = new ui::NewsPage(_shared->portal.get());
    Window w(page);
    waitIdle(*page->controller());
    clickSegment(w.find<CorvaneSegmented>(QStringLiteral("news-tab")), 1);
    waitIdle(*page->controller());
    const auto summary = page->controller()->summary();
    QVERIFY(shown(w.find<QWidget>(QStringLiteral("digest"))));
    // The heading's wording has its own test. Here it matters that the page shows it for the
    // summary the controller holds.
    QCOMPARE(w.find<CorvaneLabel>(QStringLiteral("digest-heading"))->text(),
             ui::NewsPage::weekHeading(*summary));
    QCOMPARE(w.find<CorvaneLabel>(QStringLiteral("digest-text"))->text(),
             QString::fromStdString(summary->text()));
    QVERIFY(!shown(w.find<QWidget>(QStringLiteral("digest-draft"))));
    auto *top = w.find<ui::HighlightList>(QStringLiteral("digest-top"));
    QVERIFY(shown(top));
    const auto &first = summary->top(0);
    // A line starts with title, dot, source and a comma. What follows the comma is left open.
    QVERIFY(top->lines().at(0).startsWith(
        QString::fromStdString(first.title()) + QStringLiteral("  ·  ")
        + QString::fromStdString(first.source()) + QStringLiteral(", ")));
    QVERIFY(shown(w.find<QWidget>(QStringLiteral("news-all-title"))));
    QVERIFY(shown(w.find<QWidget>(QStringLiteral("news-sample"))));
}

// An empty text means there is no summary yet. The panel then shows the note, or a standard
// sentence if the note is empty too.
void tst_News::summaryEdgeCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("reviewed");
    QTest::addColumn<QString>("emptyText"); // empty: the summary panel shows
    QTest::newRow("not ready") << QString() << QString() << true
                               << QStringLiteral("The summary of the week is not ready.");
    QTest::newRow("note") << QString() << QStringLiteral("Back on Monday.") << true
                          << QStringLiteral("Back on Monday.");
    QTest::newRow("text, no highlights, draft")
        << QStringLiteral("A quiet week.") << QString() << false << QString();
}

void tst_News::summaryEdgeCases()
{
    QFETCH(QString, text);
    QFETCH(QString, note);
    QFETCH(bool, reviewed);
    QFETCH(QString, emptyText);
    // The data is changed as the session is built, before the page asks for it. The three lists
    // are emptied so that the last row can check that a part without lines is hidden.
    Session session(24, 4, [&](devserver::PortalData &data) {
        auto &s = data.weeklySummary;
        s.set_text(text.toStdString());
        s.set_note(note.toStdString());
        s.set_reviewed(reviewed);
        s.clear_top();
        s.clear_carriage();
        s.clear_regulation();
    });
    ui::NewsPage *page = new ui::NewsPage(session.portal.get());
    Window w(page);
    // The page's own first load may still be running at this point. The week is asked for later,
    // so it wins.
    page->controller()->setTab(NewsTab::Week);
    waitIdle(*page->controller());
    auto *empty = w.find<ui::Panel>(QStringLiteral("digest-empty"));
    QCOMPARE(shown(empty), !emptyText.isEmpty());
    QCOMPARE(shown(w.find<QWidget>(QStringLiteral("digest"))), emptyText.isEmpty());
    if (!emptyText.isEmpty()) {
        // The cast is not checked, so this panel has to hold a CorvaneLabel as its child.
        QCOMPARE(static_cast<CorvaneLabel *>(empty->child())->text(), emptyText);
        return;
    }
    QCOMPARE(w.find<CorvaneLabel>(QStringLiteral("digest-text"))->text(), text);
    QVERIFY(shown(w.find<QWidget>(QStringLiteral("digest-draft"))));
    for (const char *key : {"digest-top", "digest-carriage", "digest-regulation"})
        QVERIFY2(!shown(w.find<QWidget>(QLatin1String(key))), key);
}

// Follows the topic from the chip to the request and back to the chips: the request carries the
// one topic and an empty query, and each item that comes back has that topic.
void tst_News::topicChipsFilterAndShowTheChoice()
{
    ui::NewsPage *page = new ui::NewsPage(_shared->portal.get());
    Window w(page);
    waitIdle(*page->controller());
    _shared->server.clearCalls();
    // The chip of the topic already chosen changes nothing.
    QTest::mouseClick(w.find<CorvaneChip>(QStringLiteral("topic-all")), Qt::LeftButton);
    settle();
    QVERIFY(_shared->server.calls("ListNews").empty());

    QTest::mouseClick(w.find<CorvaneChip>(QStringLiteral("topic-regulation")), Qt::LeftButton);
    waitIdle(*page->controller());
    const auto calls = _shared->server.calls("ListNews");
    QCOMPARE(calls.size(), size_t(1));
    const auto *request = calls[0].requestAs<care::ListNewsRequest>();
    QCOMPARE(request->topics_size(), 1);
    QCOMPARE(request->topics(0), "regulation");
    QCOMPARE(request->query(), "");
    QVERIFY(w.find<CorvaneChip>(QStringLiteral("topic-regulation"))->isChecked());
    QVERIFY(!w.find<CorvaneChip>(QStringLiteral("topic-all"))->isChecked());
    for (const auto &item : page->controller()->news()->items()) {
        QVERIFY(std::find(item.topics().begin(), item.topics().end(), "regulation")
                != item.topics().end());
    }
    // Back to every topic with "All".
    QTest::mouseClick(w.find<CorvaneChip>(QStringLiteral("topic-all")), Qt::LeftButton);
    waitIdle(*page->controller());
    QCOMPARE(page->controller()->newsTopic(), std::optional<QString>());
}

void tst_News::choiceWithoutItemsShowsTheNote()
{
    ui::NewsPage *page = new ui::NewsPage(_shared->portal.get());
    Window w(page);
    // The shared data has no item with this topic, so the load succeeds with an empty list, which
    // is not the same as a failed one.
    page->controller()->setTopic(QStringLiteral("piracy"));
    waitIdle(*page->controller());
    QCOMPARE(page->controller()->news()->items_size(), 0);
    auto *empty = w.find<ui::Panel>(QStringLiteral("news-empty"));
    QVERIFY(shown(empty));
    QCOMPARE(static_cast<CorvaneLabel *>(empty->child())->text(),
             QString::fromStdString(page->controller()->news()->note()));
    // The note already stands in the empty panel, so its usual place has to stay hidden or it
    // would appear twice.
    QVERIFY(!shown(w.find<QWidget>(QStringLiteral("news-note"))));
    QVERIFY(w.window.findChildren<ui::NewsCard *>().isEmpty());
}

void tst_News::firstLoadFailureShowsOnlyTheBanner()
{
    Session session;
    // Has to come before the page is created, because the page starts its first load by itself.
    session.server.setFault("ListNews", {13, "The news service is not reachable.", 0});
    ui::NewsPage *page = new ui::NewsPage(session.portal.get());
    Window w(page);
    waitIdle(*page->controller());
    QVERIFY(shown(w.find<CorvaneBanner>(QStringLiteral("news-error"))));
    // After a failure it is not known whether there is any news, so the page must not say that
    // there is none. Without a list there is also no time and no sample mark to show.
    QVERIFY(!shown(w.find<CorvaneEmpty>(QStringLiteral("news-nothing"))));
    QVERIFY(!shown(w.find<QWidget>(QStringLiteral("news-fresh"))));
    QVERIFY(!shown(w.find<QWidget>(QStringLiteral("news-sample"))));
}

// Creates the application object that widgets need before the tests run. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_News)
#include "tst_news.moc"
