#include "ui/insight/chart_painters.h"

#include "ui/mosaic/channel_tile.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane::ui {

namespace {

constexpr double kLabelSize = 10;

// Chart geometry (logical pixels).
constexpr double kPlotLeft = 48;
constexpr double kPlotRightGap = 10;
constexpr double kPlotTop = 8;
constexpr double kPlotBottomGap = 22;
constexpr double kPanelGap = 18;
constexpr double kHomesShare = 0.62;
constexpr double kLabelRight = 42;
constexpr double kSimpleLeft = 44;
constexpr double kSimpleRightGap = 8;
constexpr double kSimpleLabelRight = 38;
constexpr int kDotsUpTo = 31;

// The decimals that write `step` exactly, at most `cap`.
int decimalsFor(double step, int cap)
{
    step = std::abs(step);
    for (int d = 0; d < cap; ++d) {
        const double scaled = step * std::pow(10.0, d);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled))
            return d;
    }
    return cap;
}

bool isWhole(double v)
{
    return std::abs(v - std::round(v)) < 1e-9 * std::max(1.0, std::abs(v));
}

// `v` with `decimals` decimals, trailing zeros (and a bare point) dropped; never "-0".
QString trimmed(double v, int decimals)
{
    QString text = QString::number(v, 'f', decimals);
    if (decimals > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString wholeText(double v)
{
    if (!std::isfinite(v))
        return QString(); // llround of it is undefined
    const qint64 n = std::llround(v);
    return QString::number(n);
}

QColor alpha(const QColor &color, double a)
{
    QColor c = color;
    c.setAlphaF(float(a));
    return c;
}

QPen strokePen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QFont labelFont(bool bold = false)
{
    QFont font;
    font.setPixelSize(int(kLabelSize));
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}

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
        if (boxWidth > 0)
            left = std::max(0.0, std::min(left, boxWidth - width));
        break;
    case Place::Plain:
        break;
    }
    painter.drawText(QPointF(left, baseline), text);
}

// The accessible role of a chart is a chart, named by its widget's accessible name.
QAccessibleInterface *chartAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("corvane::ui::ChartView") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Chart);
    return nullptr;
}

} // namespace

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
    constexpr double kTolerance = 1 + 1e-9;
    for (double c : {1.0, 2.0, 5.0}) {
        if (r <= c * kTolerance)
            return p * c;
    }
    return p * 10;
}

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

