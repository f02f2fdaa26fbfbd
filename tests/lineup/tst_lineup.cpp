// The line-up: bundle editors and their controller, the Bundles page with drag and drop and
// keyboard moves, the value chip and the Configuration page, against the development server's real
// care service on 127.0.0.1.
#include "fakes/app_time.h"
#include "fakes/dev_session.h"
#include "fakes/fake_care_api.h"
#include "fakes/fake_portal.h"
#include "fakes/wait.h"

#include "api/api_error.h"
#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_switch.h"
#include "controls/corvane_text_field.h"
#include "dnd/corvane_drop_slot.h"
#include "overlays/corvane_route.h"
#include "state/bundles_controller.h"
#include "state/configuration_controller.h"
#include "state/keychain_channel.h"
#include "state/portal.h"
#include "state/timing.h"
#include "theme/corvane_theme.h"
#include "tips/hover_tip.h"
#include "ui/lineup/bundle_column.h"
#include "ui/lineup/bundles_page.h"
#include "ui/lineup/channel_row.h"
#include "ui/lineup/configuration_page.h"
#include "ui/common/page_frame.h"
#include "ui/lineup/value_chip.h"

#include "dev_server.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::testing::FakeCareApi;
using corvane::testing::letAppTimePass;
using corvane::testing::wait;
using state::BundleEditor;
using state::BundlesController;

namespace {

using Session = corvane::testing::DevSession;
using Window = corvane::testing::TestWindow;

// A published version no save catches up with: the settings count as published.
constexpr qint64 kPublishedForever = std::numeric_limits<qint64>::max();
// Passed to startedSession in place of the default token, this signs in an account for which
// BundlesController::readOnly() is true. The read-only tests for both pages depend on it.
const QString kViewerToken = QStringLiteral("dev:Vera Viewer:network-viewer@demo-b");
// Compared word for word with the controller's error and with the page's error banner, so the
// service's text has to reach both unchanged.
const QString kConflict = QStringLiteral(
    "The line-up was changed by someone else. Reload and try again.");

// A bundle "b" with the range 100..199 and channels "a", "b", "c"... numbered as given.
api::Shared<care::Bundle> bundleOf(const QList<int> &numbers, int start = 100, int end = 199)
{
    // Channel ids follow the position in the list, not the number: {105, 101, 102} gives a=105,
    // b=101, c=102. The channels are added in the order given, so a test can hand the editor a
    // bundle that is not sorted by number.
    auto bundle = std::make_shared<care::Bundle>();
    bundle->set_id("b");
    bundle->set_range_start(start);
    bundle->set_range_end(end);
    bundle->set_version(1);
    for (int i = 0; i < numbers.size(); ++i) {
        auto *channel = bundle->add_channels();
        // The id is one character counted up from 'a', so the ids stay letters for at most 26
        // channels. The tables here use three at most.
        channel->set_id(std::string(1, char('a' + i)));
        channel->set_number(numbers[i]);
    }
    return bundle;
}

// The pairs keep the order in which the editor lists them, so one comparison checks the working
// order and the numbers together. An editor without channels gives an empty string.
QString numbersText(const BundleEditor &editor)
{
    QStringList parts;
    for (const auto &[id, number] : editor.numbers())
        parts.append(id + QLatin1Char('=') + QString::number(number));
    return parts.join(QLatin1Char(' '));
}

// Starts a server with 24 channels in 4 bundles and signs in with the token; bundle-1 then has
// ch-1 to ch-6, bundle-2 starts at ch-7, and so on. The prep function changes the server's data
// for the test. The result is null when the portal has not loaded within ten seconds, so callers
// check it before they use the session.
std::unique_ptr<Session> startedSession(const QString &token = corvane::testing::kDevToken,
                                        const std::function<void(devserver::PortalData &)> &prep = {})
{
    auto session = std::make_unique<Session>(24, 4, prep, token);
    // qWaitFor keeps the event loop running between its checks, which the portal needs to receive
    // its answers. A plain sleep would block the very load it waits for.
    if (!QTest::qWaitFor([&] { return session->portal->loaded(); }, 10000))
        return nullptr;
    return session;
}

// Changes a bundle's numbers from another client, as a colleague at another desk would.
void saveFromAnotherClient(Session &s, const QString &bundleId, api::ChannelNumbers numbers)
{
    // A second connection to the same server, separate from the session's portal. That portal
    // therefore does not learn of the change from a write of its own, and its bundle version falls
    // behind.
    api::GrpcCareApi other(QByteArray("unused"),
                           api::Endpoint{QStringLiteral("127.0.0.1"), s.server.port(), QString()},
                           [] {});
    other.setToken(corvane::testing::kDevToken);
    const devserver::PortalData data = s.server.data();
    // The version is read from the server at this moment, not from the portal, so this write is
    // accepted as current. The next save from the session still names the older version and meets
    // the conflict the tests want.
    const qint64 version = data.bundle(bundleId.toStdString())->version();
    // The write must have finished before the function returns. Otherwise the caller's own save
    // could reach the server first and succeed.
    wait(other.setChannelNumbers(bundleId, numbers, version));
    other.close();
}

// The platform's drag, for the offscreen platform that has none: the drag events go to the drop
// slot under `target`'s point as the toolkit would send them, then the drop.
struct DragDriver {
    // A QPointer turns null if the widget is destroyed before the drag runs, and run() then
    // answers IgnoreAction.
    QPointer<QWidget> target;
    QPoint at; // in target's coordinates
    // Stays false in three cases: no drag started, no widget from the target upwards takes drops,
    // or the one found refused the enter event.
    bool entered = false;
    // Empty until a move event has gone to a CorvaneDropSlot. Callers read it with
    // value_or(false), so a drag that never got that far counts as showing no line.
    std::optional<bool> lineShown;
    // The picture the row gave its drag, taken before anything can be refused, so it is set
    // whenever a drag started.
    QPixmap image;

