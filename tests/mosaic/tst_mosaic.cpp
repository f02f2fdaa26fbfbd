// The mosaic, the channel sheet and the report form, through the widget tree against the
// development server's real care service on 127.0.0.1.
#include "fakes/dev_session.h"
#include "fakes/fake_care_api.h"
#include "fakes/wait.h"

#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_text_field.h"
#include "overlays/corvane_route.h"
#include "state/navigation.h"
#include "state/preferences.h"
#include "state/portal.h"
#include "state/still_cache.h"
#include "state/timing.h"
#include "state/watch_controller.h"
#include "theme/corvane_motion.h"
#include "theme/corvane_theme.h"
#include "ui/mosaic/channel_sheet.h"
#include "ui/mosaic/channel_tile.h"
#include "ui/mosaic/mosaic_page.h"
#include "ui/mosaic/mosaic_wall.h"
#include "ui/common/page_frame.h"
#include "ui/connection/report_form.h"
#include "ui/mosaic/still_view.h"

#include "dev_server.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
namespace state = corvane::state;
namespace ui = corvane::ui;
using state::Section;
using state::StillSlot;
using ui::TileFrame;

// The data tables below carry these enums as columns, and QTest keeps each cell in a QVariant, so
// addColumn and QFETCH need the types declared to the meta-type system. The macro has to stand at
// global scope and before the first use.
Q_DECLARE_METATYPE(care::Health)
Q_DECLARE_METATYPE(care::TicketState)
Q_DECLARE_METATYPE(ui::TileFrame)

namespace {

// The subtitle while nothing narrows the mosaic. The search tests expect it before any text is
// typed and again after Escape; with a filter or a search the page shows a count instead.
constexpr auto kMosaicSubtitle
    = "Every channel on your network, with its picture. A coloured frame means a problem.";

using Session = corvane::testing::DevSession;
using Window = corvane::testing::TestWindow;

// Order and repeats are kept, so comparing two of these lists checks the sequence of channels and
// not just which ones are there. Where only membership matters, the caller turns the result into a
// set.
QStringList idsOf(const api::SharedList<care::Channel> &channels)
{
    QStringList ids;
    for (const auto &c : channels)
        ids.append(QString::fromStdString(c->id()));
    return ids;
}

// Goes the way a user would: scroll the channel into view, then click its tile. The scroll has to
// come first because the grid builds tiles only near the view, so tileFor may otherwise find none.
// The sheet is looked up straight after the click with no waiting, which means the click must
// build it at once. Null means no tile or no sheet, and callers check for it.
ui::ChannelSheet *openSheet(const Window &w, ui::MosaicPage &page, const QString &channelId)
{
    page.grid()->reveal(channelId);
    auto *tile = page.grid()->tileFor(channelId);
    if (!tile)
        return nullptr;
    QTest::mouseClick(tile, Qt::LeftButton);
    auto *sheet = w.window.findChild<ui::ChannelSheet *>();
    return sheet;
}

// Needs a page with its subtitle label in the window; the result of the lookup is used without a
// check.
QString subtitleOf(const Window &w)
{
    return w.find<CorvaneLabel>(QStringLiteral("page-subtitle"))->text();
}

bool routeOpen(const Window &w)
{
    return !CorvaneRoute::routesOf(&w.window).isEmpty();
}

// Counts paints of the widgets it watches.
struct PaintCounter : QObject {
    // Counts paint events delivered, so one visible change can add several when a widget and its
    // children are all watched. The tests rely on it only to say that nothing was painted at all.
    int paints = 0;
    // Returns false so that the event goes on to its widget. The watched tiles paint as usual and
    // the counting changes nothing about what is tested.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// "a b c" as the list of its words.
QStringList words(const char *text)
{
    // Skipping empty parts makes an empty text give an empty list instead of a list with one empty
    // word.
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The bytes are stored as given and need not be a real JPEG. The cache test passes short words,
// because it compares bytes and never decodes them.
api::Shared<care::Still> still(qint64 version, const QByteArray &jpeg)
{
    auto s = std::make_shared<care::Still>();
    s->set_still_version(version);
    s->set_jpeg(jpeg.toStdString());
    return s;
}

// Nothing being fetched or decoded: what a few quiet frames leave behind.
bool settled(const state::StillCache *stills)
{
    // All three have to be zero at once: a picture that has finished its fetch may still wait for
    // its decode, so looking at the fetches alone would report quiet too early.
    return stills->inFlight() == 0 && stills->queued() == 0 && stills->decodesPending() == 0;
}

// The tiles lying wholly inside the grid's viewport.
QList<ui::ChannelTile *> tilesInView(ui::MosaicGrid *grid)
{
    // The grid also keeps tiles outside the view, so liveTiles() alone says too much. Each tile's
    // rectangle is moved into viewport coordinates and must lie there whole; a row cut by the
    // upper or lower edge is left out.
    QList<ui::ChannelTile *> shown;
    const QRect view = grid->viewport()->rect();
    for (ui::ChannelTile *tile : grid->liveTiles())
        if (view.contains(QRect(tile->mapTo(grid->viewport(), QPoint(0, 0)), tile->size())))
            shown.append(tile);
    return shown;
}

// The wall over the page's window, showing what the page shows, with the keyboard.
ui::MosaicWall *openWall(Window &w, ui::MosaicPage *page, state::Portal *portal)
{
    // The wall takes the page's selection, which is how it comes to show the same channels as the
    // mosaic. It is created as a child of the window. Null means it never became the active
    // window, and then key presses would not reach it as they do for a user.
    auto *wall = new ui::MosaicWall(portal, page->selection(), &w.window);
    wall->enter(&w.window);
    if (!QTest::qWaitForWindowActive(wall))
        return nullptr;
    return wall;
}

QString accessibleName(QObject *object)
{
    // An object without an accessible interface gives an empty name, so a comparison with the
    // expected text fails cleanly instead of following a null pointer.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// What the window last put on its (offscreen) screen, without painting anything again.
QImage onScreen(QWidget *window)
{
    // QWidget::grab() would render the widgets afresh and could show a picture that arrived after
    // the last frame. Reading the screen keeps what that frame really held.
    return window->screen()->grabWindow(window->winId()).toImage();
}

} // namespace

// Qt Test runs the private slots as test functions in the order declared, once per row where a
// matching _data slot exists, with initTestCase before them and cleanupTestCase after. Tests that
// change the server's data or count its calls make a Session of their own; the others read the
// shared one. A test that leaves a health filter or another section on the shared navigation has
// to reset it, because the next page is built on the same navigation.
class tst_Mosaic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void gridColumns_data();
    void gridColumns();
    void dashSpans_data();
    void dashSpans();

    void tilesFollowTheRules_data();
    void tilesFollowTheRules();
    void offAirEventRepaintsOnlyThatTile();
    void healthFilterShowsOnlyActiveChannelsOfThatHealth_data();
    void healthFilterShowsOnlyActiveChannelsOfThatHealth();
    void clearingTheFilterKeepsTheBundle();
    void longBundleNamesLeaveTheFilterInReach();
    void spaceAndEnterActivateTileClearAndChoice_data();
    void spaceAndEnterActivateTileClearAndChoice();
    void bundleChooserFollowsTheBundleCount_data();
    void bundleChooserFollowsTheBundleCount();
    void vanishedBundleStaysChosenAndShowsNothing();
    void onlyTilesInViewAreBuilt();
    void searchNarrowsWithTheFilters_data();
    void searchNarrowsWithTheFilters();
    void findFocusesTheSearchAndEscapeClearsIt();
    void liveHealthEventWhileSearching();
    void keyboardWalksTheGridInOrderAfterScrolling();

    void sheetFollowsTheChannelUntilItIsGone();
    void followingTheTicketClosesTheSheet();
    void reportTellsAlreadyOpenFromCreated_data();
    void reportTellsAlreadyOpenFromCreated();
    void channelReportSendsTrimmedDetails_data();
    void channelReportSendsTrimmedDetails();
    void failedReportKeepsTheDetails();
    void reportChoicesAreOneGroupForEveryInput();
    void reusedTileKeepsItsKey();
    void repeatedAndEmptyIdsEachKeepATile();
    void scrollBarSettlesWhereTheWidthDecidesTheHeight();
    void scrolledInTilesShowTheirPictureInTheirFirstFrame();
    void stillsHeldStayBoundedScrollingThroughTwoThousand();
    void releasedStillIsFetchedAgainButNeverOlder();
    void picturesDecodeWhateverTheirFormat_data();
    void picturesDecodeWhateverTheirFormat();

    void wallLayoutFitsTheArea_data();
    void wallLayoutFitsTheArea();
    void wallShowsTheMosaicsChoiceAndLeavesTheWindowAsItWas_data();
    void wallShowsTheMosaicsChoiceAndLeavesTheWindowAsItWas();
    void wallTurnsPagesByKeyAndOnItsOwn();
    void wallTurnIntervalIsRemembered_data();
    void wallTurnIntervalIsRemembered();
    void wallNamesChannelsOffAirOnOtherPages();
    void wallDrawsAttentionToAChannelThatFailsWhileShown_data();
    void wallDrawsAttentionToAChannelThatFailsWhileShown();
    void wallLiveEventTouchesOneTile();
    void wallSaysWhenLiveUpdatesPause();

private:
    std::unique_ptr<Session> _shared; // read-only tests share it
    QTemporaryDir _config;            // the settings the wall remembers its interval in
};

void tst_Mosaic::initTestCase()
{
    // Must come before anything creates a QSettings, since Qt works out its settings directory
    // from this variable at first use. Without it the wall tests would read and overwrite the
    // settings of whoever runs them.
    qputenv("XDG_CONFIG_HOME", _config.path().toLocal8Bit());
    // Fixes motion to on whatever the desktop prefers, so the pulsing test has a pulse to see. The
    // reduced case sets its own override.
    CorvaneMotion::setReducedOverride(false);
    // Shortens the application's scaled waits a hundredfold: a page turn of 10 s takes about 100
    // ms here. Code that waits for such a time has to go through Timing::scaled too.
    state::Timing::setFactor(0.01);
    // The pixel checks compare with CorvanePalette::light(), so the theme must not follow the
    // system.
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
    // The channel that is off also has an open ticket: its tile must still show none. One name
    // carries accents, for the search.
    _shared = std::make_unique<Session>(24, 4, [](devserver::PortalData &data) {
        data.channel("ch-6")->set_open_ticket_id("T-1002");
        data.channel("ch-20")->set_name("T\u00e9l\u00e9 Qu\u00e9bec");
    });
    // Loading is asynchronous. Waiting here lets the tests that use the shared session start from
    // a full channel list without waiting themselves.
    QTRY_VERIFY(_shared->portal->loaded());
}

void tst_Mosaic::cleanupTestCase()
{
    // The session goes first, while the shortened timing it ran under still holds. The factor is
    // process-wide, so it is put back afterwards.
    _shared.reset();
    state::Timing::setFactor(1.0);
}

// A tile is at most 240 px wide with 12 px between tiles, and the grid takes the fewest columns
// that respect that. The tiles then share the width left after the gaps, so it has no unused strip
// at the right.
void tst_Mosaic::gridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("tileWidth");
    QTest::newRow("one tile exactly") << 240 << 1 << qreal(240);
    // 240 px still fits one tile. At 241 a single tile would be too wide, so there are two, each
    // (241 - 12) / 2 = 114.5 px.
    QTest::newRow("one px more splits") << 241 << 2 << qreal(114.5);
    QTest::newRow("four full tiles") << 4 * 240 + 3 * 12 << 4 << qreal(240);
    // Four full tiles with their gaps take 996 px, so 1000 px needs a fifth column: (1000 - 4 *
    // 12) / 5 = 190.4 px each.
    QTest::newRow("1000 px") << 1000 << 5 << qreal(190.4);
    QTest::newRow("narrow") << 100 << 1 << qreal(100);
}

void tst_Mosaic::gridColumns()
{
    QFETCH(int, width);
    QTEST(ui::MosaicGrid::columnsFor(width), "columns");
    QFETCH(qreal, tileWidth);
    // QCOMPARE compares floating-point values with a relative tolerance, so a width such as 190.4,
    // which has no exact binary form, still matches.
    QCOMPARE(ui::MosaicGrid::tileWidthFor(width), tileWidth);
    QVERIFY(ui::MosaicGrid::tileWidthFor(width) <= ui::MosaicGrid::kMaxTileWidth);
}

// A dash of 6 and a gap of 4 repeat every 10 along the edge. The last dash is cut where the edge
// ends, and a gap at the end adds no span.
void tst_Mosaic::dashSpans_data()
{
    QTest::addColumn<qreal>("length");
    QTest::addColumn<QList<QPair<qreal, qreal>>>("spans");
    using Spans = QList<QPair<qreal, qreal>>;
    QTest::newRow("empty") << qreal(0) << Spans{};
    QTest::newRow("shorter than a dash") << qreal(4) << Spans{{0, 4}};
    // Dashes start at 0, 10 and 20. A length of 18 ends in the gap after 16, so there are two
    // spans; 25 reaches the third dash, which is cut from 26 to 25.
    QTest::newRow("ends in a gap") << qreal(18) << Spans{{0, 6}, {10, 16}};
    QTest::newRow("ends in a dash") << qreal(25) << Spans{{0, 6}, {10, 16}, {20, 25}};
}

void tst_Mosaic::dashSpans()
{
    QFETCH(qreal, length);
    QTEST(ui::DashedBorderPainter::spans(length), "spans");
}

// An empty chipKey means that none of the three chips may show, and an empty ticketText that there
// is no ticket chip. The keys are the first part of the chips' object names; the channel id is the
// rest.
void tst_Mosaic::tilesFollowTheRules_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<TileFrame>("frame");
    QTest::addColumn<QString>("chipKey");
    QTest::addColumn<QString>("chipText");
    QTest::addColumn<QString>("ticketText");
    QTest::addColumn<bool>("dimmed");
    QTest::addColumn<QString>("description"); // what a screen reader says beyond the name
    QTest::newRow("working") << "ch-1" << TileFrame::Plain << ""
                             << ""
                             << "" << false << "Working";
    // On the mosaic a channel with problems is told by its frame and its spoken description, with
    // no chip for its health. The wall differs and names this state with a chip as well.
    QTest::newRow("having problems, ticket")
        << "ch-2" << TileFrame::Degraded << ""
        << ""
        << "T-1002, Corvane is on it" << false << "Having problems, T-1002, Corvane is on it";
    QTest::newRow("off air, ticket")
        << "ch-3" << TileFrame::OffAir << "offair-"
        << "Off air"
        << "T-1001, Corvane is on it" << false << "Off air, T-1001, Corvane is on it";
    QTest::newRow("not known") << "ch-4" << TileFrame::Unknown << "unknown-"
                               << "Not known"
                               << "" << false << "Not known";
    // Being off on the network wins over everything else: the frame is plain, the tile is dimmed,
    // and neither the chip nor the description mentions the ticket that initTestCase gave this
    // channel.
    QTest::newRow("off with a ticket") << "ch-6" << TileFrame::Plain << "inactive-"
                                       << "Off on your network"
                                       << "" << true << "Off on your network";
}

