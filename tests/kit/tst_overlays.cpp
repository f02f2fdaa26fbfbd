// Dialogs, sheets and menus, awaited from coroutines.
#include "fakes/wait.h"
#include "kit_test_support.h"
#include "tst_kit.h"

#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "overlays/corvane_dialog.h"
#include "overlays/corvane_menu.h"
#include "overlays/corvane_sheet.h"
#include "theme/metrics.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Opens confirms, dialogs, sheets and menus over a shown window, drives them with simulated clicks
// and keys, and checks the futures they return. An overlay lives in a CorvaneRoute below the
// window, where the tests find it by type or object name. Popping the route with a value finishes
// the future with that value, while popping it without one gives false or an empty optional. The
// future can finish before the route is gone, so the two are waited for separately. The rules for
// menu position and width are also tested as plain functions.
QCoro::Task<bool> confirmThenReport(QWidget *context, bool *resumed)
{
    const QString action = QStringLiteral("Turn off");
    const QString message = QStringLiteral("Subscribers lose the channel.");
    const QString title = QStringLiteral("Turn off this channel?");
    const bool confirmed = co_await showCorvaneConfirm(context, action, message, title);
    *resumed = true;
    co_return confirmed;
}

// Builds a body of predictable height: 40 paragraphs of 40 px need at least 1600 px, while two
// need 80 px plus the spacing. The body has no parent yet, so the caller must hand it to a widget
// that takes it over.
QWidget *tallBody(int paragraphs)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < paragraphs; ++i) {
        auto *label = new CorvaneLabel(QStringLiteral("Paragraph %1").arg(i));
        label->setFixedHeight(40);
        column->addWidget(label);
    }
    return body;
}

} // namespace

// QTest runs a slot once for each row that the slot of the same name ending in _data provides. The
// tests build a window of their own because overlays are found by searching it, and one left from
// an earlier test could be found instead.
class tst_Overlays : public QObject {
    Q_OBJECT
private slots:
    void confirmReturnsTrueOnlyOnTheConfirmAction_data();
    void confirmReturnsTrueOnlyOnTheConfirmAction();
    void confirmIsAwaitableFromACoroutine();
    void dialogIgnoresAClickOutside();
    void dialogReturnsTheChosenValue();

    void sheetClosesWithNoValue_data();
    void sheetClosesWithNoValue();
    void sheetReturnsTheValueItIsClosedWith();
    void tallSheetScrollsItsBodyWhileTitleAndActionsStay();
    void shortSheetShrinksToItsBody();
    void sheetKeepsTabInside();

    void menuPlacement_data();
    void menuPlacement();
    void menuWidth_data();
    void menuWidth();
    void menuNearTheBottomEdgeMovesUp();
    void menuWithoutItemsCompletesAtOnce();
    void menuClosesWithoutChoosingOnAClickOutside();
    void menuClosesBeforeCallingTheItem();
    void menuKeyboardChoosesAnItem();
    void tallMenuScrollsWithinTheWindow();

    void overlaysStayInsideTheirHost();
    void closeAllPopsEveryRouteAtOnce();
};

void tst_Overlays::confirmReturnsTrueOnlyOnTheConfirmAction_data()
{
    // Names the way the dialog is closed. The test treats whatever is neither cancel nor confirm
    // as Escape.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("cancel") << QStringLiteral("cancel") << false;
    QTest::newRow("confirm") << QStringLiteral("confirm") << true;
    QTest::newRow("escape") << QStringLiteral("escape") << false;
}

void tst_Overlays::confirmReturnsTrueOnlyOnTheConfirmAction()
{
    QFETCH(QString, how);
    QFETCH(bool, expected);
    QWidget window;
    showWindow(&window);
    // The dialog is built before the call returns, so its buttons can be looked up straight away.
    // The future stays unfinished until the dialog is closed.
    QFuture<bool> answer = showCorvaneConfirm(&window, QStringLiteral("Reset"),
                                              QStringLiteral("Numbers go back."),
                                              QStringLiteral("Reset numbering?"));
    // Actions are numbered from 0, and the confirm puts its own Cancel before the action named by
    // the caller.
    auto *cancel = window.findChild<CorvaneButton *>(QStringLiteral("dialog-action-0"));
    auto *confirm = window.findChild<CorvaneButton *>(QStringLiteral("dialog-action-1"));
    QVERIFY(cancel && confirm);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(confirm->text(), QStringLiteral("Reset"));
    // The caller did not ask for this kind: a confirm action is destructive by default.
    QCOMPARE(confirm->kind(), CorvaneButtonKind::Destructive);
    // Escape goes to the widget that has the focus, as a real key press would, so it also depends
    // on the dialog having taken the focus.
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    else if (how == QLatin1String("confirm"))
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(answer.isFinished());
    QCOMPARE(answer.result(), expected);
    // The answer can be ready while the route is still closing, so its removal is polled
    // separately.
    QTRY_VERIFY(!window.findChild<CorvaneRoute *>());
}