    // Runs in place of the blocking platform drag and returns what such a drag would: MoveAction
    // for an accepted drop, IgnoreAction otherwise. Enter, move and drop are sent in that order,
    // and a refused enter ends the drag, as in Qt, where a widget that refused the enter gets no
    // drop.
    Qt::DropAction run(QDrag *drag)
    {
        image = drag->pixmap();
        QWidget *slot = target;
        // The target is usually a ChannelRow, while its surrounding slot is what takes drops. The
        // walk starts at the target itself and may run out of parents, which counts as no drop
        // place.
        while (slot && !slot->acceptDrops())
            slot = slot->parentWidget();
        if (!slot)
            return Qt::IgnoreAction;
        // mapTo needs an ancestor of the widget or the widget itself, which the walk above
        // guarantees.
        const QPoint local = target->mapTo(slot, at);
        // Drag events start out ignored in Qt, so isAccepted() below is true only if a handler
        // accepted this one.
        QDragEnterEvent enter(local, Qt::MoveAction, drag->mimeData(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(slot, &enter);
        entered = enter.isAccepted();
        if (!entered)
            return Qt::IgnoreAction;
        QDragMoveEvent move(local, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &move);
        // The insertion line has to be read between the move and the drop, because it belongs to a
        // drag that is still hovering.
        if (auto *dropSlot = qobject_cast<CorvaneDropSlot *>(slot))
            lineShown = dropSlot->line() && dropSlot->line()->isVisible();
        QDropEvent drop(local, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &drop);
        return drop.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
    }
};

// Presses on `row`, moves the mouse with the button held until the row starts its drag.
void dragWithMouse(QWidget *row, DragDriver &driver)
{
    // The runner is a static setting shared by all Bundles pages, so it is installed for this one
    // gesture and taken out again at the end.
    ui::BundlesPage::setDragRunner([&driver](QDrag *drag) { return driver.run(drag); });
    const QPoint start(20, row->height() / 2);
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, start);
    // Three moves of one, two and three times the start distance take the pointer clearly past the
    // threshold below which Qt programs treat a press as a click. With a distance of 10 pixels
    // they lie 10, 20 and 30 pixels below the press.
    for (int step = 1; step <= 3; ++step) {
        const QPoint at = start + QPoint(0, step * QApplication::startDragDistance());
        // A move event has no button of its own, hence NoButton, but it lists the left button as
        // held, which makes it part of a drag and not a hover.
        QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(row, &move);
    }
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, start);
    // The runner holds a reference to the caller's driver. Left in place, it would point at a dead
    // object as soon as the calling test returned.
    ui::BundlesPage::setDragRunner({});
}

// What takes a drag at `y` of a bundle column's list (the viewport's coordinates): a row's drop
// slot, or the list between rows.
QWidget *dropTargetAt(QScrollArea *list, int y)
{
    // childAt gives the deepest child under the point, such as a label inside a row, so the walk
    // goes up to the first widget that takes drops. The answer depends on the scroll position: the
    // same y finds another row after the list has moved. It is null when nothing on the way up
    // takes drops.
    QWidget *w = list->viewport()->childAt(QPoint(20, y));
    while (w && !w->acceptDrops())
        w = w->parentWidget();
    return w;
}

// Null when y lies in the gap between two rows, because what takes the drag there is not a
// CorvaneDropSlot.
CorvaneDropSlot *slotAt(QScrollArea *list, int y)
{
    return qobject_cast<CorvaneDropSlot *>(dropTargetAt(list, y));
}

// Sends a drag event of type `T` for `mime` to what takes a drag at `y` of the column's list.
template<typename T>
bool sendDragAt(QScrollArea *list, int y, const QMimeData &mime)
{
    // Drop places use their own coordinates, so the viewport point is mapped into the target
    // before the event is built. The result says that an event was sent, not that it was accepted.
    QWidget *target = dropTargetAt(list, y);
    if (!target)
        return false;
    const QPoint local = target->mapFrom(list->viewport(), QPoint(20, y));
    T event(local, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return true;
}

// A session whose first bundle holds 500 channels, on the Bundles page.
struct LongBundle {
    // Members are destroyed in reverse order, so the window goes before the session whose portal
    // the page uses. Moving this member below the window would turn that round.
    std::unique_ptr<Session> session = std::make_unique<Session>(500, 1);
    ui::BundlesPage *page = nullptr;
    std::unique_ptr<Window> window;
    ui::BundleColumn *column = nullptr;
    QScrollArea *list = nullptr;

    // Must be called, and return true, before the other members are used. It waits for the portal,
    // puts the page in a window and finds the column with its scroll area.
    bool open()
    {
        if (!QTest::qWaitFor([this] { return session->portal->loaded(); }, 10000))
            return false;
        page = new ui::BundlesPage(session->portal.get());
        window = std::make_unique<Window>(page);
        // Tries the window's lookup with an empty name first and then takes the first column under
        // the page; the session has one bundle, so there is one column to find.
        column = window->find<ui::BundleColumn>(QString());
        if (!column)
            column = page->findChild<ui::BundleColumn *>();
        list = column ? column->findChild<QScrollArea *>() : nullptr;
        // The tests scroll from the middle or run a tenth of the way down, so the list must be
        // really long. A range above 10000 makes that tenth more than 1000 pixels, and it also
        // shows that the layout has been done.
        return list && list->verticalScrollBar()->maximum() > 10000;
    }
};

// An action of the dialog open now (a closed one lingers while it fades out).
CorvaneButton *dialogAction(const Window &w, int index)
{
    // The routes are listed with the newest last. Taking that one avoids the buttons of an earlier
    // dialog that is still fading out, and a null result doubles as the check that no dialog is
    // open.
    const auto routes = CorvaneRoute::routesOf(&w.window);
    if (routes.isEmpty())
        return nullptr;
    return routes.last()->findChild<CorvaneButton *>(QStringLiteral("dialog-action-%1").arg(index));
}

// The host's file dialog, answering with a fixed path.
class FakeFileDialog : public QObject {
    Q_OBJECT
public:
    QString path;
    // What the page last asked for, so a test can check the file filter it passed.
    QStringList asked;
    // Q_INVOKABLE puts the method in the meta-object, so it can be called by name through a plain
    // QObject pointer without knowing this class.
    Q_INVOKABLE QString openFile(const QStringList &extensions) const
    {
        // The method is const, so recording the request needs the cast. Writing through it is
        // defined because the tests create the dialog as a non-const object.
        const_cast<FakeFileDialog *>(this)->asked = extensions;
        return path;
    }
};

// The host's file dialog as it is: its own event loop runs until the person answers, and
// meanwhile anything may happen (here `whileOpen`).
class LoopingFileDialog : public QObject {
    Q_OBJECT
public:
    QString path;
    // Must be set before openFile runs, since calling an empty std::function throws.
    std::function<void()> whileOpen;
    Q_INVOKABLE QString openFile(const QStringList &) const
    {
        // A nested event loop blocks openFile while events go on being handled, so the code that
        // called it is still on the stack when whileOpen runs. That is what lets a test destroy
        // the page in the middle of its own call.
        QEventLoop loop;
        // A zero timer fires once the loop is running. Calling quit() before exec() would have no
        // effect, and the loop would then not end.
        QTimer::singleShot(0, &loop, [this, &loop] {
            whileOpen();
            loop.quit();
        });
        loop.exec();
        return path;
    }
};

// Only the signature is real; the rest is filler, so the result passes a check of the first eight
// bytes and of the size but is no picture. For 600000 it is 8 bytes of signature and 599992 of
// filler. A size below 8 gives a cut signature.
QByteArray pngOfSize(qsizetype size)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.append(QByteArray(std::max<qsizetype>(0, size - 8), 'x'));
    return bytes.left(size);
}

// The rows a column shows now, top to bottom, as "id=number".
QStringList shownRows(const ui::BundleColumn *column)
{
    QList<ui::ChannelRow *> rows = column->rows();
    // A row sits inside a drop slot, and the slot is what gets hidden and moved, so visibility
    // here and position below are both asked of the parent.
    rows.removeIf([](ui::ChannelRow *r) { return !r->parentWidget()->isVisible(); });
    // Sorted by position on screen, so the result shows what a person sees even if rows() lists
    // the rows in another order.
    std::sort(rows.begin(), rows.end(),
              [](auto *a, auto *b) { return a->parentWidget()->y() < b->parentWidget()->y(); });
    QStringList out;
    for (const ui::ChannelRow *row : rows)
        out.append(row->channelId() + QLatin1Char('=') + QString::number(row->state().number));
    return out;
}

// "a b c" as the list of its words.
QStringList words(const char *text)
{
    // Empty parts are skipped, so an empty text gives an empty list and not a list with one empty
    // word.
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Tests that write to the server or need special data start a session of their own, while those
// that change nothing stored use the shared one. A slot ending in _data fills the table for the
// test of the same name, which then runs once for each row.
class tst_Lineup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // BundleEditor
    void editorDealsTheSlotsOutAgain_data();
    void editorDealsTheSlotsOutAgain();
    void editorProblem_data();
    void editorProblem();

    // BundlesController
    void readOnlyAccountChangesNothing();
    void syncKeepsDirtyEditorsAndFollowsTheRest();
    void saveMessageFollowsThePublishState_data();
    void saveMessageFollowsThePublishState();
    void saveWithAProblemMakesNoCall();
    void staleSaveKeepsTheOrderAndFetchesTheBundle();
    void busyBundleRefusesMovesAndWrites();
    void writeFinishingAfterDisposalNotifiesNoOne();
    void scoresNoteFollowsTheReport_data();
    void scoresNoteFollowsTheReport();

    // ValueChip
    void chipToneAndText_data();
    void chipToneAndText();
    void tipLines_data();
    void tipLines();
    void figuresThatAreNoNumbersAreSaidInWords_data();
    void figuresThatAreNoNumbersAreSaidInWords();

    // BundlesPage
    void dragWithinABundleMovesTheChannel();
    void dragOntoAnotherBundleChangesNothing();
    void dragNearAnEdgeScrollsTheColumn_data();
    void dragNearAnEdgeScrollsTheColumn();
    void dragHeldAtTheBottomCarriesARowFarDownALongBundle();
    void keyboardMovesTheFocusedRow_data();
    void keyboardMovesTheFocusedRow();
    void readOnlyPageOffersNothingToChange();
    void staleSaveShowsTheServiceTextAndKeepsTheOrder();
    void resetAsksFirst();
    void liveChannelEventUpdatesOneRowInPlace();
    void busyBundleLocksItsColumn();
    void dragImageHangsFromItsMiddle_data();
    void dragImageHangsFromItsMiddle();
    void scoresHelpShowsOnceLoadedWithSampleBadge();
    void searchNarrowsEveryColumnKeepingOrderAndNumbers_data();
    void searchNarrowsEveryColumnKeepingOrderAndNumbers();
    void keyboardMoveWhileSearchingPassesHiddenRows();

    // ConfigurationPage
    void logoProblem_data();
    void logoProblem();
    void oversizedPngIsRefusedBeforeSending();
    void refusedLogoNeverBecomesThePreview();
    void pageGoneWhileTheFileDialogIsOpenIsLeftAlone();
    void logoAnswerForAnOlderDigestIsDropped_data();
    void logoAnswerForAnOlderDigestIsDropped();
    void nameSaveRules_data();
    void nameSaveRules();
    void turningOffAsksFirstTurningOnDoesNot();
    void mustCarryBlocksOnlyTurningOff();
    void readOnlyConfigurationDisablesEveryControl();
    void publishPanelFollowsThePublishState();

    // Both pages
    void repeatedAndEmptyIdsEachKeepARow_data();
    void repeatedAndEmptyIdsEachKeepARow();

private:
    std::unique_ptr<Session> _shared; // read-only tests share it
};

void tst_Lineup::initTestCase()
{
    // Shortens the application's own delays for the whole run. It is a static setting, so it is
    // made before the first session exists and put back in cleanupTestCase.
    state::Timing::setFactor(0.01);
    // Fixed to light so the palette colours compared in the drag test do not follow the desktop's
    // setting.
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
    _shared = startedSession();
    // A failure here makes Qt Test skip the test functions, so they can use _shared without
    // checking it.
    QVERIFY(_shared);
}

void tst_Lineup::cleanupTestCase()
{
    // The session ends before the timing factor goes back, so its shutdown still runs with the
    // shortened delays.
    _shared.reset();
    state::Timing::setFactor(1.0);
}

// ---- BundleEditor

void tst_Lineup::editorDealsTheSlotsOutAgain_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("moves"); // "channel target before|after"
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("dirty");
    // The numbers of a bundle are fixed slots in rising order, and a move changes who gets which.
    // Order c, a, b receives 101, 102, 105, so the gap after 102 stays where it was.
    QTest::newRow("third before first")
        << QList<int>{101, 102, 105} << QStringList{QStringLiteral("c a before")}
        << QStringLiteral("c=101 a=102 b=105") << true;
    // After the move the order is b, c, a. The moved channel takes the last slot, 105, and the two
    // it passed move up to 101 and 102.
    QTest::newRow("first after last")
        << QList<int>{101, 102, 105} << QStringList{QStringLiteral("a c after")}
        << QStringLiteral("b=101 c=102 a=105") << true;
    QTest::newRow("onto itself") << QList<int>{101, 102, 105}
                                 << QStringList{QStringLiteral("b b after")}
                                 << QStringLiteral("a=101 b=102 c=105") << false;
    QTest::newRow("unknown channel")
        << QList<int>{101, 102, 105} << QStringList{QStringLiteral("x a before")}
        << QStringLiteral("a=101 b=102 c=105") << false;
    QTest::newRow("unknown target")
        << QList<int>{101, 102, 105} << QStringList{QStringLiteral("a x before")}
        << QStringLiteral("a=101 b=102 c=105") << false;
    // The first move gives c, a, b and the second puts c behind b again. Being dirty means
    // differing from the initial order, not having been moved, so the editor is clean.
    QTest::newRow("away and back")
        << QList<int>{101, 102, 105}
        << QStringList{QStringLiteral("c a before"), QStringLiteral("c b after")}
        << QStringLiteral("a=101 b=102 c=105") << false;
    // The editor sorts by number when it is built: b has 101, c has 102 and a has 105. That
    // sorting is the starting point and does not count as a change.
    QTest::newRow("delivered out of order") << QList<int>{105, 101, 102} << QStringList()
                                            << QStringLiteral("b=101 c=102 a=105") << false;
    // With no channels the move finds neither its channel nor its target, and an empty editor
    // stays clean.
    QTest::newRow("no channels") << QList<int>{} << QStringList{QStringLiteral("a b before")}
                                 << QString() << false;
}

void tst_Lineup::editorDealsTheSlotsOutAgain()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, moves);
    BundleEditor editor(bundleOf(numbers));
    for (const QString &move : moves) {
        const QStringList parts = move.split(QLatin1Char(' '));
        // The third word decides the side: "after" puts the channel behind the target, and
        // anything else puts it in front.
        editor.move(parts[0], parts[1], parts[2] == QLatin1String("after"));
    }
    QTEST(numbersText(editor), "expected");
    QTEST(editor.dirty(), "dirty");
    // Undo goes back to the numbers as delivered, whatever was moved (a clean editor stays).
    const QString delivered = numbersText(BundleEditor(bundleOf(numbers)));
    editor.undo();
    // Compared with a second editor built from the same input, so the expected text includes the
    // sorting by number and is right for the out-of-order row too.
    QCOMPARE(numbersText(editor), delivered);
    QCOMPARE(editor.order(), editor.initialOrder());
    QVERIFY(!editor.dirty());
}

void tst_Lineup::editorProblem_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fine") << QList<int>{101, 102, 105} << QString();
    QTest::newRow("twice") << QList<int>{101, 120, 120}
                           << QStringLiteral("Number 120 is used twice.");
    // Two things are wrong here, 150 twice and 7 outside the range. The numbers are examined from
    // the lowest up and the first problem is reported, so 7 wins although it comes second in the
    // list.
    QTest::newRow("outside, lowest first")
        << QList<int>{150, 7, 150}
        << QStringLiteral("Number 7 is outside this bundle (100 to 199).");
    // The same rule the other way round: 120 is used twice and lies below 250, so the double use
    // is reported before the number outside the range.
    QTest::newRow("twice before a higher outside")
        << QList<int>{120, 120, 250} << QStringLiteral("Number 120 is used twice.");
    QTest::newRow("no channels") << QList<int>{} << QString();
}

