// The pieces every page is made of: what the portal follower tells which view, rows kept by key,
// and the section page's placeholder.
#include "fakes/fake_care_api.h"
#include "fakes/fake_portal.h"
#include "fakes/wait.h"

#include "state/news_controller.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "ui/common/keyed_rows.h"
#include "ui/common/section_page.h"
#include "state/activations_controller.h"
#include "ui/connection/status_page.h"
#include "ui/insight/activations_page.h"
#include "ui/lineup/bundles_page.h"
#include "ui/lineup/configuration_page.h"
#include "ui/news/news_page.h"

#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace api = corvane::api;
namespace state = corvane::state;
namespace ui = corvane::ui;
namespace care = corvane::care::v1;
using corvane::testing::FakeCareApi;
using state::PortalChange;
using state::PortalFollower;

namespace {

// What one follower was told in a notification, as text: "whole", "channels a,b", "tickets t",
// or "" when it was told nothing.
QString told(const QList<PortalChange> &changes)
{
    // Changes are joined with "; " and keys within one change with ",". Two notifications for a
    // and b read "channels a; channels b", one for both reads "channels a,b", so a comparison also
    // checks the batching.
    QStringList out;
    for (const PortalChange &change : changes) {
        if (change.whole)
            out.append(QStringLiteral("whole"));
        if (!change.channels.isEmpty())
            out.append(QStringLiteral("channels ") + change.channels.join(u','));
        if (!change.tickets.isEmpty())
            out.append(QStringLiteral("tickets ") + change.tickets.join(u','));
    }
    return out.join(QStringLiteral("; "));
}

// Five followers on one portal, each asking for different parts, and what each was told under the
// same index. The order of the parts is the order of the expected columns in the test table. The
// connections capture this object's address, so it must not be copied or moved, and it has to stay
// alive while notifications can arrive.
struct Views {
    explicit Views(state::Portal *portal)
    {
        const QList<PortalFollower::Parts> parts{PortalFollower::Channels | PortalFollower::Bundles,
                                                 PortalFollower::Bundles, PortalFollower::Tickets,
                                                 PortalFollower::Connection,
                                                 PortalFollower::Configuration};
        for (const PortalFollower::Parts p : parts) {
            auto *follower = new PortalFollower(portal, p, portal);
            // Taken before the append, so it is the position this follower gets. The lambda copies
            // it because the loop moves on.
            const qsizetype index = followers.size();
            followers.append(follower);
            changes.append(QList<PortalChange>());
            // The list is looked up by index on each notification. A reference taken here could
            // dangle, since later appends may move the elements of changes.
            QObject::connect(follower, &PortalFollower::changed, follower,
                             [this, index](const PortalChange &c) { changes[index].append(c); });
        }
    }
    // One text per follower in the order they were made, "" for one that was told nothing, ready
    // to compare with the expected column.
    QStringList toldEach() const
    {
        QStringList out;
        for (const auto &c : changes)
            out.append(told(c));
        return out;
    }
    QList<PortalFollower *> followers;
    QList<QList<PortalChange>> changes;
};

// Builds a channel in bundle "b1". Tests that need its bundle have to add one with that id to the
// fake's replies.
care::Channel channel(const char *id, int number)
{
    care::Channel c;
    c.set_id(id);
    c.set_bundle_id("b1");
    c.set_number(number);
    c.set_active(true);
    return c;
}

// A page whose content counts its updates.
class CountingPage : public ui::SectionPage {
public:
    explicit CountingPage(state::Portal *portal)
        : SectionPage({QStringLiteral("Counting"), QStringLiteral("counting-page"), false,
                       QStringLiteral("counting-placeholder")})
        , _portal(portal)
    {
        // Called here and not left to the base constructor, because virtual calls reach the
        // overrides below only once the base part is built. _portal is set by then, which
        // placeholderNow needs.
        refresh();
    }
    using SectionPage::refresh;
    // Stays at 0 as long as the page has only a placeholder to show, so it tells a refresh that
    // reached the content from one that did not.
    int updates = 0;

protected:
    // A returned placeholder keeps the content away; an empty optional lets refresh go on to
    // updateContent. The test sees the loading text before the first load and the error text after
    // a failed one.
    std::optional<Placeholder> placeholderNow() const override
    {
        return whileLoading(_portal, QStringLiteral("Loading the count…"));
    }
    void updateContent() override
    {
        ++updates;
        // The subtitle is set nowhere else in this class, so finding it on the page shows that the
        // content update ran.
        setContentSubtitle(QStringLiteral("Counted"));
    }

private:
    state::Portal *_portal;
};

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

QStringList objectNames(const QList<QWidget *> &rows)
{
    QStringList out;
    for (const QWidget *row : rows)
        out.append(row->objectName());
    return out;
}

// A page that shows a list by key, and how to hand it another list.
struct KeyedList {
    QString keyPrefix; // a row's objectName is this and its item's id
    // Returns a bare pointer that the caller owns; the test puts it into a unique_ptr at once.
    std::function<QWidget *(state::Portal *)> makePage;
    // Changes only what the fake will answer. The page keeps its old rows until load is called.
    std::function<void(FakeCareApi &, const QStringList &ids)> setReply;
    std::function<void(QWidget *page, state::Portal *)> load; // the page takes the reply
};

// Waits for both loads, since the activations page fills its tables from two replies. The cast is
// valid only for a page made as ui::ActivationsPage, so pair this function with no other makePage.
void loadActivations(QWidget *page, state::Portal *)
{
    state::ActivationsController *controller = static_cast<ui::ActivationsPage *>(page)->controller();
    corvane::testing::wait(controller->load());
    corvane::testing::wait(controller->loadBenchmarks());
}

// A table of the activations page whose rows come from the activations reply.
KeyedList activationsTable(const QString &keyPrefix,
                           std::function<void(care::Activations &, const std::string &id)> addRow)
{
    return {keyPrefix,
            [](state::Portal *portal) -> QWidget * { return new ui::ActivationsPage(portal); },
            [addRow](FakeCareApi &api, const QStringList &ids) {
                // A fresh message drops the rows and the known flags of the earlier reply. The
                // flag of the table itself is set in addRow, so an empty id list leaves it unset.
                api.activations = care::Activations();
                api.activations.set_history_known(true);
                for (const QString &id : ids)
                    addRow(api.activations, id.toStdString());
            },
            loadActivations};
}

// The lists that pagesShowExactlyTheLastList runs over, one test row per entry. Each entry names
// its rows, makes its page, fills the fake's reply and knows which load brings that reply to the
// page. To cover another keyed list, add an entry; the test code itself stays as it is.
QList<KeyedList> keyedLists()
{
    return {
        {QStringLiteral("news-"),
         [](state::Portal *portal) -> QWidget * { return new ui::NewsPage(portal); },
         [](FakeCareApi &api, const QStringList &ids) {
             // The reply object lives on between calls, so without this the second list would be
             // added to the first.
             api.news.clear_items();
             for (const QString &id : ids) {
                 care::NewsItem *item = api.news.add_items();
                 item->set_id(id.toStdString());
                 item->set_title("Item " + id.toStdString());
             }
         },
         [](QWidget *page, state::Portal *) {
             // The news list has a controller of its own; several of the other lists arrive with a
             // reload of the portal.
             corvane::testing::wait(static_cast<ui::NewsPage *>(page)->controller()->load());
         }},
        {QStringLiteral("announcement-"),
         [](state::Portal *portal) -> QWidget * { return new ui::StatusPage(portal, nullptr); },
         [](FakeCareApi &api, const QStringList &ids) {
             api.connection.clear_announcements();
             for (const QString &id : ids) {
                 care::Announcement *announcement = api.connection.add_announcements();
                 announcement->set_id(id.toStdString());
                 announcement->set_title("Notice " + id.toStdString());
             }
         },
         [](QWidget *, state::Portal *portal) { corvane::testing::wait(portal->reload()); }},
        {QStringLiteral("cfg-row-"),
         [](state::Portal *portal) -> QWidget * { return new ui::ConfigurationPage(portal); },
         [](FakeCareApi &api, const QStringList &ids) {
             api.channels.clear_channels();
             api.bundles.clear_bundles();
             api.bundles.add_bundles()->set_id("b1"); // the channels' bundle
             int number = 100;
             for (const QString &id : ids)
                 *api.channels.add_channels() = channel(id.toStdString().c_str(), ++number);
         },
         [](QWidget *, state::Portal *portal) { corvane::testing::wait(portal->reload()); }},
        {QStringLiteral("row-"),
         [](state::Portal *portal) -> QWidget * { return new ui::BundlesPage(portal); },
         [](FakeCareApi &api, const QStringList &ids) {
             api.bundles.clear_bundles();
             care::Bundle *bundle = api.bundles.add_bundles();
             bundle->set_id("b1");
             bundle->set_name("Basic");
             // The range takes in the numbers given below, which start at 101.
             bundle->set_range_start(100);
             bundle->set_range_end(199);
             int number = 100;
             for (const QString &id : ids)
                 *bundle->add_channels() = channel(id.toStdString().c_str(), ++number);
         },
         [](QWidget *, state::Portal *portal) { corvane::testing::wait(portal->reload()); }},
        activationsTable(QStringLiteral("package-"),
                         [](care::Activations &a, const std::string &id) {
                             // Set with each row: adding a row is what marks this part of the
                             // reply as known.
                             a.set_by_package_known(true);
                             care::ActivationBreakdownRow *row = a.add_by_package();
                             row->set_key(id);
                             row->set_label("Package " + id);
                             row->set_active(10);
                         }),
        activationsTable(QStringLiteral("reason-"),
                         [](care::Activations &a, const std::string &id) {
                             a.set_reasons_known(true);
                             care::RemovalReasonRow *row = a.add_removal_reasons();
                             row->set_key(id);
                             row->set_label("Reason " + id);
                             row->set_count(3);
                         }),
        {QStringLiteral("bench-"),
         [](state::Portal *portal) -> QWidget * { return new ui::ActivationsPage(portal); },
         [](FakeCareApi &api, const QStringList &ids) {
             // The activations reply is loaded as well, by loadActivations, though only the
             // benchmark rows are compared for this entry.
             api.activations.set_history_known(true);
             api.benchmarks.clear_rows();
             for (const QString &id : ids) {
                 care::BenchmarkRow *row = api.benchmarks.add_rows();
                 // Benchmark rows have no id field set here; the metric takes the part of the key.
                 row->set_metric(id.toStdString());
                 row->set_label("Metric " + id.toStdString());
                 // The figures agree with each other: own 0.5 is above the median 0.4 and inside
                 // the quartiles 0.3 to 0.6.
                 row->set_own(0.5);
                 row->set_cohort_median(0.4);
                 row->set_cohort_p25(0.3);
                 row->set_cohort_p75(0.6);
             }
         },
         loadActivations},
    };
}

// How many widgets under `page` are named `name` and shown.
int shownNamed(QWidget *page, const QString &name)
{
    int n = 0;
    // isVisibleTo asks whether the widget would show if the page did, so a row hidden by itself or
    // by a container in between is not counted, whatever the state of the window.
    for (QWidget *w : page->findChildren<QWidget *>(name))
        n += w->isVisibleTo(page) ? 1 : 0;
    return n;
}

} // namespace