void tst_Overlays::confirmIsAwaitableFromACoroutine()
{
    QWidget window;
    showWindow(&window);
    bool resumed = false;
    // A QCoro task starts at once and runs up to its first co_await, so the dialog is requested
    // here already. The task holds pointers to window and resumed, which both have to outlive it.
    QCoro::Task<bool> task = confirmThenReport(&window, &resumed);
    // wait returns only with the result of the task, so nothing written after it could press the
    // button. The click is therefore scheduled to fire while wait is running.
    QTimer::singleShot(20, &window, [&window] {
        auto *confirm = window.findChild<CorvaneButton *>(QStringLiteral("dialog-action-1"));
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    });
    QCOMPARE(corvane::testing::wait(std::move(task)), true);
    // The flag is set after the co_await, so it shows that the coroutine itself went on and did
    // not merely start.
    QVERIFY(resumed);
}

void tst_Overlays::dialogIgnoresAClickOutside()
{
    QWidget window;
    showWindow(&window);
    QFuture<bool> answer = showCorvaneConfirm(&window, QStringLiteral("Turn off"), {},
                                              QStringLiteral("Sure?"));
    auto *route = window.findChild<CorvaneRoute *>();
    QVERIFY(route);
    // The click is sent to the route itself, at a corner point outside the panel. The same click
    // closes a sheet in sheetClosesWithNoValue, but a dialog demands an explicit answer.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents(); // whatever the click queued has happened
    QVERIFY(!answer.isFinished());
    QVERIFY(!route->isPopped());
    // Closing without a value counts as a refusal, the same as Cancel, and finishes the future
    // that the click left open.
    route->pop();
    QTRY_VERIFY(answer.isFinished());
    QCOMPARE(answer.result(), false);
}

void tst_Overlays::dialogReturnsTheChosenValue()
{
    QWidget window;
    showWindow(&window);
    // The template argument sets the type of the values, and the optional leaves room for a dialog
    // closed without a choice.
    QFuture<std::optional<int>> answer = showCorvaneDialog<int>(&window, QStringLiteral("Which?"),
                                                                QStringLiteral("Pick one"),
                                                                {{QStringLiteral("One"), 1},
                                                                 {QStringLiteral("Two"), 2},
                                                                 {QStringLiteral("Three"), 3}});
    // Numbering from 0 makes this the second action. The result must be its value 2 and not its
    // index 1.
    auto *two = window.findChild<CorvaneButton *>(QStringLiteral("dialog-action-1"));
    QTest::mouseClick(two, Qt::LeftButton, {}, two->rect().center());
    QTRY_VERIFY(answer.isFinished());
    QCOMPARE(answer.result(), std::optional<int>(2));
}

void tst_Overlays::sheetClosesWithNoValue_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("escape") << true;
    QTest::newRow("barrier") << false;
}

void tst_Overlays::sheetClosesWithNoValue()
{
    QFETCH(bool, escape);
    QWidget window;
    showWindow(&window);
    // The builder receives the route so that buttons inside the sheet can close it. The route is
    // also the context of the connection, so the lambda is no longer called once the route is
    // destroyed.
    QFuture<std::optional<QString>> result
        = showCorvaneSheet<QString>(&window, [](CorvaneRoute *route) {
              auto *ok = new CorvaneButton(QStringLiteral("OK"), CorvaneButtonKind::Primary);
              QObject::connect(ok, &QAbstractButton::clicked, route,
                               [route] { route->pop(QStringLiteral("ok")); });
              auto *sheet = new CorvaneSheet(QStringLiteral("Title"),
                                             new CorvaneLabel(QStringLiteral("Body")), 300);
              sheet->setActions({ok});
              return sheet;
          });
    auto *route = window.findChild<CorvaneRoute *>();
    QVERIFY(route);
    // The sheet must take the focus when it opens, or the Escape below would go to the window
    // behind it.
    QVERIFY(route->panel()->isAncestorOf(QApplication::focusWidget()));
    if (escape)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(result.isFinished());
    // An empty optional means closed without a value, which differs from an optional that holds an
    // empty string.
    QCOMPARE(result.result(), std::optional<QString>());
}

