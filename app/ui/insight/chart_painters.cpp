/*
 * Draws the charts of the insight pages: homes over time with added and removed bars, a simple
 * line or bar chart, and the band of a benchmark. Each painter works in a box of logical pixels
 * moved to the origin. The two axis charts first choose a round scale, then write and measure the
 * labels, and only then fix the plot's left edge, since wide labels push it to the right. The
 * helpers rely on the painter carrying labelFont, the font the labels were measured with.
 * ChartView runs the same paint function for the screen and for an exported image.
 */
#include "ui/insight/chart_painters.h"

#include "ui/mosaic/channel_tile.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace corvane::ui {

namespace {

constexpr double kLabelSize = 10;

// Chart geometry (logical pixels).
constexpr double kPlotLeft = 48;
constexpr double kPlotRightGap = 10;
constexpr double kPlotTop = 8;
// Leaves room below the plot for the labels under the axis, which start 4 pixels beneath it.
constexpr double kPlotBottomGap = 22;
constexpr double kPanelGap = 18;
// The homes panel's part of the height that remains once the gap between the panels is taken off.
constexpr double kHomesShare = 0.62;
// Labels end here and the plot starts at kPlotLeft. The 6 pixels between them are kept when the
// gutter grows.
constexpr double kLabelRight = 42;
constexpr double kSimpleLeft = 44;
constexpr double kSimpleRightGap = 8;
constexpr double kSimpleLabelRight = 38;
constexpr int kDotsUpTo = 31;

// The decimals that write `step` exactly, at most `cap`.
int decimalsFor(double step, int cap)
{
    // For 0.25 the scaled values are 0.25, 2.5 and 25. The last is the first whole one, so the
    // answer is 2. The tolerance absorbs binary rounding, as in 0.1 times 10.
    step = std::abs(step);
    for (int d = 0; d < cap; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return cap;
}

// The tolerance grows with the value, so the rounding left by a division or multiplication does
// not add decimals to a label.
bool isWhole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9 * std::max(1.0, std::abs(v));
}

// `v` with `decimals` decimals, trailing zeros (and a bare point) dropped; never "-0".
QString trimmed(double v, int decimals)
{
    QString text = QString::number(v, 'f', decimals);
    // Without this check a whole number would lose its own zeros, and "100" would become "1".
    if (decimals > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A small negative value ends up here: -0.04 with one decimal is "-0.0", which the steps above
    // cut to "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// Going through an integer also means that -0.3 gives "0", without a sign.
QString wholeText(double v)
{
    if (!std::isfinite(v))
        return QString(); // llround of it is undefined
    const qint64 n = std::llround(v);
    return QString::number(n);
}

// Replaces the colour's own opacity, it does not multiply it.
QColor alpha(const QColor &color, double a)
{
    QColor c = color;
    c.setAlphaF(float(a));
    return c;
}

// Flat caps end a line exactly at its last point, and round joins keep sharp turns from growing
// spikes.
QPen strokePen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// widest measures with the normal weight, so axis labels must be drawn with it for the gutter to
// fit.
QFont labelFont(bool bold = false)
{
    QFont font;
    font.setPixelSize(int(kLabelSize));
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}

// Right ends the text at x and centres it vertically on y. Centre puts its middle at x and Plain
// its start, both with the top of the text at y.
enum class Place { Right, Centre, Plain };

// `boxWidth`: centred labels are moved inside 0 .. boxWidth where they would be cut at an edge
// (a cut date, "17/1" of "17/12", reads as another one). Drawn at a baseline, without text
// layout: a chart draws a few dozen of them per frame.
void drawLabel(QPainter &painter, const QString &text, double x, double y, Place place,
               double boxWidth = 0)
{
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text);
    double left = x;
    double baseline = y + metrics.ascent();
    switch (place) {
    case Place::Right:
        left = x - width;
        baseline = y - metrics.height() / 2 + metrics.ascent();
        break;
    case Place::Centre:
        left = x - width / 2;
        // A label 24 wide centred at 395 in a box of 400 would start at 383 and be cut. It is
        // moved to 376. One wider than the box starts at 0.
        if (boxWidth > 0)
            left = std::max(0.0, std::min(left, boxWidth - width));
        break;
    case Place::Plain:
        break;
    }
    painter.drawText(QPointF(left, baseline), text);
}

// The labels of an axis and the width the widest of them takes.
struct AxisLabels {
    QStringList texts;
    double width = 0;
};

double widest(const QStringList &texts)
{
    const QFontMetricsF metrics(labelFont());
    double width = 0;
    for (const QString &text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

// Comparing neighbours is enough because axis values rise steadily, so equal labels stand next to
// each other. Fewer than two labels pass.
bool neighboursDiffer(const QStringList &texts)
{
    for (qsizetype i = 1; i < texts.size(); ++i) {
        if (texts[i] == texts[i - 1])
            return false;
    }
    return true;
}

// `value` as an axis label with at most `decimals` decimals: the activations chart's (thousands
// as "k" from 1000 up) or the analytics chart's (`plain`: whole from 100 up).
QString axisNumber(double value, int decimals, bool plain)
{
    // From 100 up, decimals are dropped even where the value has some: 125.5 reads "126".
    if (plain)
        return value >= 100 || isWhole(value) ? wholeText(value) : trimmed(value, decimals);
    if (value >= 1000) {
        const double k = value / 1000;
        return (isWhole(k) ? wholeText(k) : trimmed(k, decimals)) + QLatin1Char('k');
    }
    return isWhole(value) ? wholeText(value) : trimmed(value, decimals);
}

constexpr int kMostDecimals = 4;

// The labels of `values`, `step` apart, for a gutter `gutter` wide: as exact as the step needs;
// where that is too wide, with as many decimals as fit while neighbours still read differently;
// and when even the fewest such decimals are too wide, those, with the width they need (the
// gutter grows to it).
AxisLabels axisLabels(const QList<double> &values, double step, bool plain, double gutter)
{
    AxisLabels exact;
    for (double v : values)
        exact.texts << (plain ? plainAxisNumber(v, step) : chartNumber(v, step));
    exact.width = widest(exact.texts);
    if (exact.width <= gutter)
        return exact;
    AxisLabels best = exact;
    // Goes from most to fewest decimals, so the first set that fits is the most exact one. best
    // remembers the narrowest seen so far in case none fits.
    for (int decimals = kMostDecimals; decimals >= 0; --decimals) {
        AxisLabels fewer;
        for (double v : values)
            fewer.texts << axisNumber(v, decimals, plain);
        // Stops at the first repeat. For 0, 0.25, 0.5 and so on, no decimals would turn both 0 and
        // 0.25 into "0", and the axis could not be read.
        if (!neighboursDiffer(fewer.texts))
            break;
        fewer.width = widest(fewer.texts);
        if (fewer.width <= gutter)
            return fewer;
        if (fewer.width < best.width)
            best = fewer;
    }
    return best;
}

// The accessible role of a chart is a chart, named by its widget's accessible name.
QAccessibleInterface *chartAccessible(const QString &className, QObject *object)
{
    // The name must match the class with its namespace, so renaming or moving ChartView means
    // changing it here too. For other objects the null result leaves the choice to Qt.
    if (className == QLatin1String("corvane::ui::ChartView") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Chart);
    return nullptr;
}

} // namespace

// Rounds up to 1, 2, 5 or 10 times a power of ten: 230 is 2.3 times 100 and gives 500. Zero,
// negative, infinite and NaN input gives 1, so callers can divide by the result.
double niceMax(double x)
{
    if (!(x > 0) || !std::isfinite(x))
        return 1;
    int e = int(std::floor(std::log10(x)));
    double p = std::pow(10.0, e);
    double r = x / p;
    if (r < 1) { // log10 rounded up at an exact power of ten
        p /= 10;
        r = x / p;
    }
    // Lets a value that is a hair above a round number through rounding stay there: 2.0000000001
    // gives 2, not 5.
    constexpr double kTolerance = 1 + 1e-9;
    for (double c : {1.0, 2.0, 5.0}) {
        if (r <= c * kTolerance)
            return p * c;
    }
    return p * 10;
}

// For a value on its own, with at most one decimal: 1000 reads "1k", 1500 "1.5k" and 12.34 "12.3".
// Infinite and NaN values give an empty text.
QString chartNumber(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value >= 1000) {
        const double k = value / 1000;
        return (isWhole(k) ? wholeText(k) : QString::number(k, 'f', 1)) + QLatin1Char('k');
    }
    if (isWhole(value))
        return wholeText(value);
    const QString text = QString::number(value, 'f', 1);
    return text == QLatin1String("-0.0") ? QStringLiteral("0.0") : text;
}

// The distance between labels sets the decimals, so neighbours stay apart: with a step of 250,
// 1250 reads "1.25k", where one decimal would not show the value exactly.
QString chartNumber(double value, double step)
{
    if (!std::isfinite(value))
        return QString();
    if (value >= 1000) {
        const double k = value / 1000;
        if (isWhole(k))
            return wholeText(k) + QLatin1Char('k');
        // The step is divided by 1000 as well, because the decimals are those of the number in
        // front of the "k".
        return trimmed(k, std::max(1, decimalsFor(step / 1000, 4))) + QLatin1Char('k');
    }
    if (isWhole(value))
        return wholeText(value);
    return trimmed(value, std::max(1, decimalsFor(step, 3)));
}

QString plainAxisNumber(double value, double step)
{
    if (!std::isfinite(value))
        return QString();
    if (value >= 100 || isWhole(value))
        return wholeText(value);
    return trimmed(value, std::max(1, decimalsFor(step, 3)));
}

// The base need not be zero, so small changes in a large number stay visible. For 980 to 1020 the
// maximum is 50, the step 12.5 and the base 975, which puts the top at 1025.
HomesScale homesScale(double lo, double hi)
{
    // At least 1, so a flat series still gets a scale with some height.
    const double span = std::max(hi - lo, 1.0);
    HomesScale scale;
    // Rounding the base down can push hi off the top. For 120 to 210 the first try gives 100 to
    // 200, which is too low, and the next gives 100 to 300. The base drops by less than a quarter
    // of the maximum, so a factor of 1.6 is always enough.
    for (double f : {1.1, 1.3, 1.6, 2.0, 3.0, 5.0}) {
        scale.max = niceMax(f * span);
        const double step = scale.max / 4;
        scale.base = std::floor(lo / step) * step;
        if (scale.base + scale.max >= hi)
            break;
    }
    return scale;
}

ActivationsColors ActivationsColors::of(const CorvanePalette &palette)
{
    // The colours are given by position, so their order here matters.
    return {palette.accent,    palette.success,        palette.danger,
            palette.separator, palette.secondaryLabel, palette.warning};
}

namespace {

// Where the parts of one activations chart go, in the box's coordinates.
struct ActivationsFrame {
    double width = 0;
    double labelRight = kLabelRight; // the gutter: labels end here
    double left = kPlotLeft;         // the plot starts here
    double right = 0;
    double top = kPlotTop;
    double bottom = 0;      // B
    double homesBottom = 0; // C, the homes panel's bottom (its top is kPlotTop)
    double barsTop = 0;     // T
    QDateTime start;        // S
    qint64 hours = 1;       // TH
    double perHour = 0;
    double day = 0;    // DW
    double bucket = 0; // BW

    // Seconds are divided as integers, so a time counts as the last full hour: 90 minutes after
    // the start lies at one hour.
    double x(const QDateTime &t) const { return left + double(start.secsTo(t) / 3600) * perHour; }
};

// The homes panel's scale and its labels.
struct HomesAxis {
    HomesScale scale;
    AxisLabels labels;
};

// Needs at least one bucket, which paint checks beforehand.
HomesAxis homesAxis(const state::ActivationsChartData &d)
{
    double lo = d.buckets.first().active;
    double hi = lo;
    for (const auto &b : d.buckets) {
        lo = std::min(lo, b.active);
        hi = std::max(hi, b.active);
    }
    // Every point drawn is on the scale: a projected value outside its own band too.
    for (const auto &p : d.projection) {
        lo = std::min({lo, p.low, p.active});
        hi = std::max({hi, p.high, p.active});
    }
    HomesAxis axis{homesScale(lo, hi), {}};
    QList<double> values;
    // Five values from the base to the top. paintHomesPanel uses the same index for its grid
    // lines, so both loops must keep the same count and direction.
    for (int i = 0; i <= 4; ++i)
        values << axis.scale.max * i / 4 + axis.scale.base;
    axis.labels = axisLabels(values, axis.scale.step(), false, kLabelRight);
    return axis;
}

// The bars panel's round maximum: new and lost homes share one scale.
double barsMax(const state::ActivationsChartData &d)
{
    double up = 0;
    double down = 0;
    for (const auto &b : d.buckets) {
        up = std::max(up, b.added);
        down = std::max(down, b.removed);
    }
    // The averages are drawn on the same scale as the bars and would leave the panel if they were
    // not counted.
    for (const auto &v : d.addedAverage)
        up = std::max(up, v.value);
    for (const auto &v : d.removedAverage)
        down = std::max(down, v.value);
    // Never below 1, so the bars panel can divide by it even when nothing was added or removed.
    return niceMax(std::max({up, down, 1.0}));
}

// gutter is the width of the widest label. A width of 50 moves the labels' right edge from 42 to
// 50 and the plot's left edge from 48 to 56.
ActivationsFrame activationsFrame(const state::ActivationsChartData &d, const QRectF &box,
                                  double gutter)
{
    ActivationsFrame f;
    f.width = box.width();
    f.labelRight = std::max(kLabelRight, gutter);
    f.left = f.labelRight + (kPlotLeft - kLabelRight);
    f.right = f.width - kPlotRightGap;
    f.bottom = box.height() - kPlotBottomGap;
    // When the active homes are not known, both values stay at the top and the bars take the full
    // height of the plot.
    f.homesBottom = kPlotTop;
    f.barsTop = kPlotTop;
    if (d.activeKnown) {
        // In a box 300 high the bottom is 278, so the homes end at about 164 and the bars start 18
        // lower, at about 182.
        f.homesBottom = kPlotTop + (f.bottom - kPlotTop - kPanelGap) * kHomesShare;
        f.barsTop = f.homesBottom + kPanelGap;
    }
    // Time axis, in whole hours from the first bucket.
    f.start = d.buckets.first().at;
    const QDateTime end = d.timeAxisEnd();
    // A single instant counts as one hour, which keeps the next line from dividing by zero.
    f.hours = std::max<qint64>(1, f.start.secsTo(end) / 3600);
    f.perHour = (f.right - f.left) / double(f.hours);
    f.day = f.perHour * 24;
    f.bucket = d.bucketDays * f.day;
    return f;
}

// Paints from back to front: grid, projected band, filled area, line, then the dashed projection,
// so the lines stay on top of the fills.
void paintHomesPanel(QPainter &painter, const state::ActivationsChartData &d,
                     const ActivationsColors &colors, const ActivationsFrame &f,
                     const HomesAxis &axis)
{
    const double C = f.homesBottom;
    const HomesScale &scale = axis.scale;
    // The base lies on the panel's bottom C and base plus max on its top.
    auto y = [&](double v) { return C - (v - scale.base) / scale.max * (C - kPlotTop); };
    for (int i = 0; i <= 4; ++i) {
        const double gy = C - (C - kPlotTop) * i / 4;
        painter.setPen(QPen(colors.grid, 1));
        painter.drawLine(QPointF(f.left, gy), QPointF(f.right, gy));
        painter.setPen(colors.text);
        drawLabel(painter, axis.labels.texts.at(i), f.labelRight, gy, Place::Right);
    }
    const auto &first = d.buckets.first();
    const auto &last = d.buckets.last();
    const QPointF lastPoint(f.x(last.at), y(last.active));
    if (!d.projection.isEmpty()) {
        QPolygonF band;
        band.reserve(2 * d.projection.size() + 2);
        // The band runs out along the high values and back along the low ones. Beginning and
        // ending at the last real point makes it open out from the line without a gap.
        band << lastPoint;
        for (const auto &p : d.projection)
            band << QPointF(f.x(p.at), y(p.high));
        for (auto it = d.projection.crbegin(); it != d.projection.crend(); ++it)
            band << QPointF(f.x(it->at), y(it->low));
        band << lastPoint;
        painter.setPen(Qt::NoPen);
        painter.setBrush(alpha(colors.projection, 0.16));
        painter.drawPolygon(band);
    }
    QPolygonF line;
    line.reserve(d.buckets.size() + 2);
    for (const auto &b : d.buckets)
        line << QPointF(f.x(b.at), y(b.active));
    // A copy closed down to the bottom edge, so the stroke below follows only the values and not
    // the sides of the area.
    QPolygonF area = line;
    area << QPointF(f.x(last.at), C) << QPointF(f.x(first.at), C);
    painter.setPen(Qt::NoPen);
    painter.setBrush(alpha(colors.line, 0.1));
    painter.drawPolygon(area);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(colors.line, 2.2));
    painter.drawPolyline(line);
    if (d.projection.isEmpty())
        return;
    QPainterPath path(lastPoint);
    for (const auto &p : d.projection)
        path.lineTo(f.x(p.at), y(p.active));
    painter.setPen(strokePen(colors.projection, 2));
    painter.drawPath(DashedBorderPainter::dashes(path));
    painter.setPen(QPen(colors.grid, 1));
    painter.drawLine(QPointF(lastPoint.x(), kPlotTop), QPointF(lastPoint.x(), C));
    painter.setPen(colors.projection);
    painter.setFont(labelFont(true));
    drawLabel(painter, QStringLiteral("Projection"), lastPoint.x() + 6, 10, Place::Plain);
    // The normal font has to come back, as the bars and dates are drawn with the same painter.
    painter.setFont(labelFont());
}

// M is the maximum in both directions, so the zero line Z falls halfway. With T at 182, B at 278
// and M at 20, Z is 230 and 5 added homes reach up to 218.
void paintBarsPanel(QPainter &painter, const state::ActivationsChartData &d,
                    const ActivationsColors &colors, const ActivationsFrame &f, double M,
                    const QString &maxLabel)
{
    const double T = f.barsTop;
    const double B = f.bottom;
    const double Z = T + (B - T) * M / (M + M);
    auto upY = [&](double v) { return Z - (Z - T) * v / M; };
    auto downY = [&](double v) { return Z + (B - Z) * v / M; };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colors.grid, 1));
    painter.drawLine(QPointF(f.left, T), QPointF(f.right, T));
    painter.drawLine(QPointF(f.left, B), QPointF(f.right, B));
    painter.setPen(QPen(alpha(colors.text, 0.5), 1));
    painter.drawLine(QPointF(f.left, Z), QPointF(f.right, Z));
    painter.setPen(colors.text);
    drawLabel(painter, maxLabel, f.labelRight, T, Place::Right);
    drawLabel(painter, QStringLiteral("0"), f.labelRight, Z, Place::Right);
    drawLabel(painter, maxLabel, f.labelRight, B, Place::Right);

