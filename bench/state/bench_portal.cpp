// Portal with 2,000 channels in 50 bundles: one live channel event, a burst of 10,000, a full
// load's apply step and channelsOf(""), against copying the channel list once (the floor). Compare in one run:
//   bench_portal --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "fakes/fake_care_api.h"
#include "fakes/fake_portal.h"
#include "fakes/wait.h"

#include "state/portal.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace api = corvane::api;
namespace care = corvane::care::v1;
using corvane::state::Portal;
using corvane::testing::FakeCareApi;

namespace {

constexpr int kChannels = 2000;
constexpr int kBundles = 50;

struct LoadedPortal : corvane::testing::FakePortal {
    LoadedPortal()
    {
        for (int b = 0; b < kBundles; ++b)
            api->bundles.add_bundles()->set_id("bundle-" + std::to_string(b));
        for (int c = 0; c < kChannels; ++c) {
            auto *channel = api->channels.add_channels();
            channel->set_id("ch-" + std::to_string(c));
            channel->set_name("Channel " + std::to_string(c));
            channel->set_bundle_id("bundle-" + std::to_string(c % kBundles));
            channel->set_number(kChannels - c);
        }
        corvane::testing::wait(portal.reload());
    }
};

LoadedPortal &loaded()
{
    static LoadedPortal instance;
    return instance;
}

void CopyChannelListFloor(benchmark::State &state)
{
    const auto &channels = loaded().portal.channels();
    for (auto _ : state) {
        api::SharedList<care::Channel> copy = channels;
        copy.detach();
        benchmark::DoNotOptimize(copy.data());
    }
}

void ApplyOneChannelEvent(benchmark::State &state)
{
    auto &portal = loaded().portal;
    care::PortalEvent event;
    int i = 0;
    for (auto _ : state) {
        auto *channel = event.mutable_channel();
        channel->set_id("ch-" + std::to_string(i++ % kChannels)); // spread over the whole list
        channel->set_health(care::HEALTH_DEGRADED);
        portal.applyEvent(event);
        // The portal's notifications, if queued. (Only this unfiltered form clears the queue of
        // what it delivered; a filtered one leaves it growing.)
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations());
}

// 10,000 events spread over every channel (each touched five times), handed over in one turn,
// then the turn's notifications: per event.
void ApplyBurstOfEvents(benchmark::State &state)
{
    auto &portal = loaded().portal;
    constexpr int kBurst = 10000;
    std::vector<care::PortalEvent> events(kBurst);
    for (int i = 0; i < kBurst; ++i) {
        auto *channel = events[size_t(i)].mutable_channel();
        channel->set_id("ch-" + std::to_string(i % kChannels));
        channel->set_bundle_id("bundle-" + std::to_string((i % kChannels) % kBundles));
        channel->set_number(kChannels - i % kChannels);
        channel->set_health(i % 2 ? care::HEALTH_DEGRADED : care::HEALTH_OK);
    }
    for (auto _ : state) {
        for (const auto &event : events)
            portal.applyEvent(event);
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void FullLoadApply(benchmark::State &state)
{
    auto &fixture = loaded();
    for (auto _ : state)
        corvane::testing::wait(fixture.portal.reload()); // six replies from memory, then applied
}

void ChannelsOfAll(benchmark::State &state)
{
    auto &portal = loaded().portal;
    for (auto _ : state)
        benchmark::DoNotOptimize(portal.channelsOf(QString()).size());
}

} // namespace

BENCHMARK(CopyChannelListFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(ApplyOneChannelEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(ApplyBurstOfEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(FullLoadApply)->Unit(benchmark::kMillisecond);
BENCHMARK(ChannelsOfAll)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
