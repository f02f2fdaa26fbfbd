/*
 * Fills an in-memory portal with invented but repeatable data for a demo television tenant, and
 * derives viewing figures from it on request. makeSampleData runs the builders in turn, and each
 * writes its part of one PortalData; the later ones read what the earlier ones left there, above
 * all the channels. The line-up, the activations and the channel values draw from one shared
 * generator in that order, while extra tickets and analytics seed their own from a key. Times are
 * offsets from data.now in Unix seconds, so the same options give the same result. The remaining
 * functions change finished data to show special cases such as a stale connection or an unknown
 * figure.
 */
#include "sample_data.h"

#include "stills.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace corvane::devserver {

namespace {

// Days are plain 86400-second steps in Unix time, so subtracting now % kDay from now gives
// midnight UTC, not local midnight.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

const std::array<const char *, 8> kBundleNames = {"Basic",       "Family", "Sport", "Cinema",
                                                  "News & Docs", "Kids",   "Music", "World"};

// The order matters: buildLineup gives special cases to fixed positions, and other sample texts
// refer to them. Position 2, Sport One, is the channel set off air, and a starter question of the
// assistant asks why.
const std::array<const char *, 48> kChannelNames
    = {"Corvane One",    "City News",      "Sport One",     "Movie Max",     "Kids Planet",
       "Nature HD",      "Music Box",      "History Now",   "Travel Time",   "Comedy Central Plus",
       "Drama House",    "Science Lab",    "Food Channel",  "World News 24", "Sport Two",
       "Cinema Classic", "Cartoon Corner", "Home & Garden", "Auto Motor",    "Fashion TV",
       "Tennis Live",    "Golf Channel",   "Racing Plus",   "Cinema Action", "Family Films",
       "Teen Zone",      "Jazz Radio",     "Pop Hits",      "Country Roads", "Documentary One",
       "Business Today", "Weather Live",   "Regional East", "Regional West", "Parliament TV",
       "Shopping Plus",  "Quiz Time",      "Retro TV",      "Crime Files",   "Wild Life",
       "Ocean View",     "Space Channel",  "Arts Live",     "Opera House",   "Classic Rock",
       "Football Plus",  "Cycling TV",     "Winter Sports"};

// Ids count from 1 while indexes count from 0, so index 0 becomes ch-1.
std::string channelId(int index)
{
    return "ch-" + std::to_string(index + 1);
}

// Names repeat once the list is used up, with the round as a suffix to keep them distinct: index 0
// is "Corvane One", index 48 is "Corvane One 2" and index 96 is "Corvane One 3".
std::string channelName(int index)
{
    const auto base = std::string(kChannelNames[index % kChannelNames.size()]);
    const int round = index / static_cast<int>(kChannelNames.size());
    return round == 0 ? base : base + " " + std::to_string(round + 1);
}

// Builds one entry of a ticket's history, with the state the ticket had after it. The internal
// flag is off unless the caller asks for it; the escalation note in T-1001 does.
care::TicketEvent ticketEvent(std::int64_t at, const std::string &author, const std::string &text,
                              care::TicketState state, bool internal = false)
{
    care::TicketEvent event;
    *event.mutable_at() = timestamp(at);
    event.set_author(author);
    event.set_text(text);
    event.set_state(state);
    event.set_internal(internal);
    return event;
}

// Creates the bundles and spreads the channels over them in index order, then marks the special
// cases by position. Channels are appended bundle by bundle, so those of one bundle lie next to
// each other in data.channels.
void buildLineup(PortalData &data, const SampleOptions &options, SampleRandom &random)
{
    // At least one bundle is made, which also keeps the divisions below from dividing by zero. A
    // negative channel count becomes an empty line-up.
    const int bundles = std::max(1, options.bundles);
    const int channels = std::max(0, options.channels);
    // Rounds up, so this is the size of the largest bundle: 50 channels in 8 bundles give 7.
    const int perBundle = (channels + bundles - 1) / bundles;
    // Wide enough that every channel's default number (with a gap every fifth) fits, in hundreds.
    const int width = std::max(100, ((perBundle + perBundle / 5 + 2) / 100 + 1) * 100);

    // Runs on across bundles, so ids and names stay unique over the whole line-up, while k
    // restarts in each bundle and drives the numbers.
    int index = 0;
    for (int b = 0; b < bundles; ++b) {
        care::Bundle bundle;
        bundle.set_id("bundle-" + std::to_string(b + 1));
        bundle.set_name(b < static_cast<int>(kBundleNames.size())
                            ? kBundleNames[b]
                            : "Bundle " + std::to_string(b + 1));
        // Ranges start at one width, not at zero, and do not overlap. With a width of 100 the
        // first bundle has 100 to 199 and the second 200 to 299.
        bundle.set_range_start((b + 1) * width);
        bundle.set_range_end((b + 1) * width + width - 1);
        bundle.set_version(1 + b);
        // The remainder goes to the first bundles, one channel each: 50 channels in 8 bundles make
        // two bundles of 7 and six of 6, which adds up to 50 again.
        const int count = channels / bundles + (b < channels % bundles ? 1 : 0);
        for (int k = 0; k < count; ++k, ++index) {
            care::Channel channel;
            channel.set_id(channelId(index));
            channel.set_name(channelName(index));
            // The start of the range stays free, and k / 5 skips a number after every five
            // channels. In a range from 100, k = 0 gets 101, k = 4 gets 105 and k = 5 gets 107.
            channel.set_default_number(bundle.range_start() + 1 + k + k / 5);
            channel.set_number(channel.default_number());
            channel.set_bundle_id(bundle.id());
            channel.set_health(care::HEALTH_OK);
            *channel.mutable_since() = timestamp(data.now - random.range(2, 400) * kHour);
            channel.set_active(true);
            channel.set_still_version(1000 + random.range(0, 50));
            data.channels.push_back(channel);
        }
        data.bundles.push_back(bundle);
    }

    // Every health, a must-carry, an inactive and preview channels at fixed places, so the
    // pages always have each case; larger line-ups get a few more at random.
    auto setHealth = [&](int i, care::Health health, const char *reason) {
        // Small line-ups lack some of the fixed places, so a position past the end is ignored
        // instead of read.
        if (i >= static_cast<int>(data.channels.size()))
            return;
        data.channels[i].set_health(health);
        data.channels[i].set_reason(reason);
    };
    setHealth(1, care::HEALTH_DEGRADED, "The picture breaks up now and then.");
    setHealth(2, care::HEALTH_OFF_AIR, "No signal from the broadcaster.");
    setHealth(3, care::HEALTH_UNKNOWN, "The monitor has no report for this channel.");
    // Starts at 8 so that the fixed cases at positions 0 to 7 cannot be overwritten by a random
    // health.
    for (std::size_t i = 8; i < data.channels.size(); ++i) {
        // Of the 100 possible rolls, 0 to 3 degrade the channel, 4 and 5 take it off air, and the
        // rest leave it healthy.
        const int roll = random.range(0, 99);
        if (roll < 4)
            setHealth(static_cast<int>(i), care::HEALTH_DEGRADED, "Sound and picture drift apart.");
        else if (roll < 6)
            setHealth(static_cast<int>(i), care::HEALTH_OFF_AIR, "The broadcaster's feed is down.");
    }
    if (data.channels.size() > 0)
        data.channels[0].set_must_carry(true);
    if (data.channels.size() > 13)
        data.channels[13].set_must_carry(true);
    // Inactivity is kept in two places, the flag on the channel and the id list in the
    // configuration; both must change together.
    if (data.channels.size() > 5) {
        data.channels[5].set_active(false);
        data.configuration.add_inactive_channel_ids(data.channels[5].id());
    }
    for (int i : {6, 7})
        if (i < static_cast<int>(data.channels.size()))
            data.channels[i].set_preview(true);

    // The second bundle carries the tenant's own order: its first two channels swapped.
    if (data.bundles.size() > 1) {
        // Pointers into data.channels are fine here because the line-up is complete and nothing is
        // appended while they are in use.
        std::vector<care::Channel *> own;
        for (auto &channel : data.channels)
            if (channel.bundle_id() == data.bundles[1].id())
                own.push_back(&channel);
        if (own.size() >= 2) {
            // Both assignments read the default numbers, which stay as they were, so no temporary
            // is needed. With 48 channels in 8 bundles, ch-7 moves from 201 to 202 and ch-8 from
            // 202 to 201.
            own[0]->set_number(own[1]->default_number());
            own[1]->set_number(own[0]->default_number());
            data.bundles[1].set_customised(true);
        }
    }
}

// Sets the service name, the logo and the versions. It leaves the list of inactive channels alone,
// which buildLineup fills.
void buildConfiguration(PortalData &data)
{
    auto &configuration = data.configuration;
    configuration.set_service_name("Demo Broadband TV");
    data.logoPng = logoPng(0x2f6fd0);
    // Hash and size are taken from the bytes just stored, so a change of logo has to refresh both.
    configuration.set_logo_sha256(sha256Hex(data.logoPng));
    configuration.set_logo_bytes(static_cast<int>(data.logoPng.size()));
    configuration.set_logo_limit_bytes(256 * 1024);
    // Above 2^53 on purpose: versions must travel as exact 64-bit integers.
    configuration.set_version(9007199254740993LL);
    // Two below the current version, so the two differ. A client that reads them as doubles would
    // round 9007199254740993 to 9007199254740992 and send back a version that does not exist.
    configuration.set_published_version(9007199254740991LL);
    *configuration.mutable_published_at() = timestamp(data.now - 2 * kDay - 5 * kHour);
}

// Describes a healthy connection. applyConnectionState later bends single fields of it, so this
// has to run first.
void buildConnection(PortalData &data)
{
    auto &connection = data.connection;
    connection.set_stale(false);
    connection.set_relay_up(true);
    *connection.mutable_relay_last_seen() = timestamp(data.now - 20);
    // 1240 known and 1198 up leaves 42 down, in line with ticket T-1003, which reports about 40
    // lost receivers.
    connection.set_receivers_known(1240);
    connection.set_receivers_up(1198);
    connection.set_players_connected(312);
    *connection.mutable_certificate_expires_at() = timestamp(data.now + 61 * kDay);

    care::Announcement maintenance;
    maintenance.set_id("an-1");
    maintenance.set_title("Planned maintenance");
    maintenance.set_text(
        "The relay is updated on Sunday night. Channels may stop for up to 10 minutes.");
    *maintenance.mutable_starts_at() = timestamp(data.now + 2 * kDay);
    *maintenance.mutable_ends_at() = timestamp(data.now + 2 * kDay + 3 * kHour);
    maintenance.set_maintenance(true);
    *connection.add_announcements() = maintenance;

    care::Announcement news;
    news.set_id("an-2");
    news.set_title("New sport channels");
    news.set_text("Tennis Live and Golf Channel can now be added to the Sport bundle.");
    *news.mutable_starts_at() = timestamp(data.now - 3 * kDay);
    // This announcement gets no end time, unlike the maintenance one, so readers must cope with
    // the field being absent.
    news.set_maintenance(false);
    *connection.add_announcements() = news;
}

// Writes seven fixed tickets that between them show each state, then links the open ones to their
// channels. The line-up must exist by now, since channel names and numbers are copied into the
// tickets.
void buildTickets(PortalData &data)
{
    const auto &channels = data.channels;
    // Gives null when the line-up is too short; the ticket is then made without channel fields
    // instead of reading past the end.
    auto channelAt = [&](std::size_t i) -> const care::Channel * {
        return i < channels.size() ? &channels[i] : nullptr;
    };
    // Fills what the fixed tickets have in common, including the opening event, so callers add
    // just the later events and any resolution. The times are ages in seconds before data.now, not
    // points in time.
    auto make = [&](const std::string &id, care::TicketTopic topic, care::TicketSource source,
                    const care::Channel *channel, const std::string &subject,
                    const std::string &description, care::TicketState state, std::int64_t openedAgo,
                    std::int64_t version) {
        care::Ticket ticket;
        ticket.set_id(id);
        ticket.set_tenant_id(data.tenantId);
        ticket.set_tenant_name(data.tenantName);
        ticket.set_topic(topic);
        ticket.set_source(source);
        if (channel) {
            ticket.set_channel_id(channel->id());
            ticket.set_channel_name(channel->name());
            // Copies the number in use, not the default one, so a channel that the tenant has
            // moved shows up under its current number.
            ticket.set_channel_number(channel->number());
        }
        ticket.set_subject(subject);
        ticket.set_description(description);
        ticket.set_state(state);
        ticket.set_group("Network care");
        ticket.set_assignee(state == care::TICKET_STATE_NEW ? "" : "Ines Varga");
        ticket.set_opened_by(source == care::TICKET_SOURCE_DOCTOR ? "Corvane monitoring"
                                                                  : "Nell Ostrand");
        *ticket.mutable_opened_at() = timestamp(data.now - openedAgo);
        *ticket.mutable_updated_at() = timestamp(data.now - openedAgo / 3);
        // The update time set above lies at a third of the ticket's age: one opened 6 hours ago
        // was updated 2 hours ago.
        ticket.set_version(version);
        *ticket.add_events() = ticketEvent(data.now - openedAgo, ticket.opened_by(),
                                           description.empty() ? subject : description,
                                           care::TICKET_STATE_NEW);
        return ticket;
    };

    // Refers to position 2, which buildLineup sets off air; T-1002 below refers to position 1, the
    // degraded one. Moving those cases means moving these tickets too.
    auto offAir = make("T-1001", care::TICKET_TOPIC_CHANNEL, care::TICKET_SOURCE_DOCTOR,
                       channelAt(2), "No picture",
                       "Our monitoring lost the signal of this channel.",
                       care::TICKET_STATE_IN_PROGRESS, 6 * kHour, 4);
    offAir.set_incident_key("INC-7731");
    *offAir.add_events() = ticketEvent(data.now - 5 * kHour, "Ines Varga",
                                       "We are talking to the broadcaster.",
                                       care::TICKET_STATE_ACKNOWLEDGED);
    *offAir.add_events() = ticketEvent(data.now - 4 * kHour, "Ines Varga",
                                       "The broadcaster is replacing an encoder.",
                                       care::TICKET_STATE_IN_PROGRESS);
    *offAir.add_events() = ticketEvent(data.now - 4 * kHour, "Ines Varga",
                                       "Escalated to the feed team.",
                                       care::TICKET_STATE_IN_PROGRESS, true);

    // A new ticket: it has no assignee and no event beyond the opening one that make adds.
    auto degraded = make("T-1002", care::TICKET_TOPIC_CHANNEL, care::TICKET_SOURCE_TENANT,
                         channelAt(1), "Picture freezes or breaks up",
                         "Several homes report a frozen picture in the evening.",
                         care::TICKET_STATE_NEW, 2 * kHour, 1);

    auto connection = make("T-1003", care::TICKET_TOPIC_CONNECTION, care::TICKET_SOURCE_TENANT,
                           nullptr, "Some receivers are not working",
                           "About 40 receivers in the north lost the connection.",
                           care::TICKET_STATE_ACKNOWLEDGED, 26 * kHour, 2);
    *connection.add_events() = ticketEvent(data.now - 20 * kHour, "Ines Varga",
                                           "We are looking at it.",
                                           care::TICKET_STATE_ACKNOWLEDGED);

    auto waiting = make("T-1004", care::TICKET_TOPIC_OTHER, care::TICKET_SOURCE_TENANT, nullptr,
                        "Invoice question", "The last invoice counts one bundle twice.",
                        care::TICKET_STATE_WAITING_FOR_TENANT, 4 * kDay, 3);
    *waiting.add_events() = ticketEvent(data.now - 2 * kDay, "Ines Varga",
                                        "Which invoice number do you mean?",
                                        care::TICKET_STATE_WAITING_FOR_TENANT);

    // Resolved tickets carry three things that must agree: the resolution text, the resolved time
    // and a closing event at that same time.
    auto resolved = make("T-1005", care::TICKET_TOPIC_CHANNEL, care::TICKET_SOURCE_TENANT,
                         channelAt(4), "No sound", "No sound since this morning.",
                         care::TICKET_STATE_RESOLVED, 3 * kDay, 5);
    resolved.set_resolution("The broadcaster fixed its audio encoder.");
    *resolved.mutable_resolved_at() = timestamp(data.now - kDay);
    *resolved.add_events() = ticketEvent(data.now - kDay, "Ines Varga",
                                         "Fixed at the source. Can you confirm?",
                                         care::TICKET_STATE_RESOLVED);

    auto notResolved = make("T-1006", care::TICKET_TOPIC_CONNECTION, care::TICKET_SOURCE_DOCTOR,
                            nullptr, "No picture on any channel",
                            "The relay stopped answering for 12 minutes.",
                            care::TICKET_STATE_NOT_RESOLVED, 20 * kDay, 6);
    notResolved.set_resolution("The cause could not be found. The relay has been stable since.");
    *notResolved.mutable_resolved_at() = timestamp(data.now - 15 * kDay);
    *notResolved.add_events() = ticketEvent(data.now - 15 * kDay, "Ines Varga",
                                            "Closed without a cause.",
                                            care::TICKET_STATE_NOT_RESOLVED);

    auto closed = make("T-1007", care::TICKET_TOPIC_OTHER, care::TICKET_SOURCE_TENANT, nullptr,
                       "New logo", "Please check that our new logo looks right.",
                       care::TICKET_STATE_RESOLVED, 40 * kDay, 3);
    closed.set_resolution("The logo is shown correctly on every receiver.");
    *closed.mutable_resolved_at() = timestamp(data.now - 38 * kDay);
    *closed.add_events() = ticketEvent(data.now - 38 * kDay, "Nell Ostrand",
                                       "Confirmed: it is fixed.", care::TICKET_STATE_RESOLVED);

    for (auto *ticket :
         {&offAir, &degraded, &connection, &waiting, &resolved, &notResolved, &closed})
        data.tickets.push_back(*ticket);
    // The next free number after T-1007. addTickets takes its ids from here, so it must stay above
    // the highest fixed id.
    data.nextTicketNumber = 1008;

    // Open channel tickets are linked from their channels.
    for (const auto &ticket : data.tickets) {
        // Everything but the two closed states counts as open, so a ticket that waits for the
        // tenant does too.
        const bool open = ticket.state() != care::TICKET_STATE_RESOLVED
                          && ticket.state() != care::TICKET_STATE_NOT_RESOLVED;
        // T-1001 and T-1002 are the ones that get linked here: T-1005 names a channel but is
        // resolved, and the others have none. Should two open tickets share a channel, the later
        // one would win.
        if (open && !ticket.channel_id().empty())
            if (auto *channel = data.channel(ticket.channel_id()))
                channel->set_open_ticket_id(ticket.id());
    }
}

} // namespace