void tst_Mosaic::tilesFollowTheRules()
{
    QFETCH(QString, id);
    QFETCH(QString, chipKey);
    QFETCH(QString, ticketText);
    ui::MosaicPage *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    ui::ChannelTile *tile = w.find<ui::ChannelTile>(QStringLiteral("tile-") + id);
    QVERIFY(tile);
    QTEST(tile->frame(), "frame");
    QTEST(tile->isDimmed(), "dimmed");
    QTEST(tile->accessibleDescription(), "description");
    // All three chips are tried for every row, so a chip that shows when it should not fails the
    // test as much as a missing one. A chip that was never built and one that is hidden both count
    // as not shown.
    for (const char *key : {"offair-", "unknown-", "inactive-"}) {
        auto *chip = w.find<ui::TileChip>(QLatin1String(key) + id);
        QCOMPARE(chip != nullptr && chip->isVisible(), chipKey == QLatin1String(key));
        if (chip)
            QTEST(chip->text(), "chipText");
    }
    auto *ticket = w.find<ui::TileChip>(QStringLiteral("ticket-") + id);
    QCOMPARE(ticket != nullptr && ticket->isVisible(), !ticketText.isEmpty());
    if (ticket)
        QCOMPARE(ticket->text(), ticketText);
    QVERIFY(tile->cursor().shape() == Qt::PointingHandCursor);
    // The signal carries the channel id, which is what the page needs to open the right sheet, so
    // both the number of signals and their argument are checked.
    QSignalSpy opened(tile, &ui::ChannelTile::opened); // the keyboard opens it too
    tile->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tile, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), id);
    QVERIFY(tile->width() <= ui::MosaicGrid::kMaxTileWidth);
    // The height is 9/16 of the width, for example 135 px for 240. Widget sizes are whole pixels,
    // so up to one pixel of rounding is allowed.
    QVERIFY(qAbs(tile->width() * 9.0 / 16.0 - tile->height()) <= 1.0);
}

void tst_Mosaic::offAirEventRepaintsOnlyThatTile()
{
    // The event changes a channel on the server, so the shared session cannot be used.
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    const QList<ui::ChannelTile *> tiles = page->grid()->liveTiles();
    QVERIFY(tiles.size() > 4);
    // Let every picture arrive first, so that only the event can cause a paint.
    QTRY_VERIFY(std::all_of(tiles.begin(), tiles.end(),
                            [](auto *t) { return t->stillView()->hasPicture(); }));
    QCoreApplication::processEvents(); // the paints those pictures asked for are done
    ui::ChannelTile *tile = page->grid()->tileFor(QStringLiteral("ch-1"));
    QCOMPARE(tile->frame(), TileFrame::Plain);

    PaintCounter others;
    for (ui::ChannelTile *t : tiles) {
        if (t == tile)
            continue;
        // An event filter sees only the events of the object it is installed on. A child widget
        // gets its own paint events, so each child needs the filter as well as the tile.
        for (QWidget *child : t->findChildren<QWidget *>())
            child->installEventFilter(&others);
        t->installEventFilter(&others);
    }
    QVERIFY(
        s.server.setChannelHealth("ch-1", care::HEALTH_OFF_AIR, "No signal from the broadcaster."));
    // The event travels from the server through the portal to the tile, so the new frame is polled
    // for.
    QTRY_COMPARE(tile->frame(), TileFrame::OffAir);
    auto *chip = w.find<ui::TileChip>(QStringLiteral("offair-ch-1"));
    QVERIFY(chip && chip->isVisible());
    QCOMPARE(chip->text(), QStringLiteral("Off air"));
    // Comparing pointers rules out a grid that rebuilds its tiles on each event. That would look
    // the same here but would cost the tile its focus and a repaint.
    QCOMPARE(page->grid()->tileFor(QStringLiteral("ch-1")), tile); // the same tile, not rebuilt
    // The frame's top edge is the danger colour.
    QTRY_COMPARE(tile->grab().toImage().pixelColor(tile->width() / 2, 1),
                 CorvanePalette::light().danger);
    // Paints already requested are delivered before the count is read; otherwise a needless
    // repaint of another tile could still be waiting in the queue and go unnoticed.
    QCoreApplication::processEvents();
    QCOMPARE(others.paints, 0);
}

void tst_Mosaic::healthFilterShowsOnlyActiveChannelsOfThatHealth_data()
{
    QTest::addColumn<care::Health>("health");
    QTest::newRow("working") << care::HEALTH_OK;
    QTest::newRow("having problems") << care::HEALTH_DEGRADED;
    QTest::newRow("off air") << care::HEALTH_OFF_AIR;
}

// The expected channels are worked out afresh from the session's channel list by the rule itself:
// active and of exactly this health. Sets are compared, as the order is not the point here.
void tst_Mosaic::healthFilterShowsOnlyActiveChannelsOfThatHealth()
{
    QFETCH(care::Health, health);
    auto *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    _shared->navigation.go(Section::Mosaic, health);
    std::set<QString> expected;
    for (const auto &c : _shared->channels())
        if (c.active() && c.health() == health)
            expected.insert(QString::fromStdString(c.id()));
    const QStringList shown = idsOf(page->grid()->channels());
    QCOMPARE(std::set<QString>(shown.begin(), shown.end()), expected);
    if (health == care::HEALTH_OK)
        QVERIFY(!shown.contains(QStringLiteral("ch-6"))); // off, though its health is OK
    auto *banner = w.find<CorvaneBanner>(QStringLiteral("mosaic-filter"));
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->width(), ui::MosaicPage::kFilterWidth);
    // The shared navigation would otherwise carry the filter into the next test, whose page would
    // open already narrowed.
    _shared->navigation.reset();
}

// The bundle and the health filter are separate choices. The test sets both, clears the filter
// through its own button, and expects the bundle to stay, both in the page and in the chooser.
void tst_Mosaic::clearingTheFilterKeepsTheBundle()
{
    auto *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    auto *chooser = w.find<CorvaneSegmented>(QStringLiteral("mosaic-bundle"));
    QVERIFY(chooser);
    // Each segment is named "segment-" followed by its value, and the value is the bundle's id.
    QTest::mouseClick(chooser->findChild<QWidget *>(QStringLiteral("segment-bundle-2")),
                      Qt::LeftButton);
    QCOMPARE(page->selectedBundle(), QStringLiteral("bundle-2"));

    _shared->navigation.go(Section::Mosaic, care::HEALTH_OK);
    auto *banner = w.find<CorvaneBanner>(QStringLiteral("mosaic-filter"));
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->text(), QStringLiteral("Showing only: Working"));
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("mosaic-filter-clear")), Qt::LeftButton);

    QVERIFY(!_shared->navigation.health());
    QVERIFY(!banner->isVisible());
    QCOMPARE(page->selectedBundle(), QStringLiteral("bundle-2"));
    QCOMPARE(chooser->selected(), QStringLiteral("bundle-2"));
    QCOMPARE(idsOf(page->grid()->channels()),
             idsOf(_shared->portal->channelsOf(QStringLiteral("bundle-2"))));
    // Guards the comparison above, which two empty lists would also pass.
    QVERIFY(page->grid()->channels().size() > 0);
}

void tst_Mosaic::longBundleNamesLeaveTheFilterInReach()
{
    // Five bundles is the largest number still shown as segments; with six the page uses a select.
    // That makes it the case where long names take the most width.
    Session s(24, 5, [](devserver::PortalData &data) {
        for (auto &bundle : data.bundles)
            bundle.set_name(bundle.name() + " with a name far longer than any tab should be");
    });
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page, {900, 600});
    s.navigation.go(Section::Mosaic, care::HEALTH_OK);
    auto *chooser = w.find<CorvaneSegmented>(QStringLiteral("mosaic-bundle"));
    QVERIFY(chooser);
    QVERIFY(chooser->width() < chooser->sizeHint().width()); // shrunk: its labels elide
    auto *clear = w.find<QWidget>(QStringLiteral("mosaic-filter-clear"));
    QTRY_VERIFY(clear->isVisible());
    // The button's rectangle is mapped into the window and must lie inside it whole. A click sent
    // to a widget reaches it even when it is pushed past the edge, so the click alone would not
    // show that a user can reach it.
    const QRect box(clear->mapTo(&w.window, QPoint(0, 0)), clear->size());
    QVERIFY2(w.window.rect().contains(box), qPrintable(QString::number(box.right())));
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(!s.navigation.health());
}

