// Insight: the activations and analytics controllers, their chart data, the chart painters and
// both pages, against the development server's real care service on 127.0.0.1.
#include "fakes/dev_session.h"
#include "fakes/fake_care_api.h"
#include "fakes/save_dialog.h"
#include "fakes/wait.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_label.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_spinner.h"
#include "state/activations_controller.h"
#include "state/analytics_controller.h"
#include "state/portal.h"
#include "table/corvane_table.h"
#include "theme/corvane_theme.h"
#include "ui/insight/activations_page.h"
#include "ui/insight/analytics_page.h"
#include "state/keychain_channel.h"
#include "ui/insight/chart_painters.h"
#include "ui/common/figure_export.h"
#include "ui/insight/insight_text.h"

#include "dev_server.h"
#include "sample_data.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
namespace state = corvane::state;
namespace ui = corvane::ui;
using corvane::testing::FakeCareApi;
using corvane::testing::SaveDialog;
using corvane::testing::wait;
using Session = corvane::testing::DevSession;
using Window = corvane::testing::TestWindow;

namespace {

// Times in the test data are this many seconds times a day count added to kStart. With the zone
// set to UTC a day has no clock change, so each step lands on midnight. The 64-bit type keeps such
// sums from overflowing an int.
constexpr qint64 kDaySeconds = 86400;
// Midnight UTC, 1 March 2026.
constexpr qint64 kStart = 1772323200;

// Takes the pointer that a protobuf mutable accessor returns, and calling that accessor is what
// makes the time field present. The nanoseconds are left as they are, so times built here are
// whole seconds.
void setAt(google::protobuf::Timestamp *at, qint64 seconds)
{
    at->set_seconds(seconds);
}

// An Activations reply with `buckets` daily points (or wider), each with the given values.
care::Activations activations(int buckets, int bucketDays = 1, bool activeKnown = true)
{
    care::Activations a;
    a.set_history_known(true);
    a.set_series_active_known(activeKnown);
    // The width goes in raw, even when it is zero or negative, while the spacing of the points
    // below uses at least one day. With -3 the reply says -3 but its points still stand one day
    // apart, so an odd width can be tested without odd times.
    a.set_bucket_days(bucketDays);
    for (int i = 0; i < buckets; ++i) {
        auto *p = a.add_series();
        setAt(p->mutable_at(), kStart + i * std::max(1, bucketDays) * kDaySeconds);
        // Homes rise by one per bucket, so ten buckets run from 1,000 to 1,009. The painter tests
        // compute their line coordinates from this slope, and changing it moves the pixels they
        // probe.
        p->set_active(1000 + i);
        p->set_added(10);
        p->set_removed(4);
    }
    return a;
}

// Lets a data row write its expected list as plain literals. They are read as UTF-8, so non-ASCII
// text would survive.
QStringList strings(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Computes the colour a painter leaves when it lays a colour with opacity alpha over an opaque
// one: each channel is over × alpha + under × (1 - alpha). Black at 0.1 over white gives 0.9 in
// each channel. Pixel checks use it to derive the expected tint from the palette.
QColor mixed(const QColor &over, double alpha, const QColor &under)
{
    return QColor::fromRgbF(float(over.redF() * alpha + under.redF() * (1 - alpha)),
                            float(over.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(over.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// Compares channel by channel and ignores alpha. The default of 12 absorbs rounding and slight
// antialiasing. Thin lines and text are probed with 40 or 60, while faint tints are probed with 6
// so that they are not mistaken for white.
bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Works for any painter type with a const paint(QPainter &, QRectF). The box starts at 0,0 and is
// as large as the image, so painter coordinates and pixel coordinates are the same numbers in the
// tests below.
template<class P>
QImage paint(const P &painter, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // The background must be opaque white: the expected colours of half-transparent bars and bands
    // are mixed over white.
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// Tries the label, badge and banner types in turn, because the key alone does not say which widget
// carries it. It returns the text of a hidden widget too, so a test that cares about visibility
// has to ask shown() as well.
QString textOf(const Window &w, const QString &key)
{
    if (auto *label = w.find<QLabel>(key))
        return label->text();
    if (auto *badge = w.find<CorvaneBadge>(key))
        return badge->text();
    if (auto *banner = w.find<CorvaneBanner>(key))
        return banner->text();
    // A missing widget yields a text that names its key, so a failed comparison says what was not
    // found instead of crashing on a null pointer.
    return QStringLiteral("<no %1>").arg(key);
}

// Reads visibility relative to the window: a widget counts as shown if neither it nor a parent
// below the window is hidden, whether or not the window itself is on screen. A key without a
// widget counts as not shown, which is what the tests for absent elements rely on.
bool shown(const Window &w, const QString &key)
{
    auto *widget = w.find<QWidget>(key);
    return widget && widget->isVisibleTo(&w.window);
}

// Clicks the segment like a person would, finding it by the object name "segment-" followed by its
// value. A failed QVERIFY here marks the test as failed but returns from this helper alone, so the
// calling test goes on to its next line.
void clickSegment(const Window &w, const QString &control, const QString &value)
{
    auto *segmented = w.find<CorvaneSegmented>(control);
    QVERIFY(segmented);
    auto *segment = segmented->findChild<CorvaneSegment *>(QStringLiteral("segment-") + value);
    QVERIFY(segment);
    QTest::mouseClick(segment, Qt::LeftButton);
}

// Segments are keyed by the number of the enum value as text. The same text serves to click a
// segment and to compare with what the control reports as selected.
QString period(care::ActivationsPeriod p)
{
    return QString::number(int(p));
}

// NaN compares unequal to itself, so this value is used as input and results are checked with
// std::isfinite or by their text rather than by equality with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A portal (never started) over the in-memory care client: the analytics page shows what the
// test puts in `api->analytics`.
struct FakePortal {
    // A plain pointer that does not own the client. It stays usable while the portal member, which
    // takes over the client, is alive.
    corvane::testing::FakeCareApi *api;
    state::Portal portal;
    // The client is made here and handed to the private constructor as a named parameter, because
    // its address has to be read before ownership moves on.
    FakePortal()
        : FakePortal(std::make_unique<corvane::testing::FakeCareApi>())
    {}

private:
    // Members are initialised in the order they are declared, so api reads the pointer before the
    // portal's initialiser moves the client away. With the two members swapped, client.get() would
    // be called on an emptied pointer and api would be null.
    explicit FakePortal(std::unique_ptr<corvane::testing::FakeCareApi> client)
        : api(client.get())
        , portal(std::move(client), [] {})
    {}
};

// A plain aggregate, so a test can write its rows as nested braces. The keys may repeat or be
// empty, which the export tests use on purpose.
struct ViewingRow {
    const char *key;
    const char *label;
    double hours;
};

// Builds an analytics reply with the given table rows and a fixed total series. Peak and starts
// stay unset and so export as 0, which is why the expected CSV lines end in "7,0,0".
care::Analytics viewing(std::initializer_list<ViewingRow> rows)
{
    care::Analytics a;
    for (const ViewingRow &r : rows) {
        auto *row = a.add_rows();
        row->set_key(r.key);
        row->set_label(r.label);
        row->set_hours_watched(r.hours);
        row->set_homes(7);
    }
    for (int i = 0; i < 3; ++i) {
        auto *p = a.add_total();
        setAt(p->mutable_at(), kStart + i * kDaySeconds);
        // The three daily totals are 10, NaN and 30. The hole in the middle is in every reply
        // built here, so each page test that uses it also feeds the chart a figure that is not
        // finite.
        p->set_hours_watched(i == 1 ? kNaN : 10.0 * (i + 1));
    }
    return a;
}

// Reads a saved CSV file back for comparison. A file that cannot be opened gives an empty list,
// which then fails the comparison with the expected lines.
QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting at the line feed leaves the carriage return on each line, and trimming removes it:
    // "A\r\nB\r\n" becomes "A", "B" and an empty piece. Empty cells at the end survive because
    // their commas are not white space.
    QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    // Drops the one empty piece that the final line break leaves behind. A further blank line in
    // the file would stay and show up as a difference.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The texts of the labels shown inside `root`, in the order of the widget tree.
QStringList shownTexts(const QWidget *root, const QWidget *window)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // Rows that are merely hidden do not count, so the list holds what a person could read.
        // The window is passed apart from root because visibility is judged along the whole chain
        // of parents up to it.
        if (label->isVisibleTo(window))
            texts << label->text();
    }
    return texts;
}

// The widgets keyed exactly `key` under `root`, shown or not.
int keyed(const QWidget *root, const QString &key)
{
    // Counting matters where rows share a key: a lookup that returns one widget could not tell one
    // row from two. The root itself is not counted, and the name must match in full, so "reason-"
    // does not count "reason-gone".
    int n = 0;
    for (const QWidget *widget : root->findChildren<QWidget *>(key, Qt::FindChildrenRecursively))
        n += widget->objectName() == key;
    return n;
}

} // namespace

// Qt Test stores data columns as variants, so this nested list type must be known to the meta-type
// system before a column of it is added or fetched. The macro has to stand at global scope, hence
// the full type name.
Q_DECLARE_METATYPE(QList<QList<corvane::ui::CsvCell>>)

class tst_Insight : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and calls initTestCase once before them. A slot
    // whose name ends in _data is not a test itself: it fills the table, and the slot of the same
    // name then runs once per row.
    void initTestCase();

    // Pure functions: scales, labels and texts.
    void niceMax_data();
    void niceMax();
    void chartNumber_data();
    void chartNumber();
    void axisLabelsDifferFromTheirNeighbours_data();
    void axisLabelsDifferFromTheirNeighbours();
    void homesScale_data();
    void homesScale();
    void figureTexts_data();
    void figureTexts();
    void figuresTooLargeToRoundReadAsNumbers_data();
    void figuresTooLargeToRoundReadAsNumbers();
    void analyticsLabels_data();
    void analyticsLabels();
    void axisLabelsFitTheirGutter_data();
    void axisLabelsFitTheirGutter();

    // Chart data.
    void chartWithoutHistoryIsTheSharedEmptyChart_data();
    void chartWithoutHistoryIsTheSharedEmptyChart();
    void timesBeyondTheCalendarAreNoTimes_data();
    void timesBeyondTheCalendarAreNoTimes();
    void chartDerivation_data();
    void chartDerivation();
    void oddTimesAndFiguresStayInsideTheChart_data();
    void oddTimesAndFiguresStayInsideTheChart();

    // Controllers against the development server.
    void overlappingLoadsKeepTheNewest_data();
    void overlappingLoadsKeepTheNewest();
    void chartIsDerivedOncePerReply();
    void failedLoadKeepsFiguresAndTheirPeriod();
    void disposedControllerChangesNothing();
    void overlappingAnalyticsLoadsShowTheLast_data();
    void overlappingAnalyticsLoadsShowTheLast();
    void analyticsDataKeepsTheChoiceThatProducedIt();

    // Painters.
    void barsPanelGeometry();
    void homesPanelZeroLineAndProjection();
    void dotsOnlyUpTo31Points_data();
    void dotsOnlyUpTo31Points();
    void singleBarIsCentred();
    void hoursBelowZeroStayInsideTheChart_data();
    void hoursBelowZeroStayInsideTheChart();
    void equalBenchmarkValuesSitInTheMiddle();
    void benchmarkValuesTooFarApartShowOnlyTheTrack();
    void repaintFollowsEveryPaintedInput_data();
    void repaintFollowsEveryPaintedInput();

    // Pages.
    void activationsPageSaysUnknownFiguresInWords_data();
    void activationsPageSaysUnknownFiguresInWords();
    void activationsPageLabelsFromTheFiguresShown();
    void projectionOnAndOff_data();
    void projectionOnAndOff();
    void benchmarksShowTheirRows();
    void analyticsTableHeight_data();
    void analyticsTableHeight();
    void analyticsPageFollowsTheGroupingItShows();
    void analyticsTableKeepsItsSortAcrossPortalChanges();
    void activationsPageSaysNonFiniteFiguresInWords_data();
    void activationsPageSaysNonFiniteFiguresInWords();
    void analyticsPageSaysNonFiniteFiguresInWords();
    void activationsTablesShowCountAndExportEveryRow();
    void analyticsTableShowsAndExportsEveryRow();

    // Export.
    void csvText_data();
    void csvText();
    void exportSavesTheTableInItsOrderThroughTheHostDialog();
    void exportSaysWhyItCouldNotSave();
    void chartThatCannotBeEncodedIsNotSaved();
    void saveDialogIsGivenTheFileType_data();
    void saveDialogIsGivenTheFileType();
    void suggestedFileNamesStayReadable_data();
    void suggestedFileNamesStayReadable();
};

void tst_Insight::initTestCase()
{
    // Chart times are local: the labels below are written for UTC.
    qputenv("TZ", "UTC");
    // Makes the C library read the new TZ value. Changing the environment alone can leave a zone
    // that was read earlier in force, and the hour and date labels would then depend on the
    // machine.
    tzset();
    // The expected colours come from the light palette, so the pages must not follow the
    // brightness of the desktop the test runs on.
    CorvaneTheme::setBrightnessOverride(CorvaneBrightness::Light);
}

// ---- pure functions

void tst_Insight::niceMax_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // Figures that are not above zero give 1, so a scale built from the result still has a height
    // to divide by.
    QTest::newRow("negative") << -3.0 << 1.0;
    QTest::newRow("zero") << 0.0 << 1.0;
    // From here on the rows show rounding up to 1, 2, 5 or 10 times a power of ten: 0.3 becomes 5
    // × 0.1, 3.7 becomes 5, 120 becomes 2 × 100 and 2001 becomes 5 × 1000. A value that is already
    // such a step, like 1 or 1000, is kept.
    QTest::newRow("0.3") << 0.3 << 0.5;
    QTest::newRow("1") << 1.0 << 1.0;
    QTest::newRow("1.1") << 1.1 << 2.0;
    QTest::newRow("3.7") << 3.7 << 5.0;
    QTest::newRow("7") << 7.0 << 10.0;
    QTest::newRow("120") << 120.0 << 200.0;
    QTest::newRow("1000 exactly") << 1000.0 << 1000.0;
    QTest::newRow("2001") << 2001.0 << 5000.0;
    // Infinity has no power of ten to scale by. It falls back to 1 like zero does, and so does
    // NaN, for which ordinary comparisons are false.
    QTest::newRow("infinity") << kInf << 1.0;
    QTest::newRow("minus infinity") << -kInf << 1.0;
    QTest::newRow("NaN") << kNaN << 1.0;
}

void tst_Insight::niceMax()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    // QCOMPARE compares doubles with Qt's relative tolerance, so a step computed through powers of
    // ten need not match the literal to the last bit.
    QCOMPARE(ui::niceMax(x), expected);
}

void tst_Insight::chartNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // Thousands are written with "k" and at most one decimal, and a zero decimal is dropped: 2000
    // gives "2k", while 12345 is 12.345 thousand and gives "12.3k". This is the form without a
    // step; the axis labels below pass one to get more decimals.
    QTest::newRow("2000") << 2000.0 << QStringLiteral("2k");
    QTest::newRow("2500") << 2500.0 << QStringLiteral("2.5k");
    QTest::newRow("12345") << 12345.0 << QStringLiteral("12.3k");
    QTest::newRow("40") << 40.0 << QStringLiteral("40");
    QTest::newRow("12.5") << 12.5 << QStringLiteral("12.5");
}

