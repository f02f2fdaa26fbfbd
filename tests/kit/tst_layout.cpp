// Scaffold, split view, sidebar and form row.
#include "kit_test_support.h"
#include "tst_kit.h"

#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "layout/corvane_form_row.h"
#include "layout/corvane_scaffold.h"
#include "layout/corvane_sidebar.h"
#include "layout/corvane_split_view.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QVBoxLayout>

// Checks the layout widgets by giving them a window of known size and reading back the geometry,
// state and signals that follow. The width rule is tested first as a plain function, then through
// a shown split view and through drags on its divider. The sidebar and form row tests look their
// parts up by id, object name or accessor. The windows live on the stack and own the widgets put
// into them, so nothing carries over from one test to the next.
class tst_Layout : public QObject {
    Q_OBJECT
private slots:
    void sidebarWidthRule_data();
    void sidebarWidthRule();
    void splitViewFollowsTheWindowWidth();
    void draggingTheDividerStopsAtTheLimits();
    void sidebarWithUnknownSelectedIdSelectsNothing();
    void sidebarClickReportsTheItemAndRowsAreReused();
    void formRowWithoutHelpHasNoCaption();
};

void tst_Layout::sidebarWidthRule_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("sideWidth");
    QTest::addColumn<int>("expected");
    // 35 % of 300 is 105, which is below the floor of 140, so the floor wins over the share of the
    // window.
    QTest::newRow("300 px window") << 300 << 200 << 140;
    QTest::newRow("1000 px window") << 1000 << 200 << 200;
    QTest::newRow("1000 px, wide sideWidth") << 1000 << 500 << 350;
    // 35 % of 2000 would be 700, so here the fixed ceiling of 360 decides.
    QTest::newRow("2000 px, wide sideWidth") << 2000 << 500 << 360;
    QTest::newRow("narrow sideWidth") << 1000 << 50 << 140;
}

void tst_Layout::sidebarWidthRule()
{
    QFETCH(int, available);
    QFETCH(int, sideWidth);
    QFETCH(int, expected);
    QCOMPARE(CorvaneSplitView::sidebarWidthFor(available, sideWidth), expected);
}

void tst_Layout::splitViewFollowsTheWindowWidth()
{
    auto *split = new CorvaneSplitView(new QWidget, new QWidget, 200);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    showWindow(&window, {300, 400});
    QCOMPARE(split->sidebar()->width(), 140);
    QCOMPARE(split->divider()->width(), 7);
    // The three parts stand side by side without a gap: 140 for the sidebar plus 7 for the
    // divider.
    QCOMPARE(split->content()->x(), 147);
    window.resize(1000, 400);
    // The new width may arrive through the layout a little later, so it is polled. The requested
    // 200 now fits below 35 % of 1000.
    QTRY_COMPARE(split->sidebar()->width(), 200);
    QCOMPARE(split->sideWidth(), 200);
}

void tst_Layout::draggingTheDividerStopsAtTheLimits()
{
    auto *split = new CorvaneSplitView(new QWidget, new QWidget, 200);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    showWindow(&window, {1000, 400});
    CorvaneSplitDivider *divider = split->divider();
    QCOMPARE(divider->cursor().shape(), Qt::SplitHCursor);
    // Positions are relative to the divider, so x = 3 is the middle of its 7 px. The drag asks for
    // 200 + 500 = 700.
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(3, 100));
    QTest::mouseMove(divider, QPoint(3 + 500, 100));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(3 + 500, 100));
    QCOMPARE(split->sidebar()->width(), 350); // 35 % of 1000
    divider = split->divider();
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(3, 100));
    // This drag starts from 350 and asks for a width far below zero, which must end at the floor.
    QTest::mouseMove(divider, QPoint(3 - 900, 100));
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(3 - 900, 100));
    QCOMPARE(split->sidebar()->width(), 140);
}

void tst_Layout::sidebarWithUnknownSelectedIdSelectsNothing()
{
    CorvaneSidebar sidebar;
    sidebar.setItems(
        {{QStringLiteral("a"), QStringLiteral("Alpha"), CorvaneSymbol::Television, {}},
         {QStringLiteral("b"), QStringLiteral("Beta"), CorvaneSymbol::Box, QStringLiteral("3")}});
    // An id that no item carries must not fall back to some row, such as the first.
    sidebar.setSelectedId(QStringLiteral("nothing"));
    for (CorvaneSidebarRow *row : sidebar.rows())
        QVERIFY(!row->isSelected());
    sidebar.setSelectedId(QStringLiteral("b"));
    QVERIFY(sidebar.row(QStringLiteral("b"))->isSelected());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(
        sidebar.row(QStringLiteral("b")));
    QVERIFY(iface->state().selected);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Beta"));
}

void tst_Layout::sidebarClickReportsTheItemAndRowsAreReused()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *sidebar = new CorvaneSidebar;
    layout->addWidget(sidebar);
    sidebar->setItems({{QStringLiteral("a"), QStringLiteral("Alpha"), CorvaneSymbol::Television, {}},
                       {QStringLiteral("b"), QStringLiteral("Beta"), CorvaneSymbol::Box, {}}});
    showWindow(&window, {220, 300});
    QSignalSpy activated(sidebar, &CorvaneSidebar::activated);
    // A row carries the object name sidebar- followed by its item id.
    CorvaneSidebarRow *beta = sidebar->findChild<CorvaneSidebarRow *>(QStringLiteral("sidebar-b"));
    QVERIFY(beta);
    QCOMPARE(beta->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(beta, Qt::LeftButton, {}, beta->rect().center());
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("b"));
    QVERIFY(!beta->isSelected()); // the caller passes the selection back
    // Row b moves from second to first place and gains a badge. Its id decides, so the same widget
    // is kept and given the new item.
    sidebar->setItems(
        {{QStringLiteral("b"), QStringLiteral("Beta"), CorvaneSymbol::Box, QStringLiteral("2")}});
    QCOMPARE(sidebar->row(QStringLiteral("b")), beta);
    QCOMPARE(beta->item().badge, QStringLiteral("2"));
}

void tst_Layout::formRowWithoutHelpHasNoCaption()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new CorvaneTextField;
    auto *row = new CorvaneFormRow(QStringLiteral("User name"), field);
    auto *withHelp = new CorvaneFormRow(QStringLiteral("Dev"), new CorvaneTextField,
                                        QStringLiteral("Name:roles@tenant"));
    layout->addWidget(row);
    layout->addWidget(withHelp);
    showWindow(&window, {400, 200});
    // isVisible is true only inside a shown window, so this has to come after showWindow.
    QVERIFY(!row->helpWidget()->isVisible());
    QVERIFY(withHelp->helpWidget()->isVisible());
    QCOMPARE(row->labelWidget()->width(), 80);
    QCOMPARE(row->labelWidget()->alignment() & Qt::AlignRight, Qt::AlignRight);
    QCOMPARE(field->x() - (row->labelWidget()->x() + 80), 10);
    // The text of the row also becomes the accessible name of the editor inside the field.
    QCOMPARE(field->editor()->accessibleName(), QStringLiteral("User name"));
}

QObject *makeLayoutTest()
{
    return new tst_Layout;
}

#include "tst_layout.moc"