// Three controls times three keys give nine rows. Qt reports the main Return key and the Enter key
// of the number pad as different keys, so a control that handles just one of them fails a row.
void tst_Mosaic::spaceAndEnterActivateTileClearAndChoice_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    const QList<QPair<const char *, int>> keys{{"Space", Qt::Key_Space},
                                               {"Return", Qt::Key_Return},
                                               {"Enter", Qt::Key_Enter}};
    for (const char *control : {"tile", "clear", "report choice"})
        for (const auto &[name, key] : keys)
            QTest::addRow("%s, %s", control, name) << QString::fromLatin1(control) << key;
}

void tst_Mosaic::spaceAndEnterActivateTileClearAndChoice()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    if (control == QLatin1String("report choice")) {
        auto *form = new ui::ReportForm(_shared->portal.get(), &_shared->navigation,
                                        care::TICKET_TOPIC_CONNECTION, nullptr);
        Window w(form, {480, 400});
        // Deliberately not the first choice, which the form selects on its own: a key that did
        // nothing would then leave the wrong text and fail.
        const QString other = QStringLiteral("Some receivers are not working");
        auto *choice = w.find<QWidget>(QStringLiteral("report-choice-") + other);
        QVERIFY(choice);
        // The focus reason says that the keyboard brought the focus here. A control can draw its
        // focus ring for this reason and leave it out after a mouse click.
        choice->setFocus(Qt::TabFocusReason);
        QTest::keyClick(choice, Qt::Key(key));
        QCOMPARE(form->choice(), other);
        return;
    }
    auto *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    if (control == QLatin1String("tile")) {
        auto *tile = w.find<ui::ChannelTile>(QStringLiteral("tile-ch-2"));
        QVERIFY(tile);
        QSignalSpy opened(tile, &ui::ChannelTile::opened);
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key(key));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("ch-2"));
        return;
    }
    _shared->navigation.go(Section::Mosaic, care::HEALTH_OK);
    auto *clear = w.find<QWidget>(QStringLiteral("mosaic-filter-clear"));
    QVERIFY(clear && clear->isVisible());
    clear->setFocus(Qt::TabFocusReason);
    // Keyboard focus shows as the accent ring round the button.
    const QPoint top = clear->mapTo(&w.window, QPoint(clear->width() / 2, 1));
    QTRY_COMPARE(w.window.grab().toImage().pixelColor(top), CorvanePalette::light().accent);
    QTest::keyClick(clear, Qt::Key(key));
    // The result is kept and the navigation reset before the check, because a failing QVERIFY
    // returns at once and would leave the filter on the shared navigation.
    const bool cleared = !_shared->navigation.health().has_value();
    _shared->navigation.reset();
    QVERIFY(cleared);
}

// The limit lies between these two rows: up to five bundles are segments side by side, from six on
// they go into a drop-down.
void tst_Mosaic::bundleChooserFollowsTheBundleCount_data()
{
    QTest::addColumn<int>("bundles");
    QTest::addColumn<bool>("select");
    QTest::newRow("5: segmented") << 5 << false;
    QTest::newRow("6: select") << 6 << true;
}

void tst_Mosaic::bundleChooserFollowsTheBundleCount()
{
    QFETCH(int, bundles);
    QFETCH(bool, select);
    Session s(24, bundles);
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    // Both choosers carry the same object name and the type tells them apart. The one not in use
    // may be hidden or may not exist.
    auto *segmented = w.find<CorvaneSegmented>(QStringLiteral("mosaic-bundle"));
    auto *selectBox = w.find<CorvaneSelect>(QStringLiteral("mosaic-bundle"));
    QCOMPARE(selectBox != nullptr && selectBox->isVisible(), select);
    QCOMPARE(segmented != nullptr && segmented->isVisible(), !select);
    // "All" is the first entry in either chooser, ahead of the bundles in the portal's order,
    // which is why the count at the end is one more than the number of bundles.
    QStringList labels{QStringLiteral("All")};
    for (const auto &b : s.portal->bundles())
        labels.append(QString::fromStdString(b->name()));
    QStringList shown;
    if (select) {
        for (const auto &[value, label] : selectBox->options())
            shown.append(label);
        QCOMPARE(selectBox->currentLabel(), QStringLiteral("All"));
    } else {
        for (auto *segment : segmented->segments())
            shown.append(segment->text());
    }
    QCOMPARE(shown, labels);
    QCOMPARE(shown.size(), bundles + 1);
}

void tst_Mosaic::vanishedBundleStaysChosenAndShowsNothing()
{
    // Six bundles, so the page starts with the select and changes to segments once one bundle is
    // gone.
    Session s(24, 6);
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    auto *selectBox = w.find<CorvaneSelect>(QStringLiteral("mosaic-bundle"));
    QTest::mouseClick(selectBox, Qt::LeftButton);
    QWidget *item = nullptr;
    // The menu's entries are numbered from 0 and "All" is the first, so entry 6 is the sixth
    // bundle. The menu is polled for, and the entry is assigned inside the condition so that the
    // pointer is there for the click.
    QTRY_VERIFY((item = w.find<QWidget>(QStringLiteral("menu-item-6"))));
    QTest::mouseClick(item, Qt::LeftButton);
    QTRY_COMPARE(page->selectedBundle(), QStringLiteral("bundle-6"));
    QVERIFY(!page->grid()->channels().isEmpty());

    // The bundle's channels go with it, so none is left pointing at a bundle that no longer
    // exists. The update changes the server alone; the reload after it brings the portal in step.
    s.server.update([](devserver::PortalData &data) {
        std::erase_if(data.bundles, [](const care::Bundle &b) { return b.id() == "bundle-6"; });
        std::erase_if(data.channels,
                      [](const care::Channel &c) { return c.bundle_id() == "bundle-6"; });
    });
    s.reload();
    // The page keeps the lost choice and does not fall back to "All", which would suddenly fill
    // the screen with channels nobody asked for.
    QCOMPARE(page->selectedBundle(), QStringLiteral("bundle-6"));
    // Five bundles left: the chooser is segmented again, with nothing selected.
    auto *segmented = w.find<CorvaneSegmented>(QStringLiteral("mosaic-bundle"));
    QVERIFY(segmented && segmented->isVisible());
    QCOMPARE(segmented->selectedIndex(), -1);
    auto *none = w.find<CorvaneEmpty>(QStringLiteral("mosaic-empty"));
    QVERIFY(none->isVisible());
    QCOMPARE(none->message(), QStringLiteral("No channels to show."));
}

void tst_Mosaic::onlyTilesInViewAreBuilt()
{
    Session s(2000, 8);
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    ui::MosaicGrid *grid = page->grid();
    QCOMPARE(grid->channels().size(), 2000);
    // A viewport touches at most two rows more than its height divided by the row pitch, and one
    // further row is built on either side, hence the 4. With a viewport of 600 px and tiles 107 px
    // high that is 600 / 119 = 5, plus 4: nine rows, or 45 tiles at five columns, out of 2000
    // channels.
    const int rowsInView = int(grid->viewport()->height() / (grid->tileSize().height() + 12)) + 4;
    const auto built = w.window.findChildren<ui::ChannelTile *>();
    QVERIFY2(built.size() <= rowsInView * grid->columns(),
             qPrintable(QString::number(built.size())));

    // Reading order: the first tiles sit left to right along the top row.
    const QStringList ids = idsOf(grid->channels());
    for (int i = 1; i < grid->columns(); ++i)
        QVERIFY(grid->tileFor(ids[i - 1])->x() < grid->tileFor(ids[i])->x());

    // One jump to the end leaves no tile of the old view in place, so each tile there has to be
    // handed to another channel.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QVERIFY(grid->tileFor(ids.last()));
    QVERIFY(!grid->tileFor(ids.first()));
    // The search through the widget tree also finds tiles that are hidden, so an equal count means
    // the jump made no new ones and left no extra ones behind.
    QCOMPARE(w.window.findChildren<ui::ChannelTile *>().size(), built.size()); // reused, not added
}

// Text, bundle and health narrow together: a channel must pass all that are set. The subtitle
// counts against the chosen bundle when there is one and against the whole network otherwise, even
// with a health filter.
void tst_Mosaic::searchNarrowsWithTheFilters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bundle"); // empty: all
    QTest::addColumn<int>("health");     // 0: no health filter
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("subtitle");
    const QString all = QStringLiteral("Showing %1 of 24 channels.");
    QTest::newRow("any letter case") << "CITY"
                                     << "" << 0 << words("ch-2") << all.arg(1);
    QTest::newRow("spaces around") << "  city news "
                                   << "" << 0 << words("ch-2") << all.arg(1);
    // The name of this channel was given accents in initTestCase. The next row has the accent in
    // the typed text instead, so accents are ignored on both sides of the comparison.
    QTest::newRow("accents in the name") << "tele quebec"
                                         << "" << 0 << words("ch-20") << all.arg(1);
    QTest::newRow("accents in the text")
        << QStringLiteral("SPORT ON\u00c9") << "" << 0 << words("ch-3") << all.arg(1);
    QTest::newRow("part of a name") << "sport"
                                    << "" << 0 << words("ch-3 ch-15") << all.arg(2);
    // Digits match the beginning of a channel number. With "40" six channels are found; with "4"
    // in the next row ch-14 joins them, as the same text is tried against numbers and names.
    QTest::newRow("number prefix")
        << "40"
        << "" << 0 << words("ch-19 ch-20 ch-21 ch-22 ch-23 ch-24") << all.arg(6);
    QTest::newRow("number or name")
        << "4"
        << "" << 0 << words("ch-14 ch-19 ch-20 ch-21 ch-22 ch-23 ch-24") << all.arg(7);
    QTest::newRow("a number's middle is no prefix") << "05"
                                                    << "" << 0 << QStringList() << all.arg(0);
    QTest::newRow("with a bundle")
        << "sport"
        << "bundle-1" << 0 << words("ch-3") << QStringLiteral("Showing 1 of 6 channels.");
    QTest::newRow("with off air") << "10"
                                  << "" << int(care::HEALTH_OFF_AIR) << words("ch-3") << all.arg(1);
    // ch-6 has a working health but is off on the network, and the health filter takes active
    // channels only.
    QTest::newRow("with working: the channel that is off stays out")
        << "10"
        << "" << int(care::HEALTH_OK) << words("ch-1 ch-5") << all.arg(2);
    QTest::newRow("nothing found")
        << "zzz"
        << "bundle-2" << 0 << QStringList() << QStringLiteral("Showing 0 of 6 channels.");
}