void tst_Insight::chartNumber()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(ui::chartNumber(value), expected);
}

void tst_Insight::axisLabelsDifferFromTheirNeighbours_data()
{
    QTest::addColumn<bool>("plain"); // the analytics chart's labels
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("max");
    QTest::addColumn<QStringList>("expected");
    // The five labels stand 12.5 apart. With one decimal, 1,000 and 1,012.5 would both read "1k",
    // so the step has to bring out as many decimals as the neighbours need to differ.
    QTest::newRow("980 to 1,020") << false << 975.0 << 50.0
                                  << strings({"975", "987.5", "1k", "1.0125k", "1.025k"});
    // A flat series still gets an axis 2 high, so the labels are half a home apart: 1,500.5 needs
    // four decimals in thousands to differ from 1,500.
    QTest::newRow("equal homes") << false << 1500.0 << 2.0
                                 << strings({"1.5k", "1.5005k", "1.501k", "1.5015k", "1.502k"});
    QTest::newRow("small homes") << false << 0.0 << 0.5
                                 << strings({"0", "0.125", "0.25", "0.375", "0.5"});
    // The plain form writes hours without "k". A step of 0.05 needs two decimals, but zeros at the
    // end are dropped, so 0.1 is not written as "0.10".
    QTest::newRow("hours under one")
        << true << 0.0 << 0.2 << strings({"0", "0.05", "0.1", "0.15", "0.2"});
    QTest::newRow("hours") << true << 0.0 << 500.0 << strings({"0", "125", "250", "375", "500"});
}

void tst_Insight::axisLabelsDifferFromTheirNeighbours()
{
    QFETCH(bool, plain);
    QFETCH(double, base);
    QFETCH(double, max);
    QFETCH(QStringList, expected);
    QStringList labels;
    for (int i = 0; i <= 4; ++i) {
        // The labels sit at the four quarters of the axis and its base. The second argument below
        // is the distance between two labels, and it decides the number of decimals; the value
        // alone could not.
        const double v = base + max * i / 4;
        labels << (plain ? ui::plainAxisNumber(v, max / 4) : ui::chartNumber(v, max / 4));
    }
    QCOMPARE(labels, expected);
}

void tst_Insight::homesScale_data()
{
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("max");
    QTest::newRow("980 to 1,020, first factor") << 980.0 << 1020.0 << 975.0 << 50.0;
    // Equal values have no span of their own, so the scale is given one. Without it the line's
    // position would be a division by zero.
    QTest::newRow("all equal: span 1") << 1501.0 << 1501.0 << 1501.0 << 2.0;
    // A height of 10 covers the span of 9 but not from a rounded base: in steps of 2.5 the base
    // would be 97.5 and the top 107.5, below 108. With 20 the steps are 5, the base is 95 and the
    // top 115.
    QTest::newRow("second factor") << 99.0 << 108.0 << 95.0 << 20.0;
}

void tst_Insight::homesScale()
{
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(double, base);
    QFETCH(double, max);
    const ui::HomesScale scale = ui::homesScale(lo, hi);
    QCOMPARE(scale.base, base);
    QCOMPARE(scale.max, max);
    // This is the rule the painter depends on, whichever numbers were chosen: lowest and highest
    // value lie between base and base + max, so the line stays inside its panel.
    QVERIFY(scale.base <= lo && scale.base + scale.max >= hi);
}

void tst_Insight::figureTexts_data()
{
    // The functions under test run while the table is being filled, and their result is stored as
    // a cell. The test body then only compares two strings.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << ui::wholeNumber(-1200) << QStringLiteral("-1,200");
    QTest::newRow("signed zero") << ui::signedNumber(0) << QStringLiteral("0");
    QTest::newRow("signed negative") << ui::signedNumber(-5) << QStringLiteral("-5");
    QTest::newRow("signed grouped") << ui::signedNumber(12345) << QStringLiteral("+12,345");
    QTest::newRow("percent up") << ui::percentText(2.5) << QStringLiteral("+2.5%");
    QTest::newRow("percent down") << ui::percentText(-1.26) << QStringLiteral("-1.3%");
    // The sign has to be decided after rounding. Judged by the raw value, 0.04 would read "+0.0%"
    // and the row after it "-0.0%".
    QTest::newRow("percent +0.04 rounds to zero")
        << ui::percentText(0.04) << QStringLiteral("0.0%");
    QTest::newRow("percent -0.04 rounds to zero")
        << ui::percentText(-0.04) << QStringLiteral("0.0%");
    QTest::newRow("share never -0.0") << ui::shareText(-0.01) << QStringLiteral("0.0%");
    // An amount in PHP has its unit in front and is rounded to whole units, so 123.46 gives 123.
    // The other units follow the number, which keeps one decimal.
    QTest::newRow("benchmark PHP")
        << ui::benchmarkValue(QStringLiteral("PHP"), 123.46) << QStringLiteral("PHP 123");
    QTest::newRow("benchmark homes")
        << ui::benchmarkValue(QStringLiteral("homes"), 123.46) << QStringLiteral("123.5 homes");
    QTest::newRow("benchmark %") << ui::benchmarkValue(QStringLiteral("%"), 1.44)
                                 << QStringLiteral("1.4%");
    QTest::newRow("benchmark % a month")
        << ui::benchmarkValue(QStringLiteral("% a month"), 0.6) << QStringLiteral("0.6% a month");
    QTest::newRow("period all") << ui::periodPhrase(care::ACTIVATIONS_PERIOD_ALL)
                                << QStringLiteral("all time");
    // A period that is not specified reads like the 30 days, so a sentence built from it still has
    // an ending.
    QTest::newRow("period unspecified") << ui::periodPhrase(care::ACTIVATIONS_PERIOD_UNSPECIFIED)
                                        << QStringLiteral("the last 30 days");
    // With no removals at all there is nothing to divide by, and the share is written as 0%
    // instead.
    QTest::newRow("reason total 0") << ui::reasonShare(0, 0) << QStringLiteral("0 (0%)");
    // The total of three thousand million is above the 32-bit limit of 2,147,483,647, and so is
    // the count times 100. The share comes out as 50% only if it is computed in a wider type.
    QTest::newRow("reason beyond 32 bits")
        << ui::reasonShare(1'500'000'000, 3'000'000'000LL) << QStringLiteral("1500000000 (50%)");
    // Hours below 100 keep one decimal and larger ones none. The choice is made on the value
    // before rounding, so 99.96 rounds to "100.0" while 100.4 becomes "100".
    QTest::newRow("hours 99.96") << ui::hoursText(99.96) << QStringLiteral("100.0");
    QTest::newRow("hours 100.4") << ui::hoursText(100.4) << QStringLiteral("100");

    // Builds the sentence for one trend. The known flag must be set, so that the rows test the
    // figures and not the flag.
    auto trend = [](double net, double added, double removed) {
        care::ActivationTrend t;
        t.set_known(true);
        t.set_net_per_month(net);
        t.set_added_per_month(added);
        t.set_removed_per_month(removed);
        return ui::trendSentence(t);
    };
    // The direction follows the rounded net figure: -0.4 rounds to 0, which is not below zero, so
    // the sentence says growing by about 0. The other two round separately, 10.2 to 10 and 10.6 to
    // 11.
    QTest::newRow("trend shrinking below a half")
        << trend(-0.4, 10.2, 10.6)
        << QStringLiteral("Lately your network is growing by about 0 homes a month: 10 new and 11 "
                          "leaving each month.");
    QTest::newRow("percent of NaN") << ui::percentText(kNaN) << QStringLiteral("not available");
    QTest::newRow("percent of infinity")
        << ui::percentText(kInf) << QStringLiteral("not available");
    QTest::newRow("share of NaN") << ui::shareText(kNaN) << QStringLiteral("not available");
    QTest::newRow("benchmark of minus infinity")
        << ui::benchmarkValue(QStringLiteral("%"), -kInf) << QStringLiteral("not available");
    // Hours use a shorter text than the percentages, since they also stand in the cells of the
    // analytics table.
    QTest::newRow("hours of NaN") << ui::hoursText(kNaN) << QStringLiteral("n/a");
    QTest::newRow("hours of infinity") << ui::hoursText(kInf) << QStringLiteral("n/a");
    // One figure that is not finite is enough to replace the whole sentence, whether it is the net
    // figure, as here, or the homes added, as in the next row.
    QTest::newRow("trend of NaN") << trend(kNaN, 10, 10)
                                  << QStringLiteral(
                                         "There is not enough history yet to show a trend.");
    QTest::newRow("trend of infinity")
        << trend(1, kInf, 10) << QStringLiteral("There is not enough history yet to show a trend.");
    // Net and leaving homes are rounded and grouped, -1234.6 to 1,235 and 1244.6 to 1,245. The
    // minus sign is dropped because the word "shrinking" already carries it.
    QTest::newRow("trend shrinking")
        << trend(-1234.6, 10, 1244.6)
        << QStringLiteral("Lately your network is shrinking by about 1,235 homes a month: 10 new "
                          "and 1,245 leaving each month.");
}

void tst_Insight::figureTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void tst_Insight::figuresTooLargeToRoundReadAsNumbers_data()
{
    // Finite, but scaling them to round them overflows: they read "-inf%" and
    // "-9,223,372,036,854,775,808" when rounded the plain way.
    const double most = std::numeric_limits<double>::max();
    QTest::addColumn<QString>("text");
    QTest::newRow("percent") << ui::percentText(-most);
    QTest::newRow("share") << ui::shareText(most);
    QTest::newRow("benchmark in %") << ui::benchmarkValue(QStringLiteral("%"), -most);
    // Unlike the largest double, 1e300 can be multiplied by ten without overflowing. It still does
    // not fit a 64-bit integer, which ends near 9.2e18, so rounding by way of an integer must be
    // avoided here too.
    QTest::newRow("benchmark in PHP") << ui::benchmarkValue(QStringLiteral("PHP"), 1e300);
    QTest::newRow("hours") << ui::hoursText(1e300);
    care::ActivationTrend trend;
    trend.set_known(true);
    trend.set_net_per_month(1e300);
    trend.set_added_per_month(10);
    trend.set_removed_per_month(10);
    QTest::newRow("trend") << ui::trendSentence(trend);
}

void tst_Insight::figuresTooLargeToRoundReadAsNumbers()
{
    QFETCH(QString, text);
    // Finds the two words a double prints when it is not finite, and the two ends of the 64-bit
    // range: the last digit 7 or 8 covers the largest and the smallest value, and the optional
    // commas cover the grouped form.
    static const QRegularExpression
        nonsense(QStringLiteral("\\b(nan|inf)\\b|9,?223,?372,?036,?854,?775,?80[78]"),
                 QRegularExpression::CaseInsensitiveOption);
    // The number may be some three hundred digits long, so the message shows the start of it.
    QVERIFY2(!nonsense.match(text).hasMatch(), qPrintable(text.left(80)));
    // An empty text would pass the pattern above without saying anything, so it is ruled out
    // separately.
    QVERIFY(!text.isEmpty());
}