void tst_Overlays::sheetReturnsTheValueItIsClosedWith()
{
    QWidget window;
    showWindow(&window);
    QFuture<std::optional<QString>> result
        = showCorvaneSheet<QString>(&window, [](CorvaneRoute *route) {
              auto *ok = new CorvaneButton(QStringLiteral("OK"), CorvaneButtonKind::Primary);
              // The button is created inside the builder, so the name is how the test gets hold of
              // it.
              ok->setObjectName(QStringLiteral("ok"));
              // The text given to pop travels through the route to the future, whose value type is
              // fixed by showCorvaneSheet<QString>.
              QObject::connect(ok, &QAbstractButton::clicked, route,
                               [route] { route->pop(QStringLiteral("chosen")); });
              auto *sheet = new CorvaneSheet(QStringLiteral("Title"),
                                             new CorvaneLabel(QStringLiteral("Body")), 300);
              sheet->setActions({ok});
              return sheet;
          });
    auto *ok = window.findChild<CorvaneButton *>(QStringLiteral("ok"));
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    QTRY_VERIFY(result.isFinished());
    QCOMPARE(result.result(), std::optional<QString>(QStringLiteral("chosen")));
    // The closing animation (120 ms) runs on; then the route is gone.
    QTRY_VERIFY(!window.findChild<CorvaneRoute *>());
}

void tst_Overlays::tallSheetScrollsItsBodyWhileTitleAndActionsStay()
{
    QWidget window;
    showWindow(&window, {800, 600});
    showCorvaneSheet(&window, [](CorvaneRoute *) {
        auto *sheet = new CorvaneSheet(QStringLiteral("Tall"), tallBody(40), 420);
        sheet->setActions({new CorvaneButton(QStringLiteral("Close"))});
        return sheet;
    });
    auto *sheet = window.findChild<CorvaneSheet *>();
    QVERIFY(sheet);
    // The body needs 1600 px or more, so the sheet takes all the height the window allows, 600
    // less the reserve, and the rest has to scroll.
    QCOMPARE(sheet->height(), 600 - corvane::kSheetVerticalReserve);
    QCOMPARE(sheet->width(), 420);
    auto *title = sheet->findChild<QWidget *>(QStringLiteral("sheet-title"));
    auto *actions = sheet->findChild<QWidget *>(QStringLiteral("sheet-actions"));
    QVERIFY(title->isVisible() && actions->isVisible());
    QVERIFY(actions->geometry().bottom() < sheet->height());
    QScrollBar *bar = sheet->scrollArea()->verticalScrollBar();
    // A maximum above 0 proves that there is something to scroll. Otherwise setValue below would
    // move nothing and the title check would pass without testing anything.
    QVERIFY(bar->maximum() > 0);
    // The place of the title is noted before scrolling, in sheet coordinates, and must be the same
    // with the body scrolled to its end.
    const QPoint titleAt = title->mapTo(sheet, QPoint(0, 0));
    bar->setValue(bar->maximum());
    QCOMPARE(title->mapTo(sheet, QPoint(0, 0)), titleAt);
    CorvaneRoute::of(sheet)->pop();
}

void tst_Overlays::shortSheetShrinksToItsBody()
{
    QWidget window;
    showWindow(&window, {800, 600});
    showCorvaneSheet(&window, [](CorvaneRoute *) {
        return new CorvaneSheet(QStringLiteral("Short"), tallBody(2), 300);
    });
    auto *sheet = window.findChild<CorvaneSheet *>();
    // The two paragraphs take 80 px plus spacing, so title and margins have to fit in what is left
    // of 200. A sheet stretched to the full height of the window would fail here.
    QVERIFY(sheet->height() < 200);
    // A maximum of 0 means that the whole body is visible and no scrolling is offered.
    QCOMPARE(sheet->scrollArea()->verticalScrollBar()->maximum(), 0);
    // Centred in the window.
    QVERIFY(qAbs(sheet->geometry().center().x() - 400) <= 1);
    CorvaneRoute::of(sheet)->pop();
}