// Tests of three layers: the follower that turns portal changes into messages for a view, the row
// containers that match rows to keys, and whole pages built on both. Tests that need a portal
// build their own fake, so nothing carries over from one test to the next.
class tst_PageLayer : public QObject {
    Q_OBJECT

private slots:
    void followerTellsEachViewWhatMoved_data();
    void followerTellsEachViewWhatMoved();
    void followerTellsNoRecordBeforeTheFirstLoad();
    void keyedRowsLeaveExactlyTheLastList_data();
    void keyedRowsLeaveExactlyTheLastList();
    void keyedRowsReuseTheRowOfAKey();
    void pagesShowExactlyTheLastList_data();
    void pagesShowExactlyTheLastList();
    void sectionPageUpdatesContentOnlyWhenThereIsSome();
};

// Columns of `expected`: a mosaic-like view (channels and bundles), a bundle list, tickets, the
// connection, the configuration.
void tst_PageLayer::followerTellsEachViewWhatMoved_data()
{
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QStringList>("expected");
    // The test sends a, b and a again; the three events must arrive as one change that names each
    // channel once.
    QTest::newRow("live channel events")
        << QStringLiteral("channels") << texts({"channels a,b", "", "", "", ""});
    QTest::newRow("live ticket event")
        << QStringLiteral("ticket") << texts({"", "", "tickets t1", "", ""});
    QTest::newRow("connection event")
        << QStringLiteral("connection") << texts({"", "", "", "whole", ""});
    QTest::newRow("configuration event")
        << QStringLiteral("configuration") << texts({"", "", "", "", "whole"});
    // New numbers of a bundle are told as "whole", as a change can name channels and tickets but
    // not bundles. The view of channels and bundles hears it as well as the bundle list.
    QTest::newRow("a bundle's numbers")
        << QStringLiteral("bundle") << texts({"whole", "whole", "", "", ""});
    QTest::newRow("full load") << QStringLiteral("load")
                               << texts({"whole", "whole", "whole", "whole", "whole"});
    // A load that fails is told to everyone just like one that succeeds.
    QTest::newRow("failed load") << QStringLiteral("failed load")
                                 << texts({"whole", "whole", "whole", "whole", "whole"});
}