void tst_Mosaic::searchNarrowsWithTheFilters()
{
    QFETCH(QString, text);
    QFETCH(QString, bundle);
    QFETCH(int, health);
    QFETCH(QStringList, shown);
    auto *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    // Taken before anything is chosen, so the page is known to start with the plain subtitle and
    // the count that follows comes from the search.
    QCOMPARE(subtitleOf(w), QString::fromUtf8(kMosaicSubtitle));
    if (!bundle.isEmpty()) {
        auto *chooser = w.find<CorvaneSegmented>(QStringLiteral("mosaic-bundle"));
        QTest::mouseClick(chooser->findChild<QWidget *>(QStringLiteral("segment-") + bundle),
                          Qt::LeftButton);
    }
    if (health != 0)
        _shared->navigation.go(Section::Mosaic, care::Health(health));
    auto *field = w.find<CorvaneTextField>(QStringLiteral("mosaic-search"));
    QVERIFY(field && field->isVisible());
    QTest::keyClicks(field->lineEdit(), text);
    // Everything is read into locals first, then the navigation is reset, and only then do the
    // comparisons start. A failing comparison returns from the test, and the next row must not
    // inherit its health filter.
    const QStringList found = idsOf(page->grid()->channels());
    const QString subtitle = subtitleOf(w);
    const bool emptyShown = w.find<CorvaneEmpty>(QStringLiteral("mosaic-empty"))->isVisible();
    const QString emptyText = w.find<CorvaneEmpty>(QStringLiteral("mosaic-empty"))->message();
    _shared->navigation.reset();
    QCOMPARE(found, shown);
    QTEST(subtitle, "subtitle");
    QCOMPARE(emptyShown, shown.isEmpty());
    if (shown.isEmpty())
        QCOMPARE(emptyText, QStringLiteral("No channel matches \u201c%1\u201d.").arg(text));
}

void tst_Mosaic::findFocusesTheSearchAndEscapeClearsIt()
{
    auto *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    // A shortcut is delivered in the active window only, so the window has to be active before the
    // key sequence is sent.
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto *tile = w.find<ui::ChannelTile>(QStringLiteral("tile-ch-1"));
    tile->setFocus(Qt::TabFocusReason);
    auto *field = w.find<CorvaneTextField>(QStringLiteral("mosaic-search"));
    // Either the field or the line edit inside it may carry the name for a screen reader; one of
    // them must.
    QVERIFY(!field->accessibleName().isEmpty() || !field->editor()->accessibleName().isEmpty());

    // The focus starts on a tile, so this shows the shortcut working while the grid has the
    // keyboard. The standard Find sequence is used, so the test follows the platform's own key.
    QTest::keySequence(&w.window, QKeySequence(QKeySequence::Find));
    QTRY_VERIFY(field->editor()->hasFocus());
    QTest::keyClicks(field->editor(), QStringLiteral("sport"));
    QCOMPARE(page->grid()->channels().size(), 2);
    // Escape empties the field, which puts all 24 channels and the plain subtitle back without a
    // further step.
    QTest::keyClick(field->editor(), Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QCOMPARE(page->grid()->channels().size(), 24);
    QCOMPARE(subtitleOf(w), QString::fromUtf8(kMosaicSubtitle));
}

void tst_Mosaic::liveHealthEventWhileSearching()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    auto *field = w.find<CorvaneTextField>(QStringLiteral("mosaic-search"));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("sport"));
    const QStringList sports{QStringLiteral("ch-3"), QStringLiteral("ch-15")};
    // Both matches come in the order of the channel list, not by how well they match.
    QCOMPARE(idsOf(page->grid()->channels()), sports);

    // The search keeps the channel; its tile turns red where it stands.
    QVERIFY(s.server.setChannelHealth("ch-15", care::HEALTH_OFF_AIR, "The feed is down."));
    QTRY_COMPARE(page->grid()->tileFor(QStringLiteral("ch-15"))->frame(), TileFrame::OffAir);
    QCOMPARE(idsOf(page->grid()->channels()), sports);

    // With a health filter as well, the event moves the channel in and out.
    s.navigation.go(Section::Mosaic, care::HEALTH_OK);
    // Checked with no waiting: the filter applies as soon as the navigation changes. Nothing is
    // left because ch-3 was off air from the start and ch-15 has just become so.
    QVERIFY(page->grid()->channels().isEmpty());
    QVERIFY(w.find<CorvaneEmpty>(QStringLiteral("mosaic-empty"))->isVisible());
    QVERIFY(s.server.setChannelHealth("ch-15", care::HEALTH_OK, ""));
    // The event makes ch-15 pass the health filter while the search still holds, so it comes back
    // in without anyone touching the page.
    QTRY_COMPARE(idsOf(page->grid()->channels()), QStringList{QStringLiteral("ch-15")});
    QCOMPARE(subtitleOf(w), QStringLiteral("Showing 1 of 24 channels."));
    QCOMPARE(field->text(), QStringLiteral("sport"));
}

void tst_Mosaic::keyboardWalksTheGridInOrderAfterScrolling()
{
    Session s(300, 4);
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    ui::MosaicGrid *grid = page->grid();
    const QStringList ids = idsOf(grid->channels());
    const int columns = grid->columns();
    QVERIFY(columns > 1);
    // Scroll away and back: the tiles at the top now are recycled ones.
    QScrollBar *bar = grid->verticalScrollBar();
    // Going to the middle and back hands the top tiles to other channels and back again. Their
    // order as child widgets then no longer follows the channels, and a Tab order taken from it
    // would jump about.
    bar->setValue(bar->maximum() / 2);
    bar->setValue(0);

    // An empty id means that the focus is somewhere other than on a tile.
    auto focusedId = [] {
        auto *tile = qobject_cast<ui::ChannelTile *>(QApplication::focusWidget());
        return tile ? tile->channelId() : QString();
    };
    // Uses the focused widget without a check and expects it to lie inside the grid, so it is
    // called only after focusedId() has confirmed a tile.
    auto inView = [grid] {
        QWidget *tile = QApplication::focusWidget();
        const QRect box(tile->mapTo(grid->viewport(), QPoint(0, 0)), tile->size());
        return grid->viewport()->rect().contains(box);
    };
    grid->setFocus(Qt::TabFocusReason); // Tab into the grid lands on its first tile
    QCOMPARE(focusedId(), ids.first());
    // Four screens' worth of tiles. With 5 columns and 5 whole rows that is 100 steps, so the walk
    // has to scroll several times while staying well within the 300 channels.
    const int steps = 4 * columns * int(grid->viewport()->height() / grid->tileSize().height());
    for (int i = 1; i <= steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedId(), ids[i]);
        QVERIFY(inView());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusedId(), ids[steps - 1]);

    struct Move {
        Qt::Key key;
        qsizetype to;
    };
    // The last Shift+Tab went one back, so the moves start from the tile before the furthest one
    // reached.
    const qsizetype at = steps - 1;
    // Each move starts where the one before it ended, so their order matters: down and up return
    // to the start, and so do right and left. After End a further Down stays on the last channel,
    // and after Home both Up and Left stay on the first; nothing wraps round.
    for (const Move &move : {Move{Qt::Key_Down, at + columns}, Move{Qt::Key_Up, at},
                             Move{Qt::Key_Right, at + 1}, Move{Qt::Key_Left, at},
                             Move{Qt::Key_End, ids.size() - 1}, Move{Qt::Key_Down, ids.size() - 1},
                             Move{Qt::Key_Home, 0}, Move{Qt::Key_Up, 0}, Move{Qt::Key_Left, 0}}) {
        QTest::keyClick(QApplication::focusWidget(), move.key);
        QCOMPARE(focusedId(), ids[move.to]);
        QVERIFY(inView());
    }
    // Backtab from the first tile leaves the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(focusedId().isEmpty());
    // An empty id would also fit a focus on the grid itself or its viewport, so being outside the
    // grid is checked on its own.
    QVERIFY(!grid->isAncestorOf(QApplication::focusWidget()));
}

void tst_Mosaic::sheetFollowsTheChannelUntilItIsGone()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    // A copy, not a reference: the channel is removed from the server later in the test, and the
    // expected title and bundle must not depend on the portal's record.
    const care::Channel channel = *s.portal->channelById(QStringLiteral("ch-2"));
    ui::ChannelSheet *sheet = openSheet(w, *page, QStringLiteral("ch-2"));
    QVERIFY(sheet);
    QCOMPARE(sheet->sheetWidth(), ui::ChannelSheet::kWidth);
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sheet-title"))->text(),
             QString::number(channel.number()) + QStringLiteral("  ")
                 + QString::fromStdString(channel.name()));
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sheet-subtitle"))->text(),
             QString::fromStdString(s.server.data().bundle(channel.bundle_id())->name()));
    // The badge found here is read again after the live event, so the sheet has to update the same
    // badge and not build a new one.
    auto *health = sheet->findChild<CorvaneBadge *>(QStringLiteral("channel-health"));
    QCOMPARE(health->text(), QStringLiteral("Having problems"));
    QCOMPARE(health->tone(), CorvaneTone::Warning);
    QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("channel-since"))->isVisible());
    QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("channel-reason"))->isVisible());
    QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("channel-open-ticket"))->isVisible());
    QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("channel-already-open"))->isVisible());
    QCOMPARE(sheet->picture()->frame(), TileFrame::Degraded);

    // Reporting replaces the button and the note with the form.
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("channel-report")), Qt::LeftButton);
    QVERIFY(sheet->reportForm() && sheet->reportForm()->isVisible());
    QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("channel-already-open"))->isVisible());

    // The form is open by now. The event must change the picture and the badge beneath it without
    // closing the sheet.
    QVERIFY(s.server.setChannelHealth("ch-2", care::HEALTH_OFF_AIR, "No signal."));
    QTRY_COMPARE(sheet->picture()->frame(), TileFrame::OffAir);
    QCOMPARE(health->text(), QStringLiteral("Off air"));

    // Unlike the health change, the removal reaches the portal through the reload. The sheet is
    // still open and has to replace its contents with a notice, as its channel no longer exists.
    s.server.update([](devserver::PortalData &data) {
        std::erase_if(data.channels, [](const care::Channel &c) { return c.id() == "ch-2"; });
    });
    s.reload();
    QVERIFY(sheet->isGone());
    QCOMPARE(sheet->sheetWidth(), ui::ChannelSheet::kGoneWidth);
    QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sheet-title"))->text(),
             QStringLiteral("Channel"));
    auto *gone = sheet->findChild<QLabel *>(QStringLiteral("channel-gone"));
    QVERIFY(gone->isVisible());
    QCOMPARE(gone->text(), QStringLiteral("This channel is no longer on your network."));
    // sheetWidth() gives the width the sheet is heading for and is right at once. The widget's own
    // width is polled for, as it may take a few frames to get there.
    QTRY_COMPARE(sheet->width(), ui::ChannelSheet::kGoneWidth);

    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("channel-close")), Qt::LeftButton);
    QVERIFY(!routeOpen(w));
}

void tst_Mosaic::followingTheTicketClosesTheSheet()
{
    auto *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    ui::ChannelSheet *sheet = openSheet(w, *page, QStringLiteral("ch-3"));
    QVERIFY(sheet);
    QCOMPARE(sheet->findChild<CorvaneBadge *>(QStringLiteral("channel-ticket"))->text(),
             QStringLiteral("T-1001, Corvane is on it"));
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("channel-open-ticket")),
                      Qt::LeftButton);
    // The sheet has to be gone by the time the click returns, or it would lie over the section
    // that the link leads to.
    QVERIFY(!routeOpen(w));
    QCOMPARE(_shared->navigation.section(), Section::Tickets);
    QCOMPARE(_shared->navigation.ticketId(), std::optional<QString>(QStringLiteral("T-1001")));
    _shared->navigation.reset();
}