// Lists the names that applyConnectionState accepts. A new state needs an entry here and a branch
// there.
const std::vector<std::string> &connectionStates()
{
    static const std::vector<std::string> states
        = {"stale",        "relay-down",   "relay-never-seen", "cert-expiring",
           "cert-expired", "cert-unknown", "maintenance-now",  "no-announcements"};
    return states;
}

// Applies one named state on top of what the connection already shows. Calls add up and their
// order counts: "no-announcements" followed by "maintenance-now" leaves one announcement, the
// other way round leaves none. An unknown name returns false and changes nothing.
bool applyConnectionState(PortalData &data, const std::string &state)
{
    auto &connection = data.connection;
    if (state == "stale") {
        connection.set_stale(true);
    } else if (state == "relay-down") {
        connection.set_relay_up(false);
        *connection.mutable_relay_last_seen() = timestamp(data.now - 3 * kHour);
    } else if (state == "relay-never-seen") {
        connection.set_relay_up(false);
        // The field is removed instead of set to zero, so a reader can tell "never seen" from a
        // time in 1970.
        connection.clear_relay_last_seen();
    } else if (state == "cert-expiring") {
        *connection.mutable_certificate_expires_at() = timestamp(data.now + 12 * kDay);
    } else if (state == "cert-expired") {
        *connection.mutable_certificate_expires_at() = timestamp(data.now - 3 * kDay);
    } else if (state == "cert-unknown") {
        connection.clear_certificate_expires_at();
    } else if (state == "maintenance-now") {
        care::Announcement now;
        now.set_id("an-now");
        now.set_title("Maintenance under way");
        now.set_text("The relay is being updated. Some channels may stop for a few minutes.");
        *now.mutable_starts_at() = timestamp(data.now - 20 * 60);
        now.set_maintenance(true);
        *connection.mutable_announcements()->Add() = now;
        // The newest first.
        auto *list = connection.mutable_announcements();
        // Carries the appended entry to the front by swapping neighbours, which keeps the others
        // in order: an-1, an-2, an-now becomes an-1, an-now, an-2 and then an-now, an-1, an-2.
        for (int i = list->size() - 1; i > 0; --i)
            list->SwapElements(i, i - 1);
    } else if (state == "no-announcements") {
        connection.clear_announcements();
    } else {
        return false;
    }
    return true;
}

