// The table: key comparison, sort order, header toggling, keyboard and reveal.
#include "kit_test_support.h"
#include "tst_kit.h"

#include "table/corvane_table.h"
#include "theme/metrics.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>

#include <algorithm>

namespace {

// Fills tables with small records and checks the order, selection, scrolling and accessibility
// they report. fill is the common starting point: it sets two columns and then the rows,
// optionally with ranks that give the caller's order. The first tests pin how two sort keys
// compare, and the following ones build on that for whole tables, single changes and header
// clicks. Input tests send keys or clicks and read the answer from the selectRequested signal, the
// current key or the scroll offset.
struct Rec {
    QString key;
    QVariant sort;
};

// The first column shows the key and sorts by the sort value, and the second does the reverse, so
// sorting by either gives a known order. The ranks, one for each row, break ties between equal
// sort keys. Left empty, the order of the list does so. A table can be filled again, which
// replaces its rows.
void fill(CorvaneTable &table, const QList<Rec> &rows, std::vector<qint64> ranks = {})
{
    table.setColumns<Rec>(
        {{QStringLiteral("key"), QStringLiteral("Key"),
          [](const Rec &r) { return CorvaneCell(r.key); }, [](const Rec &r) { return r.sort; }},
         {QStringLiteral("other"), QStringLiteral("Other"),
          [](const Rec &r) { return CorvaneCell(r.sort.toString()); },
          [](const Rec &r) { return QVariant(r.key); }, 80.0, 1, CorvaneAlign::End}});
    // The key function gives a row its identity, by which selection, setRow, removeRow and
    // sortedKeys refer to it.
    table.setRows<Rec>(
        rows, [](const Rec &r) { return r.key; }, std::move(ranks));
}

// Makes rows r0, r1, r2 and so on with their index as sort value. In ascending order the number in
// a key is then also the row's place. The values are numbers, so r10 follows r9 and not r1.
QList<Rec> numbered(int n)
{
    QList<Rec> rows;
    for (int i = 0; i < n; ++i)
        rows.append({QStringLiteral("r%1").arg(i), i});
    return rows;
}

// Turns plain literals into a string list, to keep expected orders short.
QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// Sends a key press to the table and tells whether it was handled.
bool press(CorvaneTable &table, int key, QEvent::Type type = QEvent::KeyPress)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    // A new event counts as accepted, so the flag is cleared first and reads true afterwards only
    // if the key was taken. The tables passed in have no parent, so an ignored key ends with them.
    event.ignore();
    QApplication::sendEvent(&table, &event);
    return event.isAccepted();
}

} // namespace

// Tests of order and key handling can use a table that was never shown. Those that click, scroll
// or read colours show it first, since they need real geometry.
class tst_Table : public QObject {
    Q_OBJECT
private slots:
    void compareKeys_data();
    void compareKeys();
    void mixedKeysSortInAStrictWeakOrder();
    void textKeysSortCaseInsensitively();
    void unknownInitialSortColumnKeepsTheCallersOrder();
    void equalKeysKeepTheCallersOrderBothWays();
    void oneRowChangesInPlace();
    void rowsChangedOneByOneMatchTheWholeList();
    void headerClickTogglesAndSwitchesColumns();
    void keyboard_data();
    void keyboard();
    void lastRowDownStaysAndIsHandled();
    void keyReleaseNeverMoves();
    void emptyTableIgnoresKeysAndShowsItsText();
    void revealScrollsJustEnough();
    void clickSelectsAndTakesFocus();
    void selectionColourDependsOnFocus();
    void tableTellsAccessibilityItsRowsAndHeader();
};