// A report about the connection joins a ticket that is still open, even one waiting for the
// tenant's answer. A resolved ticket does not count as open, so the same report then creates a new
// one.
void tst_Mosaic::reportTellsAlreadyOpenFromCreated_data()
{
    QTest::addColumn<care::TicketState>("state");
    QTest::addColumn<QString>("done");
    QTest::newRow("connection ticket waits for the tenant")
        << care::TICKET_STATE_WAITING_FOR_TENANT
        << "A ticket is already open (T-1003). Your report was added to it. You can follow it in "
           "Tickets.";
    QTest::newRow("only a resolved connection ticket")
        << care::TICKET_STATE_RESOLVED << "Ticket T-1003 created. You can follow it in Tickets.";
}

void tst_Mosaic::reportTellsAlreadyOpenFromCreated()
{
    QFETCH(care::TicketState, state);
    // The service answers with ticket T-1003: the development server numbers its next ticket so.
    Session s(24, 4, [state](devserver::PortalData &data) {
        // Both rows end at the same ticket number: one finds that ticket open, the other gets it
        // as the next number. The two messages therefore differ in wording only.
        data.ticket("T-1003")->set_state(state);
        data.nextTicketNumber = 1003;
    });
    QTRY_VERIFY(s.portal->loaded());
    int hostCalls = 0;
    // The null channel makes this a report about the connection as a whole. The last argument is a
    // callback for whoever shows the form, run when the user follows the link to Tickets.
    auto *form = new ui::ReportForm(s.portal.get(), &s.navigation, care::TICKET_TOPIC_CONNECTION,
                                    nullptr, [&] { ++hostCalls; });
    Window w(form, {480, 400});
    QCOMPARE(form->choice(), QStringLiteral("No picture on any channel"));
    QTest::mouseClick(w.find<QWidget>(
                          QStringLiteral("report-choice-Some receivers are not working")),
                      Qt::LeftButton);
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("report-send")), Qt::LeftButton);
    // Read straight after the click and before any event is handled, so the form must turn busy on
    // its own and not when the answer comes.
    QVERIFY(form->isBusy());
    auto *done = w.find<CorvaneBanner>(QStringLiteral("report-done"));
    QTRY_VERIFY(done->isVisible());
    QTEST(done->text(), "done");
    QCOMPARE(done->tone(), CorvaneTone::Success);
    const auto calls = s.server.calls("CreateTicket");
    // Exactly one call: a repeated click or a retry that sent the report twice would show here.
    QCOMPARE(calls.size(), size_t(1));
    QCOMPARE(calls[0].requestAs<care::CreateTicketRequest>()->subject(),
             "Some receivers are not working");
    QCOMPARE(calls[0].requestAs<care::CreateTicketRequest>()->channel_id(), "");

    QTest::mouseClick(w.find<QWidget>(QStringLiteral("report-open-tickets")), Qt::LeftButton);
    // The host is told once, so it can close whatever holds the form, and the navigation changes
    // as well.
    QCOMPARE(hostCalls, 1);
    QCOMPARE(s.navigation.section(), Section::Tickets);
}

void tst_Mosaic::channelReportSendsTrimmedDetails_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("only spaces") << "     "
                                 << "";
    QTest::newRow("surrounding spaces") << "  frozen at 8  "
                                        << "frozen at 8";
}

void tst_Mosaic::channelReportSendsTrimmedDetails()
{
    QFETCH(QString, typed);
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    ui::ChannelSheet *sheet = openSheet(w, *page, QStringLiteral("ch-1"));
    QVERIFY(sheet);
    QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("channel-already-open"))->isVisible());
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("channel-report")), Qt::LeftButton);
    auto *field = sheet->findChild<CorvaneTextField *>(QStringLiteral("report-text"));
    QTest::keyClicks(field->editor(), typed);
    // The field keeps the text exactly as typed. Trimming belongs to the request alone, so the
    // user's text does not change under the cursor.
    QCOMPARE(field->text(), typed);
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("report-send")), Qt::LeftButton);
    // Checked before the answer arrives: the details are locked while the report is on its way, so
    // what is shown is what was sent.
    QVERIFY(!field->isEnabled());
    auto *done = sheet->findChild<CorvaneBanner *>(QStringLiteral("report-done"));
    QTRY_VERIFY(done->isVisible());
    // Only the end of the message is compared, as the ticket's number depends on the server's
    // data.
    QVERIFY(done->text().endsWith(QStringLiteral(" created. You can follow it in Tickets.")));
    const auto calls = s.server.calls("CreateTicket");
    QCOMPARE(calls.size(), size_t(1));
    const auto *request = calls[0].requestAs<care::CreateTicketRequest>();
    QTEST(QString::fromStdString(request->description()), "sent");
    // Nothing was picked, so the subject is the first choice for a channel, the one the form
    // selects by default.
    QCOMPARE(request->subject(), "No picture");
    QCOMPARE(request->channel_id(), "ch-1");
    QCOMPARE(request->topic(), care::TICKET_TOPIC_CHANNEL);

    // "Open Tickets" closes the sheet, then shows the Tickets section.
    QTest::mouseClick(sheet->findChild<QWidget *>(QStringLiteral("report-open-tickets")),
                      Qt::LeftButton);
    QVERIFY(!routeOpen(w));
    QCOMPARE(s.navigation.section(), Section::Tickets);
    // The link leads to the list of tickets and not to the new ticket itself.
    QVERIFY(!s.navigation.ticketId());
}

void tst_Mosaic::failedReportKeepsTheDetails()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    // The server answers the call with an error and this message, and the form must show the
    // message word for word.
    s.server.setFault("CreateTicket", devserver::Fault{9, "Reports are paused for maintenance.", 0});
    auto *form = new ui::ReportForm(s.portal.get(), &s.navigation, care::TICKET_TOPIC_CONNECTION,
                                    nullptr);
    Window w(form, {480, 400});
    auto *field = w.find<CorvaneTextField>(QStringLiteral("report-text"));
    QTest::keyClicks(field->editor(), QStringLiteral("all dark"));
    QTest::mouseClick(w.find<QWidget>(QStringLiteral("report-send")), Qt::LeftButton);
    auto *error = w.find<CorvaneBanner>(QStringLiteral("report-error"));
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Reports are paused for maintenance."));
    // After a failure the form is ready to send again: no longer busy, the field open for editing
    // and the text untouched, so nothing has to be typed twice. It must not count as done either.
    QVERIFY(!form->isBusy());
    QVERIFY(field->isEnabled());
    QCOMPARE(field->text(), QStringLiteral("all dark"));
    QVERIFY(!form->done());
}

void tst_Mosaic::reportChoicesAreOneGroupForEveryInput()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *form = new ui::ReportForm(s.portal.get(), &s.navigation, care::TICKET_TOPIC_CHANNEL,
                                    s.portal->channelById(QStringLiteral("ch-1")));
    Window w(form, {480, 400});
    // Collects every checked row and not just the first, so a list of exactly one also tells that
    // choosing one row has cleared the others.
    auto checked = [&w] {
        QStringList rows;
        for (auto *row : w.window.findChildren<QAbstractButton *>())
            if (row->objectName().startsWith(u"report-choice-") && row->isChecked())
                rows.append(row->text());
        return rows;
    };
    QCOMPARE(checked(), QStringList{QStringLiteral("No picture")});
    auto *group = w.find<QWidget>(QStringLiteral("report-choices"));
    QCOMPARE(QAccessible::queryAccessibleInterface(group)->role(), QAccessible::Grouping);
    QCOMPARE(QAccessible::queryAccessibleInterface(group)->text(QAccessible::Name),
             QStringLiteral("What is wrong?"));

    // As a screen reader picks a choice: a radio button's press action.
    auto *sound = w.find<QWidget>(QStringLiteral("report-choice-No sound"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(sound);
    QCOMPARE(iface->role(), QAccessible::RadioButton);
    // Goes through the accessibility interface without a mouse or key event. The form's own choice
    // has to follow, not only the mark on the button.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(form->choice(), QStringLiteral("No sound"));
    QCOMPARE(checked(), QStringList{QStringLiteral("No sound")});
    // The arrow keys move the choice within the group.
    sound->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sound, Qt::Key_Down);
    QCOMPARE(form->choice(), QStringLiteral("Wrong programme"));
    QCOMPARE(checked(), QStringList{QStringLiteral("Wrong programme")});
    // Sent to whichever widget has the focus, because the arrow key moves the focus along with the
    // choice; the row used before no longer has it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(form->choice(), QStringLiteral("No sound"));

    QTest::mouseClick(w.find<QWidget>(QStringLiteral("report-send")), Qt::LeftButton);
    QTRY_VERIFY(form->done());
    const auto calls = s.server.calls("CreateTicket");
    QCOMPARE(calls.size(), size_t(1));
    // The choice was made by three kinds of input in turn, and the request has to carry the one
    // that was current when the report was sent.
    QCOMPARE(calls[0].requestAs<care::CreateTicketRequest>()->subject(), "No sound");
}

void tst_Mosaic::reusedTileKeepsItsKey()
{
    // A grid on its own, without page or window, so that the channels can be swapped directly. It
    // needs a size and must be shown before it builds tiles for a view.
    ui::MosaicGrid grid(_shared->portal.get());
    grid.resize(600, 400);
    grid.show();
    const api::SharedList<care::Channel> one{_shared->portal->channelById(QStringLiteral("ch-1"))};
    grid.setChannels(one);
    QVERIFY(grid.findChild<ui::ChannelTile *>(QStringLiteral("tile-ch-1")));
    grid.setChannels({});  // the tile goes to the spares
    grid.setChannels(one); // and comes back for the same channel
    QCOMPARE(grid.findChildren<ui::ChannelTile *>().size(), 1);
    // Tests find tiles by their object name, which is made from the channel id. A tile coming back
    // for the channel it had before must carry that name again, even though nothing about its
    // channel has changed.
    QVERIFY(grid.findChild<ui::ChannelTile *>(QStringLiteral("tile-ch-1")));
}