// Tops the list up to a total of count tickets, fixed ones included: with the seven fixed tickets
// a count of 10 adds three, and a count of 7 or less adds none.
void addTickets(PortalData &data, int count)
{
    static const std::array<const char *, 6> subjects = {"No picture",
                                                         "Picture freezes or breaks up",
                                                         "No sound",
                                                         "Wrong programme",
                                                         "Some receivers are not working",
                                                         "Invoice question"};
    static const std::array<care::TicketState, 6> states = {care::TICKET_STATE_NEW,
                                                            care::TICKET_STATE_ACKNOWLEDGED,
                                                            care::TICKET_STATE_IN_PROGRESS,
                                                            care::TICKET_STATE_WAITING_FOR_TENANT,
                                                            care::TICKET_STATE_RESOLVED,
                                                            care::TICKET_STATE_NOT_RESOLVED};
    // A generator of its own, so the number of extra tickets does not shift the values that the
    // shared generator gives to the activations and channel values.
    SampleRandom random(data.seed, "tickets");
    // The size is cast to int so that a negative count compares as signed and adds nothing; an
    // unsigned comparison would turn it into a huge target.
    while (static_cast<int>(data.tickets.size()) < count) {
        const int n = data.nextTicketNumber++;
        care::Ticket ticket;
        ticket.set_id("T-" + std::to_string(n));
        ticket.set_tenant_id(data.tenantId);
        ticket.set_tenant_name(data.tenantName);
        const int kind = random.range(0, 9);
        const care::Channel *channel = nullptr;
        // The check for an empty line-up also protects the draw below, because range(0, -1) would
        // have a span of zero.
        if (kind < 6 && !data.channels.empty())
            channel = &data.channels[random.range(0, static_cast<int>(data.channels.size()) - 1)];
        // Kinds 0 to 5 are about a channel, 6 and 7 about the connection, 8 and 9 about something
        // else. Without channels, kinds 0 to 5 fall through to the connection.
        ticket.set_topic(channel    ? care::TICKET_TOPIC_CHANNEL
                         : kind < 8 ? care::TICKET_TOPIC_CONNECTION
                                    : care::TICKET_TOPIC_OTHER);
        ticket.set_source(random.range(0, 3) == 0 ? care::TICKET_SOURCE_DOCTOR
                                                  : care::TICKET_SOURCE_TENANT);
        if (channel) {
            ticket.set_channel_id(channel->id());
            ticket.set_channel_name(channel->name());
            ticket.set_channel_number(channel->number());
        }
        // Both bounds of range are inclusive, hence the size minus one.
        const std::string subject = subjects[random.range(0, int(subjects.size()) - 1)];
        ticket.set_subject(subject);
        ticket.set_description("Reported as sample number " + std::to_string(n) + ".");
        // Mostly closed, as in a long-lived tenant.
        const care::TicketState state = random.range(0, 4) == 0 ? states[random.range(0, 3)]
                                                                : states[random.range(4, 5)];
        // One ticket in five on average takes one of the four open states at positions 0 to 3 of
        // the table; the rest take one of the two closed ones at 4 and 5. The table order must
        // therefore stay open first, closed last.
        ticket.set_state(state);
        ticket.set_group("Network care");
        ticket.set_opened_by(ticket.source() == care::TICKET_SOURCE_DOCTOR ? "Corvane monitoring"
                                                                           : "Nell Ostrand");
        // Whole hours, so that many tickets share an opening time; a few have none.
        if (random.range(0, 49) != 0)
            *ticket.mutable_opened_at() = timestamp(data.now
                                                    - random.range(1, 3 * 365 * 24) * kHour);
        ticket.set_version(random.range(1, 6));
        *ticket.add_events() = ticketEvent(ticket.opened_at().seconds(), ticket.opened_by(),
                                           ticket.description(), care::TICKET_STATE_NEW);
        if (state == care::TICKET_STATE_RESOLVED || state == care::TICKET_STATE_NOT_RESOLVED)
            ticket.set_resolution("Closed by the sample data.");
        data.tickets.push_back(std::move(ticket));
    }
}

