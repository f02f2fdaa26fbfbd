/*
 * Makes well-formed protobuf messages odd by visiting their fields through reflection and
 * overwriting some by chance. Each public method that changes or builds messages locks _mutex,
 * takes a numbered key from nextKey and seeds a SampleRandom with it, so the outcome depends on
 * the seed and on how many calls came before on that stream. Except in burst and answer, the
 * message then goes through walk, which recurses into sub-messages, hands lists to walkList and
 * single values to oddScalar. _counts and _versions outlive a call; a Walk lasts for one.
 */
#include "odd_data.h"

#include "sample_data.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/timestamp.pb.h>

#include <algorithm>
#include <limits>
#include <type_traits>

namespace corvane::devserver {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

constexpr double kOddRate = 0.3; // the chance that one field of a record is made odd

bool endsWith(const std::string &text, const std::string &end)
{
    // The size test must come first: with "id" and "_id" the subtraction 2 - 3 would wrap round,
    // and compare would throw for a position past the end.
    return text.size() >= end.size()
           && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isIdField(const FieldDescriptor *field)
{
    // The underscore is part of the suffix, so "channel_id" matches but "paid" does not.
    return field->name() == "id" || endsWith(field->name(), "_id")
           || endsWith(field->name(), "_ids");
}

bool isVersionField(const FieldDescriptor *field)
{
    // walk gives these fields their own treatment, so they do not reach oddScalar. Both "version"
    // and longer names that end in it match, but only as int64.
    return field->cpp_type() == FieldDescriptor::CPPTYPE_INT64
           && endsWith(field->name(), "version");
}

// Fields a session needs to start at all: a sign-in's token and what it still asks of the person.
bool kept(const Descriptor *type, const FieldDescriptor *field)
{
    // The full type name is compared as well, so a field called "token" in another message can
    // still be changed.
    return type->full_name() == "corvane.identity.v1.LoginResponse"
           && (field->name() == "token" || field->name() == "must_change_password"
               || field->name() == "needs_enrolment");
}

// The pairs of times where the end can come before the start.
const std::pair<const char *, const char *> kSpans[] = {{"from", "to"},
                                                        {"week_start", "week_end"},
                                                        {"starts_at", "ends_at"}};

// The list must not be empty, since size 0 would give the bounds 0 and -1. The result refers into
// the list, which has to outlive it.
template<typename T>
const T &pick(SampleRandom &random, const std::vector<T> &from)
{
    return from[static_cast<std::size_t>(random.range(0, static_cast<int>(from.size()) - 1))];
}

} // namespace

// State of one public call, shared by all the recursion beneath it. A new one is made for each
// call, so the numbering of unknown ids starts again at "unknown-1" and ids from earlier replies
// are forgotten.
struct OddData::Walk {
    SampleRandom random;
    std::vector<std::string> ids; // ids seen in this reply, for repeating them
    int unknown = 0;

    // Each call uses up one random number. Adding, removing or reordering calls therefore shifts
    // every later choice of the same walk, and a known seed no longer gives the same reply.
    bool chance(double p = kOddRate) { return random.unit() < p; }
};

OddData::OddData(std::uint64_t seed)
    : _seed(seed)
{}

const std::vector<std::string> &OddData::texts()
{
    // Some literals are split because a hex escape takes in every hex digit that follows: without
    // the break before "a", that letter would become part of the escape. The list is built once,
    // on first use, so references to it stay valid.
    static const std::vector<std::string> texts = {
        std::string(),
        std::string(10000, 'W'),
        "Fish & Chips",
        "&Save && &Quit",
        "<b>bold</b> <i>slanted</i> <a href=\"x\">link</a>",
        "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d", // Hebrew
        "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 123 "
        "\xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85", // Arabic, digits inside
        "Z\xcd\x91\xcc\x80\xcc\x81"
        "a\xcc\x82\xcc\x83l\xcc\x84\xcc\x85g\xcc\x86\xcc\x87o", // combining marks
        "\xf0\x9f\x93\xba\xf0\x9f\x94\xa5 "
        "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 "
        "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", // emoji, a family, a flag
        "line one\nline two\r\nline three\n",
        "zero\xe2\x80\x8bwidth\xe2\x80\x8d\xe2\x81\xa0joiners\xef\xbb\xbf",
        "%1 %2 %n {} %s",
        "\ttab\x01 control",
        "   ",
    };
    return texts;
}

const std::vector<std::string> &OddData::urls()
{
    // oddScalar picks from these for string fields whose names end in "url". The split before
    // "ample" again keeps the letter "a" out of the hex escape.
    static const std::vector<std::string> urls = {
        std::string(),
        "javascript:alert(1)",
        "file:///etc/passwd",
        "data:text/html,<b>x</b>",
        "ftp://example.net/a&b",
        "corvane://open?x=<b>",
        "http://" + std::string(10000, 'a') + ".example",
        "not a url at all",
        "https://ex\xe2\x80\x8b"
        "ample.net/\xd7\xa9",
    };
    return urls;
}

const std::vector<double> &OddData::doubles()
{
    static const std::vector<double> doubles = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        -0.0,
        0.0,
        -1.5,
        1.5,   // a share above 1
        -0.25, // a share below 0
        250.0, // a percentage above 100
        1e300,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::max(),
    };
    return doubles;
}