void tst_PageLayer::followerTellsEachViewWhatMoved()
{
    QFETCH(QString, notification);
    QFETCH(QStringList, expected);

    corvane::testing::FakePortal fixture;
    FakeCareApi *fake = fixture.api;
    for (const char *id : {"a", "b", "c"})
        *fake->channels.add_channels() = channel(id, int(id[0] - 'a') + 1);
    auto *bundle = fake->bundles.add_bundles();
    bundle->set_id("b1");
    bundle->set_version(1);
    fake->configuration.set_version(1);
    fake->connection.set_summary("fine");
    fake->tickets.add_tickets()->set_id("t1");
    state::Portal &portal = fixture.portal;
    // Loaded before the followers and the spy exist, so neither records this load. It is needed,
    // because before a first load the portal has no records to report on.
    corvane::testing::wait(portal.reload());
    Views views(&portal);
    QSignalSpy changed(&portal, &state::Portal::changed);

    care::PortalEvent event;
    if (notification == u"channels") {
        // The repeated a checks that the keys of one batch are merged.
        for (const char *id : {"a", "b", "a"}) {
            *event.mutable_channel() = channel(id, int(id[0] - 'a') + 1);
            event.mutable_channel()->set_name("renamed");
            portal.applyEvent(event);
        }
    } else if (notification == u"ticket") {
        event.mutable_ticket()->set_id("t1");
        event.mutable_ticket()->set_subject("changed");
        portal.applyEvent(event);
    } else if (notification == u"connection") {
        event.mutable_connection()->set_summary("worse");
        portal.applyEvent(event);
    } else if (notification == u"configuration") {
        event.mutable_configuration()->set_version(2);
        event.mutable_configuration()->set_service_name("Renamed");
        portal.applyEvent(event);
    } else if (notification == u"bundle") {
        // Works on a copy, because the portal's bundle is shared and editing it in place would
        // change the old state too. The version goes from 1 to 2, which marks the copy as newer.
        auto changedBundle = std::make_shared<care::Bundle>(*portal.bundles().first());
        changedBundle->set_version(2);
        portal.applyBundle(changedBundle);
    } else if (notification == u"load") {
        corvane::testing::wait(portal.reload());
    } else {
        // Makes the next ListChannels call fail, so the reload below ends in an error.
        fake->failNext.insert_or_assign(QStringLiteral("ListChannels"),
                                        api::ApiError(api::ApiError::Unavailable,
                                                      QStringLiteral("down")));
        corvane::testing::wait(portal.reload());
    }
    // Notifications come through the event loop, hence the wait. The count is checked as well:
    // three channel events must still give a single signal.
    QTRY_COMPARE(changed.size(), 1);
    // Compares all five followers at once, so a view told too much fails the test as surely as one
    // told too little.
    QCOMPARE(views.toldEach(), expected);
}

