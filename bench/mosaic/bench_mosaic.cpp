// Frame cost of the mosaic with 2,000 channels and their pictures loaded, against the floor of
// painting the same number of cached tile images with a bare QPainter in the same run:
// the first frame, a scroll frame, and a scroll frame that also applies live channel events at
// 100 per second (two per frame at 60 frames per second). Prints what the still cache holds (its
// compressed bytes and decoded pictures), the tiles' decoded pictures and the process's memory.
// The wall's page turn (10,000 channels, the same window size) is timed against a scroll frame of
// the mosaic taken turn by turn in the same run.
//   bench_mosaic -platform offscreen
#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/still_cache.h"
#include "state/timing.h"
#include "ui/mosaic/channel_tile.h"
#include "ui/mosaic/mosaic_page.h"
#include "ui/mosaic/mosaic_wall.h"
#include "ui/mosaic/still_view.h"

#include "common/bench_session.h"
#include "common/process_memory.h"
#include "dev_server.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <functional>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;

using corvane::bench::spinUntil;

namespace {

const QSize kWindow(1100, 760);
constexpr int kChannels = 2000;
constexpr int kEventsPerFrame = 2;
constexpr int kScrollStep = 40;
constexpr int kWallChannels = 10000;

struct Fixture : corvane::bench::BenchSession {
    ui::MosaicPage *page = nullptr;
    QImage frame{kWindow, QImage::Format_ARGB32_Premultiplied};
    QList<QPair<QRect, QImage>> cachedTiles; // the floor's input
    int eventCounter = 0;

    static corvane::devserver::DevServerOptions options()
    {
        corvane::devserver::DevServerOptions o;
        o.port = 0;
        o.channels = kChannels;
        o.bundles = 8;
        return o;
    }

    Fixture()
        : BenchSession(options())
    {
        // Every still fetched once first, as after a while on the page (the cache keeps only
        // what is shown and a bounded margin of them; the server has made every picture).
        for (const auto &channel : portal->channels())
            portal->stills()->ensure(QString::fromStdString(channel->id()),
                                     channel->still_version());
        spinUntil([this] {
            return portal->stills()->inFlight() == 0 && portal->stills()->queued() == 0;
        });
        page = new ui::MosaicPage(portal.get(), &navigation);
        page->resize(kWindow);
        page->show();
        waitForPictures();
        for (ui::ChannelTile *tile : page->grid()->liveTiles()) {
            const QRect box(tile->mapTo(page, QPoint(0, 0)), tile->size());
            if (box.intersects(page->rect()))
                cachedTiles.append({box, tile->grab().toImage()});
        }
    }
    ~Fixture() { delete page; }

    void waitForPictures()
    {
        spinUntil([this] {
            const auto tiles = page->grid()->liveTiles();
            return std::all_of(tiles.begin(), tiles.end(),
                               [](auto *t) { return t->stillView()->hasPicture(); });
        });
    }

    void render()
    {
        frame.fill(Qt::transparent);
        page->render(&frame);
    }

    void scroll()
    {
        QScrollBar *bar = page->grid()->verticalScrollBar();
        const int next = bar->value() + kScrollStep;
        bar->setValue(next > bar->maximum() ? 0 : next);
        // Pictures decoded for the tiles that came into view are delivered here.
        QCoreApplication::processEvents();
    }

    // A live event for a channel in view: its health flips between working and having problems.
    void applyEvent()
    {
        const auto tiles = page->grid()->liveTiles();
        if (tiles.isEmpty())
            return;
        const auto &channel = tiles[eventCounter % tiles.size()]->channel();
        care::PortalEvent event;
        *event.mutable_channel() = *channel;
        event.mutable_channel()->set_health(
            channel->health() == care::HEALTH_OK ? care::HEALTH_DEGRADED : care::HEALTH_OK);
        ++eventCounter;
        portal->applyEvent(event);
    }