void tst_Mosaic::repeatedAndEmptyIdsEachKeepATile()
{
    // A second "ch-2" and two channels without an id: each is a channel of its own, as the
    // line-up shows them.
    Session s(24, 4, [](devserver::PortalData &data) {
        // Copied by value before anything is appended: push_back may move the channels to other
        // memory, and a reference into the list would then dangle.
        care::Channel twin = *data.channel("ch-2");
        twin.set_name("Twin");
        twin.set_number(150);
        data.channels.push_back(twin);
        for (int number : {151, 152}) {
            care::Channel nameless = *data.channel("ch-3");
            nameless.set_id("");
            nameless.set_number(number);
            data.channels.push_back(nameless);
        }
    });
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page, {1000, 1100}); // every tile in view
    ui::MosaicGrid *grid = page->grid();
    // Reads the numbers off the tiles and counts each place once. Two tiles on top of each other
    // would lose a number, and a missing tile would too, so equality with the held list rules out
    // both.
    const auto numbersShown = [grid] {
        QList<int> numbers;
        QSet<QRect> places;
        for (ui::ChannelTile *tile : grid->liveTiles()) {
            if (tile->isVisible() && !places.contains(tile->geometry())) {
                places.insert(tile->geometry());
                numbers.append(tile->channel()->number());
            }
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    QList<int> held;
    for (const auto &channel : s.portal->channels())
        held.append(channel->number());
    std::sort(held.begin(), held.end());
    // The 24 channels of the server plus the twin and the two without an id.
    QCOMPARE(held.size(), 27);
    QCOMPARE(numbersShown(), held); // no channel missing, no place empty or shared

    // A live event for the repeated id changes the record it names, and the twin stays.
    QVERIFY(s.server.setChannelHealth("ch-2", care::HEALTH_OFF_AIR, "No signal."));
    const auto offAirTwin = [grid] {
        const QList<ui::ChannelTile *> tiles = grid->liveTiles();
        return std::any_of(tiles.begin(), tiles.end(), [](auto *t) {
            return t->channelId() == QStringLiteral("ch-2") && t->frame() == TileFrame::OffAir;
        });
    };
    QTRY_VERIFY(offAirTwin());
    QCOMPARE(numbersShown(), held);
    for (ui::ChannelTile *tile : grid->liveTiles()) {
        // The twin was the first channel appended, so it stands at index 24 of the server's list.
        // Its tile has to match that record, whatever happened to the other "ch-2".
        if (tile->channel()->number() == 150)
            QCOMPARE(tile->frame(), ui::tileFrameFor(s.server.data().channels.at(24)));
    }

    // Tab walks every place once, the repeats included.
    grid->focusTile(0, Qt::TabFocusReason);
    QSet<const QWidget *> visited;
    for (int i = 0; i < held.size(); ++i) {
        // The window is tall enough for all tiles, so none is recycled and a widget stands for one
        // place. With 27 steps and 27 different widgets no tile was skipped or visited twice; the
        // last Tab comes after the count.
        visited.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited.size(), held.size());
}

void tst_Mosaic::scrollBarSettlesWhereTheWidthDecidesTheHeight()
{
    // Counts the scroll bar's comings and goings.
    struct Toggles : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The comparison gives true or false, which adds 1 or 0.
            count += event->type() == QEvent::Show || event->type() == QEvent::Hide;
            return false;
        }
    } toggles;
    ui::MosaicGrid grid(_shared->portal.get());
    // The empty argument asks for the channels of all bundles.
    grid.setChannels(_shared->portal->channelsOf({}));
    grid.verticalScrollBar()->installEventFilter(&toggles);
    grid.show();
    // Around sizes where the tiles need the bar at the full width and fit without it in the
    // width the bar leaves (761 x 665 under the offscreen platform).
    for (int width = 740; width <= 780; width += 4) {
        // An example of the trap, leaving out margins: at 761 px there are 4 columns of 181.25 px,
        // and 6 rows with gaps need about 672 px, more than 665. A bar of 14 px leaves 747 px,
        // where the rows need about 660 px and fit. A grid that decided afresh each time would
        // show and hide the bar without end.
        for (int height = 640; height <= 690; height += 2) {
            grid.resize(width, height);
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The first rounds of events let the layout settle after the resize, when one change
            // of the bar is fine. The count starts over here, so any change in the rounds that
            // follow means the layout has not come to rest.
            toggles.count = 0;
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QVERIFY2(toggles.count == 0,
                     qPrintable(QStringLiteral("%1 x %2").arg(width).arg(height)));
            // Whatever the bar does, every tile fits beside it.
            for (ui::ChannelTile *tile : grid.liveTiles())
                QVERIFY(tile->geometry().right() < grid.viewport()->width());
        }
    }
}

void tst_Mosaic::scrolledInTilesShowTheirPictureInTheirFirstFrame()
{
    Session s(300, 4);
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page, {1000, 720});
    ui::MosaicGrid *grid = page->grid();
    const state::StillCache *stills = s.portal->stills();
    const QColor placeholder = CorvanePalette::light().stillPlaceholder;
    // A step of three rows: beyond the row built on either side of the view, rows come wholly
    // into view whose tiles did not exist before the step.
    const int step = int((grid->tileSize().height() + ui::MosaicGrid::kSpacing) * 3);
    // Counts the tiles really built by the scrolling, so the test cannot pass by never meeting
    // one.
    int fresh = 0;
    for (int i = 0; i < 8; ++i) {
        QTRY_VERIFY(settled(stills)); // the rows ahead fetched and decoded, as between frames
        QSet<QString> built;          // channels with a tile (tiles are reused for other channels)
        for (ui::ChannelTile *tile : grid->liveTiles())
            built.insert(tile->channelId());
        // Sets the bar directly, and the tiles are looked up right after it. No event is handled
        // in between, so the grid must build and fill its new rows within this call.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + step);
        const auto shown = tilesInView(grid);
        // Built for this scroll, before any event is handled: the picture is already there.
        for (ui::ChannelTile *tile : shown) {
            // A channel that already had a tile says nothing about the first frame of a new one.
            if (built.contains(tile->channelId()))
                continue;
            ++fresh;
            QVERIFY2(tile->stillView()->hasPicture(), qPrintable(tile->objectName()));
        }
        // repaint() paints at once, unlike update(), which would leave it to the event loop and
        // let a late picture arrive first.
        w.window.repaint(); // the frame, with nothing delivered before it
        const QImage frame = onScreen(&w.window);
        for (ui::ChannelTile *tile : shown) {
            // Left of the picture's lettering, above the caption: the still's own colour.
            const QPoint probe = tile->mapTo(&w.window,
                                             QPoint(tile->width() / 10, tile->height() * 2 / 5));
            // The probe is a tenth of the way across and two fifths down: for a tile of 190 x 107
            // px the point (19, 42). It must have any colour but that of the empty place.
            QVERIFY2(frame.pixelColor(probe) != placeholder, qPrintable(tile->objectName()));
        }
    }
    // At least two full rows must have been new to the view over the eight steps; otherwise the
    // checks above had too little to look at.
    QVERIFY(fresh >= 2 * grid->columns()); // whole rows came into view built by a scroll
}

void tst_Mosaic::stillsHeldStayBoundedScrollingThroughTwoThousand()
{
    using state::StillCache;
    Session s(2000, 8);
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page, {1000, 720});
    ui::MosaicGrid *grid = page->grid();
    QScrollBar *bar = grid->verticalScrollBar();
    const StillCache *stills = s.portal->stills();
    const auto allShowPictures = [&] {
        const auto shown = tilesInView(grid);
        return std::all_of(shown.begin(), shown.end(),
                           [](auto *t) { return t->stillView()->hasPicture(); });
    };
    // A failing QVERIFY returns from this lambda only, not from the test. The loop therefore asks
    // currentTestFailed() after each call and stops by itself.
    const auto checkBounds = [&] {
        const qsizetype live = grid->liveTiles().size();
        // Stills are retained for the tiles that exist and for a limited number fetched ahead. The
        // bound depends on the size of the view and not on the number of channels.
        QVERIFY2(stills->retained() <= live + StillCache::kMaxAhead,
                 qPrintable(QString::number(stills->retained())));
        QVERIFY(stills->decodedPictures() <= stills->retained());
        QVERIFY(stills->spareBytes() <= StillCache::kSpareBytes);
        QVERIFY(stills->sparePictures() <= StillCache::kSparePictures);
        // Pictures are held either for retained stills or among the limited spares, so the two
        // counts together bound them.
        QVERIFY(stills->heldPictures() <= stills->retained() + stills->sparePictures());
        // A tile that left holds no picture.
        for (auto *tile : w.window.findChildren<ui::ChannelTile *>())
            if (!tile->isVisible())
                QVERIFY(!tile->stillView()->hasPicture());
    };
    // Moves by one viewport at a time, so every channel passes through the view and each screen is
    // waited for.
    for (int top = 0; top < bar->maximum(); top += grid->viewport()->height()) {
        bar->setValue(top);
        QTRY_VERIFY(allShowPictures());
        checkBounds();
        if (QTest::currentTestFailed())
            return;
    }
    // After the whole list has gone by, far fewer pictures are held than the 2000 channels shown.
    // The number is printed when the check fails.
    QVERIFY2(stills->heldPictures() < 600, qPrintable(QString::number(stills->heldPictures())));

    // Back up one screen: the bytes are still held, so no tile shows the placeholder.
    QTRY_VERIFY(settled(stills));
    // No waiting between the scroll and the frame: the pictures have to come from what the cache
    // still holds, as a new fetch could not finish in time.
    bar->setValue(bar->value() - grid->viewport()->height());
    w.window.repaint();
    const QImage frame = onScreen(&w.window);
    for (ui::ChannelTile *tile : tilesInView(grid)) {
        const QPoint probe = tile->mapTo(&w.window,
                                         QPoint(tile->width() / 10, tile->height() * 2 / 5));
        QVERIFY2(frame.pixelColor(probe) != CorvanePalette::light().stillPlaceholder,
                 qPrintable(tile->objectName()));
    }
    // All the way back: those pictures were released long ago and are fetched again.
    bar->setValue(0);
    // The top was left many screens ago, so these pictures may have to be fetched first and are
    // waited for. The bounds must hold after turning back as well.
    QTRY_VERIFY(allShowPictures());
    checkBounds();
}

void tst_Mosaic::releasedStillIsFetchedAgainButNeverOlder()
{
    using state::StillCache;
    // The fake records each request and answers only when the test resolves it, so the order of
    // answers and releases is fully in the test's hands.
    corvane::testing::FakeCareApi api;
    StillCache cache(&api);
    const QString a = QStringLiteral("a");
    cache.retain(a);
    cache.ensure(a, 5);
    api.stillCalls.at(0)->resolve(still(5, "five"));
    cache.release(a); // among the spare bytes: still held
    QCOMPARE(cache.listenable(a)->jpeg(), QByteArray("five"));
    cache.retain(a);
    cache.ensure(a, 5);
    // Still the one call from before: the same version is already held, so retaining it again
    // costs no fetch.
    QCOMPARE(api.stillCalls.size(), 1);
    cache.release(a);

    // Newer released pictures push it out of the spare bytes.
    const QByteArray big(StillCache::kSpareBytes / 3, 'x');
    // Each of the four takes a third of the limit. Three of them fill it to within two bytes, so
    // the four bytes of "five", the oldest entry, no longer fit beside them.
    for (int i = 0; i < 4; ++i) {
        const QString other = QStringLiteral("o%1").arg(i);
        cache.retain(other);
        cache.ensure(other, 1);
        api.stillCalls.last()->resolve(still(1, big));
        cache.release(other);
    }
    QVERIFY(cache.spareBytes() <= StillCache::kSpareBytes);
    // The slot can still be asked for after its bytes are gone; it is then simply empty.
    QVERIFY(cache.listenable(a)->jpeg().isEmpty());

    // Shown again: fetched again; an older answer is not taken, a newer one is.
    cache.retain(a);
    StillSlot *slot = cache.listenable(a);
    cache.ensure(a, 5);
    // One call for the first fetch, four for the other pictures, and one now because the bytes
    // were dropped.
    QCOMPARE(api.stillCalls.size(), 6);
    QCOMPARE(api.stillCalls.last()->argument, a);
    api.stillCalls.last()->resolve(still(4, "four"));
    // Version 5 was asked for and shown before, so an answer with version 4 would turn the picture
    // back in time. Leaving the place empty is preferred to showing it.
    QVERIFY(slot->jpeg().isEmpty());
    cache.ensure(a, 6);
    // Asking for version 6 makes a new request, and its answer fills the slot that was obtained
    // before the older answer came.
    api.stillCalls.last()->resolve(still(6, "six"));
    QCOMPARE(slot->jpeg(), QByteArray("six"));
}

void tst_Mosaic::picturesDecodeWhateverTheirFormat_data()
{
    // The reader is named for JPEG bytes (no other image plug-in is loaded); anything else is
    // recognised as before.
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("jpeg") << QByteArray("JPG") << true;
    QTest::newRow("png") << QByteArray("PNG") << true;
    // An empty format means that no picture is encoded and the plain text is handed to the
    // decoder. The answer must be a null image.
    QTest::newRow("not a picture") << QByteArray() << false;
}