    // Bars take 78 percent of their bucket and sit in its middle. Below 1.5 pixels they stop
    // shrinking, so on a long axis they may touch or overlap.
    const double BA = std::max(0.78 * f.bucket, 1.5);
    const QColor addedFill = alpha(colors.added, 0.75);
    const QColor removedFill = alpha(colors.removed, 0.75);
    painter.setPen(Qt::NoPen);
    for (const auto &b : d.buckets) {
        const double left = f.x(b.at) + f.bucket / 2 - BA / 2;
        if (b.added > 0)
            painter.fillRect(QRectF(left, upY(b.added), BA, Z - upY(b.added)), addedFill);
        if (b.removed > 0)
            painter.fillRect(QRectF(left, Z, BA, downY(b.removed) - Z), removedFill);
    }
    auto average = [&](const QList<state::DatedValue> &values, const QColor &color, bool upward) {
        // Up to three values draw no average line.
        if (values.size() <= 3)
            return;
        QPolygonF path;
        path.reserve(values.size());
        // Each value sits half a day after its date, in the middle of the day.
        for (const auto &v : values)
            path << QPointF(f.x(v.at) + f.day / 2, upward ? upY(v.value) : downY(v.value));
        painter.setPen(strokePen(color, 2));
        painter.drawPolyline(path);
    };
    average(d.addedAverage, colors.added, true);
    average(d.removedAverage, colors.removed, false);
}