void tst_Table::compareKeys_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("numbers 9 < 10") << QVariant(9) << QVariant(10) << -1;
    // Text is compared character by character and '1' comes before '9'. No number is read out of a
    // string.
    QTest::newRow("texts '10' < '9'")
        << QVariant(QStringLiteral("10")) << QVariant(QStringLiteral("9")) << -1;
    QTest::newRow("b equals B") << QVariant(QStringLiteral("b")) << QVariant(QStringLiteral("B"))
                                << 0;
    QTest::newRow("a < b") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("B")) << -1;
    QTest::newRow("prefix first") << QVariant(QStringLiteral("ab"))
                                  << QVariant(QStringLiteral("abc")) << -1;
    // Whole and fractional numbers are compared by value, whatever their types.
    QTest::newRow("double and int") << QVariant(2.5) << QVariant(2) << 1;
    QTest::newRow("number before text") << QVariant(9) << QVariant(QStringLiteral("10")) << -1;
    // The kind decides before the value does, so a number precedes a text even when both would
    // print the same.
    QTest::newRow("number before its own text")
        << QVariant(10) << QVariant(QStringLiteral("10")) << -1;
    // NaN is neither less nor greater than a number under the plain operators. It gets a fixed
    // place after all numbers and equals itself, as a sort needs a definite answer for it.
    QTest::newRow("nan after numbers") << QVariant(qQNaN()) << QVariant(1e300) << 1;
    QTest::newRow("nan equals nan") << QVariant(qQNaN()) << QVariant(qQNaN()) << 0;
    // z is U+007A and é is U+00E9, so z comes first by code unit. A comparison by language rules
    // would put é next to e.
    QTest::newRow("code units") << QVariant(QStringLiteral("z")) << QVariant(QStringLiteral("é"))
                                << -1;
}

void tst_Table::compareKeys()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(int, expected);
    QCOMPARE(CorvaneTable::compareKeys(a, b), expected);
    // Swapping the arguments must flip the sign, so a row of data covers both directions and 0 has
    // to stay 0.
    QCOMPARE(CorvaneTable::compareKeys(b, a), -expected);
}

void tst_Table::mixedKeysSortInAStrictWeakOrder()
{
    // Ints, a double, NaN, digit texts and letters in both cases are mixed so that keys of
    // different kinds meet in pairs and triples.
    const QList<QVariant> keys{9,
                               10,
                               2.5,
                               qQNaN(),
                               QStringLiteral("10"),
                               QStringLiteral("9"),
                               QStringLiteral("b"),
                               QStringLiteral("B"),
                               QStringLiteral("a"),
                               QString()};
    // Irreflexive, antisymmetric and transitive, equivalence included: what std::sort needs.
    for (const QVariant &a : keys) {
        QCOMPARE(CorvaneTable::compareKeys(a, a), 0);
        for (const QVariant &b : keys) {
            QCOMPARE(CorvaneTable::compareKeys(a, b), -CorvaneTable::compareKeys(b, a));
            for (const QVariant &c : keys) {
                const int ab = CorvaneTable::compareKeys(a, b);
                const int bc = CorvaneTable::compareKeys(b, c);
                if (ab <= 0 && bc <= 0)
                    QVERIFY2(CorvaneTable::compareKeys(a, c) <= 0,
                             qPrintable(a.toString() + u' ' + b.toString() + u' ' + c.toString()));
            }
        }
    }

    // Many rows of mixed keys, shuffled and sorted over and over: always the one order.
    QList<Rec> rows;
    // Sixty rows share ten keys, so each key occurs six times and sorting always meets ties.
    for (int i = 0; i < 60; ++i)
        rows.append({QStringLiteral("r%1").arg(i), keys[i % keys.size()]});
    CorvaneTable table(QStringLiteral("key"), true);
    // The fixed seed repeats the same shuffles on every run, so a failure can be reproduced.
    QRandomGenerator random(16);
    for (int round = 0; round < 1000; ++round) {
        std::shuffle(rows.begin(), rows.end(), random);
        fill(table, rows);
        const QStringList order = table.sortedKeys();
        QVariant previous;
        // Ties may stand in a different order after each shuffle, so neighbours are compared by
        // sort key instead of comparing the whole list with a fixed one.
        for (const QString &key : order) {
            const auto it = std::find_if(rows.cbegin(), rows.cend(),
                                         [&key](const Rec &r) { return r.key == key; });
            // previous is invalid just for the first row, which has no neighbour above it.
            if (previous.isValid())
                QVERIFY(CorvaneTable::compareKeys(previous, it->sort) <= 0);
            previous = it->sort;
        }
    }
}

