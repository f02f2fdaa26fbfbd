// Frame cost of the mosaic with 2,000 channels and their pictures loaded, against the floor of
// painting the same number of cached tile images with a bare QPainter in the same run:
// the first frame, a scroll frame, and a scroll frame that also applies live channel events at
// 100 per second (two per frame at 60 frames per second). Prints the stills' compressed bytes
// and the process's peak memory at the end.
//   bench_mosaic -platform offscreen
#include "api/endpoint.h"
#include "api/grpc_care_api.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/still_cache.h"
#include "state/timing.h"
#include "ui/channel_tile.h"
#include "ui/mosaic_page.h"
#include "ui/still_view.h"

#include "common/bench_session.h"
#include "dev_server.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <cstdio>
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

struct Fixture : corvane::bench::BenchSession {
    state::Navigation navigation;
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
        // Every still in the cache first, as after a while on the page.
        for (const auto &channel : portal->channels())
            portal->stills()->ensure(QString::fromStdString(channel->id()),
                                     channel->still_version());
        spinUntil([this] {
            for (const auto &channel : portal->channels())
                if (portal->stills()
                        ->listenable(QString::fromStdString(channel->id()))
                        ->jpeg()
                        .isEmpty())
                    return false;
            return true;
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

Fixture *fixture()
{
    static Fixture *f = new Fixture;
    return f;
}

double floorNs()
{
    static const double ns = [] {
        Fixture *f = fixture();
        f->paintFloor();
        QElapsedTimer timer;
        timer.start();
        constexpr int frames = 300;
        for (int i = 0; i < frames; ++i)
            f->paintFloor();
        return double(timer.nsecsElapsed()) / frames;
    }();
    return ns;
}

void report(benchmark::State &state, qint64 totalNs, qint64 frames)
{
    const double perFrame = frames ? double(totalNs) / double(frames) : 0;
    state.counters["frame_ms"] = perFrame / 1e6;
    state.counters["floor_ms"] = floorNs() / 1e6;
    state.counters["x_floor"] = perFrame / floorNs();
    state.counters["tiles"] = double(fixture()->cachedTiles.size());
}

void BM_Floor(benchmark::State &state)
{
    Fixture *f = fixture();
    for (auto _ : state)
        f->paintFloor();
    state.counters["tiles"] = double(f->cachedTiles.size());
}

void BM_FirstFrame(benchmark::State &state)
{
    Fixture *f = fixture();
    f->page->grid()->verticalScrollBar()->setValue(0);
    QElapsedTimer timer;
    qint64 total = 0, frames = 0;
    for (auto _ : state) {
        timer.start();
        f->render();
        total += timer.nsecsElapsed();
        ++frames;
    }
    report(state, total, frames);
}

void BM_ScrollFrame(benchmark::State &state)
{
    Fixture *f = fixture();
    QElapsedTimer timer;
    qint64 total = 0, frames = 0;
    for (auto _ : state) {
        timer.start();
        f->scroll();
        f->render();
        total += timer.nsecsElapsed();
        ++frames;
    }
    report(state, total, frames);
}

void BM_ScrollFrameWithEvents(benchmark::State &state)
{
    Fixture *f = fixture();
    QElapsedTimer timer;
    qint64 total = 0, frames = 0;
    for (auto _ : state) {
        timer.start();
        for (int i = 0; i < kEventsPerFrame; ++i)
            f->applyEvent();
        f->scroll();
        f->render();
        total += timer.nsecsElapsed();
        ++frames;
    }
    report(state, total, frames);
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollFrameWithEvents)->Unit(benchmark::kMillisecond);

QString peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("unknown");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Fixture *f = fixture();
    qint64 stillBytes = 0;
    int withPicture = 0;
    for (const auto &channel : f->portal->channels()) {
        const qsizetype size
            = f->portal->stills()->listenable(QString::fromStdString(channel->id()))->jpeg().size();
        stillBytes += size;
        withPicture += size > 0;
    }
    std::printf("stills held: %d pictures, %lld compressed bytes; peak memory (VmHWM): %s\n",
                withPicture, static_cast<long long>(stillBytes), qPrintable(peakMemory()));
    benchmark::Shutdown();
    return 0;
}
