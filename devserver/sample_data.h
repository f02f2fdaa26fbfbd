#pragma once

#include "portal_data.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace corvane::devserver {

struct SampleOptions {
    std::uint64_t seed = 1;
    int channels = 24;
    int bundles = 4;
    std::int64_t now = 0; // seconds since the epoch
};

// The sample tenant: same options, same data.
PortalData makeSampleData(const SampleOptions &options);

// Analytics are made on request from the channels, the same way each time.
care::Analytics makeAnalytics(const PortalData &data, care::AnalyticsPeriod period,
                              care::AnalyticsGroup group, const std::string &bundleId,
                              const std::string &channelId);

google::protobuf::Timestamp timestamp(std::int64_t seconds);

// The figures of activations and analytics that the service can be told it does not know, so that
// every "not available" branch of the app can be seen: active-now, devices, paused, history,
// series-active, growth, churn, trend, packages, package-added, package-removed, reasons,
// watching-now. Applies to the figures of every period; false for a name not in the list.
bool markFigureUnknown(PortalData &data, const std::string &figure);
const std::vector<std::string> &unknownFigureNames();
// Turns the projection of every period's trend on (three points ahead) or off.
void setProjection(PortalData &data, bool on);

// A small deterministic generator (std distributions differ between libraries).
class SampleRandom {
public:
    explicit SampleRandom(std::uint64_t seed)
        : _engine(seed)
    {}
    SampleRandom(std::uint64_t seed, const std::string &key);
    int range(int low, int high); // inclusive
    double unit();                // [0, 1)
    double between(double low, double high) { return low + (high - low) * unit(); }

private:
    std::mt19937_64 _engine;
};

} // namespace corvane::devserver