void tst_Lineup::editorProblem()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QString, problem);
    BundleEditor editor(bundleOf(numbers));
    // No problem is an empty optional, turned into an empty string so that one text column can
    // express both outcomes.
    QCOMPARE(editor.problem().value_or(QString()), problem);
    QVERIFY(!editor.dirty());
}

// ---- BundlesController

void tst_Lineup::readOnlyAccountChangesNothing()
{
    auto s = startedSession(kViewerToken);
    QVERIFY(s);
    BundlesController controller(s->portal.get());
    QVERIFY(controller.readOnly());
    const QString id = QStringLiteral("bundle-1");
    // The controller itself has to refuse the move; this test has no page that could have hidden
    // the controls.
    controller.move(id, QStringLiteral("ch-3"), QStringLiteral("ch-1"), false);
    QVERIFY(!controller.editor(id)->dirty());
    // Forgets the calls made while loading, so the checks below see just what save and reset
    // cause.
    s->server.clearCalls();
    QCOMPARE(wait(controller.save(id)), false);
    // bundle-2 carries its own numbering, so for an account that may write there would be
    // something to reset. The refusal therefore comes from the account.
    QCOMPARE(wait(controller.reset(QStringLiteral("bundle-2"))), false);
    QVERIFY(s->server.calls("SetChannelNumbers").empty());
    QVERIFY(s->server.calls("ResetChannelNumbers").empty());
}

void tst_Lineup::syncKeepsDirtyEditorsAndFollowsTheRest()
{
    auto s = startedSession();
    QVERIFY(s);
    BundlesController controller(s->portal.get());
    const QString one = QStringLiteral("bundle-1"), three = QStringLiteral("bundle-3");
    controller.move(one, QStringLiteral("ch-3"), QStringLiteral("ch-1"), false);
    // Editors are compared by address: the same pointer means the editor was kept, another one
    // means it was rebuilt from the newer bundle.
    const BundleEditor *dirty = controller.editor(one);
    const BundleEditor *clean = controller.editor(three);

    // Both bundles come back with a newer version.
    for (const QString &id : {one, three}) {
        // A changed copy is handed over, since the portal's bundle is shared and changing it in
        // place would alter what others already hold. Index 0 is bundle-1 and index 2 is bundle-3.
        auto bundle = std::make_shared<care::Bundle>(*s->portal->bundles()[id == one ? 0 : 2]);
        // The higher version marks the bundle as newer than the one held. The clean editor has to
        // take it over, while the dirty one has to keep the person's unsaved order.
        bundle->set_version(bundle->version() + 10);
        s->portal->applyBundle(bundle);
    }
    QCOMPARE(controller.editor(one), dirty);
    QVERIFY(controller.editor(one)->dirty());
    QVERIFY(controller.editor(three) != clean);
    QCOMPARE(controller.editor(three)->version(), s->portal->bundles()[2]->version());

    // A bundle that goes loses its editor.
    s->server.update([](devserver::PortalData &data) { data.bundles.pop_back(); });
    s->reload();
    QVERIFY(!controller.editor(QStringLiteral("bundle-4")));
    QVERIFY(controller.editor(one)->dirty());
}

void tst_Lineup::saveMessageFollowsThePublishState_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<QString>("message");
    QTest::newRow("published at once") << false << BundlesController::kSaved;
    QTest::newRow("waits for a publish") << true << BundlesController::kSavedWaiting;
}

void tst_Lineup::saveMessageFollowsThePublishState()
{
    QFETCH(bool, waiting);
    auto s = startedSession(corvane::testing::kDevToken, [waiting](devserver::PortalData &data) {
        // Zero is behind any saved version, so the change still waits for a publish. The largest
        // 64-bit value is ahead of them all, so the change counts as published at once.
        data.configuration.set_published_version(waiting ? 0 : kPublishedForever);
    });
    QVERIFY(s);
    BundlesController controller(s->portal.get());
    const QString id = QStringLiteral("bundle-1");
    controller.move(id, QStringLiteral("ch-3"), QStringLiteral("ch-1"), false);
    // Taken before the save, because a successful save leaves a clean editor that could no longer
    // prove what was sent.
    const api::ChannelNumbers sent = controller.editor(id)->numbers();
    s->server.clearCalls();
    QVERIFY(wait(controller.save(id)));
    QTEST(controller.message(id).value_or(QString()), "message");
    QVERIFY(!controller.busy(id));
    QVERIFY(!controller.editor(id)->dirty());
    QVERIFY(controller.editor(id)->customised());
    // Slot 101 was the lowest of the bundle, and ch-3 was moved in front of ch-1, so it holds 101
    // after the save as well.
    QCOMPARE(controller.editor(id)->numberOf(QStringLiteral("ch-3")).value_or(-1), 101);
    // Every channel of the bundle, in the working order, with the version the editor was built on.
    const auto calls = s->server.calls("SetChannelNumbers");
    QCOMPARE(calls.size(), size_t(1));
    const auto *request = calls[0].requestAs<care::SetChannelNumbersRequest>();
    // The whole bundle is sent, not just the channels whose number changed, so the sizes must
    // agree before the pairs are compared one by one.
    QCOMPARE(request->numbers_size(), int(sent.size()));
    for (int i = 0; i < request->numbers_size(); ++i) {
        QCOMPARE(QString::fromStdString(request->numbers(i).channel_id()), sent[size_t(i)].first);
        QCOMPARE(request->numbers(i).number(), sent[size_t(i)].second);
    }
    // The version of the bundle as first loaded. The service compares it with its own to notice
    // that someone else has saved in between.
    QCOMPARE(request->expected_version(), qint64(1));
    QCOMPARE(wait(controller.save(id)), false); // clean now: nothing to save
}

void tst_Lineup::saveWithAProblemMakesNoCall()
{
    auto s = startedSession(corvane::testing::kDevToken, [](devserver::PortalData &data) {
        // bundle-1 now has the numbers 101, 103, 103, 104, 105 and 107.
        data.channel("ch-2")->set_number(103); // ch-3 has 103 too
    });
    QVERIFY(s);
    BundlesController controller(s->portal.get());
    const QString id = QStringLiteral("bundle-1");
    QCOMPARE(controller.editor(id)->problem().value_or(QString()),
             QStringLiteral("Number 103 is used twice."));
    // The move makes the editor dirty; a clean one would be refused for having nothing to save,
    // and the test would prove nothing about the problem. Dealing the same slots out again cannot
    // repair a double number: the order ch-4, ch-1, ch-2 gets 101, 103, 103.
    controller.move(id, QStringLiteral("ch-4"), QStringLiteral("ch-1"), false);
    s->server.clearCalls();
    QCOMPARE(wait(controller.save(id)), false);
    QCOMPARE(controller.error(id).value_or(QString()), QStringLiteral("Number 103 is used twice."));
    QVERIFY(s->server.calls("SetChannelNumbers").empty());
}

void tst_Lineup::staleSaveKeepsTheOrderAndFetchesTheBundle()
{
    auto s = startedSession();
    QVERIFY(s);
    BundlesController controller(s->portal.get());
    const QString id = QStringLiteral("bundle-1");
    controller.move(id, QStringLiteral("ch-3"), QStringLiteral("ch-1"), false);
    const QStringList mine = controller.editor(id)->order();

    // The colleague's save swaps ch-1 and ch-2 and raises the stored version from 1 to 2, while
    // this controller still holds version 1.
    saveFromAnotherClient(*s, id, {{QStringLiteral("ch-2"), 101}, {QStringLiteral("ch-1"), 102}});
    QCOMPARE(wait(controller.save(id)), false);
    QCOMPARE(controller.error(id).value_or(QString()), kConflict);
    // A conflict must not cost the person their work: the order and the dirty state survive, and
    // the fresh bundle waits in the portal.
    QCOMPARE(controller.editor(id)->order(), mine);
    QVERIFY(controller.editor(id)->dirty());
    // The portal has the bundle as the service has it now; Undo shows it with its fresh version.
    QTRY_COMPARE(s->portal->bundles()[0]->version(), qint64(2));
    // Undo builds the editor from the portal's current bundle, not from the one it started with.
    // This is the step that gives the editor version 2 and shows the colleague's order.
    controller.undo(id);
    QCOMPARE(controller.editor(id)->version(), qint64(2));
    QCOMPARE(controller.editor(id)->order().mid(0, 2),
             (QStringList{QStringLiteral("ch-2"), QStringLiteral("ch-1")}));
    QVERIFY(!controller.error(id));
    controller.move(id, QStringLiteral("ch-3"), QStringLiteral("ch-2"), false);
    // Succeeds because the request now names version 2, the one the service has.
    QVERIFY(wait(controller.save(id)));
}

void tst_Lineup::busyBundleRefusesMovesAndWrites()
{
    auto s = startedSession();
    QVERIFY(s);
    BundlesController controller(s->portal.get());
    const QString id = QStringLiteral("bundle-1");
    controller.move(id, QStringLiteral("ch-3"), QStringLiteral("ch-1"), false);
    // Holds back the answer to the save, which still succeeds in the end, so there is time to try
    // the other operations while the bundle is busy.
    s->server.setFault("SetChannelNumbers", {0, {}, 300});
    s->server.clearCalls();
    // The save is started but not waited for. It marks the bundle busy before it returns, as the
    // next line checks, so no second write can slip in ahead of the answer.
    auto first = controller.save(id);
    QVERIFY(controller.busy(id));
    const QStringList order = controller.editor(id)->order();
    controller.move(id, QStringLiteral("ch-5"), QStringLiteral("ch-1"), false);
    controller.undo(id);
    QCOMPARE(controller.editor(id)->order(), order);
    QCOMPARE(wait(controller.save(id)), false);
    QCOMPARE(wait(controller.reset(id)), false);
    // A refused call must not run the clean-up that belongs to the first write. Otherwise the
    // bundle would look free while its save is still on the way.
    QVERIFY(controller.busy(id)); // the refused second write did not clear it
    // The task is moved into wait(), which runs it to its end.
    QVERIFY(wait(std::move(first)));
    QVERIFY(!controller.busy(id));
    // The refused second save and the reset did not get as far as the server.
    QCOMPARE(s->server.calls("SetChannelNumbers").size(), size_t(1));
    QVERIFY(s->server.calls("ResetChannelNumbers").empty());
}

