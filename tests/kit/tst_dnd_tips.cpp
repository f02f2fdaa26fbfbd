// Drop rowSlots and reordering, hover tips.
#include "kit_test_support.h"
#include "tst_kit.h"

#include "controls/corvane_label.h"
#include "dnd/corvane_drop_slot.h"
#include "theme/corvane_text.h"
#include "theme/metrics.h"
#include "tips/hover_tip.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Sends hand-built drag, enter and leave events straight to widgets and checks what drop slots and
// hover tips do in response, with no real pointer involved. A drag fixture carries a row's number
// as its payload, and a list fixture lays out four slots that each refuse their own number. The
// drop tests follow one path: enter, move to pick a half, then leave or drop, reading the slot's
// half, line and signal along the way. Reordering is checked separately on a plain list, and the
// tips are driven by hovering over a label. Each test builds its own window, so no widget state
// passes from one to the next.
const QString kMime = QStringLiteral("application/x-test-row");

// The events only point at `mime`, so the Drag must outlive every event it sends. QApplication
// passes move, leave and drop to the widget that accepted the last enter, so `enter` has to come
// first, and again after a leave or drop.
struct Drag {
    QMimeData mime;
    explicit Drag(const QByteArray &payload) { mime.setData(kMime, payload); }
    void enter(QWidget *slot, int y)
    {
        QDragEnterEvent e(QPoint(10, y), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &e);
    }
    void move(QWidget *slot, int y)
    {
        QDragMoveEvent e(QPoint(10, y), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &e);
    }
    void leave(QWidget *slot)
    {
        QDragLeaveEvent e;
        QApplication::sendEvent(slot, &e);
    }
    bool drop(QWidget *slot, int y)
    {
        QDropEvent e(QPointF(10, y), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slot, &e);
        // A drop event starts out ignored, so this is true only if a handler accepted it.
        return e.isAccepted();
    }
};

// A list of four rows of 30 px, 4 px apart, each in a slot that accepts any other row.
struct List {
    QWidget window;
    // Pointers only: the slots belong to `window` and are deleted with it.
    QList<CorvaneDropSlot *> rowSlots;
    List()
    {
        auto *column = new QVBoxLayout(&window);
        // With no side margins a slot is as wide as the window. The 20 px above leave room for a
        // line outside the first row; rows start at y = 20, 54, 88 and 122.
        column->setContentsMargins(0, 20, 0, 20);
        column->setSpacing(4);
        for (int i = 0; i < 4; ++i) {
            auto *label = new CorvaneLabel(QStringLiteral("Row %1").arg(i));
            label->setFixedHeight(30);
            auto *slot = new CorvaneDropSlot(label, kMime);
            const QByteArray self = QByteArray::number(i);
            // `self` is captured by value because it ends with the loop pass. Row 1 refuses
            // payload "1" and takes "0", "2" or "3".
            slot->setAccepts([self](const QByteArray &payload) { return payload != self; });
            column->addWidget(slot);
            rowSlots.append(slot);
        }
        // Takes the height left over, so a tall window does not stretch the rows or their gaps.
        column->addStretch(1);
    }
};

} // namespace

// QTest runs the private slots in declaration order and calls a `_data` slot first to fill the
// table for the test of the same name.
class tst_DndTips : public QObject {
    Q_OBJECT
private slots:
    void halfDetection_data();
    void halfDetection();
    void unacceptedPayloadShowsNoLineAndNeverDrops();
    void movingWithinTheSameHalfDoesNotRebuild();
    void leavingRemovesTheLine();
    void dropBeforeAnyMoveCountsAsUpperHalf();
    void lineSitsThreePixelsOutsideTheRow();
    void reorderContract_data();
    void reorderContract();

    void tipShowsBelowTheChildWhileThePointerIsOverIt();
    void tipWrapsAtItsMaximumWidth();
    void tipIgnoresThePointerAndMayLeaveTheWindow();
};

// For a height of 30 the border is 15, and the exact middle belongs to the upper half: 15.0 gives
// false, 15.1 gives true.
void tst_DndTips::halfDetection_data()
{
    QTest::addColumn<qreal>("y");
    QTest::addColumn<bool>("lower");
    QTest::newRow("top") << 0.0 << false;
    QTest::newRow("just above the middle") << 14.9 << false;
    QTest::newRow("the middle") << 15.0 << false;
    QTest::newRow("just below the middle") << 15.1 << true;
    QTest::newRow("bottom") << 30.0 << true;
}

void tst_DndTips::halfDetection()
{
    QFETCH(qreal, y);
    QFETCH(bool, lower);
    QCOMPARE(CorvaneDropSlot::isLowerHalf(y, 30.0), lower);
}

