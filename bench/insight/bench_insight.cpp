// Painting cost of the figures' charts at 900 x 300 against a floor measured in the same run:
// the activations chart with 365 daily buckets, both 7-day averages and a 3-point projection,
// against filling 730 rectangles and stroking the same line segments with a bare QPainter; the
// analytics chart with 720 points as a line, against stroking and filling that polyline.
//   bench_insight -platform offscreen
#include "state/activations_controller.h"
#include "theme/corvane_app.h"
#include "theme/corvane_palette.h"
#include "ui/insight/chart_painters.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;

namespace {

// Times four painting loops on images of one size: two chart painters, and for each a floor that
// draws comparable shapes straight through QPainter. Data and polygons are prepared before the
// timed loop, so an iteration covers clearing the image, opening a painter, drawing and closing
// it. No ratio is worked out here; a chart's row is read beside its floor's. kBuckets and kPoints
// feed both sides, so changing one moves the floor and the chart together.
const QSize kSize(900, 300);
constexpr int kBuckets = 365;
constexpr int kPoints = 720;
constexpr qint64 kDay = 86400;
constexpr qint64 kStart = 1735689600; // 1 January 2025

// Uses plain arithmetic instead of random numbers, so each run paints the same chart. The averages
// are smooth waves set independently of the added and removed counts, not computed from them.
state::ChartDataPtr activationsChart()
{
    care::Activations a;
    a.set_history_known(true);
    a.set_series_active_known(true);
    a.set_bucket_days(1);
    int active = 8000;
    for (int i = 0; i < kBuckets; ++i) {
        auto *p = a.add_series();
        p->mutable_at()->set_seconds(kStart + i * kDay);
        // Added stays within 6 to 16 and removed within 3 to 10. Day 0 gives 6 and 3, so active
        // goes from 8000 to 8003; day 1 gives 13 and 8, so it becomes 8008.
        const int added = 6 + (i * 7) % 11;
        const int removed = 3 + (i * 5) % 8;
        active += added - removed;
        p->set_active(active);
        p->set_added(added);
        p->set_removed(removed);
        auto *r = a.mutable_trend()->add_avg7();
        r->mutable_at()->set_seconds(kStart + i * kDay);
        r->set_added_per_day(10.5 + std::sin(i / 9.0));
        r->set_removed_per_day(6.5 + std::cos(i / 7.0));
    }
    a.mutable_trend()->set_projection(true);
    for (int step = 1; step <= 3; ++step) {
        auto *p = a.mutable_trend()->add_projection_points();
        // The last bucket has index 364, so the projection lies 10, 20 and 30 days after it. The
        // band widens with each step: at step 3 it runs from active + 60 to active + 180 around
        // active + 120.
        p->mutable_at()->set_seconds(kStart + (kBuckets - 1 + step * 10) * kDay);
        p->set_active(active + step * 40);
        p->set_low(active + step * 40 - 20 * step);
        p->set_high(active + step * 40 + 20 * step);
    }
    return state::ActivationsChartData::from(a);
}

QList<state::ChartPoint> analyticsPoints()
{
    QList<state::ChartPoint> points;
    for (int i = 0; i < kPoints; ++i)
        points.append({QString::number(i % 24), 40 + 30 * std::sin(i / 12.0)});
    return points;
}

QImage canvas()
{
    // Qt's raster engine blends into premultiplied ARGB directly, which keeps format conversion
    // out of the timings.
    return QImage(kSize, QImage::Format_ARGB32_Premultiplied);
}

void BM_ActivationsFloor(benchmark::State &state)
{
    // What the chart cannot do without: its bars, its three lines and its area.
    QImage image = canvas();
    QPolygonF line;
    QPolygonF up;
    QPolygonF down;
    for (int i = 0; i < kBuckets; ++i) {
        // Buckets are about 2.31 pixels apart and the bars 1.8 wide, so a gap remains; the last
        // bar starts near x = 887.7, still inside the image.
        const double x = 48 + i * 842.0 / kBuckets;
        line << QPointF(x, 20 + (i % 50));
        up << QPointF(x, 200 - (i % 13));
        down << QPointF(x, 240 + (i % 11));
    }
    QPolygonF area = line;
    area << QPointF(line.last().x(), 160) << QPointF(line.first().x(), 160);
    const QColor green(52, 199, 89, 191);
    const QColor red(255, 59, 48, 191);
    for (auto _ : state) {
        image.fill(Qt::white);
        // The painter is destroyed at the end of the iteration, so its closing is timed and none
        // is active on the image when the next iteration clears it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < kBuckets; ++i) {
            const double x = 48 + i * 842.0 / kBuckets;
            p.fillRect(QRectF(x, 190, 1.8, 30), green);
            p.fillRect(QRectF(x, 220, 1.8, 20), red);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 122, 255, 25));
        p.drawPolygon(area);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 122, 255), 2.2));
        p.drawPolyline(line);
        p.setPen(QPen(green, 2));
        p.drawPolyline(up);
        p.setPen(QPen(red, 2));
        p.drawPolyline(down);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ActivationsChart(benchmark::State &state)
{
    QImage image = canvas();
    const ui::ActivationsChartPainter chart{activationsChart(),
                                            ui::ActivationsColors::of(CorvanePalette::light())};
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        chart.paint(p, QRectF(QPointF(0, 0), QSizeF(kSize)));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_AnalyticsFloor(benchmark::State &state)
{
    QImage image = canvas();
    const auto points = analyticsPoints();
    QPolygonF line;
    // Dividing by kPoints - 1 puts the last point at x = 892, with the first at 44. A value of 10
    // lands at y = 251 and one of 70 at y = 89, both above the area's base at 278.
    for (int i = 0; i < kPoints; ++i)
        line << QPointF(44 + i * 848.0 / (kPoints - 1), 278 - points[i].value * 2.7);
    QPolygonF area = line;
    area << QPointF(line.last().x(), 278) << QPointF(44, 278);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 122, 255, 30));
        p.drawPolygon(area);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 122, 255), 2));
        p.drawPolyline(line);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_AnalyticsChart(benchmark::State &state)
{
    QImage image = canvas();
    const CorvanePalette &palette = CorvanePalette::light();
    const ui::SimpleChartPainter chart{analyticsPoints(), false, palette.accent, palette.separator,
                                       palette.secondaryLabel};
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        chart.paint(p, QRectF(QPointF(0, 0), QSizeF(kSize)));
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_ActivationsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActivationsChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyticsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyticsChart)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt picks its platform plug-in while QApplication is constructed, so the default has to be in
    // the environment before that. A value already set is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    CorvaneApp::configureApplication(QStringLiteral("bench_insight"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