const std::vector<std::int64_t> &OddData::times()
{
    // The first and last instants that a protobuf Timestamp allows are both here, so the picks are
    // extreme but still valid. The third entry is 30 years of 365 days before 1970, which falls in
    // January 1940.
    static const std::vector<std::int64_t> times = {
        0,
        -1,
        -86400LL * 365 * 30,
        253402300799LL, // 9999-12-31 23:59:59
        -62135596800LL, // 0001-01-01
        4102444800LL,   // 2100
    };
    return times;
}

std::string OddData::nextKey(const std::string &stream)
{
    // A stream seen for the first time starts at 0, so its keys run "name#0", "name#1" and so on.
    // The caller must hold _mutex, as this changes _counts.
    return stream + "#" + std::to_string(_counts[stream]++);
}

void OddData::reply(const std::string &method, Message &message)
{
    // Held to the end, because walk also reads and updates _versions and the numbering must follow
    // the order of calls.
    std::lock_guard lock(_mutex);
    Walk w{SampleRandom(_seed, nextKey(method))};

    if (longLists()) {
        // Long lists are the records as they were, copied under new ids, without history or
        // long texts (so that the reply stays far below 64 MiB): their length is what is odd.
        const auto pad = [](auto *list, const auto &plain, const char *prefix) {
            // Without a record to copy, the modulo below would divide by zero, so an empty list is
            // not padded.
            if (plain.empty())
                return;
            list->Reserve(kLongList);
            // Filling starts at the size that walk left. With 12 records left, the new ones are
            // numbered 12 to 49999; if walk emptied the list, they start at 0.
            for (int i = list->size(); i < kLongList; ++i) {
                auto *added = list->Add();
                *added = plain.Get(i % plain.size());
                added->set_id(std::string(prefix) + std::to_string(i));
                // A compile-time choice: in a generic lambda the other branch is not instantiated,
                // so each record type needs only the methods of its own branch.
                if constexpr (std::is_same_v<std::decay_t<decltype(*added)>, care::Ticket>) {
                    added->clear_events();
                    added->clear_description();
                } else {
                    added->clear_reason();
                }
            }
        };
        if (auto *channels = dynamic_cast<care::ListChannelsResponse *>(&message)) {
            // This has to be a copy made before walk, which may change or clear the list. The
            // padding then consists of unchanged records.
            const auto plain = channels->channels();
            walk(message, w, 0);
            pad(channels->mutable_channels(), plain, "long-ch-");
            return;
        }
        if (auto *tickets = dynamic_cast<care::ListTicketsResponse *>(&message)) {
            const auto plain = tickets->tickets();
            walk(message, w, 0);
            pad(tickets->mutable_tickets(), plain, "T-L");
            return;
        }
    }
    walk(message, w, 0);
}

void OddData::event(care::PortalEvent &event)
{
    std::lock_guard lock(_mutex);
    // All live events share one stream, so what happens to an event depends on how many were sent
    // before it.
    Walk w{SampleRandom(_seed, nextKey("event"))};
    walk(event, w, 0);
}