void tst_Table::textKeysSortCaseInsensitively()
{
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, {{QStringLiteral("b"), QStringLiteral("b")},
                 {QStringLiteral("B"), QStringLiteral("B")},
                 {QStringLiteral("a"), QStringLiteral("a")}});
    // By code units B would come before a. With case ignored a is first, and b and B are equal.
    QCOMPARE(table.sortedKeys().first(), QStringLiteral("a"));
    CorvaneTable numbers(QStringLiteral("key"), true);
    fill(numbers, {{QStringLiteral("ten"), 10}, {QStringLiteral("nine"), 9}});
    QCOMPARE(numbers.sortedKeys(), QStringList({QStringLiteral("nine"), QStringLiteral("ten")}));
    CorvaneTable texts(QStringLiteral("key"), true);
    fill(texts, {{QStringLiteral("nine"), QStringLiteral("9")},
                 {QStringLiteral("ten"), QStringLiteral("10")}});
    // The same two values come out the other way round as text: 10 before 9.
    QCOMPARE(texts.sortedKeys(), QStringList({QStringLiteral("ten"), QStringLiteral("nine")}));
}

void tst_Table::unknownInitialSortColumnKeepsTheCallersOrder()
{
    // No column has this id, so nothing is sorted. The descending flag must not matter either, or
    // the rows would come out reversed.
    CorvaneTable table(QStringLiteral("nope"), false);
    fill(table, {{QStringLiteral("c"), 3}, {QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
    QCOMPARE(table.sortedKeys(),
             QStringList({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    // sortState is 0 for a column that does not sort, 1 for ascending and -1 for descending.
    QCOMPARE(table.headerCell(QStringLiteral("key"))->sortState(), 0);
    QCOMPARE(table.headerCell(QStringLiteral("other"))->sortState(), 0);
}

void tst_Table::equalKeysKeepTheCallersOrderBothWays()
{
    // Forty rows in four equal groups: more than a sort orders by simple insertion.
    QList<Rec> rows;
    // The values run 0, 3, 2, 1, 0 and so on, which spreads the ten rows of each group evenly over
    // the list.
    for (int i = 0; i < 40; ++i)
        rows.append({QStringLiteral("r%1").arg(i), (i * 7) % 4});
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, rows);
    QStringList ascending, descending;
    for (int group = 0; group < 4; ++group)
        for (const Rec &r : rows)
            if (r.sort.toInt() == group)
                ascending.append(r.key);
    // Descending turns round the groups but not the rows within them: r0, r4, r8 keep that order.
    // Reversing the finished ascending list would turn the ties round too and fail here.
    for (int group = 3; group >= 0; --group)
        for (const Rec &r : rows)
            if (r.sort.toInt() == group)
                descending.append(r.key);
    QCOMPARE(table.sortedKeys(), ascending);
    // Sorting by the column already in use flips its direction, here to descending.
    table.sortBy(QStringLiteral("key"));
    QCOMPARE(table.sortedKeys(), descending);
}

void tst_Table::oneRowChangesInPlace()
{
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, numbered(6));
    // r2 is never changed below, so its selection has to survive all the moves and the removal of
    // other rows.
    table.setSelected({QStringLiteral("r2")});
    // A changed key moves its row; equal keys keep the caller's order (r1 before r4).
    QVERIFY(table.setRow(QStringLiteral("r1"), Rec{QStringLiteral("r1"), 4}));
    QCOMPARE(table.sortedKeys(), list({"r0", "r2", "r3", "r1", "r4", "r5"}));
    // r5 drops from 5 to 0 and ties with r0, which stands earlier in the caller's order and so
    // stays in front.
    QVERIFY(table.setRow(QStringLiteral("r5"), Rec{QStringLiteral("r5"), 0}));
    QCOMPARE(table.sortedKeys(), list({"r0", "r5", "r2", "r3", "r1", "r4"}));
    // Place 4 now holds r1, and column 1 shows its sort value, so the cell must give the new 4 and
    // not the old 1.
    QCOMPARE(table.cellText(4, 1), QStringLiteral("4"));
    QVERIFY(table.removeRow(QStringLiteral("r3")));
    QCOMPARE(table.sortedKeys(), list({"r0", "r5", "r2", "r1", "r4"}));
    QVERIFY(!table.hasRow(QStringLiteral("r3")));
    // setRow changes existing rows and does not add one, so a removed key is refused. Removing it
    // a second time is refused as well.
    QVERIFY(!table.setRow(QStringLiteral("r3"), Rec{QStringLiteral("r3"), 1}));
    QVERIFY(!table.removeRow(QStringLiteral("r3")));
    QCOMPARE(table.selected(), QSet<QString>{QStringLiteral("r2")});
    // The other column's keys follow the change too.
    table.sortBy(QStringLiteral("other"));
    QCOMPARE(table.sortedKeys(), list({"r0", "r1", "r2", "r4", "r5"}));
}

void tst_Table::rowsChangedOneByOneMatchTheWholeList()
{
    // Rows added, changed and removed one at a time, in every sort state, always stand where a
    // table given the whole list at once puts them; few distinct keys, so ties are the rule.
    struct Ranked {
        Rec rec;
        // The place in the caller's order, which decides between equal sort keys. It can be
        // negative.
        qint64 rank;
    };
    QList<Ranked> rows;
    CorvaneTable live(QStringLiteral("key"), true);
    fill(live, {});
    QRandomGenerator random(7);
    // front only falls and back only rises, so no rank is used twice: rows put in front get -1,
    // -2, ... and rows put at the back 1, 2, ... This keeps rows ordered by rank.
    qint64 front = 0, back = 0;
    for (int step = 0; step < 600; ++step) {
        // Changing and removing need a row to pick, so an empty list leaves only adding.
        const int kind = rows.isEmpty() ? 0 : int(random.bounded(3));
        // About one value in four is a text from t0 to t2 and the others are numbers from 0 to 4.
        // That makes eight distinct keys of two kinds.
        const QVariant sort = random.bounded(4) == 0
                                  ? QVariant(QStringLiteral("t%1").arg(random.bounded(3)))
                                  : QVariant(int(random.bounded(5)));
        if (kind == 0) { // a new row, at the front or the back of the caller's order
            const bool atFront = random.bounded(2) == 0;
            const Ranked r{{QStringLiteral("n%1").arg(step), sort}, atFront ? --front : ++back};
            QVERIFY(live.addRow(r.rec.key, r.rec, r.rank));
            // A key already present must be refused. If the table took the row anyway, the
            // comparison at the end of the step would show it.
            QVERIFY(!live.addRow(r.rec.key, r.rec, r.rank));
            atFront ? rows.prepend(r) : rows.append(r);
        } else if (kind == 1) {
            Ranked &r = rows[int(random.bounded(int(rows.size())))];
            // The rank stays as it was: a changed row moves by its sort key but keeps its place
            // among equals.
            r.rec.sort = sort;
            QVERIFY(live.setRow(r.rec.key, r.rec));
        } else {
            // takeAt removes the row from the expected list and hands over its key, so both sides
            // lose the same row.
            QVERIFY(live.removeRow(rows.takeAt(int(random.bounded(int(rows.size())))).rec.key));
        }
        if (step % 50 == 0) // another column or direction, as a header click would
            live.sortBy(random.bounded(2) ? QStringLiteral("key") : QStringLiteral("other"));

        // The reference table starts in the sort state that live has reached, so the two differ
        // only in how their rows got there.
        CorvaneTable whole(live.sortColumn(), live.ascending());
        QList<Rec> recs;
        std::vector<qint64> ranks;
        for (const Ranked &r : std::as_const(rows)) {
            recs.append(r.rec);
            ranks.push_back(r.rank);
        }
        fill(whole, recs, ranks);
        QCOMPARE(live.sortedKeys(), whole.sortedKeys());
        QCOMPARE(live.rowCount(), int(rows.size()));
    }
}

void tst_Table::headerClickTogglesAndSwitchesColumns()
{
    CorvaneTable table(QStringLiteral("key"), false); // both users start descending
    fill(table, numbered(3));
    showWindow(&table, {400, 300});
    QCOMPARE(table.sortedKeys().first(), QStringLiteral("r2"));
    // A header cell carries the object name col- followed by its column id.
    CorvaneHeaderCell *key = table.findChild<CorvaneHeaderCell *>(QStringLiteral("col-key"));
    QVERIFY(key);
    QCOMPARE(key->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(key->sortState(), -1);
    // The column sorts already, so a click on it just turns the direction round.
    QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
    QVERIFY(table.ascending());
    QCOMPARE(table.sortedKeys().first(), QStringLiteral("r0"));
    QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center());
    QVERIFY(!table.ascending());
    QCOMPARE(table.sortedKeys().first(), QStringLiteral("r2"));
    CorvaneHeaderCell *other = table.findChild<CorvaneHeaderCell *>(QStringLiteral("col-other"));
    // A newly chosen column starts ascending, although the one before it was descending at this
    // point.
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    QCOMPARE(table.sortColumn(), QStringLiteral("other"));
    QVERIFY(table.ascending());
    QCOMPARE(other->sortState(), 1);
    QCOMPARE(key->sortState(), 0);
}

void tst_Table::keyboard_data()
{
    QTest::addColumn<QString>("selected"); // empty: nothing selected
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    // Without a current row, Down and Up both go to the first row.
    QTest::newRow("nothing, down") << QString() << int(Qt::Key_Down) << QStringLiteral("r0");
    QTest::newRow("nothing, up") << QString() << int(Qt::Key_Up) << QStringLiteral("r0");
    QTest::newRow("nothing, page up") << QString() << int(Qt::Key_PageUp) << QStringLiteral("r0");
    // A page is ten rows. With nothing selected the step counts from just before the first row, -1
    // + 10 = 9, and so reaches r9.
    QTest::newRow("nothing, page down")
        << QString() << int(Qt::Key_PageDown) << QStringLiteral("r9");
    QTest::newRow("r5, down") << QStringLiteral("r5") << int(Qt::Key_Down) << QStringLiteral("r6");
    QTest::newRow("r5, up") << QStringLiteral("r5") << int(Qt::Key_Up) << QStringLiteral("r4");
    QTest::newRow("r5, page down")
        << QStringLiteral("r5") << int(Qt::Key_PageDown) << QStringLiteral("r15");
    // 25 + 10 = 35 lies beyond the end, so the move stops at r29, the last of the 30 rows.
    QTest::newRow("r25, page down")
        << QStringLiteral("r25") << int(Qt::Key_PageDown) << QStringLiteral("r29");
    // 5 - 10 is below zero, so the move stops at the first row.
    QTest::newRow("r5, page up") << QStringLiteral("r5") << int(Qt::Key_PageUp)
                                 << QStringLiteral("r0");
    QTest::newRow("r5, home") << QStringLiteral("r5") << int(Qt::Key_Home) << QStringLiteral("r0");
    QTest::newRow("r5, end") << QStringLiteral("r5") << int(Qt::Key_End) << QStringLiteral("r29");
}

void tst_Table::keyboard()
{
    QFETCH(QString, selected);
    QFETCH(int, key);
    QFETCH(QString, expected);
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, numbered(30));
    if (!selected.isEmpty())
        table.setSelected({selected});
    showWindow(&table, {400, 300});
    QSignalSpy selectRequested(&table, &CorvaneTable::selectRequested);
    table.setFocus();
    QTest::keyClick(&table, Qt::Key(key));
    QCOMPARE(selectRequested.size(), 1);
    QCOMPARE(selectRequested.at(0).at(0).value<QSet<QString>>(), QSet<QString>{expected});
    // The table moves its current row by itself. The test never answers the signal with
    // setSelected.
    QCOMPARE(table.currentKey(), std::optional<QString>(expected));
}

void tst_Table::lastRowDownStaysAndIsHandled()
{
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, numbered(3));
    table.setSelected({QStringLiteral("r2")});
    QSignalSpy selectRequested(&table, &CorvaneTable::selectRequested);
    // At the end there is nowhere to go, but the key is still accepted and the same row requested
    // again. Ignored, it would travel on to a parent, which might scroll.
    QVERIFY(press(table, Qt::Key_Down));
    QCOMPARE(selectRequested.at(0).at(0).value<QSet<QString>>(),
             QSet<QString>{QStringLiteral("r2")});
    QVERIFY(press(table, Qt::Key_Return)); // handled with a current row
    QVERIFY(!press(table, Qt::Key_A));     // other keys are not
}

void tst_Table::keyReleaseNeverMoves()
{
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, numbered(3));
    QSignalSpy selectRequested(&table, &CorvaneTable::selectRequested);
    QVERIFY(!press(table, Qt::Key_Return)); // no current row yet
    // A release follows every press, so reacting to both would move two rows for one stroke.
    press(table, Qt::Key_Down, QEvent::KeyRelease);
    QCOMPARE(selectRequested.size(), 0);
}

void tst_Table::emptyTableIgnoresKeysAndShowsItsText()
{
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, {});
    table.setEmptyText(QStringLiteral("No tickets"));
    QSignalSpy selectRequested(&table, &CorvaneTable::selectRequested);
    // With no row to move to, the keys are left to others and no empty selection is requested.
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_Return})
        QVERIFY(!press(table, key));
    QCOMPARE(selectRequested.size(), 0);
    QCOMPARE(table.emptyText(), QStringLiteral("No tickets"));
    QCOMPARE(table.rowCount(), 0);
}