// Seven date labels, evenly over the time axis.
void paintDates(QPainter &painter, const ActivationsColors &colors, const ActivationsFrame &f)
{
    painter.setPen(colors.text);
    for (int i = 0; i <= 6; ++i) {
        // Each label goes to the whole hour nearest its sixth of the axis: 100 hours gives 0, 17,
        // 33, 50, 67, 83 and 100. The position comes from the rounded time, so text and place
        // agree.
        const QDateTime t = f.start.addSecs(std::llround(double(i) * double(f.hours) / 6) * 3600);
        const QDate date = t.date();
        drawLabel(painter, QStringLiteral("%1/%2").arg(date.day()).arg(date.month()), f.x(t),
                  f.bottom + 4, Place::Centre, f.width);
    }
}

} // namespace

void ActivationsChartPainter::paint(QPainter &painter, const QRectF &box) const
{
    const state::ActivationsChartData &d = *data;
    // Written as a negated comparison, so a NaN size ends here too. The helpers call first() and
    // last() on the buckets and depend on this check.
    if (d.buckets.isEmpty() || !(box.width() > 58 && box.height() > 70))
        return;
    // The labels first: the gutter left of the plot grows when the widest of them needs it.
    const std::optional<HomesAxis> homes = d.activeKnown ? std::optional(homesAxis(d))
                                                         : std::nullopt;
    const double M = barsMax(d);
    const QString maxLabel = chartNumber(M, M);
    const double gutter = std::max(homes ? homes->labels.width : 0.0,
                                   widest({maxLabel, QStringLiteral("0")}));
    const ActivationsFrame frame = activationsFrame(d, box, gutter);
    // The size check above counts on the usual gutter. A wider one can still use up a narrow box.
    if (!(frame.right - frame.left > 0))
        return;
    painter.save();
    // From here on coordinates start at the box's corner, which is what the frame and the panels
    // expect.
    painter.translate(box.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(labelFont());
    if (homes)
        paintHomesPanel(painter, d, colors, frame, *homes);
    paintBarsPanel(painter, d, colors, frame, M, maxLabel);
    paintDates(painter, colors, frame);
    painter.restore();
}

namespace {

// Where the parts of one analytics chart go, in the box's coordinates.
struct SimpleFrame {
    double labelRight = kSimpleLabelRight;
    double left = kSimpleLeft;
    double right = 0;
    double bottom = 0; // B
    double height = 0; // PH
    double step = 0;   // between points (line) or bar slots (bars)
};

void paintBars(QPainter &painter, const QList<state::ChartPoint> &points, const QColor &color,
               const SimpleFrame &f, const std::function<double(double)> &y)
{
    const double width = std::max(0.7 * f.step, 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    constexpr double kRadius = 2;
    const double B = f.bottom;
    for (qsizetype j = 0; j < points.size(); ++j) {
        const double top = y(points[j].value);
        // Values of zero or less have no bar. A NaN height fails the comparison and is skipped as
        // well.
        if (!(top < B))
            continue;
        const double left = f.left + (double(j) + 0.5) * f.step - width / 2;
        // A bar only 1 pixel high gets a radius of 1, so its rounded corners do not reach below
        // the base line.
        const double r = std::min({kRadius, width / 2, B - top});
        QPainterPath bar;
        // Runs clockwise from the bottom left and rounds just the two upper corners, so the bar
        // stands flat on the axis.
        bar.moveTo(left, B);
        bar.lineTo(left, top + r);
        bar.quadTo(left, top, left + r, top);
        bar.lineTo(left + width - r, top);
        bar.quadTo(left + width, top, left + width, top + r);
        bar.lineTo(left + width, B);
        bar.closeSubpath();
        painter.drawPath(bar);
    }
}

// With a single point the step is 0 and neither line nor area has any extent, so the dot is all
// that is seen.
void paintLine(QPainter &painter, const QList<state::ChartPoint> &points, const QColor &color,
               const SimpleFrame &f, const std::function<double(double)> &y)
{
    const qsizetype n = points.size();
    QPolygonF line;
    line.reserve(n + 2);
    for (qsizetype j = 0; j < n; ++j)
        line << QPointF(f.left + double(j) * f.step, y(points[j].value));
    QPolygonF area = line;
    area << QPointF(f.left + double(n - 1) * f.step, f.bottom) << QPointF(f.left, f.bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(alpha(color, 0.12));
    painter.drawPolygon(area);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(color, 2));
    painter.drawPolyline(line);
    // With more points than this the dots would crowd the line.
    if (n <= kDotsUpTo) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const QPointF &p : std::as_const(line))
            painter.drawEllipse(p, 2.5, 2.5);
    }
}

} // namespace