namespace {

// One day of history: active is the count at the end of the day, after its added and removed
// homes.
struct Day {
    int active = 0;
    int added = 0;
    int removed = 0;
};

// Simulates one daily history and cuts it into the four periods, so figures of different periods
// agree with each other. The daily values come first; buckets, totals, rates and projections are
// all computed from them.
void buildActivations(PortalData &data, SampleRandom &random)
{
    constexpr int kHistory = 730;
    std::vector<Day> days(kHistory);
    // The count before the first day. With 6 to 16 homes added and 3 to 10 removed a day, it grows
    // by about 4.5 a day on average.
    int active = 7400;
    for (int i = 0; i < kHistory; ++i) {
        // The last 119 days, indexes 611 to 729, gain three more homes a day, so recent growth is
        // visibly faster than the older history.
        const int added = random.range(6, 16) + (i > kHistory - 120 ? 3 : 0);
        const int removed = random.range(3, 10);
        active += added - removed;
        days[i] = {active, added, removed};
    }
    // Midnight UTC of the current day, which is the last index, 729. dayStart counts back from it,
    // so index 728 is yesterday.
    const std::int64_t today = data.now - data.now % kDay;
    auto dayStart = [&](int i) {
        return today - static_cast<std::int64_t>(kHistory - 1 - i) * kDay;
    };

    struct PeriodShape {
        care::ActivationsPeriod period;
        int buckets;
        int bucketDays;
    };
    // The spans are 30, 91, 360 and 720 days. A span must not exceed the 730 days of history, or
    // the first index below would turn negative.
    const PeriodShape shapes[] = {{care::ACTIVATIONS_PERIOD_DAYS_30, 30, 1},
                                  {care::ACTIVATIONS_PERIOD_DAYS_90, 13, 7},
                                  {care::ACTIVATIONS_PERIOD_MONTHS_12, 12, 30},
                                  {care::ACTIVATIONS_PERIOD_ALL, 24, 30}};
    for (const auto &shape : shapes) {
        care::Activations a;
        const int span = shape.buckets * shape.bucketDays;
        // Periods are aligned to end today, so the first index is 700, 639, 370 or 10. The longest
        // one leaves out the oldest ten days because it is made of whole 30-day buckets.
        const int first = kHistory - span;
        a.set_active_now_known(true);
        a.set_active_now(days.back().active);
        a.set_devices_known(true);
        a.set_devices_now(static_cast<int>(days.back().active * 1.37));
        a.set_paused_known(true);
        a.set_paused_now(days.back().active / 31);
        *a.mutable_from() = timestamp(dayStart(first));
        *a.mutable_to() = timestamp(today + kDay);
        a.set_bucket_days(shape.bucketDays);
        a.set_history_known(true);
        a.set_series_active_known(true);
        a.set_start_known(true);
        // The count at the close of the day before the period, so that start plus added minus
        // removed gives the count now. If a period began at index 0, the first day's own changes
        // would be undone instead.
        const int atStart = first > 0 ? days[first - 1].active
                                      : days[0].active - days[0].added + days[0].removed;
        a.set_active_at_start(atStart);
        int added = 0, removed = 0;
        for (int b = 0; b < shape.buckets; ++b) {
            auto *point = a.add_series();
            int bucketAdded = 0, bucketRemoved = 0;
            for (int d = 0; d < shape.bucketDays; ++d) {
                bucketAdded += days[first + b * shape.bucketDays + d].added;
                bucketRemoved += days[first + b * shape.bucketDays + d].removed;
            }
            *point->mutable_at() = timestamp(dayStart(first + b * shape.bucketDays));
            // Active is a level, so a bucket shows its last day; added and removed are flows, so
            // they are summed over the bucket. The point's time is the start of the bucket.
            point->set_active(days[first + (b + 1) * shape.bucketDays - 1].active);
            point->set_added(bucketAdded);
            point->set_removed(bucketRemoved);
            added += bucketAdded;
            removed += bucketRemoved;
        }
        a.set_new_in_period(added);
        a.set_removed_in_period(removed);
        a.set_net_growth(added - removed);
        a.set_growth_pct_known(true);
        // The 100.0 makes this a floating-point division; with integers a small growth would be
        // cut to zero.
        a.set_growth_pct(100.0 * (added - removed) / atStart);
        // Scales the growth of the period to 30 days without compounding: 6% over 360 days becomes
        // 0.5 a month.
        a.set_growth_pct_per_month(a.growth_pct() * 30.0 / span);
        a.set_churn_known(true);
        // Removed homes against the count at the start, scaled the same way: 600 leaving out of
        // 9000 in 91 days is 6.67%, or about 2.2% a month.
        a.set_churn_pct_per_month(100.0 * removed / atStart * 30.0 / span);

        auto *trend = a.mutable_trend();
        int lastAdded = 0, lastRemoved = 0;
        // The trend covers the last 30 days whatever the period, so these sums are equal in all
        // four.
        for (int d = kHistory - 30; d < kHistory; ++d) {
            lastAdded += days[d].added;
            lastRemoved += days[d].removed;
        }
        trend->set_known(true);
        trend->set_added_per_month(lastAdded);
        trend->set_removed_per_month(lastRemoved);
        trend->set_net_per_month(lastAdded - lastRemoved);
        // Writes the mean daily rates over the window that ends on the given day. The sum is
        // divided by the full window, which holds as long as the window is not cut at index 0;
        // with these shapes the earliest one starts at index 10.
        auto average = [&](int end, int window, auto *rate) {
            double sumAdded = 0, sumRemoved = 0;
            for (int d = std::max(0, end - window + 1); d <= end; ++d) {
                sumAdded += days[d].added;
                sumRemoved += days[d].removed;
            }
            *rate->mutable_at() = timestamp(dayStart(end));
            rate->set_added_per_day(sumAdded / window);
            rate->set_removed_per_day(sumRemoved / window);
            rate->set_net_per_day((sumAdded - sumRemoved) / window);
        };
        for (int b = 0; b < shape.buckets; ++b) {
            const int end = first + (b + 1) * shape.bucketDays - 1;
            // Daily points get a 7-day average and longer buckets a 30-day one. For the first
            // points the window reaches back before the period, so the line needs no run-up.
            if (shape.bucketDays == 1)
                average(end, 7, trend->add_avg7());
            else
                average(end, 30, trend->add_avg30());
        }
        // The longest period gets no projection here; setProjection can add one later.
        if (shape.period != care::ACTIVATIONS_PERIOD_ALL) {
            trend->set_projection(true);
            const double perDay = (lastAdded - lastRemoved) / 30.0;
            for (int step = 1; step <= 3; ++step) {
                auto *p = trend->add_projection_points();
                // Daily charts step five days at a time, giving 5, 10 and 15 days ahead; the
                // others step one bucket, giving 7, 14, 21 or 30, 60, 90.
                const int days_ahead = step * shape.bucketDays * (shape.bucketDays == 1 ? 5 : 1);
                *p->mutable_at() = timestamp(today + days_ahead * kDay);
                // Carries on from today's count in a straight line: a net gain of 150 in 30 days
                // is 5 a day, so 15 days ahead adds 75.
                const int value = days.back().active
                                  + static_cast<int>(std::lround(perDay * days_ahead));
                // The band widens with distance: 5 days ahead gives 17.5, rounded to 18 either
                // side, and 90 days ahead gives 145.
                const int spread = static_cast<int>(std::lround(days_ahead * 1.5 + 10));
                p->set_active(value);
                p->set_low(value - spread);
                p->set_high(value + spread);
            }
            trend->set_projected_active(trend->projection_points().rbegin()->active());
            trend->set_projection_note("If the last 30 days go on like this.");
        }

        const char *packages[][2] = {{"basic", "Basic"},
                                     {"family", "Family"},
                                     {"sport", "Sport"},
                                     {"cinema", "Cinema"}};
        // The shares add up to 1 and follow the order of the packages above. Each product is cut
        // to a whole number, so rows can fall short of the total: 10001 homes split into 5200,
        // 2700, 1400 and 700, one too few.
        const double shares[] = {0.52, 0.27, 0.14, 0.07};
        for (int p = 0; p < 4; ++p) {
            auto *row = a.add_by_package();
            row->set_key(packages[p][0]);
            row->set_label(packages[p][1]);
            row->set_active(static_cast<int>(days.back().active * shares[p]));
            row->set_added(static_cast<int>(added * shares[p]));
            row->set_removed(static_cast<int>(removed * shares[p]));
            row->set_added_known(true);
            // The number itself is filled in all the same, so a reader has to look at the flag
            // before using it.
            row->set_removed_known(p != 3); // one package has no removal figures
        }
        a.set_by_package_known(true);
        if (shape.period != care::ACTIVATIONS_PERIOD_ALL) {
            const char *reasons[][2] = {{"moved", "Moved away"},
                                        {"price", "Too expensive"},
                                        {"competitor", "Went to another provider"},
                                        {"unknown", "No reason given"}};
            // Adds up to 1 as well and is matched by position to the reasons above.
            const double split[] = {0.34, 0.27, 0.22, 0.17};
            for (int r = 0; r < 4; ++r) {
                auto *row = a.add_removal_reasons();
                row->set_key(reasons[r][0]);
                row->set_label(reasons[r][1]);
                row->set_count(static_cast<int>(removed * split[r]));
            }
            a.set_reasons_known(true);
        } else {
            a.set_reasons_known(false); // reasons were not asked for before last year
        }
        a.set_sample(true);
        a.set_note("Sample figures for the demo network.");
        *a.mutable_as_of() = timestamp(data.now - 15 * 60);
        data.activations[shape.period] = a;
    }
}

// Sets fixed comparison rows. Nothing is computed here: the position text of a row has to be kept
// in step with its numbers by hand.
void buildBenchmarks(PortalData &data)
{
    struct Row {
        const char *metric, *label, *unit, *position;
        double own, median, p25, p75;
        bool lowerIsBetter;
    };
    // Growth of 0.9 lies between the median 0.6 and the upper quartile 1.0, so it reads "upper
    // middle". For churn lower is better, so 0.9 under the lower quartile 1.0 is "top quarter".
    const Row rows[] = {
        {"churn", "Homes that leave per month", "%", "top quarter", 0.9, 1.4, 1.0, 1.9, true},
        {"growth", "Growth per month", "% a month", "upper middle", 0.9, 0.6, 0.2, 1.0, false},
        {"hours_per_home", "Viewing per home and day", "h", "lower middle", 2.6, 2.8, 2.2, 3.3,
         false},
        {"channels_ok", "Channels working", "%", "bottom quarter", 94.0, 97.5, 95.0, 99.0, false},
    };
    for (const auto &r : rows) {
        auto *row = data.benchmarks.add_rows();
        row->set_metric(r.metric);
        row->set_label(r.label);
        row->set_own(r.own);
        row->set_cohort_median(r.median);
        row->set_cohort_p25(r.p25);
        row->set_cohort_p75(r.p75);
        row->set_cohort_size(23);
        row->set_position(r.position);
        row->set_unit(r.unit);
        row->set_cohort_label("Networks with 5,000 to 20,000 homes");
        row->set_lower_is_better(r.lowerIsBetter);
        *row->mutable_as_of() = timestamp(data.now - data.now % kDay - kDay);
    }
    // Named as unavailable and given no row, so pages can show a metric that has no comparison.
    data.benchmarks.add_unavailable("revenue_per_home");
    data.benchmarks.set_suppressed(false);
    data.benchmarks.set_sample(true);
}

// Gives each channel one row of usage figures and a verdict. It must follow buildLineup, since
// must-carry decides label and reason. Some draws are skipped when a figure is unknown, so a
// change to one channel's draws shifts those of the channels after it.
void buildChannelValues(PortalData &data, SampleRandom &random)
{
    for (const auto &channel : data.channels) {
        care::ChannelValue value;
        value.set_channel_id(channel.id());
        value.set_name(channel.name());
        value.set_bundle_id(channel.bundle_id());
        // Multiplying by 10, rounding and dividing by 10 keeps one decimal: 37.46 becomes 37.5.
        // The trend further down uses 100 for two.
        value.set_reach_pct(std::round(random.between(2, 75) * 10) / 10);
        value.set_hours_share_pct(std::round(random.between(0.2, 12) * 10) / 10);
        value.set_depth_hours_per_week(std::round(random.between(0.3, 6) * 10) / 10);
        // Unknown for one roll in ten. The flag is set first because the next line reads it to
        // choose between a value and zero.
        value.set_anchor_known(random.range(0, 9) != 0);
        value.set_anchor_pct(value.anchor_known() ? std::round(random.between(0, 20) * 10) / 10 : 0);
        value.set_trend(std::round(random.between(-0.3, 0.3) * 100) / 100);
        value.set_cross_tenant_known(random.range(0, 4) != 0);
        value.set_cross_tenant_percentile(value.cross_tenant_known() ? random.range(5, 95) / 100.0
                                                                     : 0); // a share, 0..1
        // Built from the rounded figures, so it can be checked against what the page shows: a
        // reach of 50 and a depth of 3 give 30 + 18 = 48, which is labelled "Keep".
        value.set_score(
            std::round((value.reach_pct() * 0.6 + value.depth_hours_per_week() * 6) * 10) / 10);
        // Must-carry is tested first, so a required channel is not proposed for removal however
        // low its score.
        value.set_label(channel.must_carry()  ? "Required"
                        : value.score() >= 40 ? "Keep"
                        : value.score() >= 20 ? "Keep, watch"
                                              : "Candidate to remove");
        value.set_must_carry(channel.must_carry());
        value.set_why(value.must_carry()
                          ? "Required by regulation: it stays whatever its use."
                          : "Reach " + std::to_string(static_cast<int>(value.reach_pct()))
                                + "% of homes in the last 4 weeks.");
        data.channelValues.push_back(value);
    }
}

// Adds the news items, then the weekly summary that points at some of them by position. The list
// must be empty at the start, or those positions would hit other items.
void buildNews(PortalData &data)
{
    struct Item {
        const char *title, *summary, *source;
        std::int64_t hoursAgo;
        std::vector<std::string> topics;
        const char *region;
        int relevance;
        bool reviewed;
        const char *why;
    };
    // Ordered from newest to oldest, all within the last seven days. The summary below picks items
    // by index, so insert or reorder with care.
    const std::vector<Item> items = {
        {"Sport rights for the coming season settled",
         "The league sold its rights for three more years; carriage fees rise by 4%.",
         "Broadband Weekly",
         3,
         {"carriage", "sport"},
         "National",
         92,
         true,
         "You carry Sport One and Sport Two."},
        {"Regulator proposes a new must-carry list",
         "Two regional channels would join the list from next year.",
         "Media Law Review",
         7,
         {"regulation"},
         "National",
         88,
         true,
         "Must-carry channels cannot be switched off."},
        {"Streaming boxes outsell cable receivers",
         "For the first time more homes bought a streaming box than a receiver.",
         "Tech Today",
         20,
         {"technology", "market"},
         "Europe",
         61,
         false,
         ""},
        {"Children's channel changes its name",
         "Kids Planet becomes Planet Kids on the first of next month.",
         "Channel News",
         30,
         {"carriage"},
         "National",
         70,
         true,
         "Kids Planet is in your Family bundle."},
        {"Energy prices push up data-centre costs",
         "Operators expect higher hosting costs next year.",
         "Network Business",
         52,
         {"market"},
         "Europe",
         40,
         false,
         ""},
        {"New rules for emergency broadcasts",
         "Networks must pass on warnings within five minutes.",
         "Media Law Review",
         75,
         {"regulation"},
         "National",
         81,
         true,
         "The rule applies to every network."},
        {"Film channel merger approved",
         "Movie Max and Cinema Classic will be run by one company.",
         "Channel News",
         98,
         {"carriage", "market"},
         "National",
         66,
         true,
         "Both channels are in your Cinema bundle."},
        {"HDR broadcasts start for football",
         "Football Plus sends its top matches in HDR from next month.",
         "Tech Today",
         120,
         {"technology", "sport"},
         "National",
         57,
         false,
         ""},
        {"Local news channel looks for carriers",
         "City News offers its channel free to small networks.",
         "Broadband Weekly",
         140,
         {"carriage"},
         "Regional",
         49,
         false,
         ""},
        {"Fibre roll-out reaches rural areas",
         "Another 40,000 homes can be connected this year.",
         "Network Business",
         160,
         {"market", "technology"},
         "National",
         35,
         false,
         ""},
    };
    // Ids count from 1, so the item at index 0 is news-1. The link is built from the id, which is
    // why the id is set first.
    int n = 1;
    for (const auto &i : items) {
        care::NewsItem item;
        item.set_id("news-" + std::to_string(n++));
        item.set_title(i.title);
        item.set_summary(i.summary);
        item.set_source(i.source);
        item.set_url("https://news.example.com/" + item.id());
        *item.mutable_published_at() = timestamp(data.now - i.hoursAgo * kHour);
        for (const auto &topic : i.topics)
            item.add_topics(topic);
        item.set_region(i.region);
        // The reviewed items come from real sources and can be opened; the rest are samples.
        item.set_sample(!i.reviewed);
        item.set_relevance(i.relevance);
        item.set_reviewed(i.reviewed);
        item.set_why(i.why);
        data.news.push_back(item);
    }

    auto &summary = data.weeklySummary;
    const std::int64_t day = data.now - data.now % kDay;
    // Day 0 was a Thursday, which is 3 when Monday is 0, hence the offset. Day 4, 5 January 1970,
    // gives (4 + 3) % 7 = 0, a Monday.
    const int weekday = static_cast<int>(((day / kDay) + 3)
                                         % 7); // 0 = Monday (1970-01-01 was a Thursday)
    // On a Monday the week starts today, and the end six days on lies in the future.
    const std::int64_t weekStart = day - weekday * kDay;
    *summary.mutable_week_start() = timestamp(weekStart);
    // Both bounds are the midnight (UTC) that starts a day; the end is the last day included.
    *summary.mutable_week_end() = timestamp(weekStart + 6 * kDay);
    summary.set_text("A busy week for carriage: the sport rights are settled and fees rise by 4%. "
                     "The regulator wants two more must-carry channels, and a film channel merger "
                     "was approved.");
    // Positions 0, 1 and 6 are the sport rights, the must-carry proposal and the channel merger,
    // the three stories that the summary text mentions.
    for (int i : {0, 1, 6})
        summary.add_item_ids(data.news[i].id());
    // These lists hold full copies of the items, not references, so a later change to data.news
    // does not reach the summary.
    for (int i : {0, 1, 2})
        *summary.add_top() = data.news[i];
    for (int i : {0, 3, 6})
        *summary.add_carriage() = data.news[i];
    for (int i : {1, 5})
        *summary.add_regulation() = data.news[i];
    summary.set_reviewed(true);
    summary.set_sample(true);
}

// Sets the privacy notice, the starter questions and the day's allowance of questions.
void buildAssistant(PortalData &data)
{
    auto &assistant = data.assistant;
    assistant.set_privacy_notice(
        "Your questions and the figures of your network are sent to Corvane's assistant. "
        "Nothing is shared with other networks.");
    // Each row is a group and a question. The group name is repeated on each starter, and rows of
    // one group are kept together.
    const char *starters[][2] = {
        {"Your line-up", "Which channels are watched the least?"},
        {"Your line-up", "Why is Sport One off air?"},
        {"Your homes", "How many homes did we gain this month?"},
        {"Your homes", "Why do homes leave?"},
        {"News", "What changed for carriage this week?"},
    };
    for (const auto &s : starters) {
        auto *starter = assistant.add_starters();
        starter->set_group(s[0]);
        starter->set_text(s[1]);
    }
    assistant.set_questions_left_today(20);
}

} // namespace