    void paintFloor()
    {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        for (const auto &[box, image] : std::as_const(cachedTiles))
            painter.drawImage(box.topLeft(), image);
    }
};

// A wall of 10,000 channels in a window of the mosaic's size, with pages that turn only when told.
struct WallFixture : corvane::bench::BenchSession {
    ui::MosaicWall *wall = nullptr;
    QImage frame{kWindow, QImage::Format_ARGB32_Premultiplied};

    static corvane::devserver::DevServerOptions options()
    {
        corvane::devserver::DevServerOptions o;
        o.port = 0;
        o.channels = kWallChannels;
        o.bundles = 8;
        return o;
    }

    WallFixture()
        : BenchSession(options())
    {
        wall = new ui::MosaicWall(portal.get(), ui::MosaicSelection{});
        wall->resize(kWindow);
        wall->show();
        wall->setTurnSeconds(0);
        settle();
    }
    ~WallFixture() { delete wall; }

    // Between turns, not timed: the page shown has its pictures and the next page's are decoded,
    // as they are after the seconds a page shows.
    void settle()
    {
        spinUntil([this] {
            const state::StillCache *stills = portal->stills();
            const auto tiles = wall->pageTiles();
            return stills->inFlight() == 0 && stills->queued() == 0 && stills->decodesPending() == 0
                   && std::all_of(tiles.begin(), tiles.end(),
                                  [](auto *t) { return t->stillView()->hasPicture(); });
        });
    }