void tst_Insight::analyticsLabels_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("labels");
    // Within a day the points are named by their hour. The hour is padded with a blank to two
    // places, so 7 gives " 7:00".
    QTest::newRow("day: hours") << int(care::ANALYTICS_PERIOD_DAY)
                                << int(care::ANALYTICS_GROUP_CHANNEL)
                                << strings({" 7:00", "13:00"});
    // Over a week the label is day and month. Both points fall on 1 March, so both read "1/3".
    QTest::newRow("week: day/month")
        << int(care::ANALYTICS_PERIOD_WEEK) << int(care::ANALYTICS_GROUP_BUNDLE)
        << strings({"1/3", "1/3"});
    // Grouped by hour of day, the points come from the rows and not from the dated totals. A row
    // without a label is named by its key.
    QTest::newRow("hour of day: rows, key without label")
        << int(care::ANALYTICS_PERIOD_DAY) << int(care::ANALYTICS_GROUP_HOUR_OF_DAY)
        << strings({"Morning", "h13"});
}

void tst_Insight::analyticsLabels()
{
    QFETCH(int, period);
    QFETCH(int, group);
    QFETCH(QStringList, labels);
    care::Analytics a;
    // The totals are 7 and 13 hours after midnight of the first day. The rows added below stand
    // for the same hours, so one reply serves both ways of labelling.
    for (int hour : {7, 13}) {
        auto *p = a.add_total();
        setAt(p->mutable_at(), kStart + hour * 3600);
        p->set_hours_watched(hour);
    }
    auto *morning = a.add_rows();
    morning->set_key("h7");
    morning->set_label("Morning");
    a.add_rows()->set_key("h13");
    const auto points = state::analyticsChartPoints(a, {care::AnalyticsPeriod(period),
                                                        care::AnalyticsGroup(group),
                                                        {}});
    QStringList shown;
    for (const auto &p : points)
        shown << p.label;
    QCOMPARE(shown, labels);
}

void tst_Insight::axisLabelsFitTheirGutter_data()
{
    QTest::addColumn<bool>("plain"); // the analytics chart
    QTest::addColumn<double>("value");
    // The homes go from three digits to seven, since longer figures are where a label could
    // outgrow its space. The last two rows do the same for the plain labels, with a large and a
    // fractional figure.
    QTest::newRow("980 homes") << false << 980.0;
    QTest::newRow("12,000 homes") << false << 12000.0;
    QTest::newRow("250,000 homes") << false << 250000.0;
    QTest::newRow("1,234,567 homes") << false << 1234567.0;
    QTest::newRow("12,345,678 hours") << true << 12345678.0;
    QTest::newRow("0.123 hours") << true << 0.123;
}

void tst_Insight::axisLabelsFitTheirGutter()
{
    QFETCH(bool, plain);
    QFETCH(double, value);
    // The chart is painted 100 px from the image's left edge: every label right-aligned in its
    // gutter stays right of it, and a label wider than the gutter would reach into it.
    constexpr int kLeft = 100;
    QImage image(kLeft + 600, 298, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block, so it has finished with the image before the pixels
        // are read below.
        QPainter p(&image);
        const QRectF box(kLeft, 0, 600, 298);
        if (plain) {
            // The larger of the two points sets the axis, so its labels are derived from the value
            // of the row. The smaller one just makes a line of it.
            ui::SimpleChartPainter chart{{{QStringLiteral("a"), value / 3},
                                          {QStringLiteral("b"), value}},
                                         false,
                                         Qt::red,
                                         Qt::gray,
                                         Qt::black};
            chart.paint(p, box);
        } else {
            care::Activations a = activations(10);
            // The homes start at the given value and rise by 4 per bucket, 36 in all. So narrow a
            // range on so large a number forces extra decimals, as from 1,234,567 to 1,234,603,
            // and gives the longest labels.
            for (int i = 0; i < 10; ++i)
                a.mutable_series(i)->set_active(int(value) + 4 * i);
            ui::ActivationsChartPainter{state::ActivationsChartData::from(a),
                                        ui::ActivationsColors::of(CorvanePalette::light())}
                .paint(p, box);
        }
    }
    for (int x = 0; x < kLeft; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // The comparison is exact: even a faint antialiased edge of a glyph left of the chart
            // fails the test. The message gives the position relative to the chart, so x is
            // negative.
            if (image.pixelColor(x, y) != QColor(Qt::white))
                QFAIL(qPrintable(QStringLiteral("a label reaches out of its gutter at %1, %2")
                                     .arg(x - kLeft)
                                     .arg(y)));
        }
    }
}

// ---- chart data

void tst_Insight::chartWithoutHistoryIsTheSharedEmptyChart_data()
{
    QTest::addColumn<bool>("historyKnown");
    QTest::addColumn<int>("buckets");
    // Here the buckets are there and only the flag says that they mean nothing. The flag has to
    // win over the points.
    QTest::newRow("history unknown") << false << 5;
    QTest::newRow("empty series") << true << 0;
}

void tst_Insight::chartWithoutHistoryIsTheSharedEmptyChart()
{
    QFETCH(bool, historyKnown);
    QFETCH(int, buckets);
    care::Activations a = activations(buckets);
    a.set_history_known(historyKnown);
    const auto chart = state::ActivationsChartData::from(a);
    // Both sides are pointers, so this asks for the very same object and not for one with equal
    // contents. The painter decides about repainting by the same identity, so a shared empty chart
    // causes no needless repaint.
    QCOMPARE(chart, state::ActivationsChartData::empty());
    QVERIFY(chart->buckets.isEmpty());
    // The empty chart still has usable widths, one day and a 7-day average, so code that divides
    // by the width or names the average needs no special case.
    QCOMPARE(chart->bucketDays, 1);
    QCOMPARE(chart->averageDays, 7);
    QVERIFY(!chart->activeKnown);
}

void tst_Insight::timesBeyondTheCalendarAreNoTimes_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("known");
    // The two ends of the wire type would overflow if they were turned into milliseconds without a
    // check.
    QTest::newRow("int64 maximum") << std::numeric_limits<qint64>::max() << false;
    QTest::newRow("int64 minimum") << std::numeric_limits<qint64>::min() << false;
    // The last second of the year 9999 is still a time. It marks the edge of what the chart
    // accepts, and the row makes sure the limit is not drawn too tightly.
    QTest::newRow("year 9999") << qint64(253402300799) << true;
}

// Any number of seconds the wire carries: the chart's times and the analytics labels read the
// ones beyond the calendar as no time (not an overflow). The analytics chart keeps the point
// without a label; the activations chart, whose points stand on a time axis, leaves it out.
void tst_Insight::timesBeyondTheCalendarAreNoTimes()
{
    QFETCH(qint64, seconds);
    QFETCH(bool, known);
    // The first bucket keeps its good time and only the second is made odd, so a chart that drops
    // the bad point still holds one bucket and does not turn into the empty chart.
    care::Activations a = activations(2);
    setAt(a.mutable_series(1)->mutable_at(), seconds);
    setAt(a.mutable_trend()->add_avg7()->mutable_at(), kStart);
    setAt(a.mutable_trend()->add_avg7()->mutable_at(), seconds);
    const auto chart = state::ActivationsChartData::from(a);
    // A known time keeps both buckets. An unknown one removes its own bucket and leaves the other.
    QCOMPARE(chart->buckets.size(), known ? 2 : 1);
    for (const auto &bucket : chart->buckets)
        QVERIFY(bucket.at.isValid());
    for (const auto &average : chart->addedAverage)
        QVERIFY(average.at.isValid());

    care::Analytics analytics;
    setAt(analytics.add_total()->mutable_at(), seconds);
    const auto points = state::analyticsChartPoints(analytics, {care::ANALYTICS_PERIOD_WEEK,
                                                                care::ANALYTICS_GROUP_BUNDLE,
                                                                {}});
    QCOMPARE(points.size(), 1);
    // The point is there in both cases, as the line above requires. What tells them apart is the
    // label, which is empty exactly when the time is not known.
    QCOMPARE(points[0].label.isEmpty(), !known);
}

void tst_Insight::chartDerivation_data()
{
    QTest::addColumn<int>("bucketDays");
    QTest::addColumn<bool>("activeKnown");
    QTest::addColumn<bool>("projection");
    QTest::addColumn<int>("expectedBucketDays");
    QTest::addColumn<int>("expectedAverageDays");
    QTest::addColumn<int>("averagePoints");
    QTest::addColumn<double>("firstAdded"); // first point of the added average
    QTest::addColumn<int>("projected");
    // avg7 has 10 rates of 2 a day, avg30 has 40 rates of 3 a day.
    QTest::newRow("daily: 7-day average") << 1 << true << true << 1 << 7 << 10 << 2.0 << 3;
    // A width of zero or less would make a bucket without extent, so it is read as one day, and
    // the choice of average follows from that corrected width.
    QTest::newRow("zero width is daily") << 0 << true << true << 1 << 7 << 10 << 2.0 << 3;
    QTest::newRow("negative width is daily") << -3 << true << true << 1 << 7 << 10 << 2.0 << 3;
    // The averages are rates per day, but the bars hold a bucket's total, so the rate is
    // multiplied by the width to sit on the same scale: 3 a day × 7 days = 21.
    QTest::newRow("weekly: 30-day average times 7")
        << 7 << true << true << 7 << 30 << 40 << 21.0 << 3;
    // The points are in the reply all the same. The flag decides, and without it the chart holds
    // none.
    QTest::newRow("projection off ignores its points")
        << 1 << true << false << 1 << 7 << 10 << 2.0 << 0;
    // The chart data still holds the projected points when the homes are not known; leaving them
    // out of the picture is not decided here. The homes of each bucket read 0.
    QTest::newRow("homes unknown") << 1 << false << true << 1 << 7 << 10 << 2.0 << 3;
}

void tst_Insight::chartDerivation()
{
    QFETCH(int, bucketDays);
    QFETCH(bool, activeKnown);
    QFETCH(bool, projection);
    QFETCH(int, expectedBucketDays);
    QFETCH(int, expectedAverageDays);
    QFETCH(int, averagePoints);
    QFETCH(double, firstAdded);
    QFETCH(int, projected);
    care::Activations a = activations(12, bucketDays, activeKnown);
    auto *trend = a.mutable_trend();
    for (int i = 0; i < 10; ++i) {
        auto *r = trend->add_avg7();
        setAt(r->mutable_at(), kStart + i * kDaySeconds);
        r->set_added_per_day(2);
        r->set_removed_per_day(1);
    }
    // The 30-day average differs from the 7-day one in its length, 40 points to 10, and in its
    // rates, 3 and 0.5 to 2 and 1. The test can therefore tell which of the two was taken.
    for (int i = 0; i < 40; ++i) {
        auto *r = trend->add_avg30();
        setAt(r->mutable_at(), kStart + i * kDaySeconds);
        r->set_added_per_day(3);
        r->set_removed_per_day(0.5);
    }
    trend->set_projection(projection);
    // The last bucket stands at 11 times the width and the first projected point at 12 times the
    // width plus one day: day 13 after day 11 for daily buckets, day 85 after day 77 for weekly
    // ones.
    for (int i = 1; i <= 3; ++i) {
        auto *p = trend->add_projection_points();
        // Ahead of the last bucket, as a projection is.
        setAt(p->mutable_at(), kStart + (12 * std::max(1, bucketDays) + i) * kDaySeconds);
        p->set_active(1100);
        p->set_low(1090);
        p->set_high(1110);
    }

    const auto chart = state::ActivationsChartData::from(a);
    QCOMPARE(chart->buckets.size(), 12);
    QCOMPARE(chart->bucketDays, expectedBucketDays);
    QCOMPARE(chart->averageDays, expectedAverageDays);
    QCOMPARE(chart->activeKnown, activeKnown);
    QCOMPARE(chart->addedAverage.size(), averagePoints);
    QCOMPARE(chart->removedAverage.size(), averagePoints);
    QCOMPARE(chart->addedAverage.first().value, firstAdded);
    QCOMPARE(chart->projection.size(), projected);
    // When the homes are not known, the 1,000 in the reply must not get through: the field is 0
    // and the flag checked above says that it means nothing.
    QCOMPARE(chart->buckets.first().active, activeKnown ? 1000.0 : 0.0);
    QCOMPARE(chart->buckets.first().added, 10.0);
    QCOMPARE(chart->buckets.first().removed, 4.0);
    // The chart holds local times. QDateTime compares instants, so what is required is the moment,
    // made in UTC and converted as the chart does it.
    QCOMPARE(chart->buckets.first().at,
             QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC).toLocalTime());
}

void tst_Insight::oddTimesAndFiguresStayInsideTheChart_data()
{
    // Ten daily buckets from kStart with a three-day projection after them; each row makes one
    // time or figure odd, as the service may send it.
    QTest::addColumn<int>("odd");
    QTest::newRow("a bucket out of order") << 0;
    QTest::newRow("a bucket without a time") << 1;
    QTest::newRow("two buckets at one time") << 2;
    QTest::newRow("a bucket days long without end") << 3;
    QTest::newRow("a projection before the series") << 4;
    QTest::newRow("a projection in the year 9999") << 5;
    QTest::newRow("a projected value outside its band") << 6;
    QTest::newRow("an average after the axis") << 7;
    QTest::newRow("an average below zero") << 8;
    QTest::newRow("an average of 1e300") << 9;
}

