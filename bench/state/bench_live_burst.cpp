// A burst of 10,000 live channel events while the mosaic of 10,000 channels is shown, against the
// floor of one full frame of the same page in the same run:
// - through the watch: a thread pushes the events into the development server's Watch stream as
//   fast as it can; the window keeps running its loop. Reports the longest turn of the event loop
//   (the longest time the window could not answer) and the resident memory before and after.
// - in one turn: the 10,000 events handed to Portal::applyEvent at once, then the page's reaction,
//   as one turn (the worst case of a burst that arrives all together).
// A third of the events go to channels whose tiles are in view; events repeat channels, so
// several touch the same record within a turn.
//   bench_live_burst -platform offscreen --benchmark_repetitions=3
#include "state/navigation.h"
#include "state/portal.h"
#include "ui/mosaic/channel_tile.h"
#include "ui/mosaic/mosaic_page.h"

#include "common/bench_session.h"
#include "common/process_memory.h"
#include "dev_server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace state = corvane::state;
namespace ui = corvane::ui;

using corvane::bench::spinUntil;

namespace {

const QSize kWindow(1100, 760);
constexpr int kChannels = 10000;
constexpr int kBundles = 100;
constexpr int kEvents = 10000;

// Resident and peak memory of this process, in MiB.
double memoryMiB(const char *field)
{
    return double(corvane::bench::processMemoryKb(field)) / 1024.0;
}

// This thread's processor time, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest stretch between two turns of the event loop while it runs: a zero-interval timer
// fires once per turn. Also the most processor time the window's thread spent in one turn: on a
// busy machine (the development server's threads share it) a turn can be long on the clock only
// because the thread had to wait for a processor.
struct TurnProbe {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastCpu = 0;
    qint64 longest = 0;
    qint64 longestCpu = 0;
    int turns = 0;

    TurnProbe()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            longest = std::max(longest, now - last);
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            last = now;
            lastCpu = cpu;
            ++turns;
        });
    }
    void start()
    {
        longest = 0;
        longestCpu = 0;
        turns = 0;
        clock.start();
        last = 0;
        lastCpu = threadCpuNs();
        timer.start();
    }
    void stop() { timer.stop(); }
};

struct Fixture : corvane::bench::BenchSession {
    QWidget window;
    ui::MosaicPage *page = nullptr;
    QStringList inView;
    int round = 0;

    static corvane::devserver::DevServerOptions options()
    {
        corvane::devserver::DevServerOptions o;
        o.port = 0;
        o.channels = kChannels;
        o.bundles = kBundles;
        return o;
    }

    Fixture()
        : BenchSession(options())
    {
        page = new ui::MosaicPage(portal.get(), &navigation, &window);
        window.resize(kWindow);
        page->resize(kWindow);
        window.show();
        spinUntil([] { return false; }, 300); // first paints, pictures asked for
        for (ui::ChannelTile *tile : page->grid()->liveTiles())
            inView.append(tile->channelId());
        std::sort(inView.begin(), inView.end());
    }

    // The kEvents events of the next round.
    std::vector<care::PortalEvent> nextBurst()
    {
        ++round;
        std::vector<care::PortalEvent> events;
        events.reserve(kEvents);
        for (int i = 0; i < kEvents; ++i)
            events.push_back(event(i));
        return events;
    }

    // Event i of a round: a health flip, every third one for a channel in view. The last event
    // of the round carries a mark, so the receiver knows when the burst has arrived.
    care::PortalEvent event(int i) const
    {
        const QString id = i % 3 == 0 ? inView.at((i / 3) % inView.size())
                                      : QStringLiteral("ch-%1").arg((i * 7) % kChannels + 1);
        const auto current = portal->channelById(id);
        care::PortalEvent e;
        *e.mutable_channel() = current ? *current : care::Channel();
        e.mutable_channel()->set_id(id.toStdString());
        e.mutable_channel()->set_health((i + round) % 2 ? care::HEALTH_DEGRADED : care::HEALTH_OK);
        if (i == kEvents - 1)
            e.mutable_channel()->set_reason("burst " + std::to_string(round));
        return e;
    }

    bool arrived() const
    {
        const auto last = portal->channelById(
            QString::fromStdString(event(kEvents - 1).channel().id()));
        return last && last->reason() == "burst " + std::to_string(round);
    }
};

Fixture *fixture()
{
    static Fixture *f = new Fixture;
    return f;
}

// The floor: one full frame of the page as it stands.
double frameFloorNs()
{
    static const double ns = [] {
        Fixture *f = fixture();
        QElapsedTimer timer;
        constexpr int frames = 20;
        timer.start();
        for (int i = 0; i < frames; ++i)
            f->window.repaint();
        return double(timer.nsecsElapsed()) / frames;
    }();
    return ns;
}