std::vector<care::PortalEvent> OddData::opening(const PortalData &data)
{
    std::lock_guard lock(_mutex);
    Walk w{SampleRandom(_seed, nextKey("opening"))};
    std::vector<care::PortalEvent> events;
    // Takes the event by value, so the caller's copy is not changed. All events share one Walk, so
    // an id met in an earlier event can turn up in a later one.
    auto add = [&](care::PortalEvent event) {
        walk(event, w, 0);
        events.push_back(std::move(event));
    };
    // Records the client has not loaded yet, and records nobody knows.
    for (int i = 0; i < 6 && !data.channels.empty(); ++i) {
        // The loop condition keeps pick away from an empty list. The picks are independent, so the
        // same channel can come more than once.
        care::PortalEvent event;
        *event.mutable_channel() = pick(w.random, data.channels);
        add(event);
    }
    // One unknown id comes twice, so the second event concerns a record that was itself introduced
    // by an event.
    for (const char *id : {"unknown-ch-1", "", "unknown-ch-1"}) {
        care::PortalEvent event;
        event.mutable_channel()->set_id(id);
        event.mutable_channel()->set_name(pick(w.random, texts()));
        // The number is cast without a check, so it need not be a declared value of the enum.
        event.mutable_channel()->set_health(static_cast<care::Health>(w.random.range(-3, 9)));
        add(event);
    }
    for (const char *id : {"T-unknown", ""}) {
        care::PortalEvent event;
        event.mutable_ticket()->set_id(id);
        event.mutable_ticket()->set_channel_id("unknown-ch-2");
        event.mutable_ticket()->set_state(static_cast<care::TicketState>(w.random.range(-2, 12)));
        add(event);
    }
    if (!data.tickets.empty()) {
        care::PortalEvent event;
        *event.mutable_ticket() = pick(w.random, data.tickets);
        add(event);
    }
    care::PortalEvent connection;
    *connection.mutable_connection() = data.connection;
    add(connection);
    care::PortalEvent configuration;
    *configuration.mutable_configuration() = data.configuration;
    add(configuration);
    care::PortalEvent empty; // an event that holds nothing
    events.push_back(empty);
    // At most 15 events: 6 known channels, 3 unknown ones, 2 unknown tickets, 1 known ticket, the
    // connection, the configuration and the empty one. Without channels and tickets in the data, 8
    // remain.
    return events;
}

std::vector<care::PortalEvent> OddData::burst(const PortalData &data)
{
    std::lock_guard lock(_mutex);
    SampleRandom random(_seed, nextKey("burst"));
    std::vector<care::PortalEvent> events;
    events.reserve(kBurst);
    // Channels are needed even if there are tickets, because the index below is taken modulo their
    // number. The key has been used by now, so the next burst gets the next number.
    if (data.channels.empty())
        return events;
    static const std::vector<std::string> reasons = {"", "Signal & sound lost", "<b>no input</b>",
                                                     "\xf0\x9f\x93\xba off", "retry\nlater"};
    for (int i = 0; i < kBurst; ++i) {
        care::PortalEvent event;
        // Every fiftieth event, at i = 49, 99 and so on up to 9999, is a ticket: 200 of the
        // 10,000. With no tickets, these places go to channels.
        if (i % 50 == 49 && !data.tickets.empty()) {
            care::Ticket &ticket = *event.mutable_ticket();
            ticket = data.tickets[static_cast<std::size_t>(i / 50) % data.tickets.size()];
            // Versions move both ways from the stored one: i = 49 adds 0, i = 99 takes 1 away
            // because 99 divides by 3, and i = 149 adds 2. _versions is neither read nor updated
            // here.
            ticket.set_version(ticket.version() + (i % 3 == 0 ? -1 : i / 50));
            ticket.set_state(static_cast<care::TicketState>(random.range(0, 8)));
        } else {
            care::Channel &channel = *event.mutable_channel();
            // Goes round the channels in order, so with fewer channels than events the same ones
            // are updated again and again.
            channel = data.channels[static_cast<std::size_t>(i) % data.channels.size()];
            channel.set_health(static_cast<care::Health>(random.range(0, 6)));
            channel.set_reason(pick(random, reasons));
            // Zero divides by both 97 and 89, so the very first event has the id "unknown-burst-0"
            // and the lowest possible number.
            if (i % 97 == 0)
                channel.set_id("unknown-burst-" + std::to_string(i));
            if (i % 89 == 0)
                channel.set_number(std::numeric_limits<std::int32_t>::min());
        }
        events.push_back(std::move(event));
    }
    return events;
}