void tst_Overlays::sheetKeepsTabInside()
{
    QWidget window;
    // This button is a Tab stop behind the sheet. Without it the focus would have nowhere else to
    // go and the test would prove little.
    auto *outside = new CorvaneButton(QStringLiteral("Behind"), CorvaneButtonKind::Secondary,
                                      &window);
    showWindow(&window);
    showCorvaneSheet(&window, [](CorvaneRoute *) {
        auto *sheet = new CorvaneSheet(QStringLiteral("Keys"),
                                       new CorvaneLabel(QStringLiteral("Body")), 300);
        sheet->setActions(
            {new CorvaneButton(QStringLiteral("A")), new CorvaneButton(QStringLiteral("B"))});
        return sheet;
    });
    auto *sheet = window.findChild<CorvaneSheet *>();
    // Five presses are more than the two buttons, so the focus has to wrap round inside the sheet
    // instead of going on to the window behind.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!outside->hasFocus());
    }
    CorvaneRoute::of(sheet)->pop();
}

void tst_Overlays::menuPlacement_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("expected");
    // The panel is the same in all rows. In a window of 800 x 600 it can start at x from 4 to 646
    // and at y from 4 to 496, and a wanted point outside that range is moved to the nearest limit.
    const QSize panel(150, 100), window(800, 600);
    QTest::newRow("inside") << QPoint(100, 100) << panel << window << QPoint(100, 100);
    QTest::newRow("left edge") << QPoint(-20, 100) << panel << window << QPoint(4, 100);
    QTest::newRow("top edge") << QPoint(100, 1) << panel << window << QPoint(100, 4);
    // Starting at 700 the panel would end at 850. Moved to 646 it ends at 796, which keeps the
    // margin of 4 px.
    QTest::newRow("right edge") << QPoint(700, 100) << panel << window
                                << QPoint(800 - 150 - 4, 100);
    QTest::newRow("bottom edge") << QPoint(100, 560) << panel << window
                                 << QPoint(100, 600 - 100 - 4);
    // The axes are limited independently, so both can move at once.
    QTest::newRow("corner") << QPoint(790, 590) << panel << window << QPoint(646, 496);
    // Here the right limit is 150 - 150 - 4 = -4, which lies left of the left limit. The left
    // margin wins, so the beginning of the menu stays visible and the end is cut off.
    QTest::newRow("narrow window") << QPoint(50, 50) << panel << QSize(150, 600) << QPoint(4, 50);
    // The same conflict on the other axis: 90 - 100 - 4 = -14, so the top margin of 4 wins.
    QTest::newRow("short window") << QPoint(50, 50) << panel << QSize(800, 90) << QPoint(50, 4);
}

void tst_Overlays::menuPlacement()
{
    QFETCH(QPoint, wanted);
    QFETCH(QSize, panel);
    QFETCH(QSize, window);
    QFETCH(QPoint, expected);
    QCOMPARE(corvane::menuPosition(wanted, panel, window), expected);
}

void tst_Overlays::menuWidth_data()
{
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("expected");
    // The larger of the two values normally counts: 200 over 100 here, and 180 over 90 in the next
    // row.
    QTest::newRow("rows decide") << 200 << 100 << 200;
    QTest::newRow("minimum decides") << 90 << 180 << 180;
    QTest::newRow("at most 360") << 500 << 0 << 360;
    // The cap also beats the minimum: the larger of 100 and 400 is 400, which is then cut to 360.
    QTest::newRow("minimum above 360") << 100 << 400 << 360;
}

void tst_Overlays::menuWidth()
{
    QFETCH(int, widest);
    QFETCH(int, minimum);
    QFETCH(int, expected);
    QCOMPARE(corvane::menuWidth(widest, minimum), expected);
}

void tst_Overlays::menuNearTheBottomEdgeMovesUp()
{
    QWidget window;
    showWindow(&window, {400, 300});
    QList<CorvaneMenuItem> items;
    for (int i = 0; i < 4; ++i)
        items.append({QStringLiteral("Item %1").arg(i), std::nullopt, {}});
    // A menu at least 100 px wide cannot start at x = 380 in a window of 400, nor does y = 290
    // leave room for four rows, so it has to shift on both axes.
    showCorvaneMenu(&window, items, QPoint(380, 290), 100);
    auto *panel = window.findChild<QWidget *>(QStringLiteral("corvane-menu"));
    QVERIFY(panel);
    // The panel sits inside its route, so its rectangle is mapped to the window before it is
    // compared.
    const QRect box(panel->mapTo(&window, QPoint(0, 0)), panel->size());
    // QRect gives the last pixel inside as bottom and right, so 1 is added to get the real edge,
    // which must be 4 px from that of the window.
    QCOMPARE(box.bottom() + 1, 300 - 4);
    QCOMPARE(box.right() + 1, 400 - 4);
    CorvaneRoute::of(panel)->pop();
}