// Whatever the times and figures, every point the chart draws is inside it, and the time axis
// is in order: nothing stretches the picture without end or makes unbounded dashes.
void tst_Insight::oddTimesAndFiguresStayInsideTheChart()
{
    QFETCH(int, odd);
    care::Activations a = activations(10);
    auto *trend = a.mutable_trend();
    // Without this flag the projected points would be left out, and the rows that make one of them
    // odd would test nothing.
    trend->set_projection(true);
    // The projection stands at days 12, 14 and 16, after the last bucket at day 9. Its values
    // 1,011 to 1,013 lie inside their bands, which run from 1,000 up to 1,022 to 1,026, so a row
    // that changes one thing makes just that odd.
    for (int i = 1; i <= 3; ++i) {
        auto *p = trend->add_projection_points();
        setAt(p->mutable_at(), kStart + (10 + 2 * i) * kDaySeconds);
        p->set_active(1010 + i);
        p->set_low(1000);
        p->set_high(1020 + 2 * i);
    }
    for (int i = 0; i < 10; ++i) {
        auto *r = trend->add_avg7();
        setAt(r->mutable_at(), kStart + i * kDaySeconds);
        r->set_added_per_day(8);
        r->set_removed_per_day(3);
    }
    switch (odd) {
    // The fourth bucket is moved to five days before the first, so the order of the series no
    // longer matches the order of its times.
    case 0:
        setAt(a.mutable_series(3)->mutable_at(), kStart - 5 * kDaySeconds);
        break;
    case 1:
        setAt(a.mutable_series(3)->mutable_at(), std::numeric_limits<qint64>::max());
        break;
    // The third bucket gets the time of the second. The times must rise strictly, so the two
    // cannot both stay as they are.
    case 2:
        setAt(a.mutable_series(2)->mutable_at(), kStart + kDaySeconds);
        break;
    // Only the width is changed; the points still stand a day apart. Used as it is, it would put
    // the end of the axis millions of years away and push the buckets into a single pixel.
    case 3:
        a.set_bucket_days(std::numeric_limits<int>::max());
        break;
    // The last projected point now lies before the first bucket, where a line ahead of the series
    // cannot go.
    case 4:
        setAt(trend->mutable_projection_points(2)->mutable_at(), kStart - 2 * kDaySeconds);
        break;
    // This time is valid, so the check for times beyond the calendar does not catch it. Taken into
    // the axis it would stretch sixteen days to nearly eight thousand years.
    case 5:
        setAt(trend->mutable_projection_points(2)->mutable_at(), 253402300799);
        break;
    // The smallest int lies far under its band of 1,000 to 1,024. The check on what is drawn shows
    // whether it pulls the line out of the picture.
    case 6:
        trend->mutable_projection_points(1)->set_active(std::numeric_limits<int>::min());
        break;
    // The axis ends soon after day 16, so an average at day 100 has no place on it.
    case 7:
        setAt(trend->mutable_avg7(9)->mutable_at(), kStart + 100 * kDaySeconds);
        break;
    // A rate below zero cannot be drawn as a count, and the largest negative double would overflow
    // once it is scaled.
    case 8:
        trend->mutable_avg7(4)->set_removed_per_day(-std::numeric_limits<double>::max());
        break;
    // The figure is finite and above zero, so it may stay in the data. What matters is that the
    // picture keeps within its box.
    case 9:
        trend->mutable_avg7(4)->set_added_per_day(1e300);
        break;
    }
    const auto chart = state::ActivationsChartData::from(a);
    QVERIFY(!chart->buckets.isEmpty());
    // The width is held between one day and 366, whatever the service sent. The row with the
    // largest int depends on the upper bound.
    QVERIFY(chart->bucketDays >= 1 && chart->bucketDays <= 366);
    const QDateTime start = chart->buckets.first().at;
    const QDateTime end = chart->timeAxisEnd();
    // The axis must have a length, since positions are computed by dividing by it.
    QVERIFY(start < end);
    // One lambda serves buckets, projections and averages, as all it needs of an element is its
    // time. The order is strict, so two points at the same time fail as well.
    const auto inOrder = [](const auto &values) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!values[i].at.isValid() || (i > 0 && !(values[i - 1].at < values[i].at)))
                return false;
        }
        return true;
    };
    QVERIFY(inOrder(chart->buckets));
    QVERIFY(inOrder(chart->projection));
    QVERIFY(inOrder(chart->addedAverage));
    QVERIFY(inOrder(chart->removedAverage));
    for (const auto &p : chart->projection)
        QVERIFY(p.at > chart->buckets.last().at);
    for (const auto *averages : {&chart->addedAverage, &chart->removedAverage}) {
        for (const auto &v : *averages) {
            // The averages are held to the axis on both sides: one outside would be drawn beyond
            // the plot even though its value is fine.
            QVERIFY(v.at >= start && v.at <= end);
            QVERIFY(std::isfinite(v.value) && v.value >= 0);
        }
    }

    // Everything drawn lies in the box (a pen's width of slack).
    const QSize size(600, 298);
    // A picture records the drawing commands instead of pixels, so strokes beyond the box still
    // count in its bounding rectangle, where an image would simply cut them off.
    QPicture picture;
    QPainter painter(&picture);
    ui::ActivationsChartPainter{chart, ui::ActivationsColors::of(CorvanePalette::light())}
        .paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // The recording has to be finished before the picture is asked for its bounds.
    painter.end();
    const QRect drawn = picture.boundingRect();
    // The allowed area is the box widened by 3 px on each side, from -3,-3 and 606 × 304 px large.
    // That leaves room for pen widths but not for a point placed outside.
    QVERIFY2(QRect(QPoint(-3, -3), size + QSize(6, 6)).contains(drawn),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(drawn.x())
                            .arg(drawn.y())
                            .arg(drawn.width())
                            .arg(drawn.height())));
}

// ---- controllers

void tst_Insight::overlappingLoadsKeepTheNewest_data()
{
    QTest::addColumn<bool>("firstAnswersLast");
    QTest::newRow("the first answers last") << true;
    QTest::newRow("the first answers first") << false;
}

void tst_Insight::overlappingLoadsKeepTheNewest()
{
    QFETCH(bool, firstAnswersLast);
    Session session;
    state::ActivationsController controller(session.portal->api());
    // Each call is answered after the delay in force when it arrives.
    const devserver::Fault soon{0, {}, 200};
    // Status 0 with no message leaves the answer a normal one and just delays it. The wide gap
    // between the two delays fixes which of the answers comes first.
    const devserver::Fault late{0, {}, 700};
    session.server.setFault("GetActivations", firstAnswersLast ? late : soon);
    auto first = controller.setPeriod(care::ACTIVATIONS_PERIOD_DAYS_90);
    // The server must have taken the first call before its fault is changed below. Otherwise both
    // calls could get the second delay, and the order the row asks for would be lost.
    QTRY_COMPARE(session.server.calls("GetActivations").size(), std::size_t(1));
    session.server.setFault("GetActivations", firstAnswersLast ? soon : late);
    auto second = controller.setPeriod(care::ACTIVATIONS_PERIOD_MONTHS_12);

    if (firstAnswersLast) {
        // The newer load ends the loading state although the older call is still on its way. The
        // older answer that arrives afterwards must then change nothing.
        wait(std::move(second));
        QVERIFY(!controller.loading());
        wait(std::move(first));
    } else {
        wait(std::move(first));
        QVERIFY2(controller.loading(), "the overtaken load must leave loading to the newer one");
        // The overtaken answer is not shown even for a moment: there is no data until the newer
        // answer is in.
        QVERIFY(!controller.data());
        wait(std::move(second));
    }
    QVERIFY(!controller.loading());
    QVERIFY(controller.data());
    // The period, the bucket width of the reply and that of the chart are checked together, since
    // an older answer could overwrite one of them alone. The 30-day buckets belong to the twelve
    // months.
    QCOMPARE(controller.dataPeriod(), care::ACTIVATIONS_PERIOD_MONTHS_12);
    QCOMPARE(controller.data()->bucket_days(), 30);
    QCOMPARE(controller.chart()->bucketDays, 30);
}

void tst_Insight::chartIsDerivedOncePerReply()
{
    Session session;
    state::ActivationsController controller(session.portal->api());
    // Before the first reply the controller hands out the shared empty chart, so a page can paint
    // without asking whether there is data.
    QCOMPARE(controller.chart(), state::ActivationsChartData::empty());
    wait(controller.load());
    // This copy is kept across the next load, so the two charts can be compared by identity.
    const state::ChartDataPtr chart = controller.chart();
    QCOMPARE(chart->buckets.size(), 30);
    QCOMPARE(controller.chart(), chart); // the same object on every read
    wait(controller.load());
    // The figures are the same, yet the object must differ: the painter repaints on a new object
    // and does not compare the contents.
    QVERIFY(controller.chart() != chart); // a new reply, a new chart
}

void tst_Insight::failedLoadKeepsFiguresAndTheirPeriod()
{
    Session session;
    state::ActivationsController controller(session.portal->api());
    wait(controller.load());
    // Keeps what the successful load delivered, so that the same figures can be expected after the
    // failure.
    const auto figures = controller.data();
    session.server.setFault("GetActivations",
                            {int(grpc::StatusCode::INTERNAL), "The figures are resting.", 0});
    session.server.setFault("GetBenchmarks",
                            {int(grpc::StatusCode::INTERNAL), "No comparison today.", 0});
    // Choosing a period loads at once. The choice takes effect even though the load fails, which
    // is how period() and dataPeriod() come to differ below.
    wait(controller.setPeriod(care::ACTIVATIONS_PERIOD_DAYS_90));
    wait(controller.loadBenchmarks());
    QCOMPARE(controller.error().value_or(QString()), QStringLiteral("The figures are resting."));
    QCOMPARE(controller.benchmarksError(), QStringLiteral("No comparison today."));
    // A page labels its figures by dataPeriod(), so the old figures keep being called the last 30
    // days although 90 days are chosen.
    QCOMPARE(controller.data(), figures);
    QCOMPARE(controller.period(), care::ACTIVATIONS_PERIOD_DAYS_90);
    QCOMPARE(controller.dataPeriod(), care::ACTIVATIONS_PERIOD_DAYS_30);
    QVERIFY(!controller.loading());

    session.server.clearFaults();
    // A plain load uses the period chosen before the failure. Its success clears the error and
    // brings dataPeriod() up to the choice.
    wait(controller.load());
    QVERIFY(!controller.error());
    QCOMPARE(controller.dataPeriod(), care::ACTIVATIONS_PERIOD_DAYS_90);
}

void tst_Insight::disposedControllerChangesNothing()
{
    Session session;
    // The delays keep the three calls unanswered until the controllers have been disposed of.
    session.server.setFault("GetActivations", {0, {}, 300});
    session.server.setFault("GetBenchmarks", {0, {}, 300});
    session.server.setFault("GetAnalytics", {0, {}, 300});
    auto *activations = new state::ActivationsController(session.portal->api());
    auto *analytics = new state::AnalyticsController(session.portal->api());
    auto figures = activations->load();
    auto bench = activations->loadBenchmarks();
    auto viewing = analytics->load();
    // The spies are attached after the loads have begun, so a signal for the start of loading is
    // not counted and any signal seen must come from an answer.
    QSignalSpy activationsChanged(activations, &state::ActivationsController::changed);
    QSignalSpy analyticsChanged(analytics, &state::AnalyticsController::changed);
    activations->dispose();
    analytics->dispose();
    // The loads still finish after dispose(), so waiting for them returns. By then the answers
    // have arrived and had their chance to change something.
    wait(std::move(figures));
    wait(std::move(bench));
    wait(std::move(viewing));
    QCOMPARE(activationsChanged.size(), 0);
    QVERIFY(!activations->data());
    QVERIFY(!activations->benchmarks());
    QVERIFY(activations->loading()); // left as it was
    QCOMPARE(analyticsChanged.size(), 0);
    QVERIFY(!analytics->data());
    QVERIFY(analytics->loading());
    delete activations;
    delete analytics;

    // Goes one step further than dispose(): the object itself is deleted while its call runs.
    // Nothing is compared here; the load has to come to its end without touching the controller
    // that is gone.
    auto *gone = new state::AnalyticsController(session.portal->api());
    auto late = gone->load();
    delete gone; // gone while its call is in flight
    wait(std::move(late));
}

void tst_Insight::overlappingAnalyticsLoadsShowTheLast_data()
{
    QTest::addColumn<bool>("olderFirst");
    QTest::newRow("older answers first") << true;
    QTest::newRow("newer answers first") << false;
}

void tst_Insight::overlappingAnalyticsLoadsShowTheLast()
{
    QFETCH(bool, olderFirst);
    FakeCareApi fake;
    // The fake keeps calls of this name in its held list until the test releases or fails them, so
    // the order of the answers needs no delays.
    fake.hold = {QStringLiteral("GetAnalytics")};
    state::AnalyticsController controller(&fake);
    // The note marks the reply, so that the check at the end can tell which of the two the
    // controller holds.
    fake.analytics.set_note("by bundle");
    auto byBundle = controller.load();
    fake.analytics.set_note("by hour");
    auto byHour = controller.setGroup(care::ANALYTICS_GROUP_HOUR_OF_DAY);
    // Both calls are waiting, the older at index 0 and the newer at 1. The indexes below depend on
    // this.
    QCOMPARE(fake.held.size(), 2);
    if (olderFirst) {
        fake.held.at(0)->release();
        QVERIFY(controller.loading()); // not the choice asked for last
        QVERIFY(!controller.data());
    }
    fake.held.at(1)->release();
    QVERIFY(!controller.loading());
    // The newest answer is in by now, so the spy counts what the older call still causes, and that
    // must be nothing.
    QSignalSpy changed(&controller, &state::AnalyticsController::changed);
    // The older call fails here instead of answering, which checks one thing more: the error of an
    // overtaken call must not appear beside good figures.
    if (!olderFirst)
        fake.held.at(0)->fail(
            corvane::api::ApiError(corvane::api::ApiError::Unavailable, QStringLiteral("late")));
    wait(std::move(byBundle));
    wait(std::move(byHour));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(controller.data()->note(), "by hour");
    QCOMPARE(controller.dataChoice().group, care::ANALYTICS_GROUP_HOUR_OF_DAY);
    QVERIFY(!controller.error());
}