void tst_Table::revealScrollsJustEnough()
{
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, numbered(100));
    // The extra 10 px leave the sixth row cut off, so reaching it takes a scroll of less than a
    // full row.
    showWindow(&table, {400, 27 + 5 * 28 + 10}); // 5 rows and a bit visible
    // The height is measured, so the offsets below hold whatever the header and frame take. With a
    // view of 150 px, showing r5 would need 6 x 28 - 150 = 18.
    const int view = table.viewport()->height();
    QCOMPARE(table.scrollOffset(), 0);
    table.setFocus();
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(&table, Qt::Key_Down); // r0 .. r5
    // r5's bottom (6 x 28) sits at the bottom of the view.
    QCOMPARE(table.scrollOffset(), 6 * 28 - view);
    QTest::keyClick(&table, Qt::Key_Home);
    QCOMPARE(table.scrollOffset(), 0);
    QTest::keyClick(&table, Qt::Key_End);
    // All rows together are 2800 px high, so the last one ends at the bottom of the view with no
    // blank space below it.
    QCOMPARE(table.scrollOffset(), 100 * 28 - view);
}

void tst_Table::clickSelectsAndTakesFocus()
{
    QWidget window;
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto *table = new CorvaneTable(QStringLiteral("key"), true, &window);
    table->setGeometry(0, 20, 400, 300);
    fill(*table, numbered(10));
    showWindow(&window, {400, 320});
    // The focus starts elsewhere, so that the table can only have got it from the click.
    other->setFocus();
    QSignalSpy selectRequested(table, &CorvaneTable::selectRequested);
    // The viewport starts below the header, so y = 61 falls in the third row, which reaches from
    // 56 to 84.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(50, 2 * 28 + 5));
    QCOMPARE(selectRequested.size(), 1);
    QCOMPARE(selectRequested.at(0).at(0).value<QSet<QString>>(),
             QSet<QString>{QStringLiteral("r2")});
    QVERIFY(table->hasFocus());
    QCOMPARE(table->viewport()->cursor().shape(), Qt::ArrowCursor);
}