void tst_Lineup::writeFinishingAfterDisposalNotifiesNoOne()
{
    auto s = startedSession();
    QVERIFY(s);
    // Created with new because the test decides when it goes: disposed during the write here,
    // deleted during the write further down.
    auto *controller = new BundlesController(s->portal.get());
    const QString id = QStringLiteral("bundle-1");
    controller->move(id, QStringLiteral("ch-3"), QStringLiteral("ch-1"), false);
    // A serial number tells editors apart more surely than an address, because a new editor may be
    // placed where an old one was freed.
    const quint64 editor = controller->editor(id)->serial();
    s->server.setFault("SetChannelNumbers", {0, {}, 200});
    QSignalSpy changed(controller, &BundlesController::changed);
    auto pending = controller->save(id);
    // Starting the save may already announce a change. Clearing the spy leaves only what is
    // announced after disposal.
    changed.clear();
    controller->dispose();
    // Disposing does not cancel the write; it still completes with success. Only the controller's
    // reaction to it is dropped.
    QVERIFY(wait(std::move(pending)));
    QCOMPARE(changed.size(), 0);
    // The disposed controller kept what it had: the same editor, unsaved, and no message.
    QCOMPARE(controller->editor(id)->serial(), editor);
    QVERIFY(controller->editor(id)->dirty());
    QVERIFY(!controller->message(id));
    QVERIFY(!controller->error(id));
    QCOMPARE(s->portal->bundles()[0]->version(),
             qint64(2)); // the portal still took the stored bundle
    delete controller;

    // The page itself going away mid-write is no harm either.
    auto *gone = new BundlesController(s->portal.get());
    // The stored order is now ch-3, ch-1, ch-2, so putting ch-1 before ch-3 is a real change and
    // the save has something to send.
    gone->move(id, QStringLiteral("ch-1"), QStringLiteral("ch-3"), false);
    auto write = gone->save(id);
    // The answer is still outstanding when the controller goes. Whatever runs afterwards must not
    // touch it, and yet the portal has to take over the stored bundle, seen below as version 3.
    delete gone;
    QVERIFY(wait(std::move(write)));
    QCOMPARE(s->portal->bundles()[0]->version(), qint64(3));
}

void tst_Lineup::scoresNoteFollowsTheReport_data()
{
    QTest::addColumn<bool>("withScores");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("note");
    // With scores present and no failure there is no note, which the table writes as an empty
    // string.
    QTest::newRow("scores") << true << false << QString();
    QTest::newRow("no scores, a note")
        << false << false
        << QStringLiteral("Measured over the last 4 weeks in homes that share their viewing.");
    QTest::newRow("failed") << true << true << BundlesController::kValuesUnavailable;
}

void tst_Lineup::scoresNoteFollowsTheReport()
{
    QFETCH(bool, withScores);
    QFETCH(bool, fails);
    auto s = startedSession(corvane::testing::kDevToken, [withScores](devserver::PortalData &data) {
        if (!withScores)
            data.channelValues.clear();
    });
    QVERIFY(s);
    // Set after the session has loaded, so the failure meets the call made by loadValues.
    if (fails)
        s->server.setFault("GetChannelValue", {14, "down", 0});
    BundlesController controller(s->portal.get());
    QVERIFY(!controller.valuesLoaded());
    wait(controller.loadValues());
    // The second call ends without another request, and this also holds for the row where the
    // first one failed. Exactly one call is counted below.
    wait(controller.loadValues()); // once per controller
    QVERIFY(controller.valuesLoaded());
    QCOMPARE(s->server.calls("GetChannelValue").size(), size_t(1));
    QTEST(controller.valuesNote().value_or(QString()), "note");
    QCOMPARE(controller.valueOf(QStringLiteral("ch-1")) != nullptr, withScores && !fails);
    // The sample mark belongs to a report that arrived, even one without any scores; after a
    // failure there is no report to mark.
    QCOMPARE(controller.valuesSample(), !fails);
}

// ---- ValueChip

void tst_Lineup::chipToneAndText_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("score");
    // The tone is stored as an int so the table needs no registered meta type for the enum.
    QTest::addColumn<int>("tone");
    QTest::addColumn<QString>("text");
    // A required channel shows "Req" in place of its score, because its place does not depend on
    // the figure.
    QTest::newRow("required") << "Required" << 88.0 << int(CorvaneTone::Neutral) << "Req";
    // Halves round up, so 72.5 shows as 73, while 72.49 in the next row stays at 72. The tone
    // follows the label and not the rounded score.
    QTest::newRow("keep, half up") << "Keep" << 72.5 << int(CorvaneTone::Success) << "73";
    QTest::newRow("keep, watch") << "Keep, watch" << 72.49 << int(CorvaneTone::Accent) << "72";
    QTest::newRow("candidate") << "Candidate to remove" << 4.0 << int(CorvaneTone::Danger) << "4";
    // A label the chip does not know still gets a tone, the warning one, and its score: 50.5
    // rounds to 51.
    QTest::newRow("unknown label") << "Core" << 50.5 << int(CorvaneTone::Warning) << "51";
}

void tst_Lineup::chipToneAndText()
{
    QFETCH(QString, label);
    QFETCH(double, score);
    auto value = std::make_shared<care::ChannelValue>();
    value->set_channel_id("ch-1");
    value->set_label(label.toStdString());
    value->set_score(score);
    ui::ValueChip chip(value);
    QTEST(int(chip.tone()), "tone");
    QTEST(chip.text(), "text");
    QCOMPARE(chip.objectName(), QStringLiteral("value-ch-1"));
    QVERIFY(chip.tip());
    QVERIFY(!chip.accessibleName().isEmpty());
}

void tst_Lineup::tipLines_data()
{
    QTest::addColumn<double>("trend");
    QTest::addColumn<bool>("known");
    QTest::addColumn<double>("percentile");
    QTest::addColumn<QString>("expected");
    // Score and reach are whole numbers, 72.5 to 73 and 40.5 to 41. Share and depth have one
    // decimal, 3.25 to 3.3 and 1.96 to 2.0.
    const QString head = QStringLiteral("Keep: score 73 of 100\nReach 41% of homes\n"
                                        "3.3% of the bundle's viewing hours\n"
                                        "2.0 hours a week per home that watches\n");
    const QString anchor = QStringLiteral("Anchor for 12.5% of homes (top 3 channels)\n");
    const QString tail = QStringLiteral("Must-carry: the score is for information.\n"
                                        "A score ranks channels inside their bundle.");
    // A fraction of 0.915 is 91.5 percent and rounds up to 92, which takes the ending "nd".
    QTest::newRow("flat trend, 92nd")
        << 0.0 << true << 0.915
        << head + anchor + QStringLiteral("Trend +0%\n")
               + QStringLiteral("Similar networks: 92nd percentile in this bundle\n") + tail;
    // 11 takes "th" although it ends in 1, so the ending cannot be chosen from the last digit
    // alone.
    QTest::newRow("falling, 11th")
        << -0.034 << true << 0.11
        << head + anchor
               + QStringLiteral("Trend -3%\nSimilar networks: 11th percentile in this bundle\n")
               + tail;
    // A trend of -0.4 percent rounds to zero and must then read "+0%", not "-0%".
    QTest::newRow("rounds to zero, 1st")
        << -0.004 << true << 0.01
        << head + anchor
               + QStringLiteral("Trend +0%\nSimilar networks: 1st percentile in this bundle\n")
               + tail;
    // With the flags off, the lines for anchor, similar networks and must-carry disappear
    // completely, though their figures are still set in the message. The trend 0.051 reads +5%.
    QTest::newRow("flags off") << 0.051 << false << 0.5
                               << QStringLiteral("Keep: score 73 of 100\nReach 41% of homes\n"
                                                 "3.3% of the bundle's viewing hours\n"
                                                 "2.0 hours a week per home that watches\n"
                                                 "Trend +5%\n"
                                                 "A score ranks channels inside their bundle.");
}

void tst_Lineup::tipLines()
{
    QFETCH(double, trend);
    QFETCH(bool, known);
    QFETCH(double, percentile);
    care::ChannelValue value;
    value.set_label("Keep");
    value.set_score(72.5);
    value.set_reach_pct(40.5);
    value.set_hours_share_pct(3.25);
    value.set_depth_hours_per_week(1.96);
    // One column drives this flag, the one for similar networks and the must-carry flag, so they
    // are on or off together in each row.
    value.set_anchor_known(known);
    value.set_anchor_pct(12.46);
    value.set_trend(trend);
    value.set_cross_tenant_known(known);
    value.set_cross_tenant_percentile(percentile);
    value.set_must_carry(known);
    QTEST(ui::ValueChip::tipText(value), "expected");
}

void tst_Lineup::figuresThatAreNoNumbersAreSaidInWords_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("line");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("score NaN") << "score" << nan << "Keep: score not available";
    // A score of 1e300 is finite but far too large for a score, and it is treated like one that is
    // missing.
    QTest::newRow("score 1e300") << "score" << 1e300 << "Keep: score not available";
    QTest::newRow("reach inf") << "reach" << inf << "Reach: not available";
    QTest::newRow("hours share NaN")
        << "share" << nan << "Share of the bundle's viewing hours: not available";
    QTest::newRow("depth -inf") << "depth" << -inf
                                << "Hours a week per home that watches: not available";
    QTest::newRow("anchor NaN") << "anchor" << nan
                                << "Anchor for homes (top 3 channels): not available";
    QTest::newRow("trend inf") << "trend" << inf << "Trend: not available";
    QTest::newRow("percentile NaN") << "percentile" << nan << "Similar networks: not available";
    // Finite, but too large to round the plain way: a number, never "-inf".
    const double most = std::numeric_limits<double>::max();
    // An empty line column means that no exact text is expected. The row then checks just that
    // nothing unreadable appears in the tip or in the accessible texts.
    QTest::newRow("hours share, largest") << "share" << -most << "";
    QTest::newRow("anchor, largest") << "anchor" << -most << "";
    // Reach is written as a whole number and counts as not available at this size, unlike the
    // share and the anchor, which are written with a decimal.
    QTest::newRow("reach, largest") << "reach" << most << "Reach: not available";
}

void tst_Lineup::figuresThatAreNoNumbersAreSaidInWords()
{
    QFETCH(QString, figure);
    QFETCH(double, number);
    QFETCH(QString, line);
    auto value = std::make_shared<care::ChannelValue>();
    value->set_channel_id("ch-1");
    value->set_label("Keep");
    // One figure is replaced by the odd number and the others keep ordinary values, so a failure
    // points at a single line of the tip.
    value->set_score(figure == u"score" ? number : 72.5);
    value->set_reach_pct(figure == u"reach" ? number : 40.5);
    value->set_hours_share_pct(figure == u"share" ? number : 3.25);
    value->set_depth_hours_per_week(figure == u"depth" ? number : 1.96);
    value->set_anchor_known(true);
    value->set_anchor_pct(figure == u"anchor" ? number : 12.46);
    value->set_trend(figure == u"trend" ? number : 0.01);
    value->set_cross_tenant_known(true);
    value->set_cross_tenant_percentile(figure == u"percentile" ? number : 0.5);
    const QString tip = ui::ValueChip::tipText(*value);
    if (!line.isEmpty())
        QVERIFY2(tip.split(QLatin1Char('\n')).contains(line), qPrintable(tip));
    // The word boundaries keep words such as "information" from matching "inf". The long number is
    // the smallest 64-bit integer, a usual result of forcing an unsuitable double into an integer.
    static const QRegularExpression nonsense(QStringLiteral("\\b(nan|inf)\\b|-9223372036854775808"),
                                             QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!nonsense.match(tip).hasMatch(), qPrintable(tip));
    ui::ValueChip chip(value);
    // A bad score shows as "n/a" on the chip. A bad value in another figure leaves the chip at 73,
    // since only the tip mentions it.
    QCOMPARE(chip.text(), figure == u"score" ? QStringLiteral("n/a") : QStringLiteral("73"));
    // Screen readers get their text separately from the tip, so the name and the description are
    // checked as well.
    QVERIFY(!nonsense.match(chip.accessibleName()).hasMatch());
    QVERIFY(!nonsense.match(chip.accessibleDescription()).hasMatch());
}

