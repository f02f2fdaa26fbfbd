/*
 * Keeps the sample tenant's PortalData in memory and answers the care requests from it, handing
 * each result back as a copied message and a grpc::Status. A caller's change follows one path: the
 * right to change is checked, _mutex is taken, the records are found and the request is tested,
 * and only then is _data written, its versions raised and the result copied out. Where a request
 * carries expected_version, a mismatch ends it with ABORTED, so two editors cannot silently
 * overwrite each other. Changed records go to the sink as PortalEvents while _mutex is still held,
 * which keeps events in the order of the changes. The emit helpers, bundleWithChannels and
 * refreshConnectionCounts take no lock themselves and rely on the caller for it. Stills are cached
 * apart from the data, under _stillsMutex.
 */
#include "portal_model.h"

#include "sample_data.h"
#include "stills.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>

namespace corvane::devserver {

namespace {

// Goes out with PERMISSION_DENIED before anything is looked up, so a read-only caller gets the
// same reply whether or not the id exists.
const char *const kReadOnly = "Your account can look but not change anything.";
// Sent when expected_version differs from the version of the bundle itself, not from the line-up
// version that listChannels reports.
const char *const kLineupConflict
    = "The line-up was changed by someone else. Reload and try again.";
// Covers every edit guarded by the configuration version. Renumbering a bundle raises that version
// too, so this can also follow a change to the line-up.
const char *const kSettingsConflict
    = "The settings were changed by someone else. Reload and try again.";
const char *const kTicketConflict = "The ticket was changed by someone else. Reload and try again.";

grpc::Status fail(grpc::StatusCode code, std::string message)
{
    return grpc::Status(code, std::move(message));
}

// The kind of thing and its id are put into the sentence, so notFound("bundle", "b9") reads: There
// is no bundle "b9".
grpc::Status notFound(const std::string &what, const std::string &id)
{
    return fail(grpc::StatusCode::NOT_FOUND, "There is no " + what + " \"" + id + "\".");
}

// Cuts blanks, tabs and line ends from both ends and leaves inner ones alone. For " a b " first is
// 1 and the last kept position is 3, so 3 - 1 + 1 = 3 characters remain: "a b".
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text with nothing but blanks has no first position to cut from. Returning an empty string
    // here lets callers test for missing input with empty() alone.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A ticket counts as open unless it has reached one of the two end states, so one that waits for
// the tenant is still open.
bool isOpen(const care::Ticket &ticket)
{
    return ticket.state() != care::TICKET_STATE_RESOLVED
           && ticket.state() != care::TICKET_STATE_NOT_RESOLVED;
}

bool isPng(const std::string &bytes)
{
    // The length is given explicitly so that the string holds exactly the eight bytes every PNG
    // file starts with. Only this signature is compared; the picture is not decoded.
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    // The size must be greater than eight, so a file that is only the signature is refused.
    return bytes.size() > signature.size() && bytes.compare(0, signature.size(), signature) == 0;
}

// Rounds up to whole kilobytes. With a limit of 102400 bytes, a file of 102401 gives (102401 +
// 1023) / 1024 = 101 KB against 100 KB; rounding down would show the same number twice in the logo
// message.
std::string kbText(std::int64_t bytes)
{
    return std::to_string((bytes + 1023) / 1024) + " KB";
}

} // namespace

PortalModel::PortalModel(PortalData data, EventSink sink)
    : _data(std::move(data))
    , _sink(std::move(sink))
{
    // The connection's counts, health and summary are derived from the channels, so they are
    // worked out once before the first request can read them.
    refreshConnectionCounts();
}

std::int64_t PortalModel::now() const
{
    // Writes are stamped on the sample data's clock, which runs on from when it was made.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - _started);
    return _data.now + elapsed.count();
}

grpc::Status PortalModel::overview(const Caller &caller, care::Overview &out) const
{
    std::lock_guard lock(_mutex);
    out.set_tenant_id(caller.tenant);
    // Only the sample tenant has a name in the data; a caller from another tenant sees the tenant
    // id in its place.
    out.set_tenant_name(caller.tenant == _data.tenantId ? _data.tenantName : caller.tenant);
    out.set_service_name(_data.configuration.service_name());
    out.set_person(caller.displayName);
    for (const auto &role : caller.roles)
        out.add_roles(role);
    out.set_can_change(caller.canChange());
    out.set_sample_data(true);
    return grpc::Status::OK;
}

// An empty bundle_id selects the whole line-up. An unknown one is NOT_FOUND rather than an empty
// list, so a mistyped id cannot pass for a bundle without channels.
grpc::Status PortalModel::listChannels(const care::ListChannelsRequest &request,
                                       care::ListChannelsResponse &out) const
{
    std::lock_guard lock(_mutex);
    if (!request.bundle_id().empty() && !_data.bundle(request.bundle_id()))
        return notFound("bundle", request.bundle_id());
    for (const auto &channel : _data.channels)
        if (request.bundle_id().empty() || channel.bundle_id() == request.bundle_id())
            *out.add_channels() = channel;
    // The version is read under the same lock as the channels, so it belongs to exactly the list
    // that is sent.
    out.set_version(_data.lineupVersion);
    return grpc::Status::OK;
}

// Builds the form of a bundle that goes on the wire: a copy of the record with its channels joined
// in from _data.channels by bundle_id. The stored bundle is left without channels, so there is one
// place where a channel can change.
care::Bundle PortalModel::bundleWithChannels(const care::Bundle &bundle) const
{
    care::Bundle out = bundle;
    out.clear_channels();
    // Sorting pointers avoids moving whole channel messages about. They stay valid because the
    // caller holds _mutex and nothing here resizes _data.channels.
    std::vector<const care::Channel *> own;
    for (const auto &channel : _data.channels)
        if (channel.bundle_id() == bundle.id())
            own.push_back(&channel);
    // The sort is stable, so channels that share a number keep their order in the data.
    std::stable_sort(own.begin(), own.end(),
                     [](auto *a, auto *b) { return a->number() < b->number(); });
    for (const auto *channel : own)
        *out.add_channels() = *channel;
    return out;
}

grpc::Status PortalModel::listBundles(care::ListBundlesResponse &out) const
{
    std::lock_guard lock(_mutex);
    for (const auto &bundle : _data.bundles)
        *out.add_bundles() = bundleWithChannels(bundle);
    return grpc::Status::OK;
}

// Renumbers some or all channels of one bundle as a single step. The outcome is first worked out
// in a separate map and checked as a whole, so a refused request leaves every number as it was.
grpc::Status PortalModel::setChannelNumbers(const Caller &caller,
                                            const care::SetChannelNumbersRequest &request,
                                            care::Bundle &out)
{
    if (!caller.canChange())
        return fail(grpc::StatusCode::PERMISSION_DENIED, kReadOnly);
    std::lock_guard lock(_mutex);
    care::Bundle *bundle = _data.bundle(request.bundle_id());
    if (!bundle)
        return notFound("bundle", request.bundle_id());
    if (request.expected_version() != bundle->version())
        return fail(grpc::StatusCode::ABORTED, kLineupConflict);

    // The numbers the bundle would have afterwards: the request's, the rest unchanged.
    std::map<std::string, int> numbers;
    // The map starts with the bundle's present numbers, so channels the request does not name
    // still take part in the duplicate check. Its keys also serve as the list of channels that
    // belong to the bundle.
    for (const auto &channel : _data.channels)
        if (channel.bundle_id() == bundle->id())
            numbers[channel.id()] = channel.number();
    std::set<std::string> named;
    for (const auto &entry : request.numbers()) {
        // Refuses both unknown ids and channels of other bundles, since neither is a key in the
        // map.
        if (!numbers.count(entry.channel_id()))
            return fail(grpc::StatusCode::INVALID_ARGUMENT, "The channel \"" + entry.channel_id()
                                                                + "\" is not in the bundle "
                                                                + bundle->name() + ".");
        // Without this check a channel listed twice would quietly take the later of its two
        // numbers.
        if (!named.insert(entry.channel_id()).second)
            return fail(grpc::StatusCode::INVALID_ARGUMENT,
                        "The channel \"" + entry.channel_id() + "\" is named twice.");
        // Both ends of the range are allowed: in a bundle from 100 to 199, numbers 100 and 199
        // pass and 200 is refused. Only the numbers in the request are tested.
        if (entry.number() < bundle->range_start() || entry.number() > bundle->range_end())
            return fail(grpc::StatusCode::INVALID_ARGUMENT,
                        "Number " + std::to_string(entry.number()) + " is outside this bundle ("
                            + std::to_string(bundle->range_start()) + " to "
                            + std::to_string(bundle->range_end()) + ").");
        numbers[entry.channel_id()] = entry.number();
    }
    // Duplicates are looked for only after all entries are applied, which makes swaps possible.
    // With A on 101 and B on 102, the request A to 102 and B to 101 ends with two distinct
    // numbers, while A to 102 alone collides with the unchanged B.
    std::set<int> used;
    for (const auto &[id, number] : numbers)
        if (!used.insert(number).second)
            return fail(grpc::StatusCode::INVALID_ARGUMENT,
                        "Number " + std::to_string(number) + " is used twice.");

    // Worked out afresh from all the bundle's channels, so moving the last channel back to its
    // default number by hand clears the flag just as a reset does.
    bool customised = false;
    // Holds the channels whose number really differs, so a request that repeats present numbers
    // sends no channel events. The pointers stay good because _data.channels is not resized before
    // they are used.
    std::vector<care::Channel *> changed;
    for (auto &channel : _data.channels) {
        if (channel.bundle_id() != bundle->id())
            continue;
        const int number = numbers[channel.id()];
        if (number != channel.number()) {
            channel.set_number(number);
            changed.push_back(&channel);
        }
        customised = customised || number != channel.default_number();
    }
    bundle->set_customised(customised);
    // Three versions move together: the bundle's guards the next renumbering, the line-up's tells
    // readers of listChannels that the list changed, and the configuration's guards the settings
    // edits. They rise even if no number differed.
    bundle->set_version(bundle->version() + 1);
    ++_data.lineupVersion;
    _data.configuration.set_version(_data.configuration.version() + 1); // waits for the next publish
    // Events go out after the last channel and all versions are written, so none is sent from a
    // half-renumbered bundle.
    for (auto *channel : changed)
        emitChannel(*channel);
    emitConfiguration();
    out = bundleWithChannels(*bundle);
    return grpc::Status::OK;
}

// Puts every channel of the bundle back on its default number, with the same version check,
// version steps and events as setChannelNumbers. The defaults are applied as they stand, without a
// range or duplicate check, so the data must supply a usable set.
grpc::Status PortalModel::resetChannelNumbers(const Caller &caller,
                                              const care::ResetChannelNumbersRequest &request,
                                              care::Bundle &out)
{
    if (!caller.canChange())
        return fail(grpc::StatusCode::PERMISSION_DENIED, kReadOnly);
    std::lock_guard lock(_mutex);
    care::Bundle *bundle = _data.bundle(request.bundle_id());
    if (!bundle)
        return notFound("bundle", request.bundle_id());
    if (request.expected_version() != bundle->version())
        return fail(grpc::StatusCode::ABORTED, kLineupConflict);
    // Channels already on their default are skipped, so only those that move are reported to the
    // sink.
    std::vector<care::Channel *> changed;
    for (auto &channel : _data.channels)
        if (channel.bundle_id() == bundle->id() && channel.number() != channel.default_number()) {
            channel.set_number(channel.default_number());
            changed.push_back(&channel);
        }
    bundle->set_customised(false);
    bundle->set_version(bundle->version() + 1);
    ++_data.lineupVersion;
    _data.configuration.set_version(_data.configuration.version() + 1);
    for (auto *channel : changed)
        emitChannel(*channel);
    emitConfiguration();
    out = bundleWithChannels(*bundle);
    return grpc::Status::OK;
}

grpc::Status PortalModel::configuration(care::Configuration &out) const
{
    std::lock_guard lock(_mutex);
    out = _data.configuration;
    return grpc::Status::OK;
}

// Turns one channel on or off. The state is held twice, as the channel's active flag and in the
// configuration's list of inactive ids, and both have to be written together or the two replies
// would disagree.
grpc::Status PortalModel::setChannelActive(const Caller &caller,
                                           const care::SetChannelActiveRequest &request,
                                           care::Configuration &out)
{
    if (!caller.canChange())
        return fail(grpc::StatusCode::PERMISSION_DENIED, kReadOnly);
    std::lock_guard lock(_mutex);
    care::Channel *channel = _data.channel(request.channel_id());
    if (!channel)
        return notFound("channel", request.channel_id());
    auto &configuration = _data.configuration;
    // The check is against the configuration version, not the bundle's. The bundle's version is
    // not raised here either, so a renumbering prepared before this call can still be saved.
    if (request.expected_version() != configuration.version())
        return fail(grpc::StatusCode::ABORTED, kSettingsConflict);
    // The rule only stops turning a required channel off; a request to turn it on goes through.
    if (!request.active() && channel->must_carry())
        return fail(grpc::StatusCode::FAILED_PRECONDITION,
                    channel->name() + " is required by regulation and cannot be turned off.");

    channel->set_active(request.active());
    auto *ids = configuration.mutable_inactive_channel_ids();
    // The id is removed first in either case, so turning a channel off twice does not list it
    // twice. With [a, b] and a turned off again, the list becomes [b] and then [b, a].
    ids->erase(std::remove(ids->begin(), ids->end(), channel->id()), ids->end());
    if (!request.active())
        configuration.add_inactive_channel_ids(channel->id());
    configuration.set_version(configuration.version() + 1);
    // listChannels sends the active flag with each channel, so its version has to move along with
    // the configuration's.
    ++_data.lineupVersion;
    emitChannel(*channel);
    emitConfiguration();
    out = configuration;
    return grpc::Status::OK;
}

grpc::Status PortalModel::setServiceName(const Caller &caller,
                                         const care::SetServiceNameRequest &request,
                                         care::Configuration &out)
{
    if (!caller.canChange())
        return fail(grpc::StatusCode::PERMISSION_DENIED, kReadOnly);
    std::lock_guard lock(_mutex);
    auto &configuration = _data.configuration;
    if (request.expected_version() != configuration.version())
        return fail(grpc::StatusCode::ABORTED, kSettingsConflict);
    // Trimming comes before the tests, so a name made of blanks counts as empty and blanks around
    // a name do not use up its length.
    const std::string name = trimmed(request.service_name());
    if (name.empty())
        return fail(grpc::StatusCode::INVALID_ARGUMENT, "The service name cannot be empty.");
    if (name.size() > 60)
        return fail(grpc::StatusCode::INVALID_ARGUMENT,
                    "The service name can be at most 60 characters long.");
    configuration.set_service_name(name);
    // The version rises even when the new name equals the old one, so other editors must fetch the
    // configuration again in that case too.
    configuration.set_version(configuration.version() + 1);
    emitConfiguration();
    out = configuration;
    return grpc::Status::OK;
}

// Replaces the logo after the version, the format and the size have been checked in that order. A
// file that is too large and no PNG is therefore reported for its format.
grpc::Status PortalModel::setLogo(const Caller &caller, const care::SetLogoRequest &request,
                                  care::Configuration &out)
{
    if (!caller.canChange())
        return fail(grpc::StatusCode::PERMISSION_DENIED, kReadOnly);
    std::lock_guard lock(_mutex);
    auto &configuration = _data.configuration;
    if (request.expected_version() != configuration.version())
        return fail(grpc::StatusCode::ABORTED, kSettingsConflict);
    if (!isPng(request.png()))
        return fail(grpc::StatusCode::INVALID_ARGUMENT, "The logo must be a PNG picture.");
    if (request.png().size() > static_cast<std::size_t>(configuration.logo_limit_bytes()))
        return fail(grpc::StatusCode::INVALID_ARGUMENT,
                    "The file is " + kbText(request.png().size()) + ". The limit is "
                        + kbText(configuration.logo_limit_bytes()) + ".");
    _data.logoPng = request.png();
    // The hash and the size are taken from the stored bytes in the same locked step, because
    // logo() sends the stored hash without working it out again.
    configuration.set_logo_sha256(sha256Hex(_data.logoPng));
    configuration.set_logo_bytes(static_cast<int>(_data.logoPng.size()));
    configuration.set_version(configuration.version() + 1);
    emitConfiguration();
    out = configuration;
    return grpc::Status::OK;
}

grpc::Status PortalModel::logo(care::Logo &out) const
{
    std::lock_guard lock(_mutex);
    out.set_png(_data.logoPng);
    out.set_sha256(_data.configuration.logo_sha256());
    return grpc::Status::OK;
}

// Serves a channel's picture from a cache and draws it when it is missing. The channel is copied
// under _mutex and the lock is released before drawing, so a slow picture does not hold up other
// requests.
grpc::Status PortalModel::still(const care::GetStillRequest &request, care::Still &out) const
{
    care::Channel channel;
    {
        std::lock_guard lock(_mutex);
        const care::Channel *found = _data.channel(request.channel_id());
        if (!found)
            return notFound("channel", request.channel_id());
        channel = *found;
    }
    // The still version is part of the key, so when setChannelHealth raises it the old picture is
    // no longer found and a new one is drawn.
    const auto key = std::make_pair(channel.id(), channel.still_version());
    std::string jpeg;
    {
        std::lock_guard lock(_stillsMutex);
        const auto cached = _stills.find(key);
        if (cached != _stills.end())
            jpeg = cached->second;
    }
    // An empty string stands for not cached. Two requests that miss at once may both draw; the
    // later one simply stores its picture under the same key.
    if (jpeg.empty()) {
        jpeg = stillJpeg(channel);
        // The lock is taken only now, after drawing, and covers just the write to the map. _mutex
        // is not held at this point, so the two locks are never nested here.
        std::lock_guard lock(_stillsMutex);
        _stills[key] = jpeg;
    }
    out.set_jpeg(jpeg);
    *out.mutable_taken_at() = timestamp(now() - 30);
    out.set_still_version(channel.still_version());
    return grpc::Status::OK;
}

grpc::Status PortalModel::connection(care::Connection &out) const
{
    std::lock_guard lock(_mutex);
    out = _data.connection;
    return grpc::Status::OK;
}

grpc::Status PortalModel::listTickets(const care::ListTicketsRequest &request,
                                      care::ListTicketsResponse &out) const
{
    std::lock_guard lock(_mutex);
    // Without open_only the closed tickets are listed as well, in the order the data holds them.
    for (const auto &ticket : _data.tickets)
        if (!request.open_only() || isOpen(ticket))
            *out.add_tickets() = ticket;
    return grpc::Status::OK;
}

grpc::Status PortalModel::ticket(const care::GetTicketRequest &request, care::Ticket &out) const
{
    std::lock_guard lock(_mutex);
    const care::Ticket *found = _data.ticket(request.id());
    if (!found)
        return notFound("ticket", request.id());
    out = *found;
    return grpc::Status::OK;
}

// Opens a ticket for the caller with its first event and links it to the channel if it is about
// one. All checks come before the ticket number is taken, so a refused request uses none up.
grpc::Status PortalModel::createTicket(const Caller &caller,
                                       const care::CreateTicketRequest &request, care::Ticket &out)
{
    if (!caller.canChange())
        return fail(grpc::StatusCode::PERMISSION_DENIED, kReadOnly);
    // A protobuf enum field can carry a number that has no name in the schema, so the value is
    // tested for being known as well as for being set.
    if (!care::TicketTopic_IsValid(request.topic())
        || request.topic() == care::TICKET_TOPIC_UNSPECIFIED)
        return fail(grpc::StatusCode::INVALID_ARGUMENT, "Choose what the problem is about.");
    const std::string subject = trimmed(request.subject());
    if (subject.empty())
        return fail(grpc::StatusCode::INVALID_ARGUMENT, "Say what is wrong.");
    std::lock_guard lock(_mutex);
    // Set only for the channel topic. With another topic a given channel id must still exist, but
    // the pointer stays null and the ticket records no channel.
    care::Channel *channel = nullptr;
    if (request.topic() == care::TICKET_TOPIC_CHANNEL) {
        if (request.channel_id().empty())
            return fail(grpc::StatusCode::INVALID_ARGUMENT,
                        "Choose the channel the problem is about.");
        channel = _data.channel(request.channel_id());
        if (!channel)
            return notFound("channel", request.channel_id());
    } else if (!request.channel_id().empty() && !_data.channel(request.channel_id())) {
        return notFound("channel", request.channel_id());
    }

    const std::int64_t at = now();
    care::Ticket ticket;
    // The number is used and then advanced under the lock, so ids are not handed out twice: with
    // 41 next, this ticket becomes T-41 and the following one T-42.
    ticket.set_id("T-" + std::to_string(_data.nextTicketNumber++));
    ticket.set_tenant_id(caller.tenant);
    ticket.set_tenant_name(caller.tenant == _data.tenantId ? _data.tenantName : caller.tenant);
    ticket.set_topic(request.topic());
    ticket.set_source(care::TICKET_SOURCE_TENANT);
    // Name and number are copied as they are now, so a later renumbering does not alter what the
    // ticket says.
    if (channel) {
        ticket.set_channel_id(channel->id());
        ticket.set_channel_name(channel->name());
        ticket.set_channel_number(channel->number());
    }
    ticket.set_subject(subject);
    ticket.set_description(trimmed(request.description()));
    ticket.set_state(care::TICKET_STATE_NEW);
    ticket.set_group("Network care");
    ticket.set_opened_by(caller.displayName);
    *ticket.mutable_opened_at() = timestamp(at);
    *ticket.mutable_updated_at() = timestamp(at);
    auto *event = ticket.add_events();
    *event->mutable_at() = timestamp(at);
    event->set_author(caller.displayName);
    // The history opens with the description, or with the subject if none was given, so the first
    // event is not blank.
    event->set_text(ticket.description().empty() ? subject : ticket.description());
    event->set_state(care::TICKET_STATE_NEW);
    ticket.set_version(1);
    _data.tickets.push_back(ticket);
    // The ticket event goes first, so a listener knows the ticket before a channel event refers to
    // its id.
    emitTicket(ticket);
    // A channel keeps the link it already has; a further ticket about it is stored but does not
    // replace the first one.
    if (channel && channel->open_ticket_id().empty()) {
        channel->set_open_ticket_id(ticket.id());
        emitChannel(*channel);
    }
    out = ticket;
    return grpc::Status::OK;
}

// Adds a note to a ticket's history. A ticket in state NOT_RESOLVED takes no more notes, while one
// in state RESOLVED does and stays resolved.
grpc::Status PortalModel::commentTicket(const Caller &caller,
                                        const care::CommentTicketRequest &request,
                                        care::Ticket &out)
{
    if (!caller.canChange())
        return fail(grpc::StatusCode::PERMISSION_DENIED, kReadOnly);
    std::lock_guard lock(_mutex);
    care::Ticket *ticket = _data.ticket(request.id());
    if (!ticket)
        return notFound("ticket", request.id());
    // A page that read version 3 is refused once someone's note has made it 4, so nobody answers a
    // conversation they have not fully seen.
    if (request.expected_version() != ticket->version())
        return fail(grpc::StatusCode::ABORTED, kTicketConflict);
    const std::string text = trimmed(request.text());
    if (text.empty())
        return fail(grpc::StatusCode::INVALID_ARGUMENT, "Write a note first.");
    if (ticket->state() == care::TICKET_STATE_NOT_RESOLVED)
        return fail(grpc::StatusCode::FAILED_PRECONDITION,
                    "This ticket is closed. Report the problem again.");
    const std::int64_t at = now();
    // An answer to a question puts the ticket back in Corvane's hands.
    if (ticket->state() == care::TICKET_STATE_WAITING_FOR_TENANT)
        ticket->set_state(care::TICKET_STATE_IN_PROGRESS);
    auto *event = ticket->add_events();
    *event->mutable_at() = timestamp(at);
    event->set_author(caller.displayName);
    event->set_text(text);
    // The event takes the state after the change above, so an answer to a question is recorded as
    // IN_PROGRESS and not as waiting.
    event->set_state(ticket->state());
    *ticket->mutable_updated_at() = timestamp(at);
    ticket->set_version(ticket->version() + 1);
    emitTicket(*ticket);
    out = *ticket;
    return grpc::Status::OK;
}

// Records the tenant's verdict on a resolved ticket. A yes only adds an event and leaves the state
// at RESOLVED; a no reopens the ticket, after which another verdict is refused until it is
// resolved again.
grpc::Status PortalModel::confirmTicket(const Caller &caller,
                                        const care::ConfirmTicketRequest &request,
                                        care::Ticket &out)
{
    if (!caller.canChange())
        return fail(grpc::StatusCode::PERMISSION_DENIED, kReadOnly);
    std::lock_guard lock(_mutex);
    care::Ticket *ticket = _data.ticket(request.id());
    if (!ticket)
        return notFound("ticket", request.id());
    if (request.expected_version() != ticket->version())
        return fail(grpc::StatusCode::ABORTED, kTicketConflict);
    if (ticket->state() != care::TICKET_STATE_RESOLVED)
        return fail(grpc::StatusCode::FAILED_PRECONDITION,
                    "This ticket is not waiting for your confirmation.");
    const std::int64_t at = now();
    const std::string text = trimmed(request.text());
    auto *event = ticket->add_events();
    *event->mutable_at() = timestamp(at);
    event->set_author(caller.displayName);
    if (request.confirmed()) {
        event->set_text(text.empty() ? "Confirmed: it is fixed."
                                     : "Confirmed: it is fixed. " + text);
    } else {
        // Still a problem: the ticket opens again.
        ticket->set_state(care::TICKET_STATE_IN_PROGRESS);
        // The resolution time goes with the state, or a reopened ticket would still carry the
        // moment it was said to be fixed.
        ticket->clear_resolved_at();
        event->set_text(text.empty() ? "Still a problem." : "Still a problem. " + text);
    }
    // Read after the branch, so the event shows RESOLVED for a yes and IN_PROGRESS for a no.
    event->set_state(ticket->state());
    *ticket->mutable_updated_at() = timestamp(at);
    ticket->set_version(ticket->version() + 1);
    emitTicket(*ticket);
    out = *ticket;
    return grpc::Status::OK;
}

// Looks up prepared figures by period. An unset period means 30 days, an unknown number is
// INVALID_ARGUMENT, and a known period for which the data has no entry is NOT_FOUND.
grpc::Status PortalModel::activations(const care::GetActivationsRequest &request,
                                      care::Activations &out) const
{
    if (!care::ActivationsPeriod_IsValid(request.period()))
        return fail(grpc::StatusCode::INVALID_ARGUMENT,
                    "Unknown period " + std::to_string(request.period()) + ".");
    const int period = request.period() == care::ACTIVATIONS_PERIOD_UNSPECIFIED
                           ? care::ACTIVATIONS_PERIOD_DAYS_30
                           : request.period();
    std::lock_guard lock(_mutex);
    const auto found = _data.activations.find(period);
    if (found == _data.activations.end())
        return fail(grpc::StatusCode::NOT_FOUND, "No figures for this period.");
    out = found->second;
    return grpc::Status::OK;
}

// Checks the request, fills in a week and grouping by channel where these are unset, and has
// makeAnalytics produce the figures. That call stays under _mutex because it reads _data.
grpc::Status PortalModel::analytics(const care::GetAnalyticsRequest &request,
                                    care::Analytics &out) const
{
    if (!care::AnalyticsPeriod_IsValid(request.period()))
        return fail(grpc::StatusCode::INVALID_ARGUMENT,
                    "Unknown period " + std::to_string(request.period()) + ".");
    if (!care::AnalyticsGroup_IsValid(request.group()))
        return fail(grpc::StatusCode::INVALID_ARGUMENT,
                    "Unknown grouping " + std::to_string(request.group()) + ".");
    std::lock_guard lock(_mutex);
    if (!request.bundle_id().empty() && !_data.bundle(request.bundle_id()))
        return notFound("bundle", request.bundle_id());
    if (!request.channel_id().empty() && !_data.channel(request.channel_id()))
        return notFound("channel", request.channel_id());
    const auto period = request.period() == care::ANALYTICS_PERIOD_UNSPECIFIED
                            ? care::ANALYTICS_PERIOD_WEEK
                            : request.period();
    const auto group = request.group() == care::ANALYTICS_GROUP_UNSPECIFIED
                           ? care::ANALYTICS_GROUP_CHANNEL
                           : request.group();
    out = makeAnalytics(_data, period, group, request.bundle_id(), request.channel_id());
    return grpc::Status::OK;
}

// With no metrics named, the whole report is returned. Otherwise the rows follow the order of the
// request, and metrics without a row are listed as unavailable instead of failing the call.
grpc::Status PortalModel::benchmarks(const care::GetBenchmarksRequest &request,
                                     care::Benchmarks &out) const
{
    std::lock_guard lock(_mutex);
    out = _data.benchmarks;
    if (request.metrics().empty())
        return grpc::Status::OK;
    // Only the two lists are emptied, so the other fields of the copied report are kept. The
    // search below therefore reads the rows in _data, not those in out.
    out.clear_rows();
    out.clear_unavailable();
    for (const auto &metric : request.metrics()) {
        const auto &rows = _data.benchmarks.rows();
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&](const auto &row) { return row.metric() == metric; });
        if (found != rows.end())
            *out.add_rows() = *found;
        else
            out.add_unavailable(metric);
    }
    return grpc::Status::OK;
}