void tst_PageLayer::followerTellsNoRecordBeforeTheFirstLoad()
{
    corvane::testing::FakePortal fixture;
    state::Portal &portal = fixture.portal;
    PortalFollower follower(&portal, PortalFollower::Channels | PortalFollower::Tickets);
    QList<PortalChange> changes;
    connect(&follower, &PortalFollower::changed, this,
            [&changes](const PortalChange &c) { changes.append(c); });
    QSignalSpy changed(&portal, &state::Portal::changed);
    care::PortalEvent event;
    *event.mutable_channel() = channel("a", 1);
    portal.applyEvent(event);
    // Waiting for the portal's own signal gives the empty result below its meaning: there was a
    // notification, and the follower kept it back.
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(told(changes), QString()); // the view shows its placeholder until the load

    corvane::testing::wait(portal.reload());
    // The early channel event is not made up for: the load is told once, as a whole.
    QCOMPARE(told(changes), QStringLiteral("whole"));
}

// Each pass is a list of keys; "" is an item without one.
void tst_PageLayer::keyedRowsLeaveExactlyTheLastList_data()
{
    QTest::addColumn<QList<QStringList>>("passes");
    // The second pass drops both a rows and the one without a key, keeps b and puts a new c in
    // front of it.
    QTest::newRow("one id twice and one without, then another list")
        << QList<QStringList>{texts({"a", "a", "", "b"}), texts({"c", "b"})};
    QTest::newRow("the same duplicates again")
        << QList<QStringList>{texts({"a", "a", ""}), texts({"a", "a", ""})};
    // Goes from one row to three and back to one, so rows for the second and third a are made and
    // then let go.
    QTest::newRow("duplicates grow and shrink")
        << QList<QStringList>{texts({"a"}), texts({"a", "a", "a"}), texts({"a"})};
    // Rows without a key have to go as well when nothing takes their place.
    QTest::newRow("empty list") << QList<QStringList>{texts({"a", "", ""}), texts({})};
    // The same keys return in another order, so the rows have to move within the layout.
    QTest::newRow("order reversed")
        << QList<QStringList>{texts({"a", "b", "c"}), texts({"c", "b", "a"})};
}