void tst_DndTips::unacceptedPayloadShowsNoLineAndNeverDrops()
{
    List list;
    showWindow(&list.window, {300, 250});
    CorvaneDropSlot *slot = list.rowSlots[1];
    QSignalSpy dropped(slot, &CorvaneDropSlot::dropped);
    Drag own("1"); // a row never takes itself
    own.enter(slot, 25);
    own.move(slot, 25);
    QVERIFY(!slot->after().has_value());
    // Either state passes: a line that was never created, or one that exists but is hidden.
    QVERIFY(!slot->line() || !slot->line()->isVisible());
    QVERIFY(!own.drop(slot, 25));
    QCOMPARE(dropped.size(), 0);
}

void tst_DndTips::movingWithinTheSameHalfDoesNotRebuild()
{
    List list;
    showWindow(&list.window, {300, 250});
    CorvaneDropSlot *slot = list.rowSlots[1];
    Drag drag("0");
    drag.enter(slot, 5);
    drag.move(slot, 5);
    QCOMPARE(slot->after(), std::optional<bool>(false));
    // The count is taken after the first half is set, so only later changes matter: 8, 12 and 15
    // add nothing, 20 crosses the middle and adds exactly one.
    const int rebuilds = slot->rebuildCount();
    drag.move(slot, 8);
    drag.move(slot, 12);
    drag.move(slot, 15); // the middle still counts as the upper half
    QCOMPARE(slot->rebuildCount(), rebuilds);
    drag.move(slot, 20);
    QCOMPARE(slot->after(), std::optional<bool>(true));
    QCOMPARE(slot->rebuildCount(), rebuilds + 1);
}

void tst_DndTips::leavingRemovesTheLine()
{
    List list;
    showWindow(&list.window, {300, 250});
    CorvaneDropSlot *slot = list.rowSlots[2];
    Drag drag("0");
    drag.enter(slot, 20);
    drag.move(slot, 20);
    QVERIFY(slot->line() && slot->line()->isVisible());
    drag.leave(slot);
    QVERIFY(!slot->after().has_value());
    // The line is hidden on leave, not deleted, so `line()` must still be non-null here.
    QVERIFY(!slot->line()->isVisible());
}

void tst_DndTips::dropBeforeAnyMoveCountsAsUpperHalf()
{
    List list;
    showWindow(&list.window, {300, 250});
    CorvaneDropSlot *slot = list.rowSlots[2];
    QSignalSpy dropped(slot, &CorvaneDropSlot::dropped);
    Drag drag("0");
    drag.enter(slot, 25); // on the lower half, but no move report yet
    QVERIFY(!slot->after().has_value());
    QVERIFY(drag.drop(slot, 25));
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.at(0).at(0).toByteArray(), QByteArray("0"));
    // The drop reports the half stored by the last move, not one worked out from its own y.
    // Without a move, even y = 25 of 30 counts as upper.
    QCOMPARE(dropped.at(0).at(1).toBool(), false);

    // The first drop ended that drag, so a new enter is needed. The spy keeps both signals, hence
    // index 1 below.
    drag.enter(slot, 25);
    drag.move(slot, 25);
    QVERIFY(drag.drop(slot, 25));
    QCOMPARE(dropped.at(1).at(1).toBool(), true);
    QVERIFY(!slot->after().has_value()); // back to none after a drop
}