google::protobuf::Timestamp timestamp(std::int64_t seconds)
{
    google::protobuf::Timestamp ts;
    ts.set_seconds(seconds);
    return ts;
}

// Mixes the key into the seed byte by byte, xor first and then multiply, as FNV-1a does. Different
// keys thus give separate streams from one seed, and more draws in one do not disturb another.
SampleRandom::SampleRandom(std::uint64_t seed, const std::string &key)
{
    std::uint64_t h = 1469598103934665603ull ^ seed;
    // Read as unsigned char so that bytes above 127 are not sign-extended, which would make the
    // result depend on the platform's char.
    for (unsigned char c : key)
        h = (h ^ c) * 1099511628211ull;
    _engine.seed(h);
}

// Both bounds can occur. The modulo fixes how a raw value maps to a result, whereas the standard
// distributions may differ between libraries.
int SampleRandom::range(int low, int high)
{
    // Low must not exceed high: at high = low - 1 the span would be zero and the modulo undefined.
    // For range(0, 9) the span is 10, and a raw value of 37 gives 7.
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(_engine() % span);
}

double SampleRandom::unit()
{
    // Keeps the upper 53 of 64 bits, as many as a double holds exactly, and scales them by 2 to
    // the power of -53. The result can be 0 but stays below 1.
    return static_cast<double>(_engine() >> 11) * 0x1.0p-53;
}

