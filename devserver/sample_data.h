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
    std::int64_t now = 0;                // seconds since the epoch
    int tickets = 0;                     // more than the sample's seven tickets: that many in all
    std::vector<std::string> connection; // connection states, see applyConnectionState
};

// The sample tenant: same options, same data.
PortalData makeSampleData(const SampleOptions &options);

// Puts the connection into one state the connection page tells apart: "stale", "relay-down",
// "relay-never-seen", "cert-expiring" (in 12 days), "cert-expired" (3 days ago), "cert-unknown",
// "maintenance-now" (a maintenance running now, without an end), "no-announcements".
// False for an unknown state (nothing changes).
bool applyConnectionState(PortalData &data, const std::string &state);
const std::vector<std::string> &connectionStates();

// Fills the tenant up to `count` tickets (the sample's seven first), the same way each time.
void addTickets(PortalData &data, int count);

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