void tst_Overlays::menuWithoutItemsCompletesAtOnce()
{
    QWidget window;
    showWindow(&window);
    // With nothing to choose from, no route is opened and the future comes back finished, so a
    // caller awaiting it goes straight on.
    QFuture<void> done = showCorvaneMenu(&window, {}, QPoint(10, 10), 100);
    QVERIFY(done.isFinished());
    QVERIFY(!window.findChild<CorvaneRoute *>());
}

void tst_Overlays::menuClosesWithoutChoosingOnAClickOutside()
{
    QWidget window;
    showWindow(&window);
    int chosen = 0;
    QFuture<void> done = showCorvaneMenu(&window,
                                         {{QStringLiteral("One"), std::nullopt,
                                           [&chosen] { ++chosen; }}},
                                         QPoint(100, 100), 100);
    auto *route = window.findChild<CorvaneRoute *>();
    // The area around the panel belongs to the route, so its accessible name says what pressing
    // there does.
    QCOMPARE(route->accessibleName(), QStringLiteral("Close menu"));
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(500, 500));
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(chosen, 0);
}

void tst_Overlays::menuClosesBeforeCallingTheItem()
{
    QWidget window;
    showWindow(&window);
    // Starts as true so that the test also fails if the item is never called.
    bool routeOpenAtCall = true;
    QFuture<void> done;
    // The callback looks at the open routes while it runs. The menu must be off that list by then,
    // so that an item can open an overlay of its own without the menu in the way.
    done = showCorvaneMenu(&window,
                           {{QStringLiteral("One"), std::nullopt,
                             [&] { routeOpenAtCall = !CorvaneRoute::routesOf(&window).isEmpty(); }}},
                           QPoint(100, 100), 100);
    auto *row = window.findChild<CorvaneMenuRow *>(QStringLiteral("menu-item-0"));
    QTest::mouseMove(row, row->rect().center());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // Checked without waiting: closing the menu and calling the item both happen within the click.
    QVERIFY(done.isFinished());
    QVERIFY(!routeOpenAtCall);
}

void tst_Overlays::menuKeyboardChoosesAnItem()
{
    QWidget window;
    showWindow(&window);
    QString chosen;
    showCorvaneMenu(&window,
                    {{QStringLiteral("One"), std::nullopt, [&] { chosen = QStringLiteral("one"); }},
                     {QStringLiteral("Two"), std::nullopt, [&] { chosen = QStringLiteral("two"); }}},
                    QPoint(10, 10), 100);
    // The menu takes the focus when it opens, so keys reach it without a click first.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_Down);
    QTest::keyClick(focus, Qt::Key_Down);
    QTest::keyClick(focus, Qt::Key_Return);
    // Compared without waiting, so the item has to be called within the press of Return itself.
    QCOMPARE(chosen, QStringLiteral("two"));
}

void tst_Overlays::overlaysStayInsideTheirHost()
{
    // A window with a 30 px strip above the host and a cover stacked over the host, as the update
    // layer stacks its required-update screen over the application.
    QWidget window;
    window.resize(400, 330);
    auto *host = new QWidget(&window);
    host->setGeometry(0, 30, 400, 300);
    // Overlays opened from within host now become children of host and fill it, instead of
    // covering the whole window.
    CorvaneRoute::setOverlayHost(host);
    // The context is a child of the host and not the host itself, so the host has to be found from
    // further down.
    auto *inside = new QWidget(host);
    inside->setGeometry(10, 10, 100, 20);
    // The cover is a sibling of the host with the same geometry. Once raised it lies over
    // everything inside the host, including overlays opened there.
    auto *cover = new QWidget(&window);
    cover->setGeometry(host->geometry());
    showWindow(&window);

    showCorvaneSheet<QString>(inside, [](CorvaneRoute *) {
        return new CorvaneSheet(QStringLiteral("Title"), new CorvaneLabel(QStringLiteral("Body")),
                                200);
    });
    auto *sheet = window.findChild<CorvaneRoute *>(QStringLiteral("corvane-sheet-route"));
    QVERIFY(sheet);
    QCOMPARE(sheet->parentWidget(), host);
    QCOMPARE(sheet->geometry(), host->rect());
    cover->raise();
    // This point is the centre of the host, 30 + 150 px down, where the sheet would otherwise be
    // on top.
    QCOMPARE(window.childAt(200, 180), cover);

    // A menu is still placed in window coordinates.
    showCorvaneMenu(inside, {CorvaneMenuItem{QStringLiteral("One"), std::nullopt, {}}},
                    QPoint(50, 100), 100);
    auto *panel = window.findChild<QWidget *>(QStringLiteral("corvane-menu"));
    QVERIFY(panel);
    // The host begins 30 px down, so the panel stands at (50, 70) inside it. Mapped back to the
    // window it must be exactly where it was asked for.
    QCOMPARE(panel->mapTo(&window, QPoint(0, 0)), QPoint(50, 100));
    // Opening the menu leaves the sheet open, so the routes of both are counted.
    QCOMPARE(CorvaneRoute::routesOf(&window).size(), 2);
}