void OddData::answer(std::vector<care::AskChunk> &chunks)
{
    std::lock_guard lock(_mutex);
    Walk w{SampleRandom(_seed, nextKey("answer"))};
    for (auto &chunk : chunks) {
        if (w.chance())
            chunk.set_text(pick(w.random, texts()));
        // Half of these become empty and half unknown, about one chunk in twenty each.
        if (w.chance(0.1))
            chunk.set_conversation_id(w.chance(0.5) ? std::string() : "unknown-conversation");
        if (w.chance(0.1))
            chunk.set_tool(pick(w.random, texts()));
    }
    // Out of order: neighbours swapped here and there.
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        // Swaps run from left to right on the changed list, so one chunk can travel far: with
        // swaps at i = 1 and i = 2, A B C becomes B C A.
        if (w.chance(0.4))
            std::swap(chunks[i - 1], chunks[i]);
    }
    // A chunk that says done in the middle, and chunks after the end.
    if (chunks.size() > 2) {
        // A copy, so no original chunk is lost. It is taken after the swaps, from whichever chunk
        // is now first.
        care::AskChunk done = chunks.front();
        done.set_done(true);
        done.set_text(pick(w.random, texts()));
        // With 5 chunks the copy lands at index 2, so three of the originals follow a chunk that
        // says done.
        chunks.insert(chunks.begin() + static_cast<long>(chunks.size() / 2), done);
    }
    care::AskChunk late;
    // This may be an id already replaced above. An empty answer also gets the two closing chunks;
    // one of 5 chunks ends up with 8.
    late.set_conversation_id(chunks.empty() ? std::string() : chunks.front().conversation_id());
    late.set_text(" (after the end) & more");
    chunks.push_back(late);
    care::AskChunk lastDone = late;
    lastDone.set_done(true);
    lastDone.set_text(std::string());
    chunks.push_back(lastDone);
}

// Changes one message in place, whatever its type. The depth is 0 for the message itself and grows
// by one per level; walkList uses it to tell the lists of a reply from lists inside records.
void OddData::walk(Message &message, Walk &w, int depth)
{
    const Descriptor *type = message.GetDescriptor();
    const Reflection *reflection = message.GetReflection();
    // Timestamps are replaced whole. Treated as ordinary fields, their seconds could get the int64
    // extremes, which a Timestamp does not allow.
    if (type->full_name() == "google.protobuf.Timestamp") {
        auto &time = static_cast<google::protobuf::Timestamp &>(message);
        time.set_seconds(pick(w.random, times()));
        // Nanoseconds count forwards even before 1970, so -1 seconds with 999999999 is one
        // nanosecond before the epoch.
        time.set_nanos(w.chance(0.5) ? 0 : 999999999);
        return;
    }
    // A record is known by its id as it was before this walk changed it.
    std::string key = type->full_name();
    // GetString may only be called on a single string field, hence the checks. Types without such
    // an id share one key for all their messages, and so one last version.
    if (const FieldDescriptor *id = type->FindFieldByName("id");
        id && id->cpp_type() == FieldDescriptor::CPPTYPE_STRING && !id->is_repeated()) {
        key += ":" + reflection->GetString(message, id);
        w.ids.push_back(reflection->GetString(message, id));
    }
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor *field = type->field(i);
        if (kept(type, field))
            continue;
        // Must come before the calls below, since HasField and the single-value getters are not
        // allowed on repeated fields.
        if (field->is_repeated()) {
            walkList(message, field, w, depth);
            continue;
        }
        // Setting another member of a oneof would clear the one that is set. An optional proto3
        // field counts as a oneof of its own, so it too stays absent if it was.
        if (field->containing_oneof() && !reflection->HasField(message, field))
            continue; // an event keeps its kind
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            const bool isTime = field->message_type()->full_name() == "google.protobuf.Timestamp";
            // A time is replaced with the usual chance, present or not. Any other message is
            // always entered if present, and created with chance 0.2 if absent, because
            // MutableMessage adds it.
            if (isTime ? w.chance() : (reflection->HasField(message, field) || w.chance(0.2)))
                walk(*reflection->MutableMessage(&message, field), w, depth + 1);
            continue;
        }
        if (isVersionField(field)) {
            // A key not met before starts at 0, so the first version sent for a record is the true
            // one.
            std::int64_t &last = _versions[key + "." + field->name()];
            std::int64_t sent = reflection->GetInt64(message, field);
            if (last > 0 && w.chance()) {
                const double roll = w.random.unit();
                // With 7 as the highest sent so far, this gives 4 to 6 in 70% of cases, and the
                // lowest or highest int64 in 15% each.
                sent = roll < 0.7    ? last - w.random.range(1, 3)
                       : roll < 0.85 ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
            }
            reflection->SetInt64(&message, field, sent);
            // Only ever rises. Once the highest int64 has been sent, later lowered versions lie
            // just under it.
            last = std::max(last, sent);
            continue;
        }
        if (w.chance())
            oddScalar(message, field, w);
    }
    // An end before its start.
    for (const auto &[from, to] : kSpans) {
        // Done after the loop over the fields, which could otherwise overwrite the end again.
        const FieldDescriptor *start = type->FindFieldByName(from);
        const FieldDescriptor *end = type->FindFieldByName(to);
        if (!start || !end || !w.chance())
            continue;
        // The cast is unchecked: where a message has both names of a pair in kSpans, both fields
        // must be Timestamps.
        auto *startTime = static_cast<google::protobuf::Timestamp *>(
            reflection->MutableMessage(&message, start));
        auto *endTime = static_cast<google::protobuf::Timestamp *>(
            reflection->MutableMessage(&message, end));
        // One week before the start. If the start was absent, MutableMessage has just created it
        // at 0, so the end becomes -604800.
        endTime->set_seconds(startTime->seconds() - 7 * 86400);
    }
}