void SimpleChartPainter::paint(QPainter &painter, const QRectF &box) const
{
    const qsizetype n = points.size();
    if (n == 0)
        return;
    double largest = points.first().value;
    for (const auto &p : points)
        largest = std::max(largest, p.value);
    // If no value is above zero the maximum is 1, so the axis still reads from 0 to 1.
    const double M = niceMax(largest);
    QList<double> values;
    for (int i = 0; i <= 4; ++i)
        values << i * M / 4;
    // The labels first: the gutter left of the plot grows when the widest of them needs it.
    const AxisLabels labels = axisLabels(values, M / 4, true, kSimpleLabelRight);
    SimpleFrame f;
    f.labelRight = std::max(kSimpleLabelRight, labels.width);
    f.left = f.labelRight + (kSimpleLeft - kSimpleLabelRight);
    f.right = box.width() - kSimpleRightGap;
    f.bottom = box.height() - kPlotBottomGap;
    f.height = f.bottom - kPlotTop;
    const double PW = f.right - f.left;
    // Leaves before save, so there is nothing to restore.
    if (!(PW > 0) || !(f.height > 0))
        return;
    // Bars divide the width into n slots, a line into n - 1 gaps: 4 points on 300 pixels are 75
    // apart as bars and 100 apart as a line.
    f.step = bars ? PW / double(n) : (n > 1 ? PW / double(n - 1) : 0);
    painter.save();
    painter.translate(box.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(labelFont());
    // Hours below zero (a figure the service got wrong) sit on the zero line, not far below it.
    const auto y = [&f, M](double v) { return f.bottom - std::max(v, 0.0) / M * f.height; };
    for (int i = 0; i <= 4; ++i) {
        const double gy = f.bottom - f.height * i / 4;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(f.left, gy), QPointF(f.right, gy));
        painter.setPen(text);
        drawLabel(painter, labels.texts.at(i), f.labelRight, gy, Place::Right);
    }
    if (bars)
        paintBars(painter, points, color, f, y);
    else
        paintLine(painter, points, color, f, y);
    painter.setPen(text);
    // Rounds n / 6 up, so no more than six labels are drawn: 30 points label every fifth, 7 points
    // every second.
    const qsizetype k = std::max<qsizetype>((n + 5) / 6, 1);
    for (qsizetype j = 0; j < n; j += k) {
        // Has to match the places in paintBars and paintLine: the middle of the slot for a bar,
        // the point itself for a line.
        const double lx = f.left + (bars ? double(j) + 0.5 : double(j)) * f.step;
        drawLabel(painter, points[j].label, lx, f.bottom + 4, Place::Centre, box.width());
    }
    painter.restore();
}