void tst_Overlays::closeAllPopsEveryRouteAtOnce()
{
    QWidget window;
    window.resize(400, 300);
    showWindow(&window);
    QFuture<std::optional<QString>> sheet = showCorvaneSheet<QString>(&window, [](CorvaneRoute *) {
        return new CorvaneSheet(QStringLiteral("Title"), new CorvaneLabel(QStringLiteral("Body")),
                                200);
    });
    QFuture<void> menu = showCorvaneMenu(&window,
                                         {CorvaneMenuItem{QStringLiteral("One"), std::nullopt, {}}},
                                         QPoint(10, 10), 100);
    QCOMPARE(CorvaneRoute::routesOf(&window).size(), 2);

    // Both overlays are open at this point, so closing just the topmost one would not be enough.
    CorvaneRoute::closeAll(&window);
    QVERIFY(CorvaneRoute::routesOf(&window).isEmpty());
    // No polling here: the futures must be finished by the time closeAll returns, so code awaiting
    // an overlay is not left hanging.
    QVERIFY(sheet.isFinished());
    QCOMPARE(sheet.result(), std::optional<QString>());
    QVERIFY(menu.isFinished());
    // Nothing lingers to fade out: the routes are hidden now and go with the next deletions.
    for (auto *route : window.findChildren<CorvaneRoute *>())
        QVERIFY(!route->isVisible());
    // Deferred deletions normally wait for the event loop, so they are delivered by hand before
    // the window is searched again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.findChildren<CorvaneRoute *>().isEmpty());
}

void tst_Overlays::tallMenuScrollsWithinTheWindow()
{
    QWidget window;
    showWindow(&window, {400, 200});
    QList<CorvaneMenuItem> items;
    QString chosen;
    for (int i = 0; i < 40; ++i) {
        const QString label = QStringLiteral("Bundle %1").arg(i);
        // The callback keeps its own copy of label, which ends with this turn of the loop, but
        // refers to chosen, which lives as long as the test.
        items.append({label, std::nullopt, [&chosen, label] { chosen = label; }});
    }
    QFuture<void> done = showCorvaneMenu(&window, items, QPoint(10, 10), 100);
    auto *panel = window.findChild<QWidget *>(QStringLiteral("corvane-menu"));
    QVERIFY(panel);
    const QRect box(panel->mapTo(&window, QPoint(0, 0)), panel->size());
    // x and width are taken from box itself, so just the vertical extent is tested: margins of 4
    // px at top and bottom leave 192 of the 200 px.
    QCOMPARE(box, QRect(box.x(), 4, box.width(), 200 - 8));
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("corvane-menu-scroll"));
    QVERIFY(scroll);
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0); // once laid out

    // The keyboard reaches the last row, which scrolls into view, and chooses it.
    QTest::keyClick(panel, Qt::Key_End);
    auto *last = panel->findChild<CorvaneMenuRow *>(QStringLiteral("menu-item-39"));
    // The keyboard marks a row through the same hovered state as the mouse, so there is one
    // highlight for both.
    QVERIFY(last->isHovered());
    // Mapping into the viewport gives the place after scrolling. contains asks for the whole row,
    // so a row cut off at the edge fails.
    const QRect seen(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    QVERIFY(scroll->viewport()->rect().contains(seen));
    QTest::mouseClick(last, Qt::LeftButton);
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(chosen, QStringLiteral("Bundle 39"));
}

QObject *makeOverlaysTest()
{
    return new tst_Overlays;
}

#include "tst_overlays.moc"