void tst_Mosaic::picturesDecodeWhateverTheirFormat()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, decodes);
    // The text stays for the last row. For the others the buffer writes from its start, and the
    // encoded picture replaces it.
    QByteArray bytes("not a picture");
    if (!format.isEmpty()) {
        QImage source(320, 180, QImage::Format_RGB32);
        source.fill(QColor(200, 40, 40));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(source.save(&buffer, format.constData()));
    }
    // Covering means that the larger of the two scales counts: 320 x 180 into 160 x 80 gives 1/2
    // across and 4/9 down, so the picture becomes 160 x 90 and ten rows are cropped.
    const QImage image = state::StillCache::decodeCovering(bytes, QSize(160, 80));
    QCOMPARE(image.isNull(), !decodes);
    if (decodes) {
        QCOMPARE(image.size(), QSize(160, 80)); // covering, cropped to the place
        // JPEG does not keep colours exactly, so the red in the middle may be off by less than 12
        // from the 200 painted.
        QVERIFY(qAbs(image.pixelColor(80, 40).red() - 200) < 12);
    }
}

void tst_Mosaic::wallLayoutFitsTheArea_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    const QSize screen(1920, 1000);
    QTest::newRow("one channel fills the height") << 1 << screen << 1 << 1 << 1;
    QTest::newRow("four make a square") << 4 << screen << 2 << 2 << 1;
    QTest::newRow("27 on one page, as large as they go") << 27 << screen << 6 << 5 << 1;
    // 7 x 6 gives 42 places a page. 238 pages hold 9996 channels, so a 239th is needed for the
    // last four.
    QTest::newRow("10,000 turn pages") << 10000 << screen << 7 << 6 << 239;
    QTest::newRow("none") << 0 << screen << 1 << 1 << 1;
    // The area is too small to divide, so there is one place a page and each of the three channels
    // gets its own.
    QTest::newRow("a tiny area shows one a page") << 3 << QSize(100, 50) << 1 << 1 << 3;
}

void tst_Mosaic::wallLayoutFitsTheArea()
{
    QFETCH(int, count);
    QFETCH(QSize, area);
    const ui::WallLayout layout = ui::WallLayout::forCount(count, area);
    QTEST(layout.columns, "columns");
    QTEST(layout.rows, "rows");
    // Rounds up by whole numbers. With no channels that gives 0, and the comparison adds 1,
    // because an empty wall still has one page.
    QTEST(int((count + layout.perPage() - 1) / layout.perPage()) + (count == 0), "pages");
    // Every place lies inside the area, none overlaps the next, and the tiles keep 16:9 unless the
    // area is lower than one tile.
    const QRect inside(QPoint(0, 0), area);
    // Places are numbered along the rows, and each is compared with the one after it.
    for (int slot = 0; slot < layout.perPage(); ++slot) {
        QVERIFY2(inside.contains(layout.geometryOf(slot)), qPrintable(QString::number(slot)));
        if (slot + 1 < layout.perPage())
            QVERIFY(!layout.geometryOf(slot).intersects(layout.geometryOf(slot + 1)));
    }
    if (layout.tile.width() * 9 / 16 <= area.height())
        QVERIFY(qAbs(layout.tile.width() * 9 / 16 - layout.tile.height()) < 0.01);
    // Turning pages is the last resort: it may happen only once the tiles have reached their
    // smallest width or stand in a single column.
    if (layout.perPage() < count)
        QVERIFY(layout.tile.width() >= ui::WallLayout::kMinTileWidth || layout.columns == 1);
}

void tst_Mosaic::wallShowsTheMosaicsChoiceAndLeavesTheWindowAsItWas_data()
{
    QTest::addColumn<bool>("offAirOnly");
    QTest::addColumn<QString>("leaveBy");
    QTest::newRow("every channel, Escape") << false << QStringLiteral("Escape");
    QTest::newRow("every channel, the full-screen key") << false << QStringLiteral("F11");
    QTest::newRow("off air only, Exit Full Screen") << true << QStringLiteral("exit");
}

void tst_Mosaic::wallShowsTheMosaicsChoiceAndLeavesTheWindowAsItWas()
{
    QFETCH(bool, offAirOnly);
    QFETCH(QString, leaveBy);
    auto *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page, {1000, 500});
    if (offAirOnly)
        _shared->navigation.go(Section::Mosaic, care::HEALTH_OFF_AIR);
    ui::MosaicGrid *grid = page->grid();
    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // Puts both the focus and the scroll position somewhere unusual. Restoring them can then be
    // told apart from a page that simply starts at the top.
    grid->focusTile(grid->channels().size() - 1, Qt::TabFocusReason); // scrolls to the end
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(qobject_cast<ui::ChannelTile *>(focus));
    const int scrolled = grid->verticalScrollBar()->value();
    // The few channels that are off air may fit without scrolling, so only the full list has to
    // have moved.
    QVERIFY(offAirOnly || scrolled > 0);
    const QRect geometry = w.window.geometry();

    // The guarded pointer turns null when the wall is destroyed, which is how the test sees below
    // that leaving really deletes it.
    QPointer<ui::MosaicWall> wall = openWall(w, page, _shared->portal.get());
    QVERIFY(wall);
    QVERIFY(wall->windowState() & Qt::WindowFullScreen);
    QCOMPARE(wall->geometry(), w.window.screen()->geometry());
    QCOMPARE(idsOf(wall->channels()), idsOf(grid->channels())); // what the mosaic shows
    QVERIFY(!wall->pageTiles().isEmpty());
    // A tile partly outside its area would be cut off on a screen that nobody can scroll.
    for (ui::ChannelTile *tile : wall->pageTiles())
        QVERIFY(wall->findChild<QWidget *>(QStringLiteral("wall-tiles"))
                    ->rect()
                    .contains(tile->geometry()));

    if (leaveBy == QLatin1String("exit"))
        QTest::mouseClick(wall->findChild<QWidget *>(QStringLiteral("wall-exit")), Qt::LeftButton);
    else
        QTest::keySequence(wall, leaveBy == QLatin1String("F11") ? ui::fullScreenKeys().first()
                                                                 : QKeySequence(Qt::Key_Escape));
    // The wall does not go within the key press or click itself, so its end is waited for before
    // the window beneath is examined.
    QTRY_VERIFY(!wall);
    QTRY_COMPARE(QApplication::activeWindow(), &w.window);
    // The same widget and not just the same channel: the wall must leave the mosaic's tiles and
    // their scroll position alone.
    QCOMPARE(QApplication::focusWidget(), focus);
    QCOMPARE(w.window.geometry(), geometry);
    QVERIFY(!(w.window.windowState() & Qt::WindowFullScreen));
    QCOMPARE(grid->verticalScrollBar()->value(), scrolled);
    _shared->navigation.reset();
}

void tst_Mosaic::wallTurnsPagesByKeyAndOnItsOwn()
{
    Session s(40, 4);
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    QPointer<ui::MosaicWall> wall = openWall(w, page, s.portal.get());
    QVERIFY(wall);
    // Zero stops the wall from turning by itself; otherwise the shortened interval would change
    // the page between a key press and its check.
    wall->setTurnSeconds(0);
    const int pages = wall->pageCount();
    const int perPage = wall->wallLayout().perPage();
    QVERIFY2(pages > 2, "the screen holds fewer than a third of the channels");
    QCOMPARE(wall->pageLabel()->text(), QStringLiteral("Page 1 of %1").arg(pages));
    const auto firstShown = [&wall] {
        const auto tiles = wall->pageTiles();
        return tiles.isEmpty() ? QString() : tiles.first()->channelId();
    };
    const auto idAt = [&wall](qsizetype index) {
        return QString::fromStdString(wall->channels().at(index)->id());
    };
    QCOMPARE(wall->pageTiles().size(), perPage);

    // The pages form a ring: Page Up on the first leads to the last, and Page Down on the last
    // leads to the first. Each step starts where the one before it ended, so their order matters.
    const struct {
        Qt::Key key;
        int page;
    } steps[] = {{Qt::Key_PageDown, 1}, {Qt::Key_PageUp, 0},      {Qt::Key_PageUp, pages - 1},
                 {Qt::Key_PageDown, 0}, {Qt::Key_End, pages - 1}, {Qt::Key_Home, 0}};
    for (const auto &step : steps) {
        QTest::keyClick(wall, step.key);
        QCOMPARE(wall->page(), step.page);
        // Page n starts at channel n times the places per page: with 16 places page 2, counted
        // from 0, starts at index 32.
        QCOMPARE(firstShown(), idAt(qsizetype(step.page) * perPage));
        QCOMPARE(wall->pageLabel()->text(),
                 QStringLiteral("Page %1 of %2").arg(step.page + 1).arg(pages));
        QCOMPARE(accessibleName(wall->pageLabel()), wall->pageLabel()->text());
    }
    // The last page holds what is left.
    QTest::keyClick(wall, Qt::Key_End);
    // What remains after the full pages. With 40 channels and 16 places a page there are three
    // pages, and the last shows 40 - 32 = 8 tiles.
    QCOMPARE(wall->pageTiles().size(), int(wall->channels().size() - (pages - 1) * perPage));
    QTest::keyClick(wall, Qt::Key_Home);

    // Every tile says its number, name and health.
    for (ui::ChannelTile *tile : wall->pageTiles()) {
        const care::Channel &c = *tile->channel();
        // Compared only up to the comma, as the wording of the health after it depends on the
        // channel.
        QVERIFY(accessibleName(tile).startsWith(QString::number(c.number()) + QLatin1Char(' ')
                                                + QString::fromStdString(c.name())
                                                + QStringLiteral(", ")));
    }
    auto *off = wall->findChild<ui::ChannelTile *>(QStringLiteral("tile-ch-6"));
    QVERIFY(off); // the channel that is off, on the first page
    QCOMPARE(accessibleName(off), QStringLiteral("%1 %2, off on your network")
                                      .arg(off->channel()->number())
                                      .arg(QString::fromStdString(off->channel()->name())));

    // On its own (10 s, scaled for the test), and not while it stays.
    wall->setTurnSeconds(10);
    // With the factor from initTestCase the 10 s become about 100 ms, so two turns come quickly.
    QTRY_COMPARE(wall->page(), 1);
    QTRY_COMPARE(wall->page(), 2);
    wall->setTurnSeconds(0);
    const int resting = wall->page();
    // 30 s scaled in the same way, the time of three turns at the interval used before. A timer
    // still running would have changed the page by then.
    QTest::qWait(int(state::Timing::scaled(std::chrono::seconds(30)).count()));
    QCOMPARE(wall->page(), resting);
    wall->leave();
}

void tst_Mosaic::wallTurnIntervalIsRemembered_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("seconds");
    QTest::newRow("nothing stored") << QVariant() << state::Preferences::kWallTurnDefault;
    QTest::newRow("never") << QVariant(0) << 0;
    QTest::newRow("10 s") << QVariant(10) << 10;
    // Only the values offered in the menu are taken. A number that is not among them and a text
    // that is no number both lead to the default, so a damaged setting cannot stop the wall from
    // opening.
    QTest::newRow("not a choice") << QVariant(17) << state::Preferences::kWallTurnDefault;
    QTest::newRow("not a number") << QVariant(QStringLiteral("soon"))
                                  << state::Preferences::kWallTurnDefault;
}