QString chartNumber(double value, double step)
{
    if (!std::isfinite(value))
        return QString();
    if (value >= 1000) {
        const double k = value / 1000;
        if (isWhole(k))
            return wholeText(k) + QLatin1Char('k');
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

HomesScale homesScale(double lo, double hi)
{
    const double span = std::max(hi - lo, 1.0);
    HomesScale scale;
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
    return {palette.accent,    palette.success,        palette.danger,
            palette.separator, palette.secondaryLabel, palette.warning};
}

void ActivationsChartPainter::paint(QPainter &painter, const QRectF &box) const
{
    const state::ActivationsChartData &d = *data;
    const double W = box.width();
    const double H = box.height();
    if (d.buckets.isEmpty() || !(W > 58 && H > 70))
        return;
    painter.save();
    painter.translate(box.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);

    const double right = W - kPlotRightGap;
    const double PW = W - 58;
    const double B = H - kPlotBottomGap;
    double C = kPlotTop;
    double T = kPlotTop;
    if (d.activeKnown) {
        C = kPlotTop + (B - kPlotTop - kPanelGap) * kHomesShare;
        T = C + kPanelGap;
    }

    // Time axis, in whole hours from the first bucket.
    const auto &first = d.buckets.first();
    const auto &last = d.buckets.last();
    const QDateTime S = first.at;
    const QDateTime E = d.projection.isEmpty() ? last.at.addSecs(qint64(d.bucketDays) * 24 * 3600)
                                               : d.projection.last().at.addSecs(24 * 3600);
    const qint64 TH = std::max<qint64>(1, S.secsTo(E) / 3600);
    const double perHour = PW / double(TH);
    auto x = [&](const QDateTime &t) { return kPlotLeft + double(S.secsTo(t) / 3600) * perHour; };
    const double DW = perHour * 24;
    const double BW = d.bucketDays * DW;

    const QPen gridPen(colors.grid, 1);
    painter.setFont(labelFont());

    // Homes panel.
    if (d.activeKnown) {
        double lo = first.active;
        double hi = first.active;
        for (const auto &b : d.buckets) {
            lo = std::min(lo, b.active);
            hi = std::max(hi, b.active);
        }
        for (const auto &p : d.projection) {
            lo = std::min(lo, p.low);
            hi = std::max(hi, p.high);
        }
        const HomesScale scale = homesScale(lo, hi);
        auto y = [&](double v) { return C - (v - scale.base) / scale.max * (C - kPlotTop); };
        for (int i = 0; i <= 4; ++i) {
            const double gy = C - (C - kPlotTop) * i / 4;
            painter.setPen(gridPen);
            painter.drawLine(QPointF(kPlotLeft, gy), QPointF(right, gy));
            painter.setPen(colors.text);
            drawLabel(painter, chartNumber(scale.max * i / 4 + scale.base, scale.step()),
                      kLabelRight, gy, Place::Right);
        }
        const QPointF lastPoint(x(last.at), y(last.active));
        if (!d.projection.isEmpty()) {
            QPolygonF band;
            band.reserve(2 * d.projection.size() + 2);
            band << lastPoint;
            for (const auto &p : d.projection)
                band << QPointF(x(p.at), y(p.high));
            for (auto it = d.projection.crbegin(); it != d.projection.crend(); ++it)
                band << QPointF(x(it->at), y(it->low));
            band << lastPoint;
            painter.setPen(Qt::NoPen);
            painter.setBrush(alpha(colors.projection, 0.16));
            painter.drawPolygon(band);
        }
        QPolygonF line;
        line.reserve(d.buckets.size() + 2);
        for (const auto &b : d.buckets)
            line << QPointF(x(b.at), y(b.active));
        QPolygonF area = line;
        area << QPointF(x(last.at), C) << QPointF(x(first.at), C);
        painter.setPen(Qt::NoPen);
        painter.setBrush(alpha(colors.line, 0.1));
        painter.drawPolygon(area);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(colors.line, 2.2));
        painter.drawPolyline(line);
        if (!d.projection.isEmpty()) {
            QPainterPath path(lastPoint);
            for (const auto &p : d.projection)
                path.lineTo(x(p.at), y(p.active));
            painter.setPen(strokePen(colors.projection, 2));
            painter.drawPath(DashedBorderPainter::dashes(path));
            painter.setPen(gridPen);
            painter.drawLine(QPointF(lastPoint.x(), kPlotTop), QPointF(lastPoint.x(), C));
            painter.setPen(colors.projection);
            painter.setFont(labelFont(true));
            drawLabel(painter, QStringLiteral("Projection"), lastPoint.x() + 6, 10, Place::Plain);
            painter.setFont(labelFont());
        }
    }

    // Bars panel: new homes up, homes that left down, on one scale.
    double up = 0;
    double down = 0;
    for (const auto &b : d.buckets) {
        up = std::max(up, b.added);
        down = std::max(down, b.removed);
    }
    for (const auto &v : d.addedAverage)
        up = std::max(up, v.value);
    for (const auto &v : d.removedAverage)
        down = std::max(down, v.value);
    const double M = niceMax(std::max({up, down, 1.0}));
    const double Z = T + (B - T) * M / (M + M);
    auto upY = [&](double v) { return Z - (Z - T) * v / M; };
    auto downY = [&](double v) { return Z + (B - Z) * v / M; };
    painter.setBrush(Qt::NoBrush);
    painter.setPen(gridPen);
    painter.drawLine(QPointF(kPlotLeft, T), QPointF(right, T));
    painter.drawLine(QPointF(kPlotLeft, B), QPointF(right, B));
    painter.setPen(QPen(alpha(colors.text, 0.5), 1));
    painter.drawLine(QPointF(kPlotLeft, Z), QPointF(right, Z));
    painter.setPen(colors.text);
    const QString maxLabel = chartNumber(M, M);
    drawLabel(painter, maxLabel, kLabelRight, T, Place::Right);
    drawLabel(painter, QStringLiteral("0"), kLabelRight, Z, Place::Right);
    drawLabel(painter, maxLabel, kLabelRight, B, Place::Right);

    const double BA = std::max(0.78 * BW, 1.5);
    const QColor addedFill = alpha(colors.added, 0.75);
    const QColor removedFill = alpha(colors.removed, 0.75);
    painter.setPen(Qt::NoPen);
    for (const auto &b : d.buckets) {
        const double left = x(b.at) + BW / 2 - BA / 2;
        if (b.added > 0)
            painter.fillRect(QRectF(left, upY(b.added), BA, Z - upY(b.added)), addedFill);
        if (b.removed > 0)
            painter.fillRect(QRectF(left, Z, BA, downY(b.removed) - Z), removedFill);
    }
    auto average = [&](const QList<state::DatedValue> &values, const QColor &color, bool upward) {
        if (values.size() <= 3)
            return;
        QPolygonF path;
        path.reserve(values.size());
        for (const auto &v : values)
            path << QPointF(x(v.at) + DW / 2, upward ? upY(v.value) : downY(v.value));
        painter.setPen(strokePen(color, 2));
        painter.drawPolyline(path);
    };
    average(d.addedAverage, colors.added, true);
    average(d.removedAverage, colors.removed, false);

    // Date labels: seven, evenly over the time axis.
    painter.setPen(colors.text);
    for (int i = 0; i <= 6; ++i) {
        const QDateTime t = S.addSecs(std::llround(double(i) * double(TH) / 6) * 3600);
        const QDate date = t.date();
        drawLabel(painter, QStringLiteral("%1/%2").arg(date.day()).arg(date.month()), x(t), B + 4,
                  Place::Centre, W);
    }
    painter.restore();
}

void SimpleChartPainter::paint(QPainter &painter, const QRectF &box) const
{
    const qsizetype n = points.size();
    const double W = box.width();
    const double H = box.height();
    const double PW = W - kSimpleRightGap - kSimpleLeft;
    const double B = H - kPlotBottomGap;
    const double PH = B - kPlotTop;
    if (n == 0 || !(PW > 0) || !(PH > 0))
        return;
    painter.save();
    painter.translate(box.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(labelFont());

    double largest = points.first().value;
    for (const auto &p : points)
        largest = std::max(largest, p.value);
    const double M = niceMax(largest);
    auto y = [&](double v) { return B - v / M * PH; };

    for (int i = 0; i <= 4; ++i) {
        const double gy = B - PH * i / 4;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(kSimpleLeft, gy), QPointF(W - kSimpleRightGap, gy));
        painter.setPen(text);
        drawLabel(painter, plainAxisNumber(i * M / 4, M / 4), kSimpleLabelRight, gy, Place::Right);
    }

    const double step = bars ? PW / double(n) : (n > 1 ? PW / double(n - 1) : 0);
    if (bars) {
        const double width = std::max(0.7 * step, 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        constexpr double kRadius = 2;
        for (qsizetype j = 0; j < n; ++j) {
            const double top = y(points[j].value);
            if (!(top < B))
                continue;
            const double left = kSimpleLeft + (double(j) + 0.5) * step - width / 2;
            const double r = std::min({kRadius, width / 2, B - top});
            QPainterPath bar;
            bar.moveTo(left, B);
            bar.lineTo(left, top + r);
            bar.quadTo(left, top, left + r, top);
            bar.lineTo(left + width - r, top);
            bar.quadTo(left + width, top, left + width, top + r);
            bar.lineTo(left + width, B);
            bar.closeSubpath();
            painter.drawPath(bar);
        }
    } else {
        QPolygonF line;
        line.reserve(n + 2);
        for (qsizetype j = 0; j < n; ++j)
            line << QPointF(kSimpleLeft + double(j) * step, y(points[j].value));
        QPolygonF area = line;
        area << QPointF(kSimpleLeft + double(n - 1) * step, B) << QPointF(kSimpleLeft, B);
        painter.setPen(Qt::NoPen);
        painter.setBrush(alpha(color, 0.12));
        painter.drawPolygon(area);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(color, 2));
        painter.drawPolyline(line);
        if (n <= kDotsUpTo) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (const QPointF &p : std::as_const(line))
                painter.drawEllipse(p, 2.5, 2.5);
        }
    }

    painter.setPen(text);
    const qsizetype k = std::max<qsizetype>((n + 5) / 6, 1);
    for (qsizetype j = 0; j < n; j += k) {
        const double lx = kSimpleLeft + (bars ? double(j) + 0.5 : double(j)) * step;
        drawLabel(painter, points[j].label, lx, B + 4, Place::Centre, W);
    }
    painter.restore();
}

