#pragma once

#include "corvane/care/v1/care.pb.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane::devserver {

namespace care = corvane::care::v1;

// Everything the care service serves for its one sample tenant. The records are the wire messages;
// bundles hold no channels here (they are filled in from `channels` when sent).
struct PortalData {
    std::int64_t now = 0; // seconds since the epoch the sample data is built around
    std::string tenantId;
    std::string tenantName;
    std::vector<care::Bundle> bundles;
    std::vector<care::Channel> channels; // every channel, bundle by bundle
    std::int64_t lineupVersion = 1;      // ListChannelsResponse.version
    care::Configuration configuration;
    std::string logoPng;
    care::Connection connection;
    std::vector<care::Ticket> tickets;
    int nextTicketNumber = 1;
    std::map<int, care::Activations> activations; // by ActivationsPeriod
    care::Benchmarks benchmarks;
    std::vector<care::ChannelValue> channelValues;
    std::vector<care::NewsItem> news;
    care::WeeklySummary weeklySummary;
    care::Assistant assistant;
    std::uint64_t seed = 1;    // for figures made on request (analytics)
    bool homesNowKnown = true; // Analytics.homesNowKnown of every analytics reply

    care::Channel *channel(const std::string &id);
    care::Bundle *bundle(const std::string &id);
    care::Ticket *ticket(const std::string &id);
    const care::Channel *channel(const std::string &id) const;
    const care::Bundle *bundle(const std::string &id) const;
    const care::Ticket *ticket(const std::string &id) const;
};

} // namespace corvane::devserver