void OddData::walkList(Message &message, const FieldDescriptor *field, Walk &w, int depth)
{
    const Reflection *reflection = message.GetReflection();
    const bool roles = field->name() == "roles"; // only ever more: the access stays as it was
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
        const int size = reflection->FieldSize(message, field);
        // Lists of numbers, booleans or enums are either emptied or left alone.
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
            if (!roles && w.chance())
                reflection->ClearField(&message, field);
            return;
        }
        // One roll decides: below 0.15 the list is emptied, from there to 0.5 it grows, and above
        // that it stays. For roles, everything below 0.5 makes it grow.
        const double roll = w.random.unit();
        if (!roles && roll < 0.15) {
            reflection->ClearField(&message, field);
        } else if (roll < 0.5) {
            // A list of 2 grows to 5: its first entry again, an empty string, and an unknown id or
            // odd text. An empty list skips the repeat.
            if (size > 0)
                reflection->AddString(&message, field,
                                      reflection->GetRepeatedString(message, field, 0));
            reflection->AddString(&message, field, std::string());
            reflection->AddString(&message, field,
                                  isIdField(field) ? "unknown-" + std::to_string(++w.unknown)
                                                   : pick(w.random, texts()));
        }
        return;
    }
    // The same roll is used for all the choices below, so a list is emptied, reversed, given extra
    // records or merely walked, never two of the first three.
    const double roll = w.random.unit();
    if (roll < 0.12 && depth > 0) {
        reflection->ClearField(&message, field); // an empty list inside a record
        return;
    }
    // Only reached with such a roll at depth 0, so a reply's own list is emptied half as often as
    // one inside a record.
    if (roll < 0.06) {
        reflection->ClearField(&message, field); // an empty reply
        return;
    }
    // Taken before records are added, so the loops below cover the original ones only.
    const int size = reflection->FieldSize(message, field);
    if (roll > 0.85) {
        // Reverses the list: with 5 records it swaps 0 with 4 and 1 with 3, and the middle one
        // stays.
        for (int i = 0; i < size / 2; ++i)
            reflection->SwapElements(&message, field, i, size - 1 - i);
    }
    for (int i = 0; i < size; ++i)
        walk(*reflection->MutableRepeatedMessage(&message, field, i), w, depth + 1);
    if (size > 0 && roll >= 0.5 && roll < 0.85) {
        // The same record twice, one without an id and one nobody else knows.
        const int copies = w.random.range(1, 3);
        // Copies are made after the walk, so a twin has the same odd values as its source. The
        // index stays below the old size, so a twin never copies itself. With 4 records and 2
        // copies, the list ends with 8 if the type has a string id.
        for (int c = 0; c < copies; ++c) {
            Message *twin = reflection->AddMessage(&message, field);
            twin->CopyFrom(
                reflection->GetRepeatedMessage(message, field, w.random.range(0, size - 1)));
        }
        const FieldDescriptor *id = field->message_type()->FindFieldByName("id");
        if (id && id->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
            Message *blank = reflection->AddMessage(&message, field);
            blank->CopyFrom(reflection->GetRepeatedMessage(message, field, 0));
            blank->GetReflection()->SetString(blank, id, std::string());
            Message *stranger = reflection->AddMessage(&message, field);
            stranger->CopyFrom(reflection->GetRepeatedMessage(message, field, 0));
            stranger->GetReflection()->SetString(stranger, id,
                                                 "unknown-" + std::to_string(++w.unknown));
        }
    }
}