BandPainter BandPainter::of(const care::BenchmarkRow &row, const CorvanePalette &palette)
{
    return {row.own(),        row.cohort_p25(),  row.cohort_median(),
            row.cohort_p75(), palette.separator, alpha(palette.accent, 0.35),
            palette.accent,   palette.label};
}

bool BandPainter::known() const
{
    return std::isfinite(own) && std::isfinite(p25) && std::isfinite(median) && std::isfinite(p75);
}

double BandPainter::xOf(double value, double width) const
{
    const double lo = std::min({own, p25, median, p75});
    const double hi = std::max({own, p25, median, p75});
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
    const double a = xOf(std::min(p25, p75), W);
    const double b = xOf(std::max(p25, p75), W);
    painter.setBrush(band);
    painter.drawRoundedRect(QRectF(a, m - 5, b - a, 10), 3, 3);
    painter.fillRect(QRectF(xOf(median, W) - 1, m - 7, 2, 14), medianColor);
    painter.setBrush(ownColor);
    painter.drawEllipse(QPointF(xOf(own, W), m), 5, 5);
    painter.restore();
}

ChartView::ChartView(const QString &name, QWidget *parent)
    : QWidget(parent)
{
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
    image.setDevicePixelRatio(dpr);
    image.fill(background);
    if (_paint) {
        QPainter painter(&image);
        _paint(_painter, painter, QRectF(QPointF(0, 0), QSizeF(size())));
    }
    return image;
}

void ChartView::paintEvent(QPaintEvent *)
{
    if (!_paint)
        return;
    QPainter painter(this);
    _paint(_painter, painter, QRectF(rect()));
}

} // namespace corvane::ui