namespace {

// Linear search that returns the first match, or null. The return type follows the list, so a
// const list yields a const pointer. The pointer refers into the list, so it should not be kept
// across changes to that list.
template<typename List>
auto findById(List &list, const std::string &id) -> decltype(&list.front())
{
    for (auto &item : list)
        if (item.id() == id)
            return &item;
    return nullptr;
}

} // namespace

// The const and non-const lookups share findById; callers must check for null, which means that no
// item has this id.
care::Channel *PortalData::channel(const std::string &id)
{
    return findById(channels, id);
}
care::Bundle *PortalData::bundle(const std::string &id)
{
    return findById(bundles, id);
}
care::Ticket *PortalData::ticket(const std::string &id)
{
    return findById(tickets, id);
}
const care::Channel *PortalData::channel(const std::string &id) const
{
    return findById(channels, id);
}
const care::Bundle *PortalData::bundle(const std::string &id) const
{
    return findById(bundles, id);
}
const care::Ticket *PortalData::ticket(const std::string &id) const
{
    return findById(tickets, id);
}

// The order of the calls is part of the result. Seed, time and tenant come first because the
// builders read them, tickets and channel values need the line-up, and connection states need the
// normal connection to alter. A different number of channels also shifts the activation history,
// as both use the shared generator.
PortalData makeSampleData(const SampleOptions &options)
{
    PortalData data;
    data.seed = options.seed;
    data.now = options.now;
    data.tenantId = "demo-b";
    data.tenantName = "Demo Broadband";
    SampleRandom random(options.seed);
    buildConfiguration(data);
    buildLineup(data, options, random);
    buildConnection(data);
    buildTickets(data);
    // Comes after the fixed tickets, because it counts them and goes on from their last number.
    addTickets(data, options.tickets);
    // Applied in the order given, so later states can override earlier ones. Unknown names are
    // skipped, as the result is not looked at.
    for (const auto &state : options.connection)
        applyConnectionState(data, state);
    buildActivations(data, random);
    buildBenchmarks(data);
    buildChannelValues(data, random);
    buildNews(data);
    buildAssistant(data);
    return data;
}