void tst_Insight::analyticsDataKeepsTheChoiceThatProducedIt()
{
    Session session;
    state::AnalyticsController controller(session.portal->api());
    wait(controller.load());
    QCOMPARE(controller.dataChoice().group, care::ANALYTICS_GROUP_BUNDLE);
    session.server.setFault("GetAnalytics",
                            {int(grpc::StatusCode::INTERNAL), "Viewing figures are late.", 0});
    // After this failure group() tells what was asked for and dataChoice() what the figures on
    // hand belong to.
    wait(controller.setGroup(care::ANALYTICS_GROUP_HOUR_OF_DAY));
    QCOMPARE(controller.group(), care::ANALYTICS_GROUP_HOUR_OF_DAY);
    QCOMPARE(controller.dataChoice().group, care::ANALYTICS_GROUP_BUNDLE);
    // The chart points are derived from the choice that belongs to the data. Read with the new
    // grouping, the week's reply would be labelled as hours.
    QCOMPARE(controller.chartPoints().size(), 7); // still the week's totals
    session.server.clearFaults();
    // The same value again still loads.
    wait(controller.setGroup(care::ANALYTICS_GROUP_HOUR_OF_DAY));
    QCOMPARE(controller.dataChoice().group, care::ANALYTICS_GROUP_HOUR_OF_DAY);
    QCOMPARE(controller.chartPoints().size(), 24);
    // The three calls are the first load, the failed one and the repeat. The repeat counts, so
    // choosing the same grouping again works as another try.
    QCOMPARE(session.server.calls("GetAnalytics").size(), std::size_t(3));
    const auto *request
        = session.server.calls("GetAnalytics").back().requestAs<care::GetAnalyticsRequest>();
    QCOMPARE(request->group(), care::ANALYTICS_GROUP_HOUR_OF_DAY);
    QCOMPARE(request->period(), care::ANALYTICS_PERIOD_WEEK);
    // No channel was chosen, so the request leaves the field empty.
    QVERIFY(request->channel_id().empty());
}

// ---- painters

void tst_Insight::barsPanelGeometry()
{
    // One daily bucket, no homes: the bars panel spans y 8 to 278, zero in its middle (143);
    // the bar is 0.78 of the 542 px plot wide, centred at 319.
    care::Activations a = activations(1, 1, false);
    // The larger of the two figures sets the scale: 10 fills the upper half, 135 px from 143 up to
    // 8, and 5 takes half of the lower one, 67.5 px down to 210.5.
    a.mutable_series(0)->set_added(10);
    a.mutable_series(0)->set_removed(5);
    const ui::ActivationsColors colors = ui::ActivationsColors::of(CorvanePalette::light());
    // The plot runs from x 48 to 590. The bar is 0.78 × 542 = 422.8 px wide, which is 211.4 px on
    // either side of 319 and gives the edges checked below.
    const QImage image = paint(ui::ActivationsChartPainter{state::ActivationsChartData::from(a),
                                                           colors},
                               QSize(600, 300));
    // Bars are painted at an opacity of 0.75, so the palette colour is mixed with the white
    // background before pixels are compared.
    const QColor added = mixed(colors.added, 0.75, Qt::white);
    const QColor removed = mixed(colors.removed, 0.75, Qt::white);
    QVERIFY(near(image.pixelColor(319, 10), added)); // the full bar reaches the top (M = 10)
    QVERIFY(near(image.pixelColor(319, 5), Qt::white));
    QVERIFY(near(image.pixelColor(319, 205), removed)); // half of the lower half: down to 210.5
    QVERIFY(near(image.pixelColor(319, 214), Qt::white));
    QVERIFY(near(image.pixelColor(112, 100), added)); // bar edges at 107.6 and 530.4
    QVERIFY(near(image.pixelColor(103, 100), Qt::white));
    // The zero line, outside the bar.
    QVERIFY(!near(image.pixelColor(70, 143), Qt::white, 20));
    QVERIFY(near(image.pixelColor(70, 139), Qt::white));
}

void tst_Insight::homesPanelZeroLineAndProjection()
{
    // Homes known, 298 high: the homes panel ends at C = 8 + (276 - 26) × 0.62 = 163 and the
    // bars panel runs from 181 to 276 with zero at 228.5.
    care::Activations a = activations(10);
    a.mutable_trend()->set_projection(true);
    auto *p = a.mutable_trend()->add_projection_points();
    // The projected point at day 14 makes the axis 15 days long, so a day is 542 / 15 = 36.13 px
    // wide. Every x position in this test is counted from that.
    setAt(p->mutable_at(), kStart + 14 * kDaySeconds);
    p->set_active(1020);
    p->set_low(1000);
    p->set_high(1040);
    const ui::ActivationsColors colors = ui::ActivationsColors::of(CorvanePalette::light());
    const QImage image = paint(ui::ActivationsChartPainter{state::ActivationsChartData::from(a),
                                                           colors},
                               QSize(600, 298));
    // The zero line between bars: text colour at half opacity, left of the first bar.
    QVERIFY(near(image.pixelColor(49, 228), mixed(colors.text, 0.5, Qt::white)));
    QVERIFY(near(image.pixelColor(49, 224), Qt::white));
    // A daily bucket (36.1 px wide, 15 days on the axis) has its bar from 52 to 80.2; added
    // 10 of M = 10 fills the upper half.
    QVERIFY(near(image.pixelColor(70, 185), mixed(colors.added, 0.75, Qt::white)));
    // The last bucket's marker: a vertical grid line at x(9 days) = 373.2.
    const QColor marker = image.pixelColor(373, 20);
    // The grid line is faint, so the tolerance is brought down to 3: a slight difference from
    // white is already proof that it is there.
    QVERIFY(!near(marker, Qt::white, 3));

    // Homes 1,000 to 1,040: base 1,000, M 50, so y(v) = 163 - (v - 1000) × 3.1; a day is 36.13 px
    // (x = 48 + 36.13 × day). The line runs from (120.3, 156.8) to (156.4, 153.7) between days
    // 2 and 3; the area under it is the line colour at 0.1.
    QVERIFY(near(image.pixelColor(138, 155), colors.line, 40));
    // At x 138 the line lies near y 155 and the panel ends at 163, so y 161 is inside the area and
    // clear of the 2 px line.
    QVERIFY(near(image.pixelColor(138, 161), mixed(colors.line, 0.1, Qt::white)));
    // The band: from the last point (373.2, 135.1) to the projected low and high at day 14
    // (553.9; 163 and 39), the projection colour at 0.16; above it, nothing.
    QVERIFY(near(image.pixelColor(500, 75), mixed(colors.projection, 0.16, Qt::white), 6));
    // At x 500 the band is 0.70 of its way from 373.2 to 553.9, and its upper edge is at 135.1 -
    // 0.70 × 96.1, about 67.7. So y 75 lies inside it and y 60 above.
    QVERIFY(near(image.pixelColor(500, 60), Qt::white));
    // The projection line to (553.9, 101), dashed 6 on, 4 off from the last point: at 103 px
    // along it (474.4, 116.0) a dash, at 108 px (479.3, 115.1) a gap that shows the band.
    QVERIFY(near(image.pixelColor(474, 116), colors.projection, 40));
    // The dashes repeat every 10 px. 103 px along is 3 px into a dash, while 108 px is 8 px in,
    // past the 6 px that are painted.
    QVERIFY(near(image.pixelColor(479, 115), mixed(colors.projection, 0.16, Qt::white), 6));
    // The caption, right of the marker at the top.
    bool caption = false;
    // The shapes of the letters depend on the font, so no single pixel can be named. The search
    // covers the small area where the caption starts and stops at the first pixel near its colour.
    for (int x = 379; x < 440 && !caption; ++x) {
        for (int y = 10; y < 22 && !caption; ++y)
            caption = near(image.pixelColor(x, y), colors.projection, 60);
    }
    QVERIFY(caption);
}

void tst_Insight::dotsOnlyUpTo31Points_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("dots");
    QTest::newRow("31 points") << 31 << true;
    QTest::newRow("32 points") << 32 << false;
}

void tst_Insight::dotsOnlyUpTo31Points()
{
    QFETCH(int, points);
    QFETCH(bool, dots);
    // All values 1 and the last 2: M = 2, so the line runs at the middle of the plot (y 104).
    ui::SimpleChartPainter chart;
    // Only the last value is 2. It sets the top of the axis and leaves the other points at half
    // its height, on a level line where a dot can be told from the line.
    for (int i = 0; i < points; ++i)
        chart.points.append({QString::number(i), i == points - 1 ? 2.0 : 1.0});
    chart.color = QColor(200, 0, 0);
    chart.grid = QColor(220, 220, 220);
    chart.text = Qt::black;
    const QImage image = paint(chart, QSize(52 + 31 * 20, 222)); // step 20 or 20 × 31 / 30
    // The plot is 620 px wide and has one gap fewer than points: 620 / 30 = 20.67 px for 31 points
    // and 620 / 31 = 20 px for 32.
    const double step = 31.0 * 20 / (points - 1);
    // Probes the eleventh point, well away from both ends: x 250 for 31 points and 244 for 32.
    const int x = int(44 + 10 * step);
    // Just below the 2 px line: a dot paints the series colour, the area only a tint.
    QCOMPARE(near(image.pixelColor(x, 105), chart.color, 40), dots);
}

void tst_Insight::singleBarIsCentred()
{
    // A single point gives no distance to a neighbour from which a bar's width could be taken, so
    // the whole plot is its slot.
    ui::SimpleChartPainter chart{{{QStringLiteral("only"), 3}},
                                 true,
                                 QColor(0, 0, 200),
                                 QColor(220, 220, 220),
                                 Qt::black};
    const QImage image = paint(chart, QSize(252, 222)); // plot 44 to 244, bar 140 wide at 144
    QVERIFY(near(image.pixelColor(144, 150), chart.color));
    // A bar of 140 px around 144 has its edges at 74 and 214. 76 is therefore just inside, while
    // 70 and 218 in the next lines are outside.
    QVERIFY(near(image.pixelColor(76, 150), chart.color));
    QVERIFY(near(image.pixelColor(70, 150), Qt::white));
    QVERIFY(near(image.pixelColor(218, 150), Qt::white));
}

void tst_Insight::hoursBelowZeroStayInsideTheChart_data()
{
    QTest::addColumn<bool>("bars");
    QTest::newRow("line") << false;
    QTest::newRow("bars") << true;
}

void tst_Insight::hoursBelowZeroStayInsideTheChart()
{
    QFETCH(bool, bars);
    // The most negative double is the hard case: taking a difference with it or scaling it can
    // overflow, and an infinite coordinate would spoil the picture. The point at -2 checks the
    // ordinary negative figure beside it.
    const double lowest = -std::numeric_limits<double>::max();
    ui::SimpleChartPainter chart{{{QStringLiteral("a"), 5},
                                  {QStringLiteral("b"), lowest},
                                  {QStringLiteral("c"), -2},
                                  {QStringLiteral("d"), 3}},
                                 bars,
                                 QColor(0, 0, 200),
                                 QColor(220, 220, 220),
                                 Qt::black};
    QPicture picture;
    QPainter painter(&picture);
    chart.paint(painter, QRectF(0, 0, 252, 222));
    painter.end();
    const QRect drawn = picture.boundingRect();
    // The box of 252 × 222 px is widened by 3 px on each side, which leaves room for pen widths
    // just as in the activations chart test.
    QVERIFY2(QRect(-3, -3, 258, 228).contains(drawn), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(drawn.x())
                                                                     .arg(drawn.y())
                                                                     .arg(drawn.width())
                                                                     .arg(drawn.height())));
}

void tst_Insight::equalBenchmarkValuesSitInTheMiddle()
{
    // The four equal figures have no span to place the marks in. The range is widened to 4.75 to
    // 5.25, so 5 falls at 210 of 420 px instead of at a division of zero by zero.
    ui::BandPainter
        band{5, 5, 5, 5, QColor(200, 200, 200), QColor(0, 0, 255), QColor(255, 0, 0), Qt::black};
    QCOMPARE(band.xOf(5, 420), 210.0);
    QCOMPARE(band.xOf(4.75, 420), 0.0);
    QCOMPARE(band.xOf(5.25, 420), 420.0);
    const QImage image = paint(band, QSize(420, 14));
    QVERIFY(near(image.pixelColor(210, 0), QColor(255, 0, 0))); // the median mark, above the dot
    // The dot for the own value stands on the same spot as the median mark and is painted over it,
    // so the middle row shows the dot.
    QVERIFY(near(image.pixelColor(210, 7), Qt::black));         // the own dot
    // Five pixels beside the mark the top row is white again: the mark is narrow, and the band
    // does not reach up to the edge.
    QVERIFY(near(image.pixelColor(205, 0), Qt::white));
}