void tst_PageLayer::keyedRowsLeaveExactlyTheLastList()
{
    QFETCH(QList<QStringList>, passes);
    QWidget parent;
    auto *layout = new QVBoxLayout(&parent);
    auto *heading = new QWidget;
    heading->setObjectName(QStringLiteral("heading"));
    layout->addWidget(heading);
    // The 1 is the layout position of the first row, just below the heading, which the list must
    // leave alone.
    ui::KeyedRowList rows(layout, 1);
    // Shown before any row exists, because a widget added to a visible parent stays hidden until
    // it is shown; the visibility check below depends on this.
    parent.show();
    for (const QStringList &keys : passes) {
        // One pass is a take for each item in display order, closed by finish. What was not taken
        // during the pass is let go there, so finish is needed after an empty list too.
        for (const QString &key : keys)
            rows.take(key, [&key] {
                auto *row = new QWidget;
                row->setObjectName(QStringLiteral("row-") + key);
                return row;
            });
        rows.finish();
        // No event loop runs in this test, so deletions put off with deleteLater would stay
        // pending and old rows would still count as children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList expected;
        for (const QString &key : keys)
            expected.append(QStringLiteral("row-") + key);
        QCOMPARE(objectNames(rows.rows()), expected);
        // On screen: the heading and exactly these rows, in this order.
        QStringList shown;
        for (int i = 1; i < layout->count(); ++i)
            shown.append(layout->itemAt(i)->widget()->objectName());
        QCOMPARE(shown, expected);
        // A null name matches every object, and the option keeps the search to direct children.
        const auto children = parent.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // One more than the keys, for the heading. A leftover row would show up here even if it
        // were outside the layout.
        QCOMPARE(children.size(), keys.size() + 1);
        for (QWidget *child : children)
            QVERIFY(child->isVisible());
    }
    QVERIFY(parent.isVisible()); // hidden while rows were made, shown again
}

void tst_PageLayer::keyedRowsReuseTheRowOfAKey()
{
    QWidget parent;
    ui::KeyedRows<CorvaneLabel> rows(new QVBoxLayout(&parent));
    int made = 0;
    // Counts how often a row really has to be made; a reused row leaves the count alone.
    const auto make = [&made] {
        ++made;
        return new CorvaneLabel({}, CorvaneTextStyle::Body);
    };
    CorvaneLabel *a = rows.take(QStringLiteral("a"), make);
    // The same key a second time within one pass stands for another item, so it gets another row.
    CorvaneLabel *a2 = rows.take(QStringLiteral("a"), make);
    rows.finish();
    QCOMPARE(made, 2);
    QVERIFY(a != a2);
    // Looking up a key that occurs twice gives the row of its first occurrence.
    QCOMPARE(rows.row(QStringLiteral("a")), a);

    // Next time each occurrence takes its own row back; a key seen less often lets one go.
    QCOMPARE(rows.take(QStringLiteral("a"), make), a);
    QCOMPARE(rows.take(QStringLiteral("a"), make), a2);
    rows.finish();
    // With a single take in this pass, the second occurrence has no item left and finish lets a2
    // go.
    QCOMPARE(rows.take(QStringLiteral("a"), make), a);
    rows.finish();
    QCOMPARE(made, 2);
    QCOMPARE(rows.size(), 1);
    // A row that is let go has no parent any more as soon as finish returns.
    QVERIFY(!a2->parent());
}