// Builds viewing figures for one period and grouping without changing the data. Each value depends
// on the seed, a key and data.now, so repeated requests agree. An empty bundle or channel id means
// no filter on it.
care::Analytics makeAnalytics(const PortalData &data, care::AnalyticsPeriod period,
                              care::AnalyticsGroup group, const std::string &bundleId,
                              const std::string &channelId)
{
    care::Analytics analytics;
    const bool hourly = period == care::ANALYTICS_PERIOD_DAY;
    const int points = hourly ? 24 : period == care::ANALYTICS_PERIOD_MONTH ? 30 : 7;
    const std::int64_t step = hourly ? kHour : kDay;
    // Cut to the last full hour or day, so the period in progress is left out. At 14:25 the day
    // view runs from 14:00 yesterday to 14:00 today, and its last point starts at 13:00.
    const std::int64_t end = hourly ? data.now - data.now % kHour : data.now - data.now % kDay;
    const std::int64_t start = end - points * step;
    *analytics.mutable_from() = timestamp(start);
    *analytics.mutable_to() = timestamp(end);

    // Viewing by hour of day: low at night, high in the evening.
    auto dayCurve = [](std::int64_t at) {
        // The hour is in UTC. The curve gives 0.15 at 3, about 0.35 at the small morning peak at 8
        // and about 0.98 at 20, near the evening peak.
        const int hour = static_cast<int>((at % kDay) / kHour);
        return 0.15 + 0.85 * std::exp(-std::pow((hour - 20.5) / 3.5, 2))
               + 0.2 * std::exp(-std::pow((hour - 8) / 2.0, 2));
    };
    auto weight = [&](const std::string &key) {
        // A fresh generator per key, so a channel keeps its weight whatever the period or filter,
        // and popular channels stay popular.
        SampleRandom random(data.seed, key);
        return random.between(0.2, 1.0);
    };
    // Fills one series and returns the sum of its hours. The period is part of the key, so each
    // period gets noise of its own.
    auto series = [&](const std::string &key, double scale, auto *out) {
        SampleRandom random(data.seed, key + std::to_string(period));
        double total = 0;
        for (int i = 0; i < points; ++i) {
            const std::int64_t at = start + i * step;
            // An hourly point follows the curve, while a daily one uses a flat 24 * 60 * 0.45 =
            // 648. A scale of 0.5 thus gives 324 hours a day before the noise of up to 15% either
            // way.
            const double base = hourly ? dayCurve(at) * 60 : 24 * 60 * 0.45;
            const double hours = std::round(scale * base * random.between(0.85, 1.15) * 10) / 10;
            auto *point = out->Add();
            *point->mutable_at() = timestamp(at);
            point->set_hours_watched(hours);
            point->set_homes(static_cast<int>(hours * 1.6));
            total += hours;
        }
        return total;
    };

    struct Key {
        std::string key, label;
        double scale;
    };
    std::vector<Key> keys;
    // Grouping by bundle uses just the bundle filter, by hour of day neither, and by channel both
    // together. If nothing matches, there are no rows.
    if (group == care::ANALYTICS_GROUP_BUNDLE) {
        for (const auto &bundle : data.bundles)
            if (bundleId.empty() || bundle.id() == bundleId)
                keys.push_back({bundle.id(), bundle.name(), weight(bundle.id()) * 8});
    } else if (group == care::ANALYTICS_GROUP_HOUR_OF_DAY) {
        for (int hour = 0; hour < 24; ++hour) {
            char label[8];
            std::snprintf(label, sizeof label, "%02d:00", hour);
            // Hour times kHour is a time on the first day of 1970, which is enough because the
            // curve looks at the time of day alone.
            keys.push_back({"h" + std::to_string(hour), label, dayCurve(hour * kHour) * 2});
        }
    } else {
        for (const auto &channel : data.channels)
            if ((bundleId.empty() || channel.bundle_id() == bundleId)
                && (channelId.empty() || channel.id() == channelId))
                keys.push_back({channel.id(), channel.name(), weight(channel.id())});
    }

    double homes = 0;
    for (const auto &k : keys) {
        auto *row = analytics.add_rows();
        row->set_key(k.key);
        row->set_label(k.label);
        const double hours = series(k.key, k.scale, row->mutable_series());
        row->set_hours_watched(std::round(hours * 10) / 10);
        // Averages per point before scaling, so a longer period does not inflate it: 2268 hours
        // over 7 days are 324 a day, which gives 2073 homes and a peak of 972. Starts, in
        // contrast, grow with the total hours.
        row->set_homes(static_cast<int>(hours * 1.6 / points * 4));
        row->set_peak_concurrent(static_cast<int>(hours / points * 3));
        row->set_starts(static_cast<int>(hours * 2.2));
        homes += row->homes();
    }
    // The total is drawn as a series of its own, scaled by the number of rows, so it is not the
    // exact sum of the rows. The minimum of 1 gives a curve even when there are none.
    series("total", std::max<double>(1, keys.size()) * 0.6, analytics.mutable_total());
    // Capped at 9000 because the sum over rows counts a home once for each row it appears in. The
    // result lies between 120 and 9120.
    analytics.set_homes_now(static_cast<int>(std::min(homes, 9000.0)) + 120);
    analytics.set_homes_now_known(data.homesNowKnown);
    // Unknown is sent as a cleared flag and a zero, so no plausible number can slip through beside
    // the flag.
    if (!data.homesNowKnown)
        analytics.set_homes_now(0);
    analytics.set_sample(true);
    analytics.set_note("Sample viewing figures for the demo network.");
    return analytics;
}