void tst_Insight::benchmarkValuesTooFarApartShowOnlyTheTrack()
{
    // Each is a number, but their span is none: the marks would stand at NaN.
    const double most = std::numeric_limits<double>::max();
    // The quartiles are -most and most / 2. Each of them is finite, but their difference is 1.5
    // times the largest double and becomes infinite, so checking the values one by one is not
    // enough.
    ui::BandPainter band{1e300,
                         -most,
                         0,
                         most / 2,
                         QColor(200, 200, 200),
                         QColor(0, 0, 255),
                         QColor(255, 0, 0),
                         Qt::black};
    QVERIFY(!band.known());
    QPicture picture;
    QPainter painter(&picture);
    band.paint(painter, QRectF(0, 0, 420, 14));
    painter.end();
    // There is no slack here. Without marks just the track is left, and it lies fully inside the
    // box.
    QVERIFY(QRect(0, 0, 420, 14).contains(picture.boundingRect()));
}

void tst_Insight::repaintFollowsEveryPaintedInput_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("repaint");
    QTest::newRow("nothing") << 0 << false;
    // The chart data is compared by identity, which is cheap and enough because a reply makes one
    // new object. Equal figures in a new object therefore do repaint.
    QTest::newRow("a new chart of the same figures") << 1 << true;
    QTest::newRow("added colour") << 2 << true;
    QTest::newRow("grid colour") << 3 << true;
    QTest::newRow("projection colour") << 4 << true;
    // The band holds plain numbers and colours and compares them by value, so a new row with the
    // same figures needs no repaint.
    QTest::newRow("band: same values, new row") << 5 << false;
    QTest::newRow("band: median colour") << 6 << true;
    QTest::newRow("band: own colour") << 7 << true;
    QTest::newRow("band: a value") << 8 << true;
    // A copy of the painter still has the same points, while an equal list built anew counts as a
    // change: the list is compared by identity too.
    QTest::newRow("line: the same points") << 9 << false;
    QTest::newRow("line: a new list") << 10 << true;
}

void tst_Insight::repaintFollowsEveryPaintedInput()
{
    QFETCH(int, change);
    QFETCH(bool, repaint);
    const care::Activations a = activations(5);
    const ui::ActivationsChartPainter old{state::ActivationsChartData::from(a),
                                          ui::ActivationsColors::of(CorvanePalette::light())};
    // The copy shares the chart data with the old painter, so without a change nothing differs.
    ui::ActivationsChartPainter chart = old;
    care::BenchmarkRow row;
    row.set_own(1);
    row.set_cohort_p25(2);
    row.set_cohort_median(3);
    row.set_cohort_p75(4);
    const ui::BandPainter oldBand = ui::BandPainter::of(row, CorvanePalette::light());
    ui::BandPainter band = oldBand;
    const ui::SimpleChartPainter oldLine{{{QStringLiteral("a"), 1}},
                                         false,
                                         Qt::red,
                                         Qt::gray,
                                         Qt::black};
    ui::SimpleChartPainter line = oldLine;
    const CorvanePalette &dark = CorvanePalette::dark();
    switch (change) {
    case 1:
        chart.data = state::ActivationsChartData::from(a);
        break;
    case 2:
        chart.colors.added = dark.success;
        break;
    case 3:
        chart.colors.grid = dark.separator;
        break;
    case 4:
        chart.colors.projection = dark.warning;
        break;
    case 5:
        // The band is made from a copy of the row, which shows that the result does not depend on
        // which row object it came from.
        band = ui::BandPainter::of(care::BenchmarkRow(row), CorvanePalette::light());
        break;
    case 6:
        band.medianColor = dark.accent;
        break;
    case 7:
        band.ownColor = dark.label;
        break;
    case 8:
        band.p75 = 5;
        break;
    case 9:
        break;
    case 10:
        line.points = {{QStringLiteral("a"), 1}};
        break;
    default:
        break;
    }
    // The number of the change also picks the painter: up to 4 the activations chart, 5 to 8 the
    // band, and above that the line. A new row has to be put into the right range.
    if (change <= 4)
        QCOMPARE(chart.shouldRepaint(old), repaint);
    else if (change <= 8)
        QCOMPARE(band.shouldRepaint(oldBand), repaint);
    else
        QCOMPARE(line.shouldRepaint(oldLine), repaint);
}

// ---- pages

void tst_Insight::activationsPageSaysUnknownFiguresInWords_data()
{
    // The name of the figure is passed to the development server, which marks that figure as
    // unknown in its data.
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // empty: the element is not shown
    QTest::newRow("homes now") << QStringLiteral("active-now") << QStringLiteral("act-now")
                               << QStringLiteral("Not available");
    QTest::newRow("growth") << QStringLiteral("growth") << QStringLiteral("act-growth")
                            << QStringLiteral("Not available");
    // The braces are filled in the test from the served data, so the row does not depend on the
    // sample figures. With the growth unknown the sentence ends after the period and has no
    // percentage.
    QTest::newRow("growth caption: no percentage in the change line")
        << QStringLiteral("growth") << QStringLiteral("act-change")
        << QStringLiteral("{net} homes in the last 30 days");
    QTest::newRow("churn") << QStringLiteral("churn") << QStringLiteral("act-churn")
                           << QStringLiteral("Not available");
    QTest::newRow("devices") << QStringLiteral("devices") << QStringLiteral("act-devices")
                             << QStringLiteral(
                                    "{paused} paused  ·  Number of devices: not available");
    QTest::newRow("reasons") << QStringLiteral("reasons") << QStringLiteral("act-reasons-unknown")
                             << QStringLiteral("The reasons are not recorded, so none are shown.");
    QTest::newRow("packages") << QStringLiteral("packages") << QStringLiteral("act-packages")
                              << QStringLiteral("");
    QTest::newRow("trend") << QStringLiteral("trend") << QStringLiteral("act-trend-text")
                           << QStringLiteral("");
    QTest::newRow("history: banner")
        << QStringLiteral("history") << QStringLiteral("act-nohistory")
        << QStringLiteral("The history of your activations is not available "
                          "right now. The figures below are not shown rather "
                          "than shown wrong.");
    // With the history gone, the comparison with others and the change line disappear as well,
    // although neither is marked unknown itself.
    QTest::newRow("history: no benchmarks")
        << QStringLiteral("history") << QStringLiteral("act-benchmarks") << QStringLiteral("");
    QTest::newRow("history: no change line")
        << QStringLiteral("history") << QStringLiteral("act-change") << QStringLiteral("");
    QTest::newRow("homes per bucket: no projection")
        << QStringLiteral("series-active") << QStringLiteral("act-projection")
        << QStringLiteral("");
}

void tst_Insight::activationsPageSaysUnknownFiguresInWords()
{
    QFETCH(QString, figure);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The callback changes the server's data while the session is being set up, so the page's
    // first load already gets the unknown figure. A name the server does not know fails the check.
    Session session(24, 4, [&](devserver::PortalData &data) {
        QVERIFY(devserver::markFigureUnknown(data, figure.toStdString()));
    });
    // A copy of the figures as they are served after the change, from which the placeholders are
    // filled.
    const care::Activations figures = session.server.data().activations.at(
        care::ACTIVATIONS_PERIOD_DAYS_30);
    ui::ActivationsPage *page = new ui::ActivationsPage(session.portal.get());
    Window w(page, {1100, 900});
    // Waits for both replies. An element that is merely not loaded yet is not shown either, and a
    // row that expects it to be hidden would pass too early.
    QTRY_VERIFY(page->controller()->data() && page->controller()->benchmarks());
    if (expected.isEmpty()) {
        QVERIFY2(!shown(w, key), qPrintable(key));
    } else {
        QVERIFY2(shown(w, key), qPrintable(key));
        expected.replace(QStringLiteral("{net}"), ui::signedNumber(figures.net_growth()));
        expected.replace(QStringLiteral("{paused}"), ui::wholeNumber(figures.paused_now()));
        QCOMPARE(textOf(w, key), expected);
    }
    // The devices line stays in every row, even without history: one unknown figure must not take
    // the rest of the page with it.
    QVERIFY(shown(w, QStringLiteral("act-devices")));
}

void tst_Insight::activationsPageLabelsFromTheFiguresShown()
{
    Session session;
    auto *page = new ui::ActivationsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data() && !page->controller()->loading());
    const QString days30 = QStringLiteral("the last 30 days");
    QVERIFY(textOf(w, QStringLiteral("act-change")).contains(days30));
    QCOMPARE(w.find<QWidget>(QStringLiteral("legend-new-average"))
                 ->findChild<CorvaneLabel *>()
                 ->text(),
             QStringLiteral("New, 7-day average"));

    // While 90 days load, and after that load failed, the 30 days' figures keep their name.
    session.server.setFault("GetActivations",
                            {int(grpc::StatusCode::INTERNAL), "The figures are resting.", 300});
    clickSegment(w, QStringLiteral("act-period"), period(care::ACTIVATIONS_PERIOD_DAYS_90));
    // The click starts the load at once, and the delayed failure keeps it running long enough for
    // the checks below.
    QVERIFY(page->controller()->loading());
    // The control shows the new choice straight away, while the texts keep naming the period of
    // the figures that are still there.
    QCOMPARE(w.find<CorvaneSegmented>(QStringLiteral("act-period"))->selected(),
             period(care::ACTIVATIONS_PERIOD_DAYS_90));
    QVERIFY(shown(w, QStringLiteral("act-loading")));
    QVERIFY(textOf(w, QStringLiteral("act-change")).contains(days30));
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(textOf(w, QStringLiteral("act-error")), QStringLiteral("The figures are resting."));
    QVERIFY(textOf(w, QStringLiteral("act-change")).contains(days30));
    QCOMPARE(textOf(w, QStringLiteral("act-new")).isEmpty(), false);

    // Weekly buckets: the legend names the 30-day average.
    session.server.clearFaults();
    // The same segment is clicked again. It is already selected, but the click must load once
    // more, since this is how a person tries again after a failure.
    clickSegment(w, QStringLiteral("act-period"), period(care::ACTIVATIONS_PERIOD_DAYS_90));
    QTRY_VERIFY(!page->controller()->loading());
    QVERIFY(!shown(w, QStringLiteral("act-error")));
    QVERIFY(textOf(w, QStringLiteral("act-change")).contains(QStringLiteral("the last 90 days")));
    // The legend takes its number of days from the chart that is shown. The 90 days come in wider
    // buckets, so the average behind the line is the 30-day one.
    QCOMPARE(w.find<QWidget>(QStringLiteral("legend-new-average"))
                 ->findChild<CorvaneLabel *>()
                 ->text(),
             QStringLiteral("New, 30-day average"));
}

void tst_Insight::projectionOnAndOff_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void tst_Insight::projectionOnAndOff()
{
    QFETCH(bool, on);
    Session session(24, 4, [&](devserver::PortalData &data) { devserver::setProjection(data, on); });
    auto *page = new ui::ActivationsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data());
    // The text, the legend entry and the chart data must agree: a legend without a line, or a line
    // without the note that it is an estimate, would mislead.
    QCOMPARE(shown(w, QStringLiteral("act-projection")), on);
    QCOMPARE(shown(w, QStringLiteral("legend-projection")), on);
    QCOMPARE(page->controller()->chart()->projection.isEmpty(), !on);
    if (on) {
        QVERIFY(textOf(w, QStringLiteral("act-projection-text"))
                    .endsWith(QStringLiteral(" This is an estimate, not a measurement.")));
    }
}

void tst_Insight::benchmarksShowTheirRows()
{
    // Replaces the figures of the first row before the server hands them out and leaves its other
    // fields as they are.
    Session session(24, 4, [](devserver::PortalData &data) {
        auto *row = data.benchmarks.mutable_rows(0);
        row->set_unit("PHP");
        row->set_own(123.46);
        row->set_cohort_median(100);
        row->set_cohort_p25(90);
        row->set_cohort_p75(130.5);
    });
    auto *page = new ui::ActivationsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->benchmarks());
    const auto bench = session.server.data().benchmarks;
    const QString metric = QString::fromStdString(bench.rows(0).metric());
    // The row's texts round to whole PHP, so 123.46 becomes 123 and 130.5 becomes 131.
    QCOMPARE(textOf(w, QStringLiteral("bench-text-") + metric),
             QStringLiteral("You PHP 123  ·  middle PHP 100  ·  middle half PHP 90 to PHP 131"));
    // The tone does not come from comparing the figures set above: 123.46 lies below the upper
    // quartile of 130.5, and the badge still stands for the top quarter. It follows a field of the
    // row that the change leaves alone.
    QCOMPARE(w.find<CorvaneBadge>(QStringLiteral("bench-pos-") + metric)->tone(),
             CorvaneTone::Success); // "top quarter"
    QCOMPARE(w.find<CorvaneBadge>(QStringLiteral("bench-pos-hours_per_home"))->tone(),
             CorvaneTone::Warning); // "lower middle"
    QCOMPARE(textOf(w, QStringLiteral("bench-unavailable")),
             QStringLiteral("Not shown: revenue_per_home."));
    QVERIFY(shown(w, QStringLiteral("bench-sample")));
}

void tst_Insight::analyticsTableHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    // The height is 36 px plus 28 px per row, held between 120 and 560: two rows would be 92, ten
    // are 316 and thirty would be 876.
    QTest::newRow("2 rows: raised to 120") << 2 << 120;
    QTest::newRow("10 rows") << 10 << 316;
    QTest::newRow("30 rows: lowered to 560") << 30 << 560;
}

void tst_Insight::analyticsTableHeight()
{
    QFETCH(int, rows);
    QFETCH(int, height);
    QCOMPARE(ui::AnalyticsPage::tableHeight(rows), height);
}