// Overwrites one single-value field with an odd value of its own type. A pick may happen to equal
// the old value.
void OddData::oddScalar(Message &message, const FieldDescriptor *field, Walk &w)
{
    const Reflection *reflection = message.GetReflection();
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_DOUBLE:
        reflection->SetDouble(&message, field, pick(w.random, doubles()));
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        reflection->SetFloat(&message, field, static_cast<float>(pick(w.random, doubles())));
        break;
    case FieldDescriptor::CPPTYPE_INT32: {
        static const std::vector<std::int32_t> values = {std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max(),
                                                         -1, 0, -42};
        reflection->SetInt32(&message, field, pick(w.random, values));
        break;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
        static const std::vector<std::int64_t> values = {std::numeric_limits<std::int64_t>::min(),
                                                         std::numeric_limits<std::int64_t>::max(),
                                                         -1, 0};
        reflection->SetInt64(&message, field, pick(w.random, values));
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT32:
        reflection->SetUInt32(&message, field, std::numeric_limits<std::uint32_t>::max());
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        reflection->SetUInt64(&message, field, std::numeric_limits<std::uint64_t>::max());
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        // Flipped rather than picked, so the value is sure to change.
        reflection->SetBool(&message, field, !reflection->GetBool(message, field));
        break;
    case FieldDescriptor::CPPTYPE_ENUM: {
        // Values the client does not know, or another that it does.
        static const std::vector<int> unknown = {-7, 42, 1000,
                                                 std::numeric_limits<std::int32_t>::max()};
        const auto *values = field->enum_type();
        // Declared values are looked up by position and then turned into their number, because
        // enum numbers can have gaps.
        const int value = w.chance(0.6)
                              ? pick(w.random, unknown)
                              : values->value(w.random.range(0, values->value_count() - 1))->number();
        reflection->SetEnumValue(&message, field, value);
        break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
        std::string value;
        // Bytes and strings share one C++ type, so only type() tells them apart. Cutting at half,
        // 9 bytes to 4, suits bytes; in a string it could split a UTF-8 character.
        if (field->type() == FieldDescriptor::TYPE_BYTES) {
            const std::string now = reflection->GetString(message, field);
            const int kind = w.random.range(0, 2);
            value = kind == 0   ? std::string()
                    : kind == 1 ? now.substr(0, now.size() / 2)
                                : std::string("not a picture & <b>");
        } else if (isIdField(field)) {
            // Empty, an id met so far in this walk, a new unknown one, or one with markup and an
            // invisible character. The ids met include the record's own, so the field may keep its
            // value.
            const int kind = w.random.range(0, 3);
            value = kind == 0   ? std::string()
                    : kind == 1 ? (w.ids.empty() ? std::string() : pick(w.random, w.ids))
                    : kind == 2 ? "unknown-" + std::to_string(++w.unknown)
                                : std::string("id & <b>\xe2\x80\x8b");
        } else if (endsWith(field->name(), "url")) {
            value = pick(w.random, urls());
        } else {
            value = pick(w.random, texts());
        }
        reflection->SetString(&message, field, std::move(value));
        break;
    }
    // Nothing to set: walk enters message fields itself.
    case FieldDescriptor::CPPTYPE_MESSAGE:
        break;
    }
}

} // namespace corvane::devserver