void tst_Table::selectionColourDependsOnFocus()
{
    // The expected colours come from the current palette, so the brightness is set before the
    // palette is read.
    BrightnessGuard guard(CorvaneBrightness::Light);
    QWidget window;
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    auto *table = new CorvaneTable(QStringLiteral("key"), true, &window);
    table->setGeometry(0, 0, 400, 300);
    fill(*table, numbered(10));
    table->setSelected({QStringLiteral("r2")});
    showWindow(&window, {400, 300});
    const CorvanePalette &p = CorvaneTheme::palette();
    // Reads a pixel near the left edge and just below the top of the row, where the fill shows and
    // not the text. grab renders the widget anew, so no repaint has to be awaited.
    auto probe = [&](int row) {
        return table->viewport()->grab().toImage().pixelColor(2, row * 28 + 2);
    };
    table->setFocus();
    // The selection fill is laid over the background, so the expected colour is a blend of both.
    COLOR_NEAR(probe(2), blend(p.contentBackground, p.selectionFill));
    other->setFocus();
    // Row 2 is still selected, but without the focus it takes the pressed fill instead.
    COLOR_NEAR(probe(2), blend(p.contentBackground, p.pressedFill));
    COLOR_NEAR(probe(0), p.contentBackground);
    COLOR_NEAR(probe(1), blend(p.contentBackground, withOpacity(p.hoverFill, 0.4))); // zebra
}