// The names that markFigureUnknown accepts. A name added here without a branch there would be
// accepted and have no effect.
const std::vector<std::string> &unknownFigureNames()
{
    static const std::vector<std::string> names{"active-now",    "devices",         "paused",
                                                "history",       "series-active",   "growth",
                                                "churn",         "trend",           "packages",
                                                "package-added", "package-removed", "reasons",
                                                "watching-now"};
    return names;
}

// Hides one figure in all periods, to show how pages deal with missing values. Calls add up, and
// there is no way back except to build the data again.
bool markFigureUnknown(PortalData &data, const std::string &figure)
{
    const auto &names = unknownFigureNames();
    if (std::find(names.begin(), names.end(), figure) == names.end())
        return false;
    // This figure is not part of the activations; makeAnalytics reads the flag each time it builds
    // its answer.
    if (figure == "watching-now") {
        data.homesNowKnown = false;
        return true;
    }
    for (auto &[period, a] : data.activations) {
        if (figure == "active-now") {
            a.set_active_now_known(false);
            a.set_active_now(0);
        } else if (figure == "devices") {
            a.set_devices_known(false);
            a.set_devices_now(0);
        } else if (figure == "paused") {
            a.set_paused_known(false);
            a.set_paused_now(0);
        } else if (figure == "history") {
            a.set_history_known(false);
        } else if (figure == "series-active") {
            a.set_series_active_known(false);
            // The points remain with their added and removed homes, so a chart of changes still
            // works without the level.
            for (auto &point : *a.mutable_series())
                point.set_active(0);
            a.mutable_trend()->set_projection(false); // no homes, nothing to project
        } else if (figure == "growth") {
            a.set_growth_pct_known(false);
            // Growth is measured against the count at the start, so the two become unknown
            // together.
            a.set_start_known(false);
        } else if (figure == "churn") {
            a.set_churn_known(false);
        } else if (figure == "trend") {
            a.mutable_trend()->set_known(false);
        } else if (figure == "packages") {
            a.set_by_package_known(false);
        } else if (figure == "package-added" || figure == "package-removed") {
            // These two flags sit on each package row, not on the period as a whole.
            for (auto &row : *a.mutable_by_package()) {
                if (figure == "package-added")
                    row.set_added_known(false);
                else
                    row.set_removed_known(false);
            }
        } else if (figure == "reasons") {
            a.set_reasons_known(false);
        }
    }
    return true;
}

// Turns the projection on or off for all periods. Turning it off just clears the flag and keeps
// the points, so turning it on again shows the same ones.
void setProjection(PortalData &data, bool on)
{
    for (auto &[period, a] : data.activations) {
        auto *trend = a.mutable_trend();
        // Points are made where there are none yet, as in the longest period, which
        // buildActivations leaves without them. The series must not be empty, because its last
        // point is the base.
        if (on && trend->projection_points().empty() && !a.series().empty()) {
            // Three steps of one bucket ahead of the last, at the recent rate, widening.
            const auto &last = *a.series().rbegin();
            const std::int64_t bucket = std::int64_t(std::max(1, a.bucket_days())) * kDay;
            // The net change of 30 days scaled to one bucket: 150 a month is 35 for a 7-day
            // bucket. The minimum of 1 keeps the points apart if no bucket length is set.
            const double perBucket = trend->net_per_month() / 30.0 * std::max(1, a.bucket_days());
            for (int step = 1; step <= 3; ++step) {
                auto *p = trend->add_projection_points();
                *p->mutable_at() = timestamp(last.at().seconds() + step * bucket);
                const int value = last.active() + int(std::lround(perBucket * step));
                // Widens by 8 a step, whatever the bucket length: 18, 26 and 34 either side.
                const int spread = int(std::lround(10 + 8.0 * step));
                p->set_active(value);
                p->set_low(value - spread);
                p->set_high(value + spread);
            }
            trend->set_projected_active(trend->projection_points().rbegin()->active());
            trend->set_projection_note("If the last 30 days go on like this.");
        }
        trend->set_projection(on);
    }
}

} // namespace corvane::devserver