void tst_Insight::analyticsPageFollowsTheGroupingItShows()
{
    Session session(24, 4);
    // Fills the portal's own lists, which the page's bundle choice is built from.
    session.reload();
    auto *page = new ui::AnalyticsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data() && !page->controller()->loading());
    auto *chart = w.find<ui::ChartView>(QStringLiteral("an-chart"));
    QVERIFY(chart);
    // Grouped by bundle the chart is a line over time. Hours of the day are categories and are
    // drawn as bars.
    QVERIFY(!chart->painter<ui::SimpleChartPainter>()->bars);
    QCOMPARE(page->table()->rowCount(), 4);
    QCOMPARE(page->table()->height(), 4 * 28 + 36);
    // The choice has one option more than there are bundles.
    QCOMPARE(w.find<CorvaneSelect>(QStringLiteral("an-bundle"))->options().size(), 5);

    // While the hours load (and after they failed) the week's line stays a line.
    session.server.setFault("GetAnalytics",
                            {int(grpc::StatusCode::INTERNAL), "Viewing figures are late.", 300});
    clickSegment(w, QStringLiteral("an-group"), QString::number(care::ANALYTICS_GROUP_HOUR_OF_DAY));
    QVERIFY(page->controller()->loading());
    QTRY_VERIFY(!page->controller()->loading());
    // The chart's form belongs to the figures shown and not to the grouping asked for. After the
    // failure the old totals are still on screen, and as bars they would read as hours.
    QVERIFY(!chart->painter<ui::SimpleChartPainter>()->bars);
    QCOMPARE(textOf(w, QStringLiteral("an-error")), QStringLiteral("Viewing figures are late."));

    session.server.clearFaults();
    clickSegment(w, QStringLiteral("an-group"), QString::number(care::ANALYTICS_GROUP_HOUR_OF_DAY));
    QTRY_VERIFY(!page->controller()->loading());
    QVERIFY(chart->painter<ui::SimpleChartPainter>()->bars);
    QCOMPARE(chart->painter<ui::SimpleChartPainter>()->points.size(), 24);
    QCOMPARE(page->table()->rowCount(), 24);
    // 24 rows would need 24 × 28 + 36 = 708 px, so the upper limit applies.
    QCOMPARE(page->table()->height(), 560);
    QVERIFY(textOf(w, QStringLiteral("an-now")).startsWith(QStringLiteral("Watching now: ")));
}

void tst_Insight::analyticsTableKeepsItsSortAcrossPortalChanges()
{
    Session session(24, 4);
    session.reload();
    auto *page = new ui::AnalyticsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data() && !page->controller()->loading());
    QCOMPARE(page->table()->sortColumn(), QStringLiteral("hours"));
    QVERIFY(!page->table()->ascending());
    // Moves the table away from its default order, so a refill that falls back to the hours would
    // be noticed.
    page->table()->sortBy(QStringLiteral("label"));
    const QStringList order = page->table()->sortedKeys();
    // The counter tells how often the table was filled. Comparing the order alone could miss a
    // refill that happens to sort the same way.
    const int fills = page->tableFills();

    session.reload(); // the portal notifies with new lists
    // The portal's lists are no part of the table's figures, so its notice must not refill the
    // table. A refill would cost the person the chosen order.
    QCOMPARE(page->tableFills(), fills);
    QCOMPARE(page->table()->sortColumn(), QStringLiteral("label"));
    QCOMPARE(page->table()->sortedKeys(), order);
    QVERIFY(page->table()->selected().isEmpty());
}

void tst_Insight::activationsPageSaysNonFiniteFiguresInWords_data()
{
    // The number picks the case of the switch below, and 5 is handled by its default branch.
    QTest::addColumn<int>("figure");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // empty: the element is not shown
    QTest::newRow("growth a month NaN")
        << 0 << QStringLiteral("act-growth") << QStringLiteral("Not available");
    QTest::newRow("growth over the period infinite")
        << 1 << QStringLiteral("act-change") << QStringLiteral("{net} homes in the last 30 days");
    QTest::newRow("churn NaN") << 2 << QStringLiteral("act-churn")
                               << QStringLiteral("Not available");
    // The trend text is hidden when its net figure is not finite, as no sentence could be made of
    // it.
    QTest::newRow("trend: net a month minus infinity")
        << 3 << QStringLiteral("act-trend-text") << QString();
    QTest::newRow("benchmark values NaN")
        << 4 << QStringLiteral("bench-text-{metric}")
        << QStringLiteral("You not available  ·  middle not available  ·  middle half not "
                          "available to not available");
    // Once the rates that are not finite are left out, the average has no points, so its legend
    // entry goes too.
    QTest::newRow("7-day averages NaN")
        << 5 << QStringLiteral("legend-new-average") << QStringLiteral("");
}

void tst_Insight::activationsPageSaysNonFiniteFiguresInWords()
{
    QFETCH(int, figure);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Session session(24, 4, [&](devserver::PortalData &data) {
        care::Activations &a = data.activations.at(care::ACTIVATIONS_PERIOD_DAYS_30);
        switch (figure) {
        case 0:
            a.set_growth_pct_per_month(kNaN);
            break;
        case 1:
            a.set_growth_pct(kInf);
            break;
        case 2:
            a.set_churn_pct_per_month(kNaN);
            break;
        case 3:
            a.mutable_trend()->set_net_per_month(-kInf);
            break;
        case 4: {
            auto *row = data.benchmarks.mutable_rows(0);
            row->set_own(kNaN);
            row->set_cohort_median(kInf);
            row->set_cohort_p25(-kInf);
            row->set_cohort_p75(kNaN);
            break;
        }
        default:
            for (auto &rate : *a.mutable_trend()->mutable_avg7()) {
                // New homes get NaN and removed ones infinity, so both lists of averages are
                // tested with a different kind of figure.
                rate.set_added_per_day(kNaN);
                rate.set_removed_per_day(kInf);
            }
            break;
        }
    });
    const care::Activations figures = session.server.data().activations.at(
        care::ACTIVATIONS_PERIOD_DAYS_30);
    const QString metric = QString::fromStdString(session.server.data().benchmarks.rows(0).metric());
    auto *page = new ui::ActivationsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data() && page->controller()->benchmarks());
    key.replace(QStringLiteral("{metric}"), metric);
    if (expected.isEmpty()) {
        QVERIFY2(!shown(w, key), qPrintable(key));
    } else {
        QVERIFY2(shown(w, key), qPrintable(key));
        expected.replace(QStringLiteral("{net}"), ui::signedNumber(figures.net_growth()));
        QCOMPARE(textOf(w, key), expected);
    }
    // No text reads like a broken number, and the chart holds only finite values.
    static const QRegularExpression broken(QStringLiteral("nan|inf\\b|9,223,372"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The pattern finds "nan" inside longer words too, so a new text on the page that contains
    // these letters would fail here.
    for (const QString &text : shownTexts(page, &w.window))
        QVERIFY2(!broken.match(text).hasMatch(), qPrintable(text));
    const state::ChartDataPtr chart = page->controller()->chart();
    // Runs for every row, not just the one with odd averages. Where no points are left the loop
    // has nothing to check, and that is a valid result.
    for (const auto &list : {chart->addedAverage, chart->removedAverage}) {
        for (const auto &v : list)
            QVERIFY(std::isfinite(v.value));
    }
    if (figure == 4) {
        auto *band = w.find<QWidget>(QStringLiteral("bench-") + metric)->findChild<ui::ChartView *>();
        QVERIFY(band);
        QVERIFY(!band->isVisibleTo(&w.window)); // no place to stand without the values
    }
}

void tst_Insight::analyticsPageSaysNonFiniteFiguresInWords()
{
    // Declared before the window so that it is destroyed after it: the page keeps a pointer to the
    // portal inside.
    FakePortal portal;
    portal.api->analytics = viewing(
        {{"a", "Alpha", kNaN}, {"b", "Beta", kInf}, {"c", "Gamma", 2.5}});
    auto *page = new ui::AnalyticsPage(&portal.portal);
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data() && !page->controller()->loading());
    QStringList hours;
    for (int row = 0; row < page->table()->rowCount(); ++row)
        hours << page->table()->cellText(row, 1);
    // Sorted by text, because the place that rows without a number take in the table is not what
    // is tested here.
    hours.sort();
    QCOMPARE(hours, strings({"2.5", "n/a", "n/a"}));
    // The second daily total of the reply is NaN, so this also covers the chart and not just the
    // table.
    for (const auto &point : page->controller()->chartPoints())
        QVERIFY(std::isfinite(point.value));
    auto *chart = w.find<ui::ChartView>(QStringLiteral("an-chart"));
    for (const auto &point : chart->painter<ui::SimpleChartPainter>()->points)
        QVERIFY(std::isfinite(point.value));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("viewing.csv"));
    QCOMPARE(page->saveTable(csv), QString());
    QList<QByteArray> lines = fileLines(csv);
    QCOMPARE(lines.size(), 4);
    lines.removeFirst();
    // The header is taken off and the rest sorted, so the comparison does not depend on the order
    // of the rows either.
    std::sort(lines.begin(), lines.end());
    // Hours that are not finite become an empty cell in the file, where the table says "n/a". A
    // spreadsheet can then still add up the column.
    QCOMPARE(lines, (QList<QByteArray>{"Alpha,,7,0,0", "Beta,,7,0,0", "Gamma,2.5,7,0,0"}));
}

void tst_Insight::activationsTablesShowCountAndExportEveryRow()
{
    // Two rows of one key and one without a key, in each table; then another list.
    std::string metric;
    // The callback also fills the metric name from the outer scope. It has run by the time the
    // session exists, so the name can be used for the keys below.
    Session session(24, 4, [&](devserver::PortalData &data) {
        care::Activations &a = data.activations.at(care::ACTIVATIONS_PERIOD_DAYS_30);
        a.clear_removal_reasons();
        for (const auto &[key, label, count] :
             {std::tuple{"gone", "Moved away", 3}, std::tuple{"gone", "Too expensive", 1},
              std::tuple{"", "Other", 4}}) {
            auto *row = a.add_removal_reasons();
            row->set_key(key);
            row->set_label(label);
            row->set_count(count);
        }
        a.clear_by_package();
        for (const auto &[key, label, active] :
             {std::tuple{"basic", "Basic", 10}, std::tuple{"basic", "Basic again", 20},
              std::tuple{"", "Unnamed", 30}}) {
            auto *row = a.add_by_package();
            row->set_key(key);
            row->set_label(label);
            row->set_active(active);
            // The figures are marked as known without being set, so they export as 0. A figure
            // that is not known would leave its cell empty.
            row->set_added_known(true);
            row->set_removed_known(true);
        }
        // A copy, because clearing the rows below destroys the original. It is changed between the
        // additions to give three rows: the same metric twice and then one without a name.
        care::BenchmarkRow first = data.benchmarks.rows(0);
        metric = first.metric();
        data.benchmarks.clear_rows();
        *data.benchmarks.add_rows() = first;
        first.set_label("The same metric again");
        *data.benchmarks.add_rows() = first;
        first.set_metric("");
        first.set_label("No metric");
        *data.benchmarks.add_rows() = first;
    });
    auto *page = new ui::ActivationsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data() && page->controller()->benchmarks());
    const QString gone = QStringLiteral("reason-gone");
    const QString basic = QStringLiteral("package-basic");
    const QString bench = QStringLiteral("bench-") + QString::fromStdString(metric);
    // Both rows with the same key must have their own widgets. A page that looked its rows up by
    // key would merge them and lose a count.
    QCOMPARE(keyed(page, gone), 2);
    QCOMPARE(keyed(page, QStringLiteral("reason-")), 1);
    QCOMPARE(keyed(page, basic), 2);
    QCOMPARE(keyed(page, QStringLiteral("package-")), 1);
    QCOMPARE(keyed(page, bench), 2);
    // A row without a key is named by the bare prefix. The count is of exact names, so the two
    // keyed rows are not included in it.
    QCOMPARE(keyed(page, QStringLiteral("bench-")), 1);
    // Every reason counts in the total its share is taken of.
    QCOMPARE(shownTexts(w.find<QWidget>(QStringLiteral("act-reasons")), &w.window),
             strings({"Why homes left", "Moved away", "3 (38%)", "Too expensive", "1 (13%)",
                      "Other", "4 (50%)"}));
    QTemporaryDir dir;
    const QString reasons = dir.filePath(QStringLiteral("reasons.csv"));
    QCOMPARE(page->saveReasons(reasons), QString());
    // The file keeps the order of the reply and holds plain counts without the shares.
    QCOMPARE(fileLines(reasons),
             (QList<QByteArray>{"Reason,Homes", "Moved away,3", "Too expensive,1", "Other,4"}));
    const QString packages = dir.filePath(QStringLiteral("packages.csv"));
    QCOMPARE(page->savePackages(packages), QString());
    // Both packages with the key "basic" are written, and the zeros come from the known but unset
    // figures.
    QCOMPARE(fileLines(packages), (QList<QByteArray>{"Package,Homes,New,Left", "Basic,10,0,0",
                                                     "Basic again,20,0,0", "Unnamed,30,0,0"}));

    session.server.update([](devserver::PortalData &data) {
        care::Activations &a = data.activations.at(care::ACTIVATIONS_PERIOD_DAYS_30);
        a.clear_removal_reasons();
        auto *reason = a.add_removal_reasons();
        reason->set_key("left");
        reason->set_label("Moved away");
        reason->set_count(5);
        a.clear_by_package();
        // This package carries neither homes nor known flags; only its key matters for the count
        // of widgets below.
        auto *package = a.add_by_package();
        package->set_key("sport");
        package->set_label("Sport");
        care::BenchmarkRow second = data.benchmarks.rows(0);
        second.set_metric("second");
        data.benchmarks.clear_rows();
        *data.benchmarks.add_rows() = second;
    });
    wait(page->controller()->load());
    wait(page->controller()->loadBenchmarks());
    // The old row widgets must be gone as soon as the load is finished. A row that was only
    // hidden, or still waiting to be deleted, would be counted here.
    QCOMPARE(keyed(page, gone) + keyed(page, QStringLiteral("reason-")), 0);
    QCOMPARE(keyed(page, QStringLiteral("reason-left")), 1);
    QCOMPARE(keyed(page, basic) + keyed(page, QStringLiteral("package-")), 0);
    QCOMPARE(keyed(page, QStringLiteral("package-sport")), 1);
    QCOMPARE(keyed(page, bench) + keyed(page, QStringLiteral("bench-")), 0);
    QCOMPARE(keyed(page, QStringLiteral("bench-second")), 1);
    // The total is taken anew from the new list: 5 of 5 is 100%, with nothing left over from the 8
    // before.
    QCOMPARE(shownTexts(w.find<QWidget>(QStringLiteral("act-reasons")), &w.window),
             strings({"Why homes left", "Moved away", "5 (100%)"}));
}