// Returns the stored values, for one bundle or for all. The date of the report is the start of the
// UTC day of _data.now, so it does not move on while the server runs.
grpc::Status PortalModel::channelValue(const care::GetChannelValueRequest &request,
                                       care::ChannelValueReport &out) const
{
    std::lock_guard lock(_mutex);
    if (!request.bundle_id().empty() && !_data.bundle(request.bundle_id()))
        return notFound("bundle", request.bundle_id());
    for (const auto &value : _data.channelValues)
        if (request.bundle_id().empty() || value.bundle_id() == request.bundle_id())
            *out.add_channels() = value;
    out.set_homes_measured(4180);
    out.set_note("Measured over the last 4 weeks in homes that share their viewing.");
    out.set_sample(true);
    *out.mutable_as_of() = timestamp(_data.now - _data.now % 86400);
    return grpc::Status::OK;
}

// Filters the stored items by age, topics and search text; an item must pass all the filters that
// are set. Time is measured from _data.now instead of now(), so sample news does not age out
// during a long run.
grpc::Status PortalModel::listNews(const care::ListNewsRequest &request, care::NewsList &out) const
{
    if (!care::NewsPeriod_IsValid(request.period()))
        return fail(grpc::StatusCode::INVALID_ARGUMENT,
                    "Unknown period " + std::to_string(request.period()) + ".");
    std::lock_guard lock(_mutex);
    // Today starts at midnight UTC: for 1000000 the remainder by 86400 is 49600, which gives
    // 950400. Any other period, the unset one included, reaches back seven full days.
    const std::int64_t since = request.period() == care::NEWS_PERIOD_TODAY
                                   ? _data.now - _data.now % 86400
                                   : _data.now - 7 * 86400;
    const std::string query = lower(trimmed(request.query()));
    for (const auto &item : _data.news) {
        if (item.published_at().seconds() < since)
            continue;
        if (!request.topics().empty()) {
            // One shared topic is enough, and topics are compared exactly, upper and lower case
            // included.
            const bool any = std::any_of(request.topics().begin(), request.topics().end(),
                                         [&](const std::string &topic) {
                                             return std::find(item.topics().begin(),
                                                              item.topics().end(), topic)
                                                    != item.topics().end();
                                         });
            if (!any)
                continue;
        }
        // Both sides are in lower case, so the search ignores case for plain letters. An item is
        // dropped only if neither title nor summary contains the text.
        if (!query.empty() && lower(item.title()).find(query) == std::string::npos
            && lower(item.summary()).find(query) == std::string::npos)
            continue;
        *out.add_items() = item;
    }
    *out.mutable_as_of() = timestamp(_data.now - 10 * 60);
    out.set_sources_ok(7);
    out.set_sources_down(1);
    // Judged on the items that passed the filters, so an empty list is not marked as sample.
    out.set_sample(std::any_of(out.items().begin(), out.items().end(),
                               [](const care::NewsItem &item) { return item.sample(); }));
    out.set_note("One source could not be read this morning.");
    return grpc::Status::OK;
}