// ---- BundlesPage

void tst_Lineup::dragWithinABundleMovesTheChannel()
{
    auto s = startedSession();
    QVERIFY(s);
    auto *page = new ui::BundlesPage(s->portal.get());
    Window w(page);
    const QString id = QStringLiteral("bundle-1");
    auto *row = w.find<ui::ChannelRow>(QStringLiteral("row-ch-3"));
    auto *target = w.find<ui::ChannelRow>(QStringLiteral("row-ch-1"));
    QVERIFY(row && target);
    QVERIFY(row->state().draggable);
    QVERIFY(!w.find<CorvaneButton>(QStringLiteral("save-") + id)->isEnabled());

    // The half of the row under the pointer picks the side.
    DragDriver driver{target, QPoint(30, 4)}; // upper half of ch-1: before it
    dragWithMouse(row, driver);
    QVERIFY(driver.entered);
    QVERIFY(driver.lineShown.value_or(false));
    QVERIFY(!driver.image.isNull());
    QVERIFY(!row->dragging());
    const BundleEditor *editor = page->controller()->editor(id);
    QCOMPARE(editor->order().mid(0, 3),
             (QStringList{QStringLiteral("ch-3"), QStringLiteral("ch-1"), QStringLiteral("ch-2")}));
    // The rows follow the order, with their new numbers and an accent border while unsaved.
    QCOMPARE(row->state().number, 101);
    // Each row lies inside its slot, so the slot's offset is added to compare two rows in the same
    // coordinates.
    QVERIFY(row->geometry().top() + row->parentWidget()->y()
            < target->geometry().top() + target->parentWidget()->y());
    const CorvanePalette &palette = CorvaneTheme::palette();
    QCOMPARE(row->borderColor(), palette.accent);
    // The order is ch-3, ch-1, ch-2, ch-4, so ch-4 still has 104. The accent marks rows whose
    // number changed, not the whole bundle.
    QCOMPARE(w.find<ui::ChannelRow>(QStringLiteral("row-ch-4"))->borderColor(), palette.separator);
    QVERIFY(w.find<CorvaneButton>(QStringLiteral("save-") + id)->isEnabled());
    QVERIFY(w.find<CorvaneButton>(QStringLiteral("undo-") + id)->isEnabled());

    // Save: the success banner, then a move takes it away again.
    QTest::mouseClick(w.find<CorvaneButton>(QStringLiteral("save-") + id), Qt::LeftButton);
    auto *saved = w.find<CorvaneBanner>(QStringLiteral("saved-") + id);
    QTRY_VERIFY(saved->isVisible());
    QCOMPARE(saved->text(), BundlesController::kSavedWaiting); // the sample waits for a publish
    QCOMPARE(row->borderColor(), palette.separator);
    // A point in the lower half of ch-5 puts the row behind it. The order becomes ch-3, ch-1,
    // ch-4, ch-5, ch-2, which gives ch-2 the fifth slot, 105.
    DragDriver again{w.find<ui::ChannelRow>(QStringLiteral("row-ch-5")), QPoint(30, 30)};
    auto *second = w.find<ui::ChannelRow>(QStringLiteral("row-ch-2"));
    dragWithMouse(second, again);
    QVERIFY(!saved->isVisible());
    QCOMPARE(second->state().number, 105);
    // Undo puts every row back at its saved number.
    QTest::mouseClick(w.find<CorvaneButton>(QStringLiteral("undo-") + id), Qt::LeftButton);
    // 103 is the number from the save just made, not the 102 that ch-2 had when the page opened:
    // Undo goes back to the last stored state.
    QCOMPARE(second->state().number, 103);
    QCOMPARE(second->borderColor(), palette.separator);
    QVERIFY(!page->controller()->editor(id)->dirty());
    QVERIFY(w.find<ui::BundlesPage>(QStringLiteral("bundles-page")));
}

void tst_Lineup::dragOntoAnotherBundleChangesNothing()
{
    auto *page = new ui::BundlesPage(_shared->portal.get());
    Window w(page);
    auto *row = w.find<ui::ChannelRow>(QStringLiteral("row-ch-3"));
    auto *other = w.find<ui::ChannelRow>(QStringLiteral("row-ch-9")); // bundle-2
    QVERIFY(row && other);
    // The point lies on a row that takes drops from its own bundle, so the refusal comes from the
    // bundle and not from a bad place.
    DragDriver driver{other, QPoint(30, 4)};
    dragWithMouse(row, driver);
    QVERIFY(!driver.entered);
    QVERIFY(!driver.lineShown.value_or(false));
    QVERIFY(!page->controller()->editor(QStringLiteral("bundle-1"))->dirty());
    QVERIFY(!page->controller()->editor(QStringLiteral("bundle-2"))->dirty());
}

void tst_Lineup::dragNearAnEdgeScrollsTheColumn_data()
{
    // Where the drag hovers, in pixels from the list's top (negative: from its bottom).
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    const int max = ui::BundleColumn::kAutoScrollMaxStep;
    const int zone = ui::BundleColumn::kAutoScrollZone;
    QTest::newRow("top edge") << 0 << -max;
    // The step grows with the depth inside the zone. Three quarters of the zone away from the edge
    // is a quarter of the way in, so a quarter of the largest step, negative for upwards.
    QTest::newRow("inside the top zone") << zone * 3 / 4 << -max / 4;
    QTest::newRow("middle") << 200 << 0;
    // One pixel outside the zone, to pin down where it begins.
    QTest::newRow("just above the bottom zone") << -(zone + 1) << 0;
    // A quarter of the zone away from the bottom is three quarters of the way in, hence three
    // quarters of the largest step.
    QTest::newRow("inside the bottom zone") << -(zone / 4) << max * 3 / 4;
    QTest::newRow("bottom edge") << -1 << max;
}

void tst_Lineup::dragNearAnEdgeScrollsTheColumn()
{
    QFETCH(int, from);
    QFETCH(int, step);
    LongBundle b;
    QVERIFY(b.open());
    QScrollBar *bar = b.list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2); // room to move either way
    const int height = b.list->viewport()->height();
    // A negative value counts from the bottom: -1 is height - 1, the last pixel row of the
    // viewport.
    const int y = from >= 0 ? from : height + from;
    QMimeData mime;
    // A drag carries the ids of its bundle and its channel, and the column compares the bundle
    // with its own before it reacts.
    mime.setData(ui::ChannelRow::mimeType(),
                 ui::ChannelRow::payload(QStringLiteral("bundle-1"), QStringLiteral("ch-1")));
    const int start = bar->value();
    QVERIFY(sendDragAt<QDragEnterEvent>(b.list, y, mime));
    QVERIFY(sendDragAt<QDragMoveEvent>(b.list, y, mime));
    QCOMPARE(b.column->autoScrollStep(), step);
    if (step == 0) {
        // Several frames pass, so a timer that was running by mistake would have moved the bar by
        // now.
        QTest::qWait(5 * ui::BundleColumn::kAutoScrollFrameMs);
        QCOMPARE(bar->value(), start);
        return;
    }
    // Three steps or more prove that a repeating timer scrolls, since one enter and one move were
    // sent.
    QTRY_VERIFY(std::abs(bar->value() - start) >= 3 * std::abs(step));
    QVERIFY((bar->value() - start) * step > 0); // the way of the nearer edge

    // Leaving stops it, whatever the place.
    QDragLeaveEvent leave;
    // The drop place is looked up again, because the scrolling has brought another row under the
    // same y.
    QApplication::sendEvent(dropTargetAt(b.list, y), &leave);
    QCOMPARE(b.column->autoScrollStep(), 0);
    const int stopped = bar->value();
    QTest::qWait(5 * ui::BundleColumn::kAutoScrollFrameMs);
    QCOMPARE(bar->value(), stopped);

    // A row of another bundle scrolls nothing.
    QMimeData other;
    // Just the bundle id differs from the first drag, so that alone must keep the column still.
    other.setData(ui::ChannelRow::mimeType(),
                  ui::ChannelRow::payload(QStringLiteral("bundle-2"), QStringLiteral("ch-1")));
    QVERIFY(sendDragAt<QDragEnterEvent>(b.list, y, other));
    QCOMPARE(b.column->autoScrollStep(), 0);
}

void tst_Lineup::dragHeldAtTheBottomCarriesARowFarDownALongBundle()
{
    LongBundle b;
    QVERIFY(b.open());
    QScrollBar *bar = b.list->verticalScrollBar();
    const int bottom = b.list->viewport()->height() - 1;
    const QString first = b.page->controller()->editor(QStringLiteral("bundle-1"))->order().first();
    auto *row = b.window->find<ui::ChannelRow>(QStringLiteral("row-") + first);
    QVERIFY(row);

    // The pointer rests at the bottom edge until the list has run a long way, then drops on the
    // row under it: the platform sends no move while the pointer rests.
    QString target;
    int scrolledTo = 0;
    // DragDriver drops straight away, so this test has its own runner, which stays over the edge
    // while the list scrolls.
    ui::BundlesPage::setDragRunner([&](QDrag *drag) {
        // Remembered for the leave event later, when this widget has scrolled away from the bottom
        // and could not be found by its position.
        QWidget *entered = dropTargetAt(b.list, bottom);
        if (!sendDragAt<QDragEnterEvent>(b.list, bottom, *drag->mimeData()))
            return Qt::IgnoreAction;
        const int far = bar->maximum() / 10; // past 40 rows
        // qWaitFor runs the event loop, and with it the column's scroll timer. No further move is
        // sent, so the list has to go on by itself.
        if (!QTest::qWaitFor([&] { return bar->value() >= far; }, 5000))
            return Qt::IgnoreAction;
        // No events are processed from here to the end of the drop, so the list stands still and
        // the slot found stays under the pointer. The search starts 10 pixels above the edge and
        // goes up if it meets a gap.
        CorvaneDropSlot *slot = slotAt(b.list, bottom - 10);
        for (int y = bottom - 10; !slot && y > bottom - 40; --y) // not a gap between rows
            slot = slotAt(b.list, y);
        if (!slot)
            return Qt::IgnoreAction;
        // The slots of a column hold channel rows, so the child can be cast without a check. Its
        // id is kept because the test compares positions in the order afterwards.
        target = static_cast<ui::ChannelRow *>(slot->child())->channelId();
        scrolledTo = bar->value();
        // A quarter of the way down is the upper half of the slot, so the row should land in front
        // of the target.
        const QPoint at(20, slot->height() / 4);
        // The pointer moves onto the target: the toolkit leaves the first row and enters it.
        QDragLeaveEvent leave;
        QApplication::sendEvent(entered, &leave);
        QDragEnterEvent enter(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &move);
        QDropEvent drop(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &drop);
        return drop.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
    });
    // The same gesture as in dragWithMouse, written out because that helper would replace the
    // runner set above with one of its own.
    const QPoint start(20, row->height() / 2);
    QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 3; ++step) {
        const QPoint at = start + QPoint(0, step * QApplication::startDragDistance());
        QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(row, &move);
    }
    QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, start);
    // The runner refers to local variables of this test and must not outlive them.
    ui::BundlesPage::setDragRunner({});

    // Empty when the runner gave up early: the enter was not sent, the list did not get far enough
    // or no slot was found.
    QVERIFY(!target.isEmpty());
    const QStringList order = b.page->controller()->editor(QStringLiteral("bundle-1"))->order();
    QCOMPARE(std::abs(order.indexOf(first) - order.indexOf(target)), 1); // beside the target
    QVERIFY(order.indexOf(first) > 40);
    // The drop stopped the scrolling.
    QCOMPARE(b.column->autoScrollStep(), 0);
    QTest::qWait(5 * ui::BundleColumn::kAutoScrollFrameMs);
    // The position recorded just before the drop still holds several frames later, so the timer
    // has really ended and has not merely been set to a step of zero for a moment.
    QCOMPARE(bar->value(), scrolledTo);
}