void tst_Mosaic::wallTurnIntervalIsRemembered()
{
    QFETCH(QVariant, stored);
    QFETCH(int, seconds);
    {
        // The settings object ends with this block and writes its value out, so the preference is
        // stored before the wall is made and reads it. An invalid variant stands for a first start
        // and removes the key, since earlier rows leave a value behind.
        QSettings settings(QStringLiteral("Corvane"), QStringLiteral("Corvane Network"));
        if (stored.isValid())
            settings.setValue(QStringLiteral("wall/turnSeconds"), stored);
        else
            settings.remove(QStringLiteral("wall/turnSeconds"));
    }
    auto *page = new ui::MosaicPage(_shared->portal.get(), &_shared->navigation);
    Window w(page);
    QPointer<ui::MosaicWall> wall = openWall(w, page, _shared->portal.get());
    QVERIFY(wall);
    QCOMPARE(wall->turnSeconds(), seconds);
    auto *choice = wall->findChild<CorvaneSelect *>(QStringLiteral("wall-turn"));
    QVERIFY(choice && choice->isVisible());
    // The menu's values are the seconds written as text, so the stored number and the marked entry
    // have to agree.
    QCOMPARE(choice->selected(), QString::number(seconds));
    QCOMPARE(accessibleName(choice), QStringLiteral("Turn pages"));

    // Chosen from the menu, it holds for the next wall.
    QTest::mouseClick(choice, Qt::LeftButton);
    QWidget *every60 = nullptr;
    QTRY_VERIFY((every60 = wall->findChild<QWidget *>(QStringLiteral("menu-item-3"))));
    QTest::mouseClick(every60, Qt::LeftButton);
    QCOMPARE(wall->turnSeconds(), 60);
    wall->leave();
    QTRY_VERIFY(!wall);
    // The first wall is destroyed by now, so the new one can know the interval only from the
    // stored preference.
    wall = openWall(w, page, _shared->portal.get());
    QVERIFY(wall);
    QCOMPARE(wall->turnSeconds(), 60);
    choice = wall->findChild<CorvaneSelect *>(QStringLiteral("wall-turn"));
    QVERIFY(choice);
    QCOMPARE(choice->currentLabel(), QStringLiteral("Turn every 60 s"));
    QCOMPARE(state::Preferences::wallTurnSeconds(), 60);
    wall->leave();
}

void tst_Mosaic::wallNamesChannelsOffAirOnOtherPages()
{
    // Every channel working, so only what the test puts off air is.
    Session s(40, 4, [](devserver::PortalData &data) {
        for (auto &channel : data.channels) {
            channel.set_active(true);
            channel.set_health(care::HEALTH_OK);
        }
    });
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    QPointer<ui::MosaicWall> wall = openWall(w, page, s.portal.get());
    QVERIFY(wall);
    wall->setTurnSeconds(0);
    const int perPage = wall->wallLayout().perPage();
    // At least three pages are needed: one shown, one next to it and one further on, so that the
    // order of the names can be checked.
    QVERIFY(wall->pageCount() >= 3);
    CorvaneLabel *strip = wall->strip();
    QCOMPARE(strip->text(), QString());

    const auto channelAt = [&wall](qsizetype index) { return wall->channels().at(index); };
    // Builds the text for one channel as the strip writes it. Pages count from 1 for the reader,
    // so index 2 * perPage is on page 3.
    const auto named = [&](qsizetype index) {
        const auto c = channelAt(index);
        return QStringLiteral("%1 %2 (page %3)")
            .arg(c->number())
            .arg(QString::fromStdString(c->name()))
            .arg(index / perPage + 1);
    };
    // Waits until the portal has the new health and not merely the server, so a check that the
    // strip stays the same cannot pass just because the event is still on its way.
    const auto putOffAir = [&](qsizetype index) {
        const std::string id = channelAt(index)->id();
        QVERIFY(s.server.setChannelHealth(id, care::HEALTH_OFF_AIR, "No signal."));
        QTRY_COMPARE(s.portal->channelById(QString::fromStdString(id))->health(),
                     care::HEALTH_OFF_AIR);
        // The portal tells its views at the end of the turn that took the event: let it.
        QCoreApplication::sendPostedEvents();
    };
    const qsizetype third = 2 * perPage; // first channel of page 3
    putOffAir(third);
    QTRY_COMPARE(strip->text(), QStringLiteral("Off air on other pages: ") + named(third));
    QCOMPARE(accessibleName(strip), strip->text());
    QVERIFY(strip->isVisible());
    putOffAir(1); // on the page shown: its tile tells, not the strip
    QCOMPARE(strip->text(), QStringLiteral("Off air on other pages: ") + named(third));
    QCOMPARE(wall->tileFor(QString::fromStdString(channelAt(1)->id()))->frame(), TileFrame::OffAir);

    // On page 3 the strip names what is off air elsewhere, from the next page on.
    wall->turnTo(2);
    // The channel on page 3 is now in view and drops out of the strip, while the one on page 1 is
    // named for the first time.
    QCOMPARE(strip->text(), QStringLiteral("Off air on other pages: ") + named(1));
    // More than it names: counted.
    for (qsizetype i = perPage; i < perPage + ui::MosaicWall::kStripNames + 2; ++i)
        putOffAir(i);
    // On page 1 again. The loop put kStripNames + 2 channels off air from the start of page 2, and
    // one on page 3 was off already. That makes kStripNames + 3 elsewhere, so three are left to be
    // counted; the one on page 1 itself does not count.
    wall->turnTo(0);
    QTRY_VERIFY(strip->text().endsWith(QStringLiteral(" and 3 more")));
    QVERIFY(strip->text().startsWith(QStringLiteral("Off air on other pages: ") + named(perPage)));
    wall->leave();
}

void tst_Mosaic::wallDrawsAttentionToAChannelThatFailsWhileShown_data()
{
    QTest::addColumn<bool>("reducedMotion");
    QTest::newRow("pulses") << false;
    QTest::newRow("steady when motion is reduced") << true;
}

void tst_Mosaic::wallDrawsAttentionToAChannelThatFailsWhileShown()
{
    QFETCH(bool, reducedMotion);
    // Every channel works except the one at index 2, so a later alert can come only from the
    // change the test makes.
    Session s(24, 4, [](devserver::PortalData &data) {
        for (auto &channel : data.channels) {
            channel.set_active(true);
            channel.set_health(care::HEALTH_OK);
        }
        data.channels.at(2).set_health(care::HEALTH_OFF_AIR); // off air before the wall opens
    });
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    CorvaneMotion::setReducedOverride(reducedMotion);
    QPointer<ui::MosaicWall> wall = openWall(w, page, s.portal.get());
    // Put back as soon as the wall is open and before the check that may end the test. The wall
    // therefore has to take the motion setting as it opens, since the failure comes only later.
    CorvaneMotion::setReducedOverride(false);
    QVERIFY(wall);
    wall->setTurnSeconds(0);
    const QString before = QString::fromStdString(wall->channels().at(2)->id());
    const QString failing = QString::fromStdString(wall->channels().at(0)->id());
    QVERIFY(!wall->isAlerting(before)); // it did not go wrong in front of anyone
    // Attention is for a change seen on the wall. A channel that was already off air when it
    // opened keeps its frame but does not pulse.
    QCOMPARE(wall->tileFor(before)->attention(), 0.0);

    QVERIFY(s.server.setChannelHealth(failing.toStdString(), care::HEALTH_DEGRADED, "Breaking up."));
    QTRY_VERIFY(wall->isAlerting(failing));
    ui::ChannelTile *tile = wall->tileFor(failing);
    QCOMPARE(tile->frame(), TileFrame::Degraded);
    // Even at its weakest the pulse stays at or above this level, so the ring never fades away
    // entirely.
    QVERIFY(tile->attention() >= ui::MosaicWall::kPulseLow);
    auto *chip = wall->findChild<ui::TileChip *>(QStringLiteral("degraded-") + failing);
    QVERIFY(chip && chip->isVisible()); // the wall names every problem
    if (reducedMotion) {
        QCOMPARE(tile->attention(), 1.0);
        // Long enough for three frames of a pulse; a steady ring must be unchanged after it.
        QTest::qWait(3 * ui::MosaicWall::kPulseFrameMs);
        QCOMPARE(tile->attention(), 1.0);
    } else {
        // Only a change of more than a tenth is asked for, not a certain value, because the moment
        // at which the pulse is read is not fixed.
        const qreal first = tile->attention();
        QTRY_VERIFY(qAbs(tile->attention() - first) > 0.1);
    }
    // The ring is drawn in the alarm colour over the frame, at full strength when steady.
    if (reducedMotion)
        QTRY_COMPARE(tile->grab().toImage().pixelColor(tile->width() / 2, 2),
                     CorvanePalette::light().warning);

    // Working again: the attention goes.
    QVERIFY(s.server.setChannelHealth(failing.toStdString(), care::HEALTH_OK, ""));
    QTRY_VERIFY(!wall->isAlerting(failing));
    // Nothing is left to fade out: the attention is zero as soon as the alert has ended.
    QCOMPARE(tile->attention(), 0.0);
    wall->leave();
}

void tst_Mosaic::wallLiveEventTouchesOneTile()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    QPointer<ui::MosaicWall> wall = openWall(w, page, s.portal.get());
    QVERIFY(wall);
    // A page turn during the test would move and repaint every tile and be mistaken for the effect
    // of the event.
    wall->setTurnSeconds(0);
    const QList<ui::ChannelTile *> tiles = wall->pageTiles();
    QTRY_VERIFY(std::all_of(tiles.begin(), tiles.end(),
                            [](auto *t) { return t->stillView()->hasPicture(); }));
    // The pictures have asked for repaints; these are handled now, before the counting starts.
    QCoreApplication::processEvents();
    ui::ChannelTile *tile = wall->tileFor(QStringLiteral("ch-1"));
    QVERIFY(tile);
    PaintCounter others;
    for (ui::ChannelTile *t : tiles) {
        if (t != tile)
            t->installEventFilter(&others);
    }
    const QList<ui::ChannelTile *> before = wall->pageTiles();
    QVERIFY(s.server.setChannelHealth("ch-1", care::HEALTH_OFF_AIR, "No signal."));
    QTRY_COMPARE(tile->frame(), TileFrame::OffAir);
    QCOMPARE(wall->tileFor(QStringLiteral("ch-1")), tile);
    // The lists hold pointers in page order, so this covers tiles that were replaced as well as
    // tiles that changed places.
    QCOMPARE(wall->pageTiles(), before); // none made again or moved
    QCoreApplication::processEvents();
    QCOMPARE(others.paints, 0);
    wall->leave();
}

void tst_Mosaic::wallSaysWhenLiveUpdatesPause()
{
    Session s;
    QTRY_VERIFY(s.portal->loaded());
    // There must be a running watch before it can be dropped.
    QTRY_COMPARE(s.watch()->status(), state::WatchStatus::Live);
    auto *page = new ui::MosaicPage(s.portal.get(), &s.navigation);
    Window w(page);
    QPointer<ui::MosaicWall> wall = openWall(w, page, s.portal.get());
    QVERIFY(wall);
    CorvaneLabel *notice = wall->pausedNotice();
    QVERIFY(!notice->isVisible());
    // The fault is set before the watches are dropped, so that the attempts to reconnect fail too.
    // Otherwise the connection might be back before the notice could be seen.
    s.server.setFault("Watch", devserver::Fault{14, "down for a moment"});
    s.server.dropWatches(grpc::StatusCode::UNAVAILABLE, "dropped");
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(accessibleName(notice), notice->text());
    // From here on a new attempt succeeds. The portal reconnects by itself and the notice goes
    // without any action on the wall.
    s.server.clearFault("Watch");
    QTRY_VERIFY(!notice->isVisible());
    wall->leave();
}

// Provides main() with a QApplication, which the widgets need, and runs the test object. The class
// with Q_OBJECT is defined in a source file, so the code moc generates for it has to be included
// after the class.
QTEST_MAIN(tst_Mosaic)
#include "tst_mosaic.moc"