void tst_Insight::analyticsTableShowsAndExportsEveryRow()
{
    FakePortal portal;
    portal.api->analytics = viewing({{"x", "One", 1}, {"x", "Two", 2}, {"", "Three", 3}});
    auto *page = new ui::AnalyticsPage(&portal.portal);
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data() && !page->controller()->loading());
    QCOMPARE(page->table()->rowCount(), 3);
    QStringList names;
    // Reads the names from the cells, since two rows share a key and one has none, so keys could
    // not tell the rows apart.
    for (int row = 0; row < page->table()->rowCount(); ++row)
        names << page->table()->cellText(row, 0);
    QCOMPARE(names, strings({"Three", "Two", "One"})); // by hours, descending
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("viewing.csv"));
    QCOMPARE(page->saveTable(csv), QString());
    // The file follows the order of the table, by hours and descending, and not the order in which
    // the rows came.
    QCOMPARE(fileLines(csv), (QList<QByteArray>{"Name,Hours watched,Homes,Peak at once,Starts",
                                                "Three,3,7,0,0", "Two,2,7,0,0", "One,1,7,0,0"}));
}

// ---- export

void tst_Insight::csvText_data()
{
    using ui::CsvCell;
    QTest::addColumn<QList<QList<CsvCell>>>("rows");
    QTest::addColumn<QByteArray>("expected");
    // Lines end in a carriage return and a line feed, the last one too. A number is written
    // without grouping, so 12345 needs no quotes, and an unknown value leaves nothing between its
    // commas.
    QTest::newRow("numbers unformatted, unknown empty")
        << QList<QList<CsvCell>>{{CsvCell::of(QStringLiteral("Basic")), CsvCell::of(qint64(12345)),
                                  CsvCell::unknown()},
                                 {CsvCell::of(QStringLiteral("Sport")), CsvCell::of(-3.25),
                                  CsvCell::of(0.1)}}
        << QByteArray("Name,A,B\r\nBasic,12345,\r\nSport,-3.25,0.1\r\n");
    // A cell with a comma, a quote or a line break is put in quotes, and quotes inside it are
    // doubled. The break inside the cell stays a single line feed, and the text is written as
    // UTF-8, where é takes two bytes.
    QTest::newRow("quotes, commas and line breaks")
        << QList<QList<CsvCell>>{{CsvCell::of(QStringLiteral("Kids, \"Fun\"")),
                                  CsvCell::of(QStringLiteral("two\nlines")),
                                  CsvCell::of(QStringLiteral("Café"))}}
        << QByteArray("Name,A,B\r\n\"Kids, \"\"Fun\"\"\",\"two\nlines\",Caf\xc3\xa9\r\n");
    // An apostrophe goes before a text that a spreadsheet would read as a formula. It applies to
    // texts alone: the number -3.25 in the first row keeps its minus sign without one.
    QTest::newRow("formulas are not run")
        << QList<QList<CsvCell>>{{CsvCell::of(QStringLiteral("=1+2")),
                                  CsvCell::of(QStringLiteral("@sum")),
                                  CsvCell::of(QStringLiteral("-x"))}}
        << QByteArray("Name,A,B\r\n'=1+2,'@sum,'-x\r\n");
    // Large and small figures are written out in digits, since an exponent may be read as text.
    // 1.5e-7 becomes 0.00000015, and no zeros are added at the end.
    QTest::newRow("plain decimals, never scientific")
        << QList<QList<CsvCell>>{{CsvCell::of(100000.0), CsvCell::of(1.5e-7), CsvCell::of(-2.5e21)}}
        << QByteArray("Name,A,B\r\n100000,0.00000015,-2500000000000000000000\r\n");
    // An empty cell is what an unknown value gives as well, so a reader of the file has one way to
    // recognise a missing figure.
    QTest::newRow("not finite: empty")
        << QList<QList<CsvCell>>{{CsvCell::of(kNaN), CsvCell::of(kInf), CsvCell::of(-kInf)}}
        << QByteArray("Name,A,B\r\n,,\r\n");
}

void tst_Insight::csvText()
{
    QFETCH(QList<QList<ui::CsvCell>>, rows);
    QFETCH(QByteArray, expected);
    QCOMPARE(ui::csvText({QStringLiteral("Name"), QStringLiteral("A"), QStringLiteral("B")}, rows),
             expected);
}

void tst_Insight::exportSavesTheTableInItsOrderThroughTheHostDialog()
{
    QTemporaryDir dir;
    // Must exist before the click below, because it answers the save dialog with this path in
    // place of a person.
    SaveDialog dialog(dir.filePath(QStringLiteral("viewing"))); // the extension is added
    Session session(24, 4);
    session.reload();
    auto *page = new ui::AnalyticsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data() && !page->controller()->loading());
    // The order by name differs from the default order by hours, so the first line of the file
    // shows which of the two was exported.
    page->table()->sortBy(QStringLiteral("label"));

    QTest::mouseClick(w.find<QWidget>(QStringLiteral("an-export")), Qt::LeftButton);
    QWidget *item = nullptr;
    // The menu opens after the click is handled, so the lookup is repeated until the entry is
    // there. The extra parentheses mark the assignment inside the condition as intended.
    QTRY_VERIFY((item = w.find<QWidget>(QStringLiteral("menu-item-1"))));
    QTest::mouseClick(item, Qt::LeftButton);
    // Existence is waited for because the export runs through the dialog after the click returns.
    QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("viewing.csv"))));
    QCOMPARE(dialog.asked, QStringList{QStringLiteral("Viewing.csv")});

    QFile file(dir.filePath(QStringLiteral("viewing.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray("Name,Hours watched,Homes,Peak at once,Starts\r"));
    // Split at the line feed without trimming, so the carriage return stays in the header line
    // above and the final line break leaves one empty piece: 1 + 4 + 1.
    QCOMPARE(lines.size(), 4 + 2); // header, four bundles, and the end of the last line
    const auto bundles = session.server.data().bundles;
    QStringList names;
    for (const auto &bundle : bundles)
        names << QString::fromStdString(bundle.name());
    names.sort(Qt::CaseInsensitive);
    // The names are sorted without regard to case, like the table. The comma is part of the
    // comparison, so a longer name that merely begins with the same letters does not pass.
    QVERIFY(lines[1].startsWith(names.first().toUtf8() + ','));

    // The chart as a PNG of its size.
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    // An empty text means that the file was saved; otherwise it holds the sentence to show to the
    // person.
    QCOMPARE(page->saveChart(png), QString());
    QCOMPARE(QImage(png).size(), w.find<QWidget>(QStringLiteral("an-chart"))->size());
}

void tst_Insight::exportSaysWhyItCouldNotSave()
{
    Session session;
    auto *page = new ui::ActivationsPage(session.portal.get());
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data());
    QTemporaryDir dir;
    const QString failure = page->savePackages(
        dir.filePath(QStringLiteral("no-such-folder/packages.csv")));
    // The message names the file without its folder and ends with what to do next. The reason in
    // the middle depends on the system and is not compared.
    QVERIFY(failure.startsWith(QStringLiteral("Could not save \"packages.csv\": ")));
    QVERIFY(failure.endsWith(QStringLiteral("Choose another place and try again.")));
    const QString packages = dir.filePath(QStringLiteral("packages.csv"));
    // The same call succeeds once the folder exists, so a failure leaves nothing behind that would
    // block another try.
    QCOMPARE(page->savePackages(packages), QString());
    QFile file(packages);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("Package,Homes,New,Left\r\n"));
    // The figure for homes that left is the last column, so an unknown one puts a comma right
    // before the line end. A 0 there would claim that nobody left.
    QVERIFY2(text.contains(",\r\n"), "the package without removal figures ends in an empty cell");
}

void tst_Insight::chartThatCannotBeEncodedIsNotSaved()
{
    FakePortal portal;
    portal.api->analytics = viewing({{"a", "Alpha", 1}});
    auto *page = new ui::AnalyticsPage(&portal.portal);
    Window w(page, {1100, 900});
    QTRY_VERIFY(page->controller()->data());
    // A chart of no size has no picture to encode.
    w.find<QWidget>(QStringLiteral("an-chart"))->resize(0, 0);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    const QString failure = page->saveChart(png);
    QVERIFY(failure.startsWith(QStringLiteral("Could not save \"chart.png\"")));
    // A picture that cannot be encoded must not leave an empty file behind, which would look like
    // a saved chart.
    QVERIFY(!QFile::exists(png));
}

void tst_Insight::saveDialogIsGivenTheFileType_data()
{
    QTest::addColumn<QString>("answer"); // what the person chose in the dialog
    QTest::addColumn<bool>("existing");  // "report.csv" is there already
    QTest::addColumn<QString>("saved");  // empty: nothing is written
    QTest::addColumn<bool>("failure");   // a failure is shown
    QTest::newRow("the full name")
        << QStringLiteral("report.csv") << true << QStringLiteral("report.csv") << false;
    QTest::newRow("without the type: completed")
        << QStringLiteral("report") << false << QStringLiteral("report.csv") << false;
    // The dialog asks about replacing the name the person typed, here "report". It has not asked
    // about "report.csv", so completing the name must not overwrite that file.
    QTest::newRow("without the type: an existing file is not replaced unasked")
        << QStringLiteral("report") << true << QString() << true;
}

void tst_Insight::saveDialogIsGivenTheFileType()
{
    QFETCH(QString, answer);
    QFETCH(bool, existing);
    QFETCH(QString, saved);
    QFETCH(bool, failure);
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    if (existing) {
        QFile file(report);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    SaveDialog dialog(dir.filePath(answer));
    CorvaneBanner banner({}, CorvaneTone::Danger);
    QStringList written;
    // The writer is called with the final path, including the type that was added, and the list
    // records each call. That makes it visible whether the export got as far as writing at all.
    ui::exportFigure(
        QStringLiteral("Report"), QStringLiteral("csv"),
        [&](const QString &path) {
            written << path;
            return ui::writeFile(path, "new");
        },
        &banner);
    QCOMPARE(dialog.askedTypes, QList<QStringList>{QStringList{QStringLiteral("csv")}});
    QCOMPARE(dialog.askedSuffixes, QStringList{QStringLiteral("csv")});
    // In the refused case the writer must not have been called even once. In the others it is
    // called once, with the type in the name exactly one time.
    QCOMPARE(written, saved.isEmpty() ? QStringList() : QStringList{dir.filePath(saved)});
    // Tests the banner's own hidden state, since it stands alone here without a page or window
    // around it.
    QCOMPARE(!banner.isHidden(), failure);
    if (existing && saved.isEmpty()) {
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old contents prove that the file was not opened for writing and cut to nothing
        // before the export was refused.
        QCOMPARE(file.readAll(), QByteArray("old"));
        QVERIFY(banner.text().contains(QStringLiteral("report.csv")));
    }
}

void tst_Insight::suggestedFileNamesStayReadable_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    QTest::newRow("comma and space kept")
        << QStringLiteral("Homes over time, the last 30 days")
        << QStringLiteral("Homes over time, the last 30 days.png");
    // Each character that a file system may refuse becomes one hyphen, slashes included, so the
    // suggestion cannot name a folder.
    QTest::newRow("what file systems refuse")
        << QStringLiteral("a/b\\c:d*e?f\"g<h>i|j") << QStringLiteral("a-b-c-d-e-f-g-h-i-j.png");
    QTest::newRow("line break") << QStringLiteral("two\nlines") << QStringLiteral("two-lines.png");
    // Two dots would name the parent folder, and a name that starts with a dot is hidden on Unix.
    // Nothing usable is left, so a fixed name is taken, as for the blank one below.
    QTest::newRow("no hidden file") << QStringLiteral("..") << QStringLiteral("figures.png");
    QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("figures.png");
}

void tst_Insight::suggestedFileNamesStayReadable()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(ui::suggestedFileName(base, QStringLiteral("png")), expected);
}

// Creates the application object that the widgets need and runs the slots of the class. The class
// is declared in this source file, so the generated moc code has to be included after it.
QTEST_MAIN(tst_Insight)
#include "tst_insight.moc"
