// The fuzz target's first inputs: the development server's own replies, one Replies message per
// file, for a few tenants (sizes, connection states, figures it does not know, a projection) and
// with the live events its writes send.
//   make_corpus DIR
#include "replies.pb.h"

#include "portal_model.h"
#include "sample_data.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

namespace care = corvane::care::v1;
using corvane::devserver::PortalData;
using corvane::devserver::PortalModel;
using corvane::devserver::SampleOptions;

// One row of the table in main() and one file of the corpus. The rows are filled by position, so
// moving a field here means moving its value in every row.
struct Tenant {
    std::string name;
    SampleOptions options;
    std::string unknownFigure; // empty: every figure known
    bool projection = false;
    care::AnalyticsGroup group = care::ANALYTICS_GROUP_BUNDLE;
    std::uint32_t choices = 0;
};

// Asks a fresh model for its replies first and makes the writes last, so the stored replies show
// the state before the writes and the events then carry the changes.
corvane::fuzz::Replies repliesOf(const Tenant &tenant)
{
    PortalData data = corvane::devserver::makeSampleData(tenant.options);
    if (!tenant.unknownFigure.empty())
        corvane::devserver::markFigureUnknown(data, tenant.unknownFigure);
    corvane::devserver::setProjection(data, tenant.projection);

    corvane::fuzz::Replies replies;
    // The callback holds `replies` by reference, so `replies` is declared first: locals go in
    // reverse order and it outlives the model. `data` is moved away here, so changes to it belong
    // above this line.
    PortalModel model(std::move(data), [&replies](const care::PortalEvent &event) {
        *replies.add_events() = event;
    });
    corvane::devserver::Caller caller{"Dana Cruz", {"network-owner"}, "tenant-1"};

    model.overview(caller, *replies.mutable_overview());
    model.listChannels({}, *replies.mutable_channels());
    model.listBundles(*replies.mutable_bundles());
    model.configuration(*replies.mutable_configuration());
    model.connection(*replies.mutable_connection());
    model.listTickets({}, *replies.mutable_tickets());
    // Index 0 of an empty list is out of range, so a tenant with no bundles leaves this field
    // unset.
    if (replies.bundles().bundles_size() > 0)
        *replies.mutable_saved_bundle() = replies.bundles().bundles(0);
    // Asking by the first listed id names a ticket the model has just reported; with no tickets
    // the field stays unset.
    if (replies.tickets().tickets_size() > 0) {
        care::GetTicketRequest request;
        request.set_id(replies.tickets().tickets(0).id());
        model.ticket(request, *replies.mutable_ticket());
    }
    care::GetActivationsRequest activations;
    // The period runs from 1 to 4 and skips the enum's zero. For example, 0x10102 leaves remainder
    // 2 and gives period 3, while 0x304 leaves 0 and gives period 1. The five rows in main() reach
    // all four periods.
    activations.set_period(care::ActivationsPeriod(1 + tenant.choices % 4));
    model.activations(activations, *replies.mutable_activations());
    care::GetAnalyticsRequest analytics;
    analytics.set_period(care::ANALYTICS_PERIOD_WEEK);
    analytics.set_group(tenant.group);
    model.analytics(analytics, *replies.mutable_analytics());
    model.benchmarks({}, *replies.mutable_benchmarks());
    model.channelValue({}, *replies.mutable_channel_values());
    care::ListNewsRequest news;
    news.set_period(care::NEWS_PERIOD_WEEK);
    model.listNews(news, *replies.mutable_news());
    model.weeklySummary({}, *replies.mutable_summary());
    model.assistant(*replies.mutable_assistant());
    care::AskRequest ask;
    ask.set_question("Which channels are off air?");
    std::vector<care::AskChunk> chunks;
    grpc::Status ending;
    model.answer(ask, chunks, ending);
    for (const auto &chunk : chunks)
        *replies.add_chunks() = chunk;

    // Writes made while the portal watches: their events follow the load.
    if (replies.channels().channels_size() > 1) {
        // Two channels are written, hence the guard. The ids come from the stored list, whose
        // health values stay as they were before these writes.
        model.setChannelHealth(replies.channels().channels(1).id(), care::HEALTH_OFF_AIR,
                               "No signal from the satellite.");
        model.setChannelHealth(replies.channels().channels(0).id(), care::HEALTH_DEGRADED,
                               "Picture breaks up & freezes.");
    }
    // Outside the guard, so it runs for a tenant of any size. The connection reply stored above
    // keeps the earlier state.
    model.setConnectionState("relay-down");
    replies.set_choices(tenant.choices);
    return replies;
}

} // namespace

// Exits with 2 on wrong usage and with 1 at the first file that cannot be written; files finished
// before that stay.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::int64_t now = 1'796'000'000; // a fixed clock: the same corpus every time
    std::vector<Tenant> tenants = {
        {"sample", {.seed = 1, .now = now}, {}, false, care::ANALYTICS_GROUP_BUNDLE, 0x20001},
        {"small",
         {.seed = 2, .channels = 3, .bundles = 1, .now = now},
         {},
         true,
         care::ANALYTICS_GROUP_HOUR_OF_DAY,
         0x10102},
        {"tickets",
         {.seed = 3, .now = now, .tickets = 40},
         "trend",
         false,
         care::ANALYTICS_GROUP_CHANNEL,
         0x40203},
        {"stale",
         {.seed = 4, .now = now, .connection = {"stale", "cert-expiring"}},
         "history",
         true,
         care::ANALYTICS_GROUP_BUNDLE,
         0x304},
        {"maintenance",
         {.seed = 5,
          .channels = 60,
          .bundles = 6,
          .now = now,
          .connection = {"maintenance-now", "relay-never-seen"}},
         "reasons",
         false,
         care::ANALYTICS_GROUP_HOUR_OF_DAY,
         0x20405},
    };
    for (const Tenant &tenant : tenants) {
        // The tenant's name is the file name, so two rows with one name would leave only the later
        // file. DIR has to exist already, as opening a stream creates no directories.
        const std::string path = dir + "/" + tenant.name;
        std::ofstream out(path, std::ios::binary);
        // A stream that failed to open also makes this return false, so no separate check of the
        // open is needed.
        if (!repliesOf(tenant).SerializeToOstream(&out)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