// Answers with the stored week when no start is given or the start matches to the second.
grpc::Status PortalModel::weeklySummary(const care::GetWeeklySummaryRequest &request,
                                        care::WeeklySummary &out) const
{
    std::lock_guard lock(_mutex);
    out = _data.weeklySummary;
    if (request.has_week_start() && request.week_start().seconds() != out.week_start().seconds()) {
        // Only the current week has a summary; another week answers with its dates and a note.
        const std::int64_t start = request.week_start().seconds();
        // The copied summary is wiped first, so no figures of the stored week appear under another
        // week's dates.
        out.Clear();
        *out.mutable_week_start() = timestamp(start);
        *out.mutable_week_end() = timestamp(start + 6 * 86400); // the last day included
        out.set_sample(true);
        out.set_note("There is no summary for this week.");
    }
    return grpc::Status::OK;
}

grpc::Status PortalModel::assistant(care::Assistant &out) const
{
    std::lock_guard lock(_mutex);
    out = _data.assistant;
    return grpc::Status::OK;
}

// Prepares a scripted answer as a list of chunks. The return value reports a refusal before any
// chunk exists; ending is the status for the stream after its chunks, and it is written only in
// the interrupted case, so the caller has to pass it in with a sensible value.
grpc::Status PortalModel::answer(const care::AskRequest &request, std::vector<care::AskChunk> &out,
                                 grpc::Status &ending)
{
    const std::string question = trimmed(request.question());
    if (question.empty())
        return fail(grpc::StatusCode::INVALID_ARGUMENT, "Ask a question first.");
    std::string conversation = request.conversation_id();
    std::string offAir;
    int channels = 0;
    {
        std::lock_guard lock(_mutex);
        const int left = _data.assistant.questions_left_today();
        if (left <= 0)
            return fail(grpc::StatusCode::RESOURCE_EXHAUSTED,
                        "You have used all of today's questions. Ask again tomorrow.");
        // The question is counted before the answer is built, so the failing and the interrupted
        // answers use one up as well. Blank questions are turned away earlier and cost nothing.
        _data.assistant.set_questions_left_today(left - 1);
        // A new conversation gets the next number; an id sent by the caller is used as it is,
        // without a check.
        if (conversation.empty())
            conversation = "conv-" + std::to_string(_nextConversation++);
        channels = static_cast<int>(_data.channels.size());
        // Takes the first off-air channel in the order of the data. Only its name and the channel
        // count leave the lock, so the chunks can be built without it.
        for (const auto &channel : _data.channels)
            if (channel.health() == care::HEALTH_OFF_AIR) {
                offAir = channel.name();
                break;
            }
    }
    // Every chunk carries the conversation id, so a client that started without one learns it from
    // the first. A chunk with a tool and no text marks a step of the work, not words to show.
    auto chunk = [&](std::string text, std::string tool = {}, bool done = false,
                     std::string error = {}) {
        care::AskChunk c;
        c.set_conversation_id(conversation);
        c.set_text(std::move(text));
        c.set_tool(std::move(tool));
        c.set_done(done);
        c.set_error(std::move(error));
        out.push_back(std::move(c));
    };
    // A question that names "fail" shows how the assistant reports a failure mid-answer.
    if (lower(question).find("fail") != std::string::npos) {
        chunk({}, "lineup");
        chunk("Let me look");
        chunk({}, {}, true, "The assistant could not finish this answer. Try again in a moment.");
        return grpc::Status::OK;
    }
    // A question that names "interrupt" loses its stream half-way, as a dropped connection would.
    if (lower(question).find("interrupt") != std::string::npos) {
        // No chunk here has done set; the client learns of the break from the status in ending
        // alone.
        chunk({}, "lineup");
        chunk("Your network carries " + std::to_string(channels) + " channels. ");
        chunk("Of these, ");
        ending = grpc::Status(grpc::StatusCode::INTERNAL,
                              "The assistant stopped in the middle of its answer. Ask again.");
        return grpc::Status::OK;
    }
    chunk({}, "lineup");
    chunk("You asked: \"" + question + "\". ");
    chunk("Your network carries " + std::to_string(channels) + " channels. ");
    chunk({}, "activations");
    if (!offAir.empty())
        chunk(offAir + " is off air at the moment; Corvane is working on it. ");
    chunk("Homes grew a little over the last 30 days. ");
    chunk("These are sample figures.");
    // The empty closing chunk with done set is what tells a complete answer from one that broke
    // off.
    chunk({}, {}, true);
    return grpc::Status::OK;
}