void tst_Lineup::keyboardMovesTheFocusedRow_data()
{
    QTest::addColumn<int>("alt");
    QTest::newRow("Alt") << int(Qt::AltModifier);
    // Arrow keys come with the keypad modifier on macOS.
    QTest::newRow("Alt, keypad") << int(Qt::AltModifier | Qt::KeypadModifier);
}

void tst_Lineup::keyboardMovesTheFocusedRow()
{
    QFETCH(int, alt);
    const auto modifiers = Qt::KeyboardModifiers(alt);
    // The shared session will do, because the moves stay in this page's controller and nothing is
    // saved.
    auto *page = new ui::BundlesPage(_shared->portal.get());
    Window w(page);
    auto *row = w.find<ui::ChannelRow>(QStringLiteral("row-ch-1"));
    QVERIFY(row);
    row->setFocus(Qt::TabFocusReason);
    // Key events are handled by the focused row, so a lost focus is reported here and not as a
    // puzzling number below.
    QVERIFY(row->hasFocus());
    QTest::keyClick(row, Qt::Key_Down, modifiers);
    QCOMPARE(row->state().number, 102);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(row);
    QCOMPARE(spoken->role(), QAccessible::ListItem);
    // The spoken name must follow the move: it begins with the new number and ends with the
    // unsaved state, which a sighted person reads from the border colour.
    QVERIFY(spoken->text(QAccessible::Name).startsWith(QStringLiteral("102, ")));
    QVERIFY(spoken->text(QAccessible::Name).endsWith(QStringLiteral(", not saved")));
    QVERIFY(row->hasFocus()); // the same row widget, moved
    QTest::keyClick(row, Qt::Key_Up, modifiers);
    // The first press brings the row back to 101. The second has no row above to pass and must
    // change nothing, neither wrapping to the end nor making the editor dirty.
    QTest::keyClick(row, Qt::Key_Up, modifiers); // already first: nothing
    QCOMPARE(row->state().number, 101);
    QVERIFY(!page->controller()->editor(QStringLiteral("bundle-1"))->dirty());
}

void tst_Lineup::readOnlyPageOffersNothingToChange()
{
    auto s = startedSession(kViewerToken);
    QVERIFY(s);
    auto *page = new ui::BundlesPage(s->portal.get());
    Window w(page);
    const auto labels = page->findChildren<CorvaneLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](CorvaneLabel *l) {
        return l->text()
               == QStringLiteral(
                   "Your channel numbers. Your account can look but not change them.");
    }));
    // The button exists and can be found; for this account it is just not visible.
    QVERIFY(!w.find<CorvaneButton>(QStringLiteral("save-bundle-1"))->isVisible());
    auto *row = w.find<ui::ChannelRow>(QStringLiteral("row-ch-3"));
    QVERIFY(!row->state().draggable);
    DragDriver driver{w.find<ui::ChannelRow>(QStringLiteral("row-ch-1")), QPoint(30, 4)};
    dragWithMouse(row, driver);
    QVERIFY(!driver.entered); // no drag started at all
    QVERIFY(!page->controller()->editor(QStringLiteral("bundle-1"))->dirty());
}

void tst_Lineup::staleSaveShowsTheServiceTextAndKeepsTheOrder()
{
    auto s = startedSession();
    QVERIFY(s);
    auto *page = new ui::BundlesPage(s->portal.get());
    Window w(page);
    const QString id = QStringLiteral("bundle-1");
    auto *row = w.find<ui::ChannelRow>(QStringLiteral("row-ch-4"));
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Up, Qt::AltModifier);
    // ch-4 has moved above ch-3 and holds 103. This order is what the conflict must leave on
    // screen.
    const QStringList mine = page->controller()->editor(id)->order();
    saveFromAnotherClient(*s, id, {{QStringLiteral("ch-2"), 101}, {QStringLiteral("ch-1"), 102}});

    QTest::mouseClick(w.find<CorvaneButton>(QStringLiteral("save-") + id), Qt::LeftButton);
    auto *error = w.find<CorvaneBanner>(QStringLiteral("error-") + id);
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), kConflict);
    QCOMPARE(page->controller()->editor(id)->order(), mine);
    QCOMPARE(row->state().number, 103);
    // The order is still unsaved, so Save stays available after the failure.
    QVERIFY(w.find<CorvaneButton>(QStringLiteral("save-") + id)->isEnabled());
}

void tst_Lineup::resetAsksFirst()
{
    auto s = startedSession();
    QVERIFY(s);
    auto *page = new ui::BundlesPage(s->portal.get());
    Window w(page);
    const QString id = QStringLiteral("bundle-2"); // carries the tenant's own numbering
    auto *reset = w.find<CorvaneButton>(QStringLiteral("reset-") + id);
    QVERIFY(reset->isEnabled());
    // bundle-1 has its delivered numbers, so there is nothing to reset and its button is off.
    QVERIFY(!w.find<CorvaneButton>(QStringLiteral("reset-bundle-1"))->isEnabled());
    s->server.clearCalls();

    QTest::mouseClick(reset, Qt::LeftButton);
    QTRY_VERIFY(dialogAction(w, 0));
    auto *title = w.window.findChild<CorvaneLabel *>(QStringLiteral("dialog-title"));
    QVERIFY(title && title->text().startsWith(QStringLiteral("Reset ")));
    QTest::mouseClick(dialogAction(w, 0), Qt::LeftButton); // Cancel
    QTRY_VERIFY(CorvaneRoute::routesOf(&w.window).isEmpty());
    // Proving that nothing is sent needs some time to pass; checking at once would succeed even if
    // a call were about to go out.
    letAppTimePass(std::chrono::milliseconds(5000));
    QVERIFY(s->server.calls("ResetChannelNumbers").empty());

    QTest::mouseClick(reset, Qt::LeftButton);
    QTRY_VERIFY(dialogAction(w, 1));
    QTest::mouseClick(dialogAction(w, 1), Qt::LeftButton); // Reset
    auto *saved = w.find<CorvaneBanner>(QStringLiteral("saved-") + id);
    QTRY_VERIFY(saved->isVisible());
    QCOMPARE(s->server.calls("ResetChannelNumbers").size(), size_t(1));
    QVERIFY(!page->controller()->editor(id)->customised());
    // After the reset the bundle no longer carries its own numbering, so the button turns itself
    // off.
    QVERIFY(!reset->isEnabled());
}

void tst_Lineup::liveChannelEventUpdatesOneRowInPlace()
{
    auto s = startedSession();
    QVERIFY(s);
    auto *page = new ui::BundlesPage(s->portal.get());
    Window w(page);
    ui::BundleColumn *column = page->column(QStringLiteral("bundle-1"));
    // Counts how often the column has built its rows. An unchanged count at the end proves that
    // the row was updated and not replaced.
    const int builds = column->rowBuilds();
    auto *row = w.find<ui::ChannelRow>(QStringLiteral("row-ch-2"));
    // Focus would be lost if the row were destroyed and made again, so it serves as a second
    // witness.
    row->setFocus(Qt::TabFocusReason);

    // Turned off on the Configuration page: the Bundles row follows the portal's channel.
    wait(s->portal->setChannelActive(QStringLiteral("ch-2"), false));
    QVERIFY(!row->state().channel->active());
    QCOMPARE(w.find<ui::ChannelRow>(QStringLiteral("row-ch-2")), row);

    // A live event renaming the channel reaches the same row.
    care::PortalEvent event;
    *event.mutable_channel() = *s->server.data().channel("ch-2");
    event.mutable_channel()->set_name("Renamed");
    s->server.pushEvent(event);
    QTRY_COMPARE(row->state().channel->name(), std::string("Renamed"));
    QCOMPARE(column->rowBuilds(), builds);
    QVERIFY(row->hasFocus());
}

void tst_Lineup::busyBundleLocksItsColumn()
{
    auto s = startedSession();
    QVERIFY(s);
    auto *page = new ui::BundlesPage(s->portal.get());
    Window w(page);
    const QString id = QStringLiteral("bundle-2"); // carries the tenant's own numbering: Reset is on
    const QStringList order = page->controller()->editor(id)->order();
    // Makes the editor dirty, so that Save and Undo are on and can be seen to change when the
    // bundle becomes busy.
    page->controller()->move(id, order.first(), order.last(), true);
    auto *save = w.find<CorvaneButton>(QStringLiteral("save-") + id);
    auto *undo = w.find<CorvaneButton>(QStringLiteral("undo-") + id);
    auto *reset = w.find<CorvaneButton>(QStringLiteral("reset-") + id);
    // Asks the column for its rows on each call, so the result is right even if rows were rebuilt
    // in between.
    const auto draggable = [page, &id] {
        QList<bool> rows;
        for (const ui::ChannelRow *row : page->column(id)->rows())
            rows.append(row->state().draggable);
        return rows;
    };
    const QList<bool> all(order.size(), true), none(order.size(), false);
    QVERIFY(save->isEnabled() && !save->isBusy() && undo->isEnabled() && reset->isEnabled());
    QCOMPARE(draggable(), all);

    s->server.setFault("SetChannelNumbers", {0, {}, 300});
    QTest::mouseClick(save, Qt::LeftButton);
    // Checked without waiting: the column has to lock in the same click, or a second action could
    // follow before the answer.
    QVERIFY(save->isBusy());
    QVERIFY(!undo->isEnabled());
    QVERIFY(!reset->isEnabled());
    QCOMPARE(draggable(), none);
    QVERIFY(w.find<ui::ChannelRow>(QStringLiteral("row-ch-1"))->state().draggable); // bundle-1

    QTRY_VERIFY(!save->isBusy());
    // The rows can be dragged again once the answer is there. Reset is on too, since saving leaves
    // the bundle with its own numbering.
    QCOMPARE(draggable(), all);
    QVERIFY(reset->isEnabled());
}

void tst_Lineup::dragImageHangsFromItsMiddle_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1x") << qreal(1);
    QTest::newRow("2x") << qreal(2);
}

void tst_Lineup::dragImageHangsFromItsMiddle()
{
    QFETCH(qreal, ratio);
    // 120 x 30 logical pixels, drawn for the screen's pixel ratio.
    QPixmap image(QSize(120, 30) * ratio);
    image.setDevicePixelRatio(ratio);
    // The height is the middle, 15, although the press was at 12. The press at x = 40 is pulled in
    // to 10, while x = 4 in the next line stays as it is.
    QCOMPARE(ui::ChannelRow::dragHotSpot(image, QPoint(40, 12)), QPoint(10, 15));
    QCOMPARE(ui::ChannelRow::dragHotSpot(image, QPoint(4, 12)), QPoint(4, 15));
}