    // As a scroll frame: the turn with the event-loop turn that paints it, then the whole wall
    // rendered. Its paint stays in this frame instead of the mosaic's next one.
    void turn()
    {
        wall->turnTo(wall->page() + 1);
        QCoreApplication::processEvents();
        frame.fill(Qt::transparent);
        wall->render(&frame);
    }
};

WallFixture *wallFixture()
{
    static WallFixture *f = new WallFixture;
    return f;
}

// CPU time of this thread (the GUI thread), in nanoseconds: on a machine shared with other work
// it moves less than the wall clock. Work handed to other threads is not in it.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

Fixture *fixture()
{
    static Fixture *f = new Fixture;
    return f;
}

struct Floor {
    double wallNs = 0;
    double cpuNs = 0;
};

const Floor &floorNs()
{
    static const Floor floor = [] {
        Fixture *f = fixture();
        f->paintFloor();
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu = threadCpuNs();
        constexpr int frames = 300;
        for (int i = 0; i < frames; ++i)
            f->paintFloor();
        return Floor{double(timer.nsecsElapsed()) / frames, double(threadCpuNs() - cpu) / frames};
    }();
    return floor;
}

void report(benchmark::State &state, qint64 totalNs, qint64 cpuNs, qint64 frames)
{
    const double perFrame = frames ? double(totalNs) / double(frames) : 0;
    const double cpuPerFrame = frames ? double(cpuNs) / double(frames) : 0;
    state.counters["frame_ms"] = perFrame / 1e6;
    state.counters["floor_ms"] = floorNs().wallNs / 1e6;
    state.counters["x_floor"] = perFrame / floorNs().wallNs;
    state.counters["cpu_ms"] = cpuPerFrame / 1e6;
    state.counters["x_floor_cpu"] = cpuPerFrame / floorNs().cpuNs;
    state.counters["tiles"] = double(fixture()->cachedTiles.size());
}

void BM_Floor(benchmark::State &state)
{
    Fixture *f = fixture();
    for (auto _ : state)
        f->paintFloor();
    state.counters["tiles"] = double(f->cachedTiles.size());
}

// What one timed frame does, in this order.
struct Frame {
    int events = 0;      // live channel events applied first
    bool scroll = false; // the grid scrolled by kScrollStep, with the event-loop turn that paints
    bool render = false; // the whole page rendered, as a screenshot would
};

void measureFrames(benchmark::State &state, const Frame &frame)
{
    Fixture *f = fixture();
    QElapsedTimer timer;
    qint64 total = 0, cpu = 0, frames = 0;
    for (auto _ : state) {
        timer.start();
        const qint64 cpuStart = threadCpuNs();
        for (int i = 0; i < frame.events; ++i)
            f->applyEvent();
        if (frame.scroll)
            f->scroll();
        if (frame.render)
            f->render();
        total += timer.nsecsElapsed();
        cpu += threadCpuNs() - cpuStart;
        ++frames;
    }
    report(state, total, cpu, frames);
}

void BM_FirstFrame(benchmark::State &state)
{
    fixture()->page->grid()->verticalScrollBar()->setValue(0);
    measureFrames(state, {.render = true});
}

void BM_ScrollFrame(benchmark::State &state)
{
    measureFrames(state, {.scroll = true, .render = true});
}

void BM_ScrollFrameWithEvents(benchmark::State &state)
{
    measureFrames(state, {.events = kEventsPerFrame, .scroll = true, .render = true});
}

// The frame as the program makes it on screen: the scroll and the event-loop turn that paints the
// window (the tiles that came into view; the rest of the grid is moved, not painted again). The
// two benchmarks above also render the whole page on top of that.
void BM_ScrollFrameOnScreen(benchmark::State &state)
{
    measureFrames(state, {.events = int(state.range(0)), .scroll = true});
}

// A page turn of the wall (its tiles take the next page's channels, and the whole wall is rendered)
// against a scroll frame of the mosaic with the whole page rendered, taken in turn with it.
void BM_WallPageTurn(benchmark::State &state)
{
    Fixture *mosaic = fixture();
    WallFixture *w = wallFixture();
    QElapsedTimer timer;
    qint64 turnNs = 0, scrollNs = 0, turnCpu = 0, scrollCpu = 0, turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->settle();
        state.ResumeTiming();
        timer.start();
        qint64 cpu = threadCpuNs();
        w->turn();
        turnNs += timer.nsecsElapsed();
        turnCpu += threadCpuNs() - cpu;
        timer.start();
        cpu = threadCpuNs();
        mosaic->scroll();
        mosaic->render();
        scrollNs += timer.nsecsElapsed();
        scrollCpu += threadCpuNs() - cpu;
        ++turns;
    }
    const double n = double(std::max<qint64>(1, turns));
    state.counters["turn_ms"] = double(turnNs) / n / 1e6;
    state.counters["scroll_frame_ms"] = double(scrollNs) / n / 1e6;
    state.counters["x_scroll_frame"] = double(turnNs) / double(std::max<qint64>(1, scrollNs));
    state.counters["x_scroll_frame_cpu"] = double(turnCpu) / double(std::max<qint64>(1, scrollCpu));
    state.counters["tiles"] = double(w->wall->pageTiles().size());
    state.counters["pages"] = double(w->wall->pageCount());
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrameWithEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrameOnScreen)->Arg(0)->Arg(kEventsPerFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallPageTurn)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    // The wall remembers its interval: in a folder of this run's own, not the person's settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Fixture *f = fixture();
    const state::StillCache *stills = f->portal->stills();
    // Decoded pictures: the tiles' (shared with the cache while they show them) and the cache's
    // own for the rows ahead.
    qint64 decodedBytes = 0;
    int tilesWithPicture = 0;
    for (ui::ChannelTile *tile : f->page->grid()->liveTiles()) {
        decodedBytes += tile->stillView()->image().sizeInBytes();
        tilesWithPicture += tile->stillView()->hasPicture();
    }
    std::printf("stills held: %lld pictures, %lld compressed bytes (%lld of them spare), %lld "
                "decoded in the cache; %d tiles with a decoded picture, %lld bytes; "
                "memory: peak (VmHWM) %s, now (VmRSS) %s\n",
                static_cast<long long>(stills->heldPictures()),
                static_cast<long long>(stills->heldBytes()),
                static_cast<long long>(stills->spareBytes()),
                static_cast<long long>(stills->decodedPictures()), tilesWithPicture,
                static_cast<long long>(decodedBytes),
                qPrintable(corvane::bench::processMemoryText("VmHWM")),
                qPrintable(corvane::bench::processMemoryText("VmRSS")));
    benchmark::Shutdown();
    return 0;
}