// Changes a channel's health from the server's side, so there is no caller or version check.
// Returns false, with nothing changed or sent, if the id is unknown.
bool PortalModel::setChannelHealth(const std::string &channelId, care::Health health,
                                   const std::string &reason)
{
    std::lock_guard lock(_mutex);
    care::Channel *channel = _data.channel(channelId);
    if (!channel)
        return false;
    channel->set_health(health);
    channel->set_reason(reason);
    *channel->mutable_since() = timestamp(now());
    // Makes still() miss its cache on the next request and draw the channel in its new state.
    channel->set_still_version(channel->still_version() + 1);
    emitChannel(*channel);
    // The counts have to be redone before emitConnection, or the event would carry the totals from
    // before the change.
    refreshConnectionCounts();
    emitConnection();
    return true;
}

// Leaves the change to applyConnectionState, and a state it rejects sends no event.
// refreshConnectionCounts is not run here: it rewrites health and summary and would replace any
// values just applied to them.
bool PortalModel::setConnectionState(const std::string &state)
{
    std::lock_guard lock(_mutex);
    if (!applyConnectionState(_data, state))
        return false;
    emitConnection();
    return true;
}

// Passes on an event without storing it. The lock keeps it from landing between the events of one
// change.
void PortalModel::publish(const care::PortalEvent &event)
{
    std::lock_guard lock(_mutex);
    _sink(event);
}