void tst_DndTips::lineSitsThreePixelsOutsideTheRow()
{
    // Declared first so that it is destroyed last: the forced appearance holds until the list is
    // gone.
    BrightnessGuard guard(CorvaneBrightness::Light);
    List list;
    showWindow(&list.window, {300, 250});
    CorvaneDropSlot *first = list.rowSlots[0];
    CorvaneDropSlot *last = list.rowSlots[3];
    Drag drag("2");
    drag.enter(first, 2);
    drag.move(first, 2);
    // The first row starts at y = 20, so the 6 px line covers y = 17 to 22, half outside the row
    // and half over it. The pixel sampled below, at y = 20, lies inside it.
    QCOMPARE(first->line()->geometry().top(), first->geometry().top() - 3);
    QCOMPARE(first->line()->height(), 6);
    QCOMPARE(first->line()->width(), first->width());
    // The bar is drawn in the accent colour in the gap above the row.
    const QImage picture = list.window.grab().toImage();
    COLOR_NEAR(picture.pixelColor(first->width() / 2, first->geometry().top()),
               CorvaneTheme::palette().accent);
    drag.leave(first);
    drag.enter(last, 28);
    drag.move(last, 28);
    // QRect's bottom() is top + height - 1, so the last row ends at 151 and the line at 154.
    QCOMPARE(last->line()->geometry().bottom(), last->geometry().bottom() + 3);
    QVERIFY(last->line()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// `from` and `to` are indexes before anything is taken out. The target gap is `to`, plus one if
// `after`, and moves down by one when the row came from above it: a after c is gap 3, then 2,
// giving "bcad".
void tst_DndTips::reorderContract_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a before c") << 0 << 2 << false << QStringLiteral("bacd");
    QTest::newRow("a after c") << 0 << 2 << true << QStringLiteral("bcad");
    QTest::newRow("d before a") << 3 << 0 << false << QStringLiteral("dabc");
    QTest::newRow("d after a") << 3 << 0 << true << QStringLiteral("adbc");
    QTest::newRow("lower half of b == upper half of c") << 3 << 1 << true << QStringLiteral("abdc");
    QTest::newRow("upper half of c") << 3 << 2 << false << QStringLiteral("abdc");
    QTest::newRow("onto itself") << 1 << 1 << true << QStringLiteral("abcd");
}

void tst_DndTips::reorderContract()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, after);
    QFETCH(QString, expected);
    QList<QChar> list = {u'a', u'b', u'c', u'd'};
    corvaneReorder(list, from, to, after);
    QCOMPARE(QString(list.constData(), list.size()), expected);
}

void tst_DndTips::tipShowsBelowTheChildWhileThePointerIsOverIt()
{
    QWidget window;
    auto *child = new CorvaneLabel(QStringLiteral("Value 82"), CorvaneTextStyle::Body, &window);
    child->setGeometry(40, 30, 80, 20);
    auto *tip = new HoverTip(child, QStringLiteral("Short note"));
    showWindow(&window, {400, 300});
    QVERIFY(!tip->isShown());
    hover(child);
    QVERIFY(tip->isShown());
    HoverTipNote *note = window.findChild<HoverTipNote *>(QStringLiteral("hover-tip"));
    QVERIFY(note);
    // The box is in window coordinates: left edge of the child, and 4 px below its bottom, so y =
    // 54.
    QCOMPARE(note->boxGeometry().topLeft(), QPoint(40, 30 + 20 + 4));
    unhover(child);
    QVERIFY(!tip->isShown());
    delete child; // the note goes with its element
    QVERIFY(!window.findChild<HoverTipNote *>());
}

void tst_DndTips::tipWrapsAtItsMaximumWidth()
{
    QWidget window;
    auto *child = new CorvaneLabel(QStringLiteral("x"), CorvaneTextStyle::Body, &window);
    child->setGeometry(10, 10, 20, 20);
    auto *tip = new HoverTip(child, QStringLiteral("Short"));
    showWindow(&window, {600, 400});
    hover(child);
    HoverTipNote *note = tip->note();
    const int shortWidth = QFontMetrics(CorvaneText::caption())
                               .horizontalAdvance(QStringLiteral("Short"));
    // The width follows the text plus padding on both sides; 2 px are allowed for rounding.
    QVERIFY(qAbs(note->boxGeometry().width() - (shortWidth + 2 * corvane::kTipPadX)) <= 2);
    // The tip is still showing, so the new message must resize the same note without another
    // hover.
    tip->setMessage(
        QString(QStringLiteral("A long explanation of a channel's value. ")).repeated(8));
    QCOMPARE(note->boxGeometry().width(), 340);
    QVERIFY(note->boxGeometry().height() > 3 * 14);
}

void tst_DndTips::tipIgnoresThePointerAndMayLeaveTheWindow()
{
    QWidget window;
    auto *child = new CorvaneLabel(QStringLiteral("x"), CorvaneTextStyle::Body, &window);
    child->setGeometry(10, 270, 40, 20); // near the bottom
    auto *tip = new HoverTip(child, QStringLiteral("Line one\nLine two\nLine three"));
    showWindow(&window, {300, 300});
    hover(child);
    HoverTipNote *note = tip->note();
    // If the note took the pointer, it could cause a leave on the child and hide itself.
    QVERIFY(note->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The box starts at y = 294 in a 300 px window, so three lines run past the bottom edge.
    QCOMPARE(note->boxGeometry().top(), 270 + 20 + 4); // not moved to stay inside
    QCOMPARE(child->cursor().shape(), Qt::ArrowCursor);
}

// The object has no parent, so the caller owns it.
QObject *makeDndTipsTest()
{
    return new tst_DndTips;
}

#include "tst_dnd_tips.moc"