BandPainter BandPainter::of(const care::BenchmarkRow &row, const CorvanePalette &palette)
{
    // Given by position: own value, lower quartile, median and upper quartile, then the colours of
    // track, band, own dot and median mark.
    return {row.own(),        row.cohort_p25(),  row.cohort_median(),
            row.cohort_p75(), palette.separator, alpha(palette.accent, 0.35),
            palette.accent,   palette.label};
}

bool BandPainter::known() const
{
    // The scale reaches a quarter of the span beyond both ends: values so far apart that it
    // is no number would put every mark at NaN.
    const double lo = std::min({own, p25, median, p75});
    const double hi = std::max({own, p25, median, p75});
    return std::isfinite(own) && std::isfinite(p25) && std::isfinite(median) && std::isfinite(p75)
           && std::isfinite((hi - lo) * 1.5);
}

// For 10, 20, 30 and 50 the scale runs from 0 to 60, so on a width of 240 the value 30 lies at
// 120. The lowest and highest value keep a distance from the ends.
double BandPainter::xOf(double value, double width) const
{
    const double lo = std::min({own, p25, median, p75});
    const double hi = std::max({own, p25, median, p75});
    // When all four values are equal, a span of 1 avoids dividing by zero and puts every mark in
    // the middle.
    const double span = hi - lo == 0 ? 1 : hi - lo;
    const double s0 = lo - span / 4;
    const double s1 = hi + span / 4;
    return (value - s0) / (s1 - s0) * width;
}