// Returns a full copy, so the caller can read it at leisure and later changes do not show in it.
PortalData PortalModel::data() const
{
    std::lock_guard lock(_mutex);
    return _data;
}

// Lets other code edit the data directly. The function runs with _mutex held, so it should work on
// the PortalData it is given and not call back into the model. No events are sent, so listeners do
// not hear of the edit from here.
void PortalModel::update(const std::function<void(PortalData &)> &change)
{
    std::lock_guard lock(_mutex);
    change(_data);
    // The edit may have touched channel health or the receiver figures, on which the connection's
    // totals and summary depend.
    refreshConnectionCounts();
}

// Recounts all channels, inactive ones included, and rewrites the derived connection fields. With
// 7 channels fine, 2 degraded and 1 off air, health becomes DEGRADED and the summary ends in "1
// off air, 2 having problems."
void PortalModel::refreshConnectionCounts()
{
    int ok = 0, degraded = 0, offAir = 0;
    for (const auto &channel : _data.channels) {
        // Each comparison adds 1 or 0. A channel with some other health value falls into none of
        // the three counts, so they need not add up to the number of channels.
        ok += channel.health() == care::HEALTH_OK;
        degraded += channel.health() == care::HEALTH_DEGRADED;
        offAir += channel.health() == care::HEALTH_OFF_AIR;
    }
    auto &connection = _data.connection;
    connection.set_channels_ok(ok);
    connection.set_channels_degraded(degraded);
    connection.set_channels_off_air(offAir);
    // One troubled channel is enough for DEGRADED, and it stays at that even if every channel is
    // off air.
    connection.set_health(offAir + degraded == 0 ? care::HEALTH_OK : care::HEALTH_DEGRADED);
    std::string summary = "The relay is up and " + std::to_string(connection.receivers_up())
                          + " of " + std::to_string(connection.receivers_known())
                          + " receivers are connected.";
    if (offAir + degraded > 0)
        summary += " " + std::to_string(offAir) + " off air, " + std::to_string(degraded)
                   + " having problems.";
    connection.set_summary(summary);
}

// The event holds its own copy of the channel, so the sink gets the state at this moment even if
// the record changes later.
void PortalModel::emitChannel(const care::Channel &channel)
{
    care::PortalEvent event;
    *event.mutable_channel() = channel;
    _sink(event);
}

// Sends the whole configuration with its version, so callers must raise the version first or
// listeners would hold an outdated one for their next edit.
void PortalModel::emitConfiguration()
{
    care::PortalEvent event;
    *event.mutable_configuration() = _data.configuration;
    _sink(event);
}

// The complete ticket goes out, history included, so a listener can replace its copy without
// asking again.
void PortalModel::emitTicket(const care::Ticket &ticket)
{
    care::PortalEvent event;
    *event.mutable_ticket() = ticket;
    _sink(event);
}

void PortalModel::emitConnection()
{
    care::PortalEvent event;
    *event.mutable_connection() = _data.connection;
    _sink(event);
}

} // namespace corvane::devserver