void tst_Lineup::scoresHelpShowsOnceLoadedWithSampleBadge()
{
    auto *page = new ui::BundlesPage(_shared->portal.get());
    Window w(page);
    auto *help = w.find<CorvaneLabel>(QStringLiteral("values-help"));
    QVERIFY(help);
    // The scores are loaded after the page opens, so the help text appears with a delay.
    QTRY_VERIFY(help->isVisible());
    QVERIFY(w.find<CorvaneBadge>(QStringLiteral("values-sample"))->isVisible());
    QVERIFY(!w.find<CorvaneLabel>(QStringLiteral("values-note"))->isVisible());
    QTRY_VERIFY(w.find<ui::ValueChip>(QStringLiteral("value-ch-2")));
    QCOMPARE(w.find<ui::ValueChip>(QStringLiteral("value-ch-1"))->text(), QStringLiteral("Req"));
}

// ---- ConfigurationPage

void tst_Lineup::searchNarrowsEveryColumnKeepingOrderAndNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("bundle1");
    QTest::addColumn<QStringList>("bundle2");
    QTest::addColumn<QStringList>("bundle3");
    // Capitals are typed to show that case is ignored. bundle-2 has no match and must end up with
    // an empty list.
    QTest::newRow("name, any case")
        << "SPORT" << words("ch-3=103") << QStringList() << words("ch-15=303");
    // The digits match the start of a number: 101 to 105 and 107 in bundle-1, which has no 106.
    // Numbers of the other bundles begin with 2 or 3.
    QTest::newRow("number prefix")
        << "10" << words("ch-1=101 ch-2=102 ch-3=103 ch-4=104 ch-5=105 ch-6=107") << QStringList()
        << QStringList();
    QTest::newRow("rows close up, order kept")
        << "NE" << words("ch-1=101 ch-2=102 ch-3=103 ch-5=105") << QStringList()
        << words("ch-13=301 ch-14=302 ch-16=304 ch-17=305");
}

void tst_Lineup::searchNarrowsEveryColumnKeepingOrderAndNumbers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, bundle1);
    QFETCH(QStringList, bundle2);
    QFETCH(QStringList, bundle3);
    auto *page = new ui::BundlesPage(_shared->portal.get());
    Window w(page);
    auto *field = w.find<CorvaneTextField>(QStringLiteral("bundles-search"));
    QVERIFY(field && field->isVisible());
    const QStringList before = page->controller()->editor(QStringLiteral("bundle-1"))->order();
    QTest::keyClicks(field->lineEdit(), text);
    const QStringList expected[] = {bundle1, bundle2, bundle3};
    for (int b = 0; b < 3; ++b) {
        const QString id = QStringLiteral("bundle-%1").arg(b + 1);
        // The numbers stay those of the whole bundle. Hiding rows deals out no slots again, so
        // ch-5 keeps 105 even as the fourth row shown.
        QCOMPARE(shownRows(page->column(id)), expected[b]);
        // A column where nothing is found says so.
        const auto labels = page->column(id)->findChildren<CorvaneLabel *>();
        const bool saysNone = std::any_of(labels.begin(), labels.end(), [](CorvaneLabel *l) {
            return l->isVisible() && l->text() == QStringLiteral("No channel matches.");
        });
        // Tested in both directions: the message appears when nothing matches and is absent when
        // something does.
        QCOMPARE(saysNone, expected[b].isEmpty());
        QVERIFY(!page->controller()->editor(id)->dirty());
    }
    QCOMPARE(page->controller()->editor(QStringLiteral("bundle-1"))->order(), before);

    // Cleared, every row is back in its place.
    field->lineEdit()->selectAll();
    // Emptied through a key press, so the field reports the change the same way it does for
    // typing.
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(shownRows(page->column(QStringLiteral("bundle-1"))),
             words("ch-1=101 ch-2=102 ch-3=103 ch-4=104 ch-5=105 ch-6=107"));
}

void tst_Lineup::keyboardMoveWhileSearchingPassesHiddenRows()
{
    auto s = startedSession();
    QVERIFY(s);
    auto *page = new ui::BundlesPage(s->portal.get());
    Window w(page);
    QTest::keyClicks(w.find<CorvaneTextField>(QStringLiteral("bundles-search"))->lineEdit(),
                     QStringLiteral("n"));
    auto *column = page->column(QStringLiteral("bundle-1"));
    // "Movie Max" (ch-4) has no n: hidden between Sport One and Kids Planet.
    QCOMPARE(shownRows(column), words("ch-1=101 ch-2=102 ch-3=103 ch-5=105 ch-6=107"));
    auto *row = w.find<ui::ChannelRow>(QStringLiteral("row-ch-3"));
    row->setFocus(Qt::TabFocusReason);
    // The next visible row is ch-5, so ch-3 goes behind it and passes the hidden ch-4 as well.
    // Stepping over just ch-4 would have changed nothing on screen. The slots then give ch-4=103,
    // ch-5=104 and ch-3=105.
    QTest::keyClick(row, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(shownRows(column), words("ch-1=101 ch-2=102 ch-5=104 ch-3=105 ch-6=107"));
    QCOMPARE(page->controller()->editor(QStringLiteral("bundle-1"))->order(),
             words("ch-1 ch-2 ch-4 ch-5 ch-3 ch-6"));
    QVERIFY(row->hasFocus());
}

void tst_Lineup::logoProblem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    const QString notPng = QStringLiteral("This is not a PNG file.");
    // One byte short of the signature; a check that assumed eight bytes would read past the end.
    QTest::newRow("7 bytes") << QByteArray("\x89PNG\r\n\x1a", 7) << notPng;
    // The length is given explicitly because the data contains zero bytes, at which the
    // constructor would otherwise stop.
    QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) << notPng;
    // The limit is inclusive: 512000 bytes are still allowed.
    QTest::newRow("exactly the limit") << pngOfSize(512000) << QString();
    // A KB is 1024 bytes here: 600000 / 1024 is 585.9, shown as 586, and 512000 / 1024 is exactly
    // 500.
    QTest::newRow("600000 bytes") << pngOfSize(600000)
                                  << QStringLiteral("The file is 586 KB. The limit is 500 KB.");
}

void tst_Lineup::logoProblem()
{
    QFETCH(QByteArray, bytes);
    QTEST(ui::ConfigurationPage::logoProblem(bytes, 512000).value_or(QString()), "problem");
}

void tst_Lineup::oversizedPngIsRefusedBeforeSending()
{
    auto s = startedSession(corvane::testing::kDevToken, [](devserver::PortalData &data) {
        data.configuration.set_logo_limit_bytes(512000);
    });
    QVERIFY(s);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.png"));
    {
        // The inner block closes the file, which writes out its buffer before the page reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngOfSize(600000));
    }
    FakeFileDialog dialog;
    dialog.path = path;
    // The registry is given the address of a local object, so the entry is cleared again before
    // the test ends.
    state::PluginChannels::registerPlugin(QStringLiteral("corvane/file-dialog"), &dialog);
    auto *page = new ui::ConfigurationPage(s->portal.get());
    Window w(page);
    s->server.clearCalls();
    QTest::mouseClick(w.find<CorvaneButton>(QStringLiteral("cfg-logo-pick")), Qt::LeftButton);
    auto *banner = w.find<CorvaneBanner>(QStringLiteral("cfg-logo-error"));
    QTRY_VERIFY(banner->isVisible());
    state::PluginChannels::registerPlugin(QStringLiteral("corvane/file-dialog"), nullptr);
    QCOMPARE(dialog.asked, QStringList{QStringLiteral("png")});
    QCOMPARE(banner->text(), QStringLiteral("The file is 586 KB. The limit is 500 KB."));
    letAppTimePass(std::chrono::milliseconds(5000));
    QVERIFY(s->server.calls("SetLogo").empty());

    // A file that cannot be read says so in the same place.
    wait(page->useLogoFile(dir.filePath(QStringLiteral("missing.png"))));
    QVERIFY(banner->text().startsWith(QStringLiteral("This file cannot be read")));
}

void tst_Lineup::refusedLogoNeverBecomesThePreview()
{
    auto s = startedSession();
    QVERIFY(s);
    auto *page = new ui::ConfigurationPage(s->portal.get());
    Window w(page);
    auto *logo = w.find<ui::LogoBox>(QStringLiteral("cfg-logo"));
    QTRY_VERIFY(logo->hasPicture());
    // Kept to prove that the refused file leaves the earlier picture on screen.
    const auto shown = logo->preview();

    QTemporaryDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("red.png"));
    QVERIFY(picture.save(path, "PNG"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read back from disk, since the preview has to equal the file's exact bytes and not a newly
    // encoded picture.
    const QByteArray png = file.readAll();

    // The service refuses the logo with this text, although the file is a real PNG and passes the
    // page's own checks.
    s->server.setFault("SetLogo", {3, "The logo must be a PNG picture.", 0});
    wait(page->useLogoFile(path));
    QCOMPARE(w.find<CorvaneBanner>(QStringLiteral("cfg-error"))->text(),
             QStringLiteral("The logo must be a PNG picture."));
    QCOMPARE(logo->preview(), shown);

    s->server.clearFault("SetLogo");
    // The same file succeeds once the fault is gone, so the first refusal left nothing behind that
    // blocks another try, and its banner disappears.
    wait(page->useLogoFile(path));
    QVERIFY(!w.find<CorvaneBanner>(QStringLiteral("cfg-error"))->isVisible());
    QCOMPARE(logo->preview(), std::optional<QByteArray>(png));
    QTRY_COMPARE(s->portal->configuration()->logo_bytes(), int(png.size()));
}

void tst_Lineup::pageGoneWhileTheFileDialogIsOpenIsLeftAlone()
{
    auto s = startedSession();
    QVERIFY(s);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blue.png"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(path, "PNG"));
    // The QPointer becomes null when the page is deleted, which the test uses to confirm that the
    // deletion really took place.
    QPointer<ui::ConfigurationPage> page = new ui::ConfigurationPage(s->portal.get());
    Window w(page);
    // A notification click or the session's end takes the page away while the dialog is open.
    LoopingFileDialog dialog;
    dialog.path = path;
    // Runs inside the dialog's event loop while pick() is still waiting for the path. Everything
    // pick() does after that has to notice that its page is gone.
    dialog.whileOpen = [&page] { delete page; };
    state::PluginChannels::registerPlugin(QStringLiteral("corvane/file-dialog"), &dialog);
    s->server.clearCalls();
    // The dialog still returns a valid path to a good picture, so sending nothing is due to the
    // missing page and not to a bad file.
    wait(page->pick());
    state::PluginChannels::registerPlugin(QStringLiteral("corvane/file-dialog"), nullptr);
    QVERIFY(!page);
    letAppTimePass(std::chrono::milliseconds(5000));
    QVERIFY(s->server.calls("SetLogo").empty());
}

void tst_Lineup::logoAnswerForAnOlderDigestIsDropped_data()
{
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older answers first") << true;
    QTest::newRow("older answers last") << false;
}

void tst_Lineup::logoAnswerForAnOlderDigestIsDropped()
{
    QFETCH(bool, olderFirst);
    // Uses the fake service and not the development server, because the test has to decide in
    // which order two answers arrive.
    corvane::testing::FakePortal fixture;
    FakeCareApi *fake = fixture.api;
    fake->configuration.set_version(1);
    fake->configuration.set_logo_sha256("first");
    fake->logo.set_png("first");
    // Calls to GetLogo now collect in fake->held until the test releases them.
    fake->hold.insert(QStringLiteral("GetLogo"));
    state::Portal &portal = fixture.portal;
    wait(portal.reload());
    state::ConfigurationController controller(&portal);
    // Creating the controller already asks for the logo, and that is the request that will become
    // outdated.
    QCOMPARE(fake->held.size(), 1);

    // The configuration names another logo before the first answer came.
    fake->logo.set_png("second");
    care::PortalEvent event;
    *event.mutable_configuration() = fake->configuration;
    event.mutable_configuration()->set_logo_sha256("second");
    portal.applyEvent(event);
    // The new digest causes a second request while the first is still open; the first one is not
    // cancelled.
    QTRY_COMPARE(fake->held.size(), 2);

    const std::optional<QByteArray> second(QByteArray("second"));
    if (olderFirst) {
        fake->held[0]->release();
        // The older answer belongs to a digest the configuration no longer names, so it must not
        // be shown even for a moment while the newer one is on its way.
        QVERIFY(!controller.logo());
    }
    fake->held[1]->release();
    QCOMPARE(controller.logo(), second);
    if (!olderFirst) {
        // The late answer to the first request must not replace the picture that is already right.
        fake->held[0]->release();
        QCOMPARE(controller.logo(), second);
    }
}

void tst_Lineup::nameSaveRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << QStringLiteral("   ") << false;
    // The %1 stands for the current name, which is not known until the session has loaded. Blanks
    // around it are ignored, so this is no change.
    QTest::newRow("same once trimmed") << QStringLiteral("  %1 ") << false;
    QTest::newRow("new") << QStringLiteral("Riverside TV") << true;
}