void tst_Table::tableTellsAccessibilityItsRowsAndHeader()
{
    CorvaneTable table(QStringLiteral("key"), true);
    fill(table, numbered(3));
    table.setSelected({QStringLiteral("r1")});
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&table);
    QCOMPARE(iface->role(), QAccessible::Table);
    // The two header cells come first and the three rows after them, so row n is child 2 + n.
    QCOMPARE(iface->childCount(), 2 + 3);
    QCOMPARE(iface->child(0)->role(), QAccessible::ColumnHeader);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("Key"));
    QAccessibleInterface *row = iface->child(2 + 1);
    QCOMPARE(row->role(), QAccessible::Row);
    // The name of a row is made of its cell texts in column order: the key r1, then the sort value
    // 1.
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("r1, 1"));
    QVERIFY(row->state().selected);
    QCOMPARE(iface->indexOfChild(row), 3);
    QCOMPARE(row->text(QAccessible::UserText), QStringLiteral("row-r1")); // its stable key
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Table"));    // never a debug label
    table.setAccessibleName(QStringLiteral("Viewing"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Viewing"));

    // Rows follow a new order: row r1 knows its new place, and the place its row.
    table.sortBy(QStringLiteral("key"));
    QCOMPARE(table.sortedKeys(),
             (QStringList{QStringLiteral("r2"), QStringLiteral("r1"), QStringLiteral("r0")}));
    // row was obtained before the sort and must still stand for r1. As the middle one of three
    // rows it keeps index 3, while r0 and r2 change places around it.
    QCOMPARE(iface->indexOfChild(row), 2 + 1);
    QCOMPARE(table.displayIndexOf(QStringLiteral("r2")), 0);
    QCOMPARE(table.keyAt(2), QStringLiteral("r0"));
    // The last child was r2 before the sort and must now describe r0.
    QCOMPARE(iface->child(2 + 2)->text(QAccessible::UserText), QStringLiteral("row-r0"));
}

QObject *makeTableTest()
{
    return new tst_Table;
}

#include "tst_table.moc"