void report(benchmark::State &state, qint64 longestNs, double totalNs)
{
    state.counters["longest_turn_ms"] = double(longestNs) / 1e6;
    state.counters["frame_floor_ms"] = frameFloorNs() / 1e6;
    state.counters["x_floor"] = double(longestNs) / frameFloorNs();
    state.counters["burst_ms"] = totalNs / 1e6;
}

void BM_IdleTurns(benchmark::State &state)
{
    Fixture *f = fixture();
    TurnProbe probe;
    for (auto _ : state) {
        probe.start();
        spinUntil([] { return false; }, 500);
        probe.stop();
    }
    report(state, probe.longest, 5e8);
    state.counters["turns"] = probe.turns;
    state.counters["longest_turn_cpu_ms"] = double(probe.longestCpu) / 1e6;
    benchmark::DoNotOptimize(f);
}

void BM_BurstThroughWatch(benchmark::State &state)
{
    Fixture *f = fixture();
    TurnProbe probe;
    qint64 longest = 0;
    double total = 0;
    double rssBefore = 0, rssAfter = 0;
    for (auto _ : state) {
        const std::vector<care::PortalEvent> events = f->nextBurst();
        spinUntil([] { return false; }, 200); // settle
        rssBefore = memoryMiB("VmRSS");
        QElapsedTimer timer;
        timer.start();
        probe.start();
        // How long the longest notification took, and how many records it told.
        qint64 toldStart = -1, longestTold = 0;
        int toldNow = 0, mostTold = 0, notifications = 0;
        QElapsedTimer toldClock;
        toldClock.start();
        const auto first = QObject::connect(f->portal.get(), &state::Portal::channelChanged, [&] {
            if (toldStart < 0)
                toldStart = toldClock.nsecsElapsed();
            ++toldNow;
        });
        const auto last = QObject::connect(f->portal.get(), &state::Portal::changed, [&] {
            if (toldStart >= 0)
                longestTold = std::max(longestTold, toldClock.nsecsElapsed() - toldStart);
            mostTold = std::max(mostTold, toldNow);
            toldStart = -1;
            toldNow = 0;
            ++notifications;
        });
        std::atomic<bool> pushed = false;
        std::thread pusher([&] {
            for (const auto &event : events)
                f->server.pushEvent(event);
            pushed = true;
        });
        const bool done = spinUntil([f] { return f->arrived(); }, 60000);
        total = double(timer.nsecsElapsed());
        spinUntil([] { return false; }, 100); // the frames after the last event
        probe.stop();
        pusher.join();
        if (!done)
            state.SkipWithError("the burst did not arrive");
        longest = probe.longest;
        rssAfter = memoryMiB("VmRSS");
        QObject::disconnect(first);
        QObject::disconnect(last);
        state.counters["longest_told_ms"] = double(longestTold) / 1e6;
        state.counters["most_told"] = mostTold;
        state.counters["notifications"] = notifications;
    }
    report(state, longest, total);
    state.counters["turns"] = probe.turns;
    state.counters["longest_turn_cpu_ms"] = double(probe.longestCpu) / 1e6;
    state.counters["rss_before_MiB"] = rssBefore;
    state.counters["rss_after_MiB"] = rssAfter;
    state.counters["peak_MiB"] = memoryMiB("VmHWM");
}

void BM_BurstInOneTurn(benchmark::State &state)
{
    Fixture *f = fixture();
    qint64 longest = 0, applied = 0, told = 0;
    double rssBefore = 0, rssAfter = 0;
    for (auto _ : state) {
        const std::vector<care::PortalEvent> events = f->nextBurst();
        spinUntil([] { return false; }, 200);
        rssBefore = memoryMiB("VmRSS");
        QElapsedTimer timer;
        timer.start();
        for (const auto &event : events)
            f->portal->applyEvent(event);
        applied = timer.nsecsElapsed();
        QCoreApplication::sendPostedEvents(f->portal.get(), QEvent::MetaCall); // the notification
        told = timer.nsecsElapsed() - applied;
        QCoreApplication::sendPostedEvents(); // whatever else the turn holds
        f->window.repaint();
        longest = timer.nsecsElapsed();
        rssAfter = memoryMiB("VmRSS");
    }
    report(state, longest, double(longest));
    state.counters["apply_ms"] = double(applied) / 1e6;
    state.counters["told_ms"] = double(told) / 1e6;
    state.counters["rss_before_MiB"] = rssBefore;
    state.counters["rss_after_MiB"] = rssAfter;
    state.counters["peak_MiB"] = memoryMiB("VmHWM");
}

BENCHMARK(BM_IdleTurns)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstThroughWatch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstInOneTurn)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete fixture();
    return 0;
}