void tst_PageLayer::sectionPageUpdatesContentOnlyWhenThereIsSome()
{
    corvane::testing::FakePortal fixture;
    FakeCareApi *fake = fixture.api;
    // Set before the first load, so that load fails and the page goes through all three states:
    // loading, error, content.
    fake->failNext.insert_or_assign(QStringLiteral("GetOverview"),
                                    api::ApiError(api::ApiError::Unavailable,
                                                  QStringLiteral("The service is away.")));
    state::Portal &portal = fixture.portal;
    CountingPage page(&portal);
    // Looked up once and used for both messages, so the page has to keep this widget and change
    // its text.
    auto *placeholder = page.findChild<CorvaneEmpty *>(QStringLiteral("counting-placeholder"));
    QVERIFY(placeholder);
    QCOMPARE(page.objectName(), QStringLiteral("counting-page"));
    QVERIFY(!page.showsContent());
    QCOMPARE(placeholder->message(), QStringLiteral("Loading the count…"));
    QVERIFY(placeholder->loading());
    QCOMPARE(page.updates, 0);

    corvane::testing::wait(portal.reload()); // fails: the error shows, still no content
    // CountingPage does not listen to the portal, so the test calls refresh itself after each
    // load.
    page.refresh();
    QCOMPARE(placeholder->message(), QStringLiteral("The service is away."));
    QVERIFY(!placeholder->loading());
    QCOMPARE(page.updates, 0);

    // The failure was used up by the first reload, so this one succeeds.
    corvane::testing::wait(portal.reload());
    page.refresh();
    QVERIFY(page.showsContent());
    // Exactly one: the refresh in the constructor and the one after the failed load must not have
    // reached the content.
    QCOMPARE(page.updates, 1);
    auto *subtitle = page.findChild<CorvaneLabel *>(QStringLiteral("page-subtitle"));
    QCOMPARE(subtitle->text(), QStringLiteral("Counted"));
}

void tst_PageLayer::pagesShowExactlyTheLastList_data()
{
    QTest::addColumn<int>("list");
    // The column holds an index, since KeyedList is made of functions and is not registered as a
    // test data type. This works because keyedLists gives the same order on each call.
    const QList<KeyedList> lists = keyedLists();
    for (int i = 0; i < lists.size(); ++i)
        QTest::newRow(qPrintable(lists[i].keyPrefix)) << i;
}

void tst_PageLayer::pagesShowExactlyTheLastList()
{
    QFETCH(int, list);
    // A copy, because the list it is taken from is a temporary that ends with this statement.
    const KeyedList keyed = keyedLists().at(list);
    corvane::testing::FakePortal fixture;
    FakeCareApi *fake = fixture.api;
    state::Portal &portal = fixture.portal;
    // Two items with one id and one without, then another list.
    keyed.setReply(*fake, texts({"x", "x", ""}));
    // Loaded before the page is made, so the page has a loaded portal to start from.
    corvane::testing::wait(portal.reload());
    // Declared after the fixture and so destroyed before it: the page holds a pointer to the
    // portal.
    std::unique_ptr<QWidget> page(keyed.makePage(&portal));
    page->resize(1000, 800);
    page->show();
    keyed.load(page.get(), &portal);
    // Both items with the id x must have a row of their own.
    QTRY_COMPARE(shownNamed(page.get(), keyed.keyPrefix + u'x'), 2);
    // The item without an id makes a row whose name is the bare prefix.
    QCOMPARE(shownNamed(page.get(), keyed.keyPrefix), 1);

    keyed.setReply(*fake, texts({"y"}));
    keyed.load(page.get(), &portal);
    QTRY_COMPARE(shownNamed(page.get(), keyed.keyPrefix + u'y'), 1);
    // Counts hidden widgets too, unlike shownNamed, so an old row that was only hidden fails here.
    QCOMPARE(page->findChildren<QWidget *>(keyed.keyPrefix + u'x').size(), 0);
    QCOMPARE(page->findChildren<QWidget *>(keyed.keyPrefix).size(), 0);
}

QTEST_MAIN(tst_PageLayer)
#include "tst_page_layer.moc"
