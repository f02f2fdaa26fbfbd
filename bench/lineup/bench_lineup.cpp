// The line-up with 2,000 channels in 4 bundles of 500 (as `corvane-devserver --channels 2000
// --bundles 4`), the Bundles page open:
// - a move, the numbers dealt out again and the column's update, against the floor of copying
//   the bundle's order list in the same run (goal: at most 20x the floor and under 2 ms);
// - one live channel event (goal: under 1 ms, no row rebuilt);
// - a repaint of the visible column (goal: under 8 ms).
//   bench_lineup -platform offscreen
#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "state/bundles_controller.h"
#include "state/portal.h"
#include "state/timing.h"
#include "ui/lineup/bundles_page.h"

#include "common/bench_session.h"
#include "dev_server.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;

using corvane::bench::spinUntil;

namespace {

const QSize kWindow(1300, 800);
const QString kBundle = QStringLiteral("bundle-1");

struct Fixture : corvane::bench::BenchSession {
    ui::BundlesPage *page = nullptr;
    int eventCounter = 0;
    int moveCounter = 0;

    static corvane::devserver::DevServerOptions options()
    {
        corvane::devserver::DevServerOptions o;
        o.port = 0;
        o.channels = 2000;
        o.bundles = 4;
        return o;
    }

    Fixture()
        : BenchSession(options())
    {
        page = new ui::BundlesPage(portal.get());
        page->resize(kWindow);
        page->show();
        spinUntil([this] { return page->controller()->valuesLoaded(); });
        QCoreApplication::processEvents();
    }
    ~Fixture() { delete page; }

    const state::BundleEditor &editor() const { return *page->controller()->editor(kBundle); }

    // The first channel goes to the end, then back to the front: every number is dealt out again.
    void move()
    {
        const QStringList &order = editor().order();
        const bool toEnd = moveCounter++ % 2 == 0;
        const QString channel = toEnd ? order.first() : order.last();
        const QString target = toEnd ? order.last() : order.first();
        page->controller()->move(kBundle, channel, target, toEnd);
    }

    // A live event for a channel of the open bundle: its health flips.
    void applyEvent()
    {
        const QString id = editor().order().at(eventCounter++ % 40);
        const auto channel = portal->channelById(id);
        care::PortalEvent event;
        *event.mutable_channel() = *channel;
        event.mutable_channel()->set_health(
            channel->health() == care::HEALTH_OK ? care::HEALTH_DEGRADED : care::HEALTH_OK);
        applyAndTell(event);
    }
};

Fixture *fixture()
{
    static Fixture *f = new Fixture;
    return f;
}

double floorNs()
{
    static const double ns = [] {
        const QStringList &order = fixture()->editor().order();
        QElapsedTimer timer;
        constexpr int rounds = 20000;
        qint64 total = 0;
        for (int i = 0; i < rounds; ++i) {
            timer.start();
            QStringList copy = order;
            copy.detach(); // an own list of the 500 ids
            benchmark::DoNotOptimize(copy.data());
            total += timer.nsecsElapsed();
        }
        return double(total) / rounds;
    }();
    return ns;
}

void report(benchmark::State &state, qint64 totalNs, qint64 rounds)
{
    const double each = rounds ? double(totalNs) / double(rounds) : 0;
    state.counters["each_ms"] = each / 1e6;
    state.counters["floor_ms"] = floorNs() / 1e6;
    state.counters["x_floor"] = each / floorNs();
}

void BM_FloorCopyOrder(benchmark::State &state)
{
    const QStringList &order = fixture()->editor().order();
    for (auto _ : state) {
        QStringList copy = order;
        copy.detach();
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["channels"] = double(order.size());
}

void BM_MoveAndColumnUpdate(benchmark::State &state)
{
    Fixture *f = fixture();
    QElapsedTimer timer;
    qint64 total = 0, rounds = 0;
    for (auto _ : state) {
        timer.start();
        f->move();
        total += timer.nsecsElapsed();
        ++rounds;
    }
    report(state, total, rounds);
}

void BM_LiveChannelEvent(benchmark::State &state)
{
    Fixture *f = fixture();
    const int builds = f->page->column(kBundle)->rowBuilds();
    QElapsedTimer timer;
    qint64 total = 0, rounds = 0;
    for (auto _ : state) {
        timer.start();
        f->applyEvent();
        total += timer.nsecsElapsed();
        ++rounds;
        Fixture::settle();
    }
    report(state, total, rounds);
    state.counters["rows_built"] = double(f->page->column(kBundle)->rowBuilds() - builds);
}

void BM_RepaintVisibleColumn(benchmark::State &state)
{
    Fixture *f = fixture();
    ui::BundleColumn *column = f->page->column(kBundle);
    QElapsedTimer timer;
    qint64 total = 0, rounds = 0;
    for (auto _ : state) {
        timer.start();
        column->repaintRows();
        total += timer.nsecsElapsed();
        ++rounds;
    }
    report(state, total, rounds);
}

BENCHMARK(BM_FloorCopyOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveAndColumnUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveChannelEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintVisibleColumn)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete fixture();
    benchmark::Shutdown();
    return 0;
}