void tst_Lineup::nameSaveRules()
{
    QFETCH(QString, typed);
    auto *page = new ui::ConfigurationPage(_shared->portal.get());
    Window w(page);
    auto *field = w.find<CorvaneTextField>(QStringLiteral("cfg-name"));
    const QString current = QString::fromStdString(_shared->portal->configuration()->service_name());
    QCOMPARE(field->text(), current);
    // Cleared first because typed keys are added to what the field already holds.
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(),
                     typed.contains(QLatin1String("%1")) ? typed.arg(current) : typed);
    QTEST(w.find<CorvaneButton>(QStringLiteral("cfg-name-save"))->isEnabled(), "enabled");
}

void tst_Lineup::turningOffAsksFirstTurningOnDoesNot()
{
    auto s = startedSession();
    QVERIFY(s);
    auto *page = new ui::ConfigurationPage(s->portal.get());
    Window w(page);
    auto *toggle = w.find<CorvaneSwitch>(QStringLiteral("cfg-switch-ch-2"));
    QVERIFY(toggle && toggle->value() && toggle->isEnabled());
    s->server.clearCalls();

    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(dialogAction(w, 0));
    QTest::mouseClick(dialogAction(w, 0), Qt::LeftButton); // Cancel
    // After Cancel the switch has to show the channel's real state again, which is still on.
    QTRY_VERIFY(toggle->value());
    letAppTimePass(std::chrono::milliseconds(5000));
    QVERIFY(s->server.calls("SetChannelActive").empty());

    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_VERIFY(dialogAction(w, 1));
    QTest::mouseClick(dialogAction(w, 1), Qt::LeftButton); // Turn off
    QTRY_VERIFY(!s->portal->channelById(QStringLiteral("ch-2"))->active());
    // The switch becomes available again once the write is finished, so clicking earlier could hit
    // a disabled control.
    QTRY_VERIFY(toggle->isEnabled());
    QVERIFY(!toggle->value());

    QTest::mouseClick(toggle, Qt::LeftButton); // on again: no question
    // Checked straight after the click, when a question would have to be opening; turning on goes
    // directly to the service.
    QVERIFY(!dialogAction(w, 0));
    QTRY_VERIFY(s->portal->channelById(QStringLiteral("ch-2"))->active());
    // One call for turning off and one for turning on. The cancelled attempt added none.
    QCOMPARE(s->server.calls("SetChannelActive").size(), size_t(2));
}

void tst_Lineup::mustCarryBlocksOnlyTurningOff()
{
    auto s = startedSession(corvane::testing::kDevToken, [](devserver::PortalData &data) {
        // The channel's own flag and the configuration's list of inactive channels are changed
        // together, so that the two sources agree.
        data.channel("ch-14")->set_active(false); // must-carry, reported off
        data.configuration.add_inactive_channel_ids("ch-14");
    });
    QVERIFY(s);
    auto *page = new ui::ConfigurationPage(s->portal.get());
    Window w(page);
    auto *on = w.find<CorvaneSwitch>(QStringLiteral("cfg-switch-ch-1"));
    QVERIFY(on->value());
    // Locked because the channel is required and on. The lock depends on both, as ch-14 shows
    // further down.
    QVERIFY(!on->isEnabled());
    const auto captions = w.find<QWidget>(QStringLiteral("cfg-row-ch-1"))
                              ->findChildren<CorvaneLabel *>();
    QVERIFY(std::any_of(captions.begin(), captions.end(), [](CorvaneLabel *l) {
        return l->isVisible() && l->text() == QStringLiteral("Required by regulation");
    }));
    auto *off = w.find<CorvaneSwitch>(QStringLiteral("cfg-switch-ch-14"));
    QVERIFY(!off->value());
    QVERIFY(off->isEnabled());
    QTest::mouseClick(off, Qt::LeftButton);
    QTRY_VERIFY(s->portal->channelById(QStringLiteral("ch-14"))->active());
    // Once it is on, the switch locks, and the channel cannot be turned off again from here.
    QTRY_VERIFY(!off->isEnabled());
}

void tst_Lineup::readOnlyConfigurationDisablesEveryControl()
{
    auto s = startedSession(kViewerToken);
    QVERIFY(s);
    auto *page = new ui::ConfigurationPage(s->portal.get());
    Window w(page);
    const auto labels = page->findChildren<CorvaneLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](CorvaneLabel *l) {
        return l->text() == QStringLiteral("Your account can look but not change these settings.");
    }));
    // Disabled, not hidden: the account can still read the settings.
    QVERIFY(!w.find<CorvaneTextField>(QStringLiteral("cfg-name"))->isEnabled());
    QVERIFY(!w.find<CorvaneButton>(QStringLiteral("cfg-logo-pick"))->isEnabled());
    for (auto *toggle : w.window.findChildren<CorvaneSwitch *>())
        QVERIFY(!toggle->isEnabled());
}

void tst_Lineup::publishPanelFollowsThePublishState()
{
    auto s = startedSession(corvane::testing::kDevToken, [](devserver::PortalData &data) {
        data.configuration.set_published_version(kPublishedForever);
    });
    QVERIFY(s);
    auto *page = new ui::ConfigurationPage(s->portal.get());
    Window w(page);
    auto *panel = w.find<ui::Panel>(QStringLiteral("cfg-publish"));
    auto *text = qobject_cast<CorvaneLabel *>(panel->child());
    // The date in the middle of the sentence varies, so only its beginning and its end are
    // compared.
    QVERIFY(text->text().startsWith(
        QStringLiteral("Your receivers have your latest settings (published ")));
    QVERIFY(text->text().endsWith(QStringLiteral(").")));
    // Saves a change first; after the published version is set back to zero, the settings are then
    // newer than what the receivers have.
    wait(s->portal->setChannelActive(QStringLiteral("ch-2"), false));
    s->server.update(
        [](devserver::PortalData &data) { data.configuration.set_published_version(0); });
    s->reload();
    QTRY_COMPARE(text->text(),
                 QStringLiteral("Saved. Reaches your receivers at the next publish."));
}

// ---- Both pages

void tst_Lineup::repeatedAndEmptyIdsEachKeepARow_data()
{
    QTest::addColumn<bool>("bundles");
    QTest::newRow("Bundles") << true;
    QTest::newRow("Configuration") << false;
}

void tst_Lineup::repeatedAndEmptyIdsEachKeepARow()
{
    QFETCH(bool, bundles);
    // A second "ch-2" and a channel without an id, both in bundle-1.
    auto s = startedSession(corvane::testing::kDevToken, [](devserver::PortalData &data) {
        // Copied by value before anything is added, because push_back may move the vector's
        // elements and leave pointers to them dangling.
        care::Channel twin = *data.channel("ch-2");
        twin.set_name("Twin");
        // 150 here and 151 below are free numbers inside bundle-1, so it is the ids that are
        // unusual and not the numbers.
        twin.set_number(150);
        care::Channel nameless = *data.channel("ch-3");
        nameless.set_id("");
        nameless.set_number(151);
        data.channels.push_back(twin);
        data.channels.push_back(nameless);
    });
    QVERIFY(s);
    // The cast gives both branches one type, since two different page pointers have no common type
    // for the conditional operator.
    QWidget *page = bundles ? static_cast<QWidget *>(new ui::BundlesPage(s->portal.get()))
                            : new ui::ConfigurationPage(s->portal.get());
    Window w(page);
    // The channel ids of the rows on screen, and of the portal's channels, sorted.
    const auto shown = [&w, bundles] {
        QStringList ids;
        for (auto *row : w.window.findChildren<ui::ChannelRow *>())
            if (bundles && row->isVisibleTo(&w.window))
                ids.append(row->channelId());
        for (auto *row : w.window.findChildren<ui::ConfigChannelRow *>())
            if (!bundles && row->isVisibleTo(&w.window))
                ids.append(QString::fromStdString(row->channel()->id()));
        // Sorted so that the comparison ignores the order but still counts repeats: two rows for
        // "ch-2" match just two channels.
        ids.sort();
        return ids;
    };
    const auto held = [&s] {
        QStringList ids;
        for (const auto &channel : s->portal->channels())
            ids.append(QString::fromStdString(channel->id()));
        ids.sort();
        return ids;
    };
    QCOMPARE(shown(), held());
    // A page that looked its rows up by id alone would show one row here for two channels.
    QCOMPARE(shown().count(QStringLiteral("ch-2")), 2);
    QCOMPARE(shown().count(QString()), 1);

    // The next list without them leaves exactly its own rows.
    s->server.update(
        [](devserver::PortalData &data) { data.channels.resize(data.channels.size() - 2); });
    s->reload();
    // Rows that are no longer needed may go a little after the reload, hence the repeated check.
    QTRY_COMPARE(shown(), held());
    QCOMPARE(shown().count(QStringLiteral("ch-2")), 1);
    QCOMPARE(shown().count(QString()), 0);
}

// Creates the QApplication that the widgets need and runs the tests. The moc file is included
// after it because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(tst_Lineup)
#include "tst_lineup.moc"