void BandPainter::paint(QPainter &painter, const QRectF &box) const
{
    const double W = box.width();
    const double m = box.height() / 2;
    painter.save();
    painter.translate(box.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(0, m - 1.5, W, 3), 2, 2);
    if (!known()) {
        painter.restore();
        return; // nowhere to stand without every value
    }
    // The smaller quartile is taken as the left edge, so swapped quartiles do not give a negative
    // width.
    const double a = xOf(std::min(p25, p75), W);
    const double b = xOf(std::max(p25, p75), W);
    painter.setBrush(band);
    painter.drawRoundedRect(QRectF(a, m - 5, b - a, 10), 3, 3);
    painter.fillRect(QRectF(xOf(median, W) - 1, m - 7, 2, 14), medianColor);
    // Drawn last, so the own dot stays visible where it meets the median mark.
    painter.setBrush(ownColor);
    painter.drawEllipse(QPointF(xOf(own, W), m), 5, 5);
    painter.restore();
}

ChartView::ChartView(const QString &name, QWidget *parent)
    : QWidget(parent)
{
    // The static makes this run once per program, with the first chart. Otherwise each new chart
    // would register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(name);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QImage ChartView::render(const QColor &background) const
{
    const qreal dpr = devicePixelRatioF();
    QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    // Must be set before the painter starts. The painter then takes logical pixels: a 400 by 220
    // widget at ratio 2 fills an 800 by 440 image.
    image.setDevicePixelRatio(dpr);
    image.fill(background);
    if (_paint) {
        QPainter painter(&image);
        _paint(_painter, painter, QRectF(QPointF(0, 0), QSizeF(size())));
    }
    return image;
}

// Draws nothing until a paint function is set. It makes the same call as render, so the screen and
// a saved image show the same chart.
void ChartView::paintEvent(QPaintEvent *)
{
    if (!_paint)
        return;
    QPainter painter(this);
    _paint(_painter, painter, QRectF(rect()));
}

} // namespace corvane::ui
