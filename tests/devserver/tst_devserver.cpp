// The development server's own rules, checked through real gRPC calls on 127.0.0.1.
#include "corvane/care/v1/care.grpc.pb.h"
#include "corvane/identity/v1/identity.grpc.pb.h"
#include "dev_server.h"
#include "odd_data.h"
#include "sample_data.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <grpcpp/grpcpp.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/timestamp.pb.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>

using namespace corvane::devserver;
namespace care = corvane::care::v1;
namespace identity = corvane::identity::v1;

namespace {

// Default identity for context(): a network owner, a role that may write. The same string is
// compared with the authorization header the server recorded, so tests and calls must share this
// one value.
const std::string kOwner = devToken("Nell Ostrand", "network-owner", "demo-b");

// Gives the whole file as raw bytes, or an empty string when it can't be opened. Callers don't get
// an error of their own, so an unreadable certificate first shows as a failing TLS call.
std::string readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The explicit length keeps bytes that follow a zero byte; building from the pointer alone
    // would stop at the first one.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A client context with a token and a safety deadline, so a broken server fails the test instead of hanging it.
std::unique_ptr<grpc::ClientContext> context(const std::string &token = kOwner)
{
    // A ClientContext serves exactly one call and can't be copied or moved, hence a fresh one on
    // the heap each time. For a blocking unary call the temporary in context().get() lives just
    // long enough; streams, and calls whose metadata is read afterwards, need a named variable.
    auto ctx = std::make_unique<grpc::ClientContext>();
    // An empty token leaves the header out altogether instead of sending an empty one. Login calls
    // and the "no token" rows depend on that.
    if (!token.empty())
        ctx->AddMetadata("authorization", "Bearer " + token);
    // The limit is an absolute time fixed here and covers the whole call, so a Watch or Ask stream
    // must also be finished within these 20 seconds.
    ctx->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
    return ctx;
}

// Flattens a snapshot into one string so that a single == shows whether anything changed. Only
// channels, bundles, tickets and the configuration take part; a change in a part of PortalData
// that isn't appended here would go unnoticed by the tests that compare snapshots.
std::string serialized(const PortalData &data)
{
    std::string out;
    for (const auto &channel : data.channels)
        out += channel.SerializeAsString();
    for (const auto &bundle : data.bundles)
        out += bundle.SerializeAsString();
    for (const auto &ticket : data.tickets)
        out += ticket.SerializeAsString();
    return out + data.configuration.SerializeAsString();
}

// A fixed clock for the server and for makeSampleData(). Byte-for-byte comparisons between two
// runs need it, because replies that depend on the current time would otherwise differ.
constexpr std::int64_t kSampleNow = 1'700'000'000;

// Every reply a client gets from one round of calls, in order: each unary method once, the events
// a Watch sends before and after its first resync (the burst included), and an answer's chunks.
struct Transcript {
    // Replies of different types, held through their common base. Calls that failed leave no
    // entry, so a position matches the call order in transcript() only while all earlier calls
    // succeeded.
    std::vector<std::shared_ptr<google::protobuf::Message>> replies;
    std::vector<care::PortalEvent> opening; // before the first resync
    std::vector<care::PortalEvent> burst;   // after it
    std::vector<care::AskChunk> chunks;
    // Joins everything in the order it was received, so two transcripts are equal only if contents
    // and order both match.
    std::string bytes() const
    {
        std::string out;
        for (const auto &reply : replies)
            out += reply->SerializeAsString();
        for (const auto &events : {opening, burst})
            for (const auto &event : events)
                out += event.SerializeAsString();
        for (const auto &chunk : chunks)
            out += chunk.SerializeAsString();
        return out;
    }
};

// Starts a server of its own, makes the same calls in the same order every time, and returns what
// came back. Without a seed the server behaves normally; with one it sends odd data. The server is
// a local declared before the stub and the streams, so it is destroyed after them. With longLists
// false, ListTickets is left out for seeds that OddData says have long lists.
Transcript transcript(std::optional<std::uint64_t> oddSeed, bool longLists = true)
{
    DevServerOptions options;
    // Port 0 asks for any free port, so the address is known only after start(). Several servers
    // can then run side by side without clashing.
    options.port = 0;
    options.now = kSampleNow;
    options.askChunkDelayMs = 0;
    options.oddData = oddSeed;
    DevServer server(options);
    server.start();
    grpc::ChannelArguments arguments;
    // gRPC clients refuse messages above 4 MB by default. A list of kLongList records can be
    // larger, and the refused reply would silently drop out of the transcript.
    arguments.SetMaxReceiveMessageSize(64 * 1024 * 1024);
    auto stub = care::PortalService::NewStub(
        grpc::CreateCustomChannel(server.address(), grpc::InsecureChannelCredentials(), arguments));
    Transcript out;
    // The reply argument is there only for its type: decltype makes a new message of that type on
    // the heap, which the transcript then owns. Method, request and reply type must belong
    // together or the call doesn't compile.
    const auto call = [&](auto method, auto request, auto reply) {
        auto kept = std::make_shared<decltype(reply)>();
        const grpc::Status status = ((*stub).*method)(context().get(), request, kept.get());
        // An error status isn't recorded and doesn't stop the round, so the odd server may refuse
        // a call without ending the transcript.
        if (status.ok())
            out.replies.push_back(kept);
    };
    using S = care::PortalService::Stub;
    call(&S::GetOverview, care::GetOverviewRequest(), care::Overview());
    call(&S::ListChannels, care::ListChannelsRequest(), care::ListChannelsResponse());
    // The same request again: Oddities compares the versions of a record across replies, which
    // needs the record to arrive more than once.
    call(&S::ListChannels, care::ListChannelsRequest(), care::ListChannelsResponse());
    call(&S::ListBundles, care::ListBundlesRequest(), care::ListBundlesResponse());
    call(&S::GetConfiguration, care::GetConfigurationRequest(), care::Configuration());
    call(&S::GetConfiguration, care::GetConfigurationRequest(), care::Configuration());
    call(&S::GetConnection, care::GetConnectionRequest(), care::Connection());
    // Evaluated from the left: longLists true always makes the call, and so does a missing seed,
    // which also keeps *oddSeed from being read when empty. Only then is OddData asked about the
    // seed.
    if (longLists || !oddSeed || !OddData(*oddSeed).longLists())
        call(&S::ListTickets, care::ListTicketsRequest(), care::ListTicketsResponse());
    care::GetTicketRequest ticket;
    ticket.set_id("T-1001");
    call(&S::GetTicket, ticket, care::Ticket());
    call(&S::GetTicket, ticket, care::Ticket());
    care::GetActivationsRequest activations;
    activations.set_period(care::ACTIVATIONS_PERIOD_DAYS_30);
    call(&S::GetActivations, activations, care::Activations());
    care::GetAnalyticsRequest analytics;
    analytics.set_period(care::ANALYTICS_PERIOD_WEEK);
    analytics.set_group(care::ANALYTICS_GROUP_CHANNEL);
    call(&S::GetAnalytics, analytics, care::Analytics());
    call(&S::GetBenchmarks, care::GetBenchmarksRequest(), care::Benchmarks());
    call(&S::GetChannelValue, care::GetChannelValueRequest(), care::ChannelValueReport());
    care::ListNewsRequest news;
    news.set_period(care::NEWS_PERIOD_WEEK);
    call(&S::ListNews, news, care::NewsList());
    call(&S::GetWeeklySummary, care::GetWeeklySummaryRequest(), care::WeeklySummary());
    call(&S::GetAssistant, care::GetAssistantRequest(), care::Assistant());
    care::GetStillRequest still;
    still.set_channel_id("ch-3");
    call(&S::GetStill, still, care::Still());

    // Named, and declared before the reader, because the context has to outlive the stream that
    // uses it.
    auto watching = context();
    auto watch = stub->Watch(watching.get(), care::WatchRequest());
    care::PortalEvent event;
    // Turns true at the first resync, the border between the two event lists. That first resync
    // itself is stored in neither; a later one counts as part of the burst.
    bool resynced = false;
    // Read() blocks until an event comes or the stream ends. The loop ends at the first resync of
    // a normal server, at kBurst events after it on an odd one, or when the server or the deadline
    // closes the stream.
    while (watch->Read(&event)) {
        if (!resynced && event.has_resync()) {
            resynced = true;
            if (!oddSeed)
                break; // the normal server sends nothing more by itself
            continue;
        }
        (resynced ? out.burst : out.opening).push_back(event);
        // Only events after the resync count. Without this limit the loop would go on waiting on a
        // stream that may stay open until the deadline.
        if (int(out.burst.size()) >= OddData::kBurst)
            break;
    }
    // The loop usually leaves the stream open, so it is cancelled here. Its status isn't read,
    // since only the events belong in the transcript.
    watching->TryCancel();

    care::AskRequest question;
    question.set_question("Which channels are watched the least?");
    auto asking = context();
    auto answer = stub->Ask(asking.get(), question);
    care::AskChunk chunk;
    while (answer->Read(&chunk))
        out.chunks.push_back(chunk);
    // Read() has returned false by now, which is when Finish() may be called. The status is
    // dropped on purpose: the chunks alone are compared.
    answer->Finish();
    return out;
}

// What is odd about a set of replies, by name, found by walking every field.
class Oddities {
public:
    // Can be called for any number of messages. Findings add up, and the versions seen in earlier
    // messages are what later ones are measured against.
    void add(const google::protobuf::Message &message) { walk(message, ""); }
    // Public so that a test can also record oddities that no single message shows, such as an
    // event arriving before the first resync.
    void note(const std::string &name) { _found.insert(name); }
    // Matches the whole name exactly, so a name used in a test row must be spelled as it is in the
    // note() call.
    bool has(const std::string &name) const { return _found.count(name) > 0; }
    // All names in sorted order, each followed by a space, for the text of a failed check.
    std::string all() const
    {
        std::string out;
        for (const auto &name : _found)
            out += name + " ";
        return out;
    }

private:
    // Goes through a message with protobuf reflection and calls itself for nested messages, so new
    // fields and new message types are covered without changes here. Checks that need several
    // fields together, the week and the id with its version, come first; the loop then looks at
    // each field by itself.
    void walk(const google::protobuf::Message &message, const std::string &)
    {
        using google::protobuf::FieldDescriptor;
        const auto *type = message.GetDescriptor();
        const auto *reflection = message.GetReflection();
        // Handled before the general rules and left with a return, so that the seconds and nanos
        // inside aren't judged as ordinary numbers. The cast relies on the message being the
        // generated Timestamp class.
        if (type->full_name() == "google.protobuf.Timestamp") {
            const auto &time = static_cast<const google::protobuf::Timestamp &>(message);
            // Means a Timestamp that was really sent with zero seconds: a singular message field
            // that is unset is never walked.
            if (time.seconds() == 0)
                note("time 0");
            if (time.seconds() < 0)
                note("time negative");
            // The bound is the first second of the year 9999 in UTC: 253402300800, where the year
            // 10000 begins, less 365 days of 86400 seconds gives 253370764800.
            if (time.seconds() >= 253370764800LL)
                note("time year 9999");
            return;
        }
        // Seconds of a Timestamp field looked up by name, or nothing if this message type has no
        // such field or it isn't set. The cast is unchecked, so only names of Timestamp fields may
        // be passed.
        const auto seconds = [&](const char *name) -> std::optional<std::int64_t> {
            const auto *field = type->FindFieldByName(name);
            if (!field || !reflection->HasField(message, field))
                return std::nullopt;
            return static_cast<const google::protobuf::Timestamp &>(
                       reflection->GetMessage(message, field))
                .seconds();
        };
        // Both ends must be present. A week that starts and ends at the same second isn't counted.
        if (auto start = seconds("week_start"), end = seconds("week_end");
            start && end && *end < *start)
            note("week ends before it starts");
        if (const auto *id = type->FindFieldByName("id");
            id && id->type() == FieldDescriptor::TYPE_STRING) {
            // The type name is part of the key, so a ticket and a channel that happen to share an
            // id keep separate versions.
            const std::string key = type->full_name() + ":" + reflection->GetString(message, id);
            if (const auto *version = type->FindFieldByName("version")) {
                // GetInt64() aborts the program on a field of another type, so a version field
                // next to a string id has to be an int64.
                const std::int64_t v = reflection->GetInt64(message, version);
                // emplace() leaves an existing entry alone and returns it with added false, so
                // at->second is then the highest version recorded so far for this key.
                auto [at, added] = _versions.emplace(key, v);
                if (!added && v < at->second)
                    note("version lower than sent");
                // Keeps the highest version, not the last one. After 7 and then 5 the entry stays
                // 7, so a following 6 is noted as lower too.
                at->second = std::max(at->second, v);
            }
        }
        for (int i = 0; i < type->field_count(); ++i) {
            const FieldDescriptor *field = type->field(i);
            // Repeated fields are dealt with first, because the singular getters in the switch
            // below abort on them. Their numbers and enum values are looked at for list size only;
            // messages and strings are examined one by one.
            if (field->is_repeated()) {
                const int size = reflection->FieldSize(message, field);
                if (size == 0)
                    note("empty list");
                if (size >= OddData::kLongList)
                    note("list of 50,000");
                if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                    // Fresh for each list, so an id counts as a duplicate only within one list.
                    // The same record appearing in two replies is normal.
                    std::set<std::string> ids;
                    // Looked up once for the list, since all items have the same type. It is null
                    // for items without an id, which are still walked.
                    const auto *id = field->message_type()->FindFieldByName("id");
                    for (int k = 0; k < size; ++k) {
                        const auto &item = reflection->GetRepeatedMessage(message, field, k);
                        if (id && id->type() == FieldDescriptor::TYPE_STRING) {
                            const std::string value = item.GetReflection()->GetString(item, id);
                            if (value.empty())
                                note("empty id");
                            // insert() reports false when the value is already there. Two empty
                            // ids in one list therefore count as a duplicate as well as empty.
                            if (!ids.insert(value).second)
                                note("duplicate id");
                            // rfind() with position 0 can match only at the start, so this asks
                            // whether the id begins with the prefix.
                            if (value.rfind("unknown-", 0) == 0)
                                note("unknown id");
                        }
                        walk(item, field->name());
                    }
                } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
                    for (int k = 0; k < size; ++k)
                        text(field, reflection->GetRepeatedString(message, field, k));
                }
                continue;
            }
            switch (field->cpp_type()) {
            case FieldDescriptor::CPPTYPE_MESSAGE:
                // Reading an unset message field gives its default instance. Walking that would
                // report oddities nobody sent, and with a type that contains itself it would never
                // end.
                if (reflection->HasField(message, field))
                    walk(reflection->GetMessage(message, field), field->name());
                break;
            case FieldDescriptor::CPPTYPE_DOUBLE: {
                const double value = reflection->GetDouble(message, field);
                // NaN needs its own test, because every ordering comparison with it is false and
                // the checks below would miss it.
                if (std::isnan(value))
                    note("NaN");
                if (std::isinf(value))
                    note(value > 0 ? "+inf" : "-inf");
                // Applies to fields with "share" in their name. Positive infinity is also greater
                // than 1, so an infinite share is noted under both names.
                if (value > 1 && field->name().find("share") != std::string::npos)
                    note("share above 1");
                // The finite test keeps minus infinity, already noted above, from also counting as
                // a plain negative number.
                if (value < 0 && std::isfinite(value))
                    note("negative number");
                break;
            }
            case FieldDescriptor::CPPTYPE_INT32: {
                const std::int32_t value = reflection->GetInt32(message, field);
                if (value == std::numeric_limits<std::int32_t>::min())
                    note("int32 min");
                if (value == std::numeric_limits<std::int32_t>::max())
                    note("int32 max");
                // The smallest int32 is negative too, so it gives both "int32 min" and "negative
                // count".
                if (value < 0)
                    note("negative count");
                break;
            }
            case FieldDescriptor::CPPTYPE_INT64: {
                const std::int64_t value = reflection->GetInt64(message, field);
                if (value == std::numeric_limits<std::int64_t>::min())
                    note("int64 min");
                if (value == std::numeric_limits<std::int64_t>::max())
                    note("int64 max");
                break;
            }
            case FieldDescriptor::CPPTYPE_ENUM:
                // An open protobuf enum keeps a number that has no name. GetEnumValue() returns
                // that raw number, and the lookup gives null if the enum doesn't declare it.
                if (!field->enum_type()->FindValueByNumber(reflection->GetEnumValue(message, field)))
                    note("unknown enum value");
                break;
            case FieldDescriptor::CPPTYPE_STRING:
                // The C++ string type stands for both string and bytes fields. Bytes, such as a
                // picture, aren't text and are passed over.
                if (field->type() == FieldDescriptor::TYPE_STRING)
                    text(field, reflection->GetString(message, field));
                break;
            // The remaining kinds, such as bool and the unsigned integers, have no oddity to look
            // for.
            default:
                break;
            }
        }
    }

    // Judges one text value. One text can give several notes, and the field is needed because the
    // id and URL checks go by its name.
    void text(const google::protobuf::FieldDescriptor *field, const std::string &value)
    {
        // Converted from UTF-8 so that the characters below can be found as UTF-16 units instead
        // of byte sequences.
        const QString text = QString::fromStdString(value);
        if (field->name() == "id" && value.empty())
            note("empty id");
        // The length is in UTF-16 units, not in bytes or visible characters: one emoji outside the
        // basic plane counts as two.
        if (text.size() >= 10000)
            note("10,000 characters");
        if (text.contains(QLatin1Char('&')))
            note("&");
        if (text.contains(QLatin1String("<b>")))
            note("<b>");
        if (text.contains(QLatin1Char('\n')))
            note("new line");
        // This check and the two after it each look for one particular character: the zero-width
        // space, the Hebrew letter shin and the combining acute accent. Other characters of the
        // same sort aren't noticed, so odd texts have to use these.
        if (text.contains(QChar(0x200b)))
            note("zero-width");
        if (text.contains(QChar(0x05e9)))
            note("right-to-left");
        if (text.contains(QChar(0x0301)))
            note("combining mark");
        // This code point doesn't fit in one QChar but takes a surrogate pair, so it is searched
        // for as a string.
        if (text.contains(QStringLiteral("\U0001F4FA")))
            note("emoji");
        // The scheme counts only at the very start of the text, in lower case, and in fields with
        // "url" in their name. The same words inside ordinary text aren't odd.
        if (field->name().find("url") != std::string::npos
            && (text.startsWith(QLatin1String("javascript:"))
                || text.startsWith(QLatin1String("file:"))))
            note("odd URL scheme");
    }

    // A set, so an oddity met thousands of times is kept once.
    std::set<std::string> _found;
    // Highest version seen so far, by type name and id, kept across add() calls.
    std::map<std::string, std::int64_t> _versions;
};

} // namespace

// Qt Test calls each private slot as a test, with init() before and cleanup() after it, and once
// per row where a slot of the same name ending in _data exists. Every row thus starts with a new
// server and untouched sample data. Tests that need TLS, odd data or other options start their own
// server besides the shared one.
class tst_DevServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void staleWriteIsRefusedAndChangesNothing_data();
    void staleWriteIsRefusedAndChangesNothing();
    void badRequestGetsAStatus_data();
    void badRequestGetsAStatus();
    void writeReachesEveryOpenWatch();
    void largeVersionsTravelUnchanged();
    void restartKeepsPortAndData();
    void faultsAndUpdateHintsReachTheClient();
    void askStreamsChunksWithAConversation();
    void watchEndsAsTold_data();
    void watchEndsAsTold();
    void programPrintsItsAddressAndTakesFlags();
    void identityTokensOpenCareUntilSignedOut();
    void identityRefusals_data();
    void identityRefusals();
    void oddRepliesFollowTheSeed_data();
    void oddRepliesFollowTheSeed();
    void oddRepliesHoldEveryOddity_data();
    void oddRepliesHoldEveryOddity();
    void oddSignInKeepsItsToken();
    void withoutTheSwitchTheSampleDataIsServedAsItIs();
    void changesAtStartComeBackWithARestartedProgram();

private:
    // Server and client for the running test. init() fills both and cleanup() empties them, so
    // nothing carries over to the next test or row.
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<care::PortalService::Stub> _stub;
};

// The server must be started before the stub is made, because its address isn't settled until a
// port has been chosen.
void tst_DevServer::init()
{
    DevServerOptions options;
    options.port = 0;
    options.now = 1'700'000'000;
    options.askChunkDelayMs = 0;
    _server = std::make_unique<DevServer>(options);
    _server->start();
    _stub = care::PortalService::NewStub(
        grpc::CreateChannel(_server->address(), grpc::InsecureChannelCredentials()));
}

// Qt Test also runs this after a failed check, so a test that returned early still has its server
// shut down.
void tst_DevServer::cleanup()
{
    _stub.reset();
    _server.reset();
}

// The number picks a case in the test's switch, one for each kind of versioned write.
void tst_DevServer::staleWriteIsRefusedAndChangesNothing_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("SetChannelNumbers") << 0;
    QTest::newRow("ResetChannelNumbers") << 1;
    QTest::newRow("SetServiceName") << 2;
    QTest::newRow("SetChannelActive") << 3;
    QTest::newRow("CommentTicket") << 4;
    QTest::newRow("ConfirmTicket") << 5;
}

// Each case sends a write whose expected version isn't the current one. Whatever the method, the
// answer must be ABORTED with a hint to reload, and the stored data must stay the same byte for
// byte.
void tst_DevServer::staleWriteIsRefusedAndChangesNothing()
{
    QFETCH(int, which);
    // A copy taken before the write. The bundle below is a reference into this copy, so it keeps
    // showing the old state.
    const PortalData before = _server->data();
    const care::Bundle &bundle = before.bundles.at(1);
    grpc::Status status;
    care::Bundle bundleReply;
    care::Configuration configReply;
    care::Ticket ticketReply;
    switch (which) {
    case 0: {
        care::SetChannelNumbersRequest request;
        request.set_bundle_id(bundle.id());
        request.set_expected_version(bundle.version() - 1);
        status = _stub->SetChannelNumbers(context().get(), request, &bundleReply);
        break;
    }
    case 1: {
        care::ResetChannelNumbersRequest request;
        request.set_bundle_id(bundle.id());
        // One too high, where the case above is one too low: the version has to match exactly, so
        // one from the future is refused as well.
        request.set_expected_version(bundle.version() + 1);
        status = _stub->ResetChannelNumbers(context().get(), request, &bundleReply);
        break;
    }
    case 2: {
        care::SetServiceNameRequest request;
        request.set_service_name("Changed");
        request.set_expected_version(before.configuration.version() - 1);
        status = _stub->SetServiceName(context().get(), request, &configReply);
        break;
    }
    case 3: {
        care::SetChannelActiveRequest request;
        request.set_channel_id(before.channels.at(5).id());
        request.set_active(true);
        // The configuration has two versions. The published one is lower than the working one, and
        // it is the working one that a write must name, so this counts as stale.
        request.set_expected_version(before.configuration.published_version());
        status = _stub->SetChannelActive(context().get(), request, &configReply);
        break;
    }
    case 4: {
        care::CommentTicketRequest request;
        request.set_id("T-1001");
        request.set_text("Any news?");
        request.set_expected_version(before.tickets.at(0).version() - 1);
        status = _stub->CommentTicket(context().get(), request, &ticketReply);
        break;
    }
    case 5: {
        care::ConfirmTicketRequest request;
        request.set_id("T-1005");
        request.set_confirmed(true);
        // Zero is what an unset number reads as, so a client that forgets the version gets the
        // same refusal as one with an old version.
        request.set_expected_version(0);
        status = _stub->ConfirmTicket(context().get(), request, &ticketReply);
        break;
    }
    }
    QCOMPARE(status.error_code(), grpc::StatusCode::ABORTED);
    QVERIFY(status.error_message().find("Reload and try again.") != std::string::npos);
    // Compares everything, so a write that was refused only after changing some of the data would
    // fail here. QVERIFY keeps the binary strings out of the test log.
    QVERIFY(serialized(_server->data()) == serialized(before));
}

// Each row holds "kind:argument" for the test to take apart, and the gRPC status as a number: 3
// invalid argument, 5 not found, 7 permission denied, 9 failed precondition, 16 unauthenticated.
void tst_DevServer::badRequestGetsAStatus_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("code");
    QTest::newRow("unknown bundle") << "numbers:bundle-99" << 5;
    QTest::newRow("number outside the range") << "numbers:outside" << 3;
    QTest::newRow("number used twice") << "numbers:twice" << 3;
    QTest::newRow("channel of another bundle") << "numbers:foreign" << 3;
    QTest::newRow("unknown channel") << "active:ch-999" << 5;
    QTest::newRow("must-carry turned off") << "active:ch-1" << 9;
    QTest::newRow("logo not a PNG") << "logo:text" << 3;
    QTest::newRow("logo too large") << "logo:large" << 3;
    QTest::newRow("unknown ticket") << "ticket:T-9" << 5;
    QTest::newRow("unknown ticket topic") << "create:topic" << 3;
    QTest::newRow("unknown period") << "activations:77" << 3;
    QTest::newRow("unknown still") << "still:nope" << 5;
    QTest::newRow("read-only account writes") << "viewer" << 7;
    QTest::newRow("no-access account") << "noaccess" << 7;
    QTest::newRow("no token") << "notoken" << 16;
    QTest::newRow("unknown token") << "badtoken" << 16;
}

// Builds the request a row describes with everything else in order, so that the one wrong thing
// decides the status. Each refusal must have a message and leave the data as it was.
void tst_DevServer::badRequestGetsAStatus()
{
    QFETCH(QString, call);
    QFETCH(int, code);
    const PortalData data = _server->data();
    const care::Bundle &first = data.bundles.at(0);
    // Cut at the first colon: "numbers:outside" gives "numbers" and "outside", while "viewer" has
    // no colon and leaves the argument empty.
    const std::string what = call.section(u':', 0, 0).toStdString();
    const std::string arg = call.section(u':', 1).toStdString();
    grpc::Status status;
    care::Bundle bundle;
    care::Configuration configuration;
    if (what == "numbers") {
        care::SetChannelNumbersRequest request;
        request.set_bundle_id(arg == "bundle-99" ? arg : first.id());
        // The current version, so the server can't refuse the request as stale before it reaches
        // the mistake being tested.
        request.set_expected_version(first.version());
        auto *entry = request.add_numbers();
        entry->set_channel_id(arg == "foreign" ? data.bundles.at(1).id() + "x"
                                               : data.channels.at(0).id());
        // Either the first number past the end of the bundle's range, or the number the second
        // channel holds already, which makes it used twice although only one entry is sent.
        entry->set_number(arg == "outside" ? first.range_end() + 1 : data.channels.at(1).number());
        // The last channel plays the part of a channel from another bundle, so the sample data
        // must not put it in the first one.
        if (arg == "foreign")
            entry->set_channel_id(data.channels.back().id());
        status = _stub->SetChannelNumbers(context().get(), request, &bundle);
    } else if (what == "active") {
        care::SetChannelActiveRequest request;
        // The active flag is left unset and so reads as false: the request is to turn the channel
        // off. An unknown channel is then not found, while a must-carry channel exists but may not
        // be turned off.
        request.set_channel_id(arg);
        request.set_expected_version(data.configuration.version());
        status = _stub->SetChannelActive(context().get(), request, &configuration);
    } else if (what == "logo") {
        care::SetLogoRequest request;
        std::string png = readFile(
            QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png"));
        // The text has no PNG signature. The other picture begins with the right eight bytes and
        // then has 300 * 1024 = 307200 more, so its size is what gets it refused.
        if (arg == "text")
            request.set_png("not a picture");
        else
            request.set_png(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300 * 1024, 'x'));
        request.set_expected_version(data.configuration.version());
        status = _stub->SetLogo(context().get(), request, &configuration);
    } else if (what == "ticket") {
        care::GetTicketRequest request;
        request.set_id(arg);
        care::Ticket ticket;
        status = _stub->GetTicket(context().get(), request, &ticket);
    } else if (what == "create") {
        care::CreateTicketRequest request;
        // The cast puts a number with no name into the enum. It travels as it is, so the server
        // has to check it.
        request.set_topic(static_cast<care::TicketTopic>(42));
        request.set_subject("Other");
        care::Ticket ticket;
        status = _stub->CreateTicket(context().get(), request, &ticket);
    } else if (what == "activations") {
        care::GetActivationsRequest request;
        request.set_period(static_cast<care::ActivationsPeriod>(std::stoi(arg)));
        care::Activations activations;
        status = _stub->GetActivations(context().get(), request, &activations);
    } else if (what == "still") {
        care::GetStillRequest request;
        request.set_channel_id(arg);
        care::Still still;
        status = _stub->GetStill(context().get(), request, &still);
    } else if (what == "viewer") {
        // A valid request with a current version, sent with a viewer's token, so the role is the
        // only thing left to refuse.
        care::SetServiceNameRequest request;
        request.set_service_name("Mine");
        request.set_expected_version(data.configuration.version());
        status = _stub->SetServiceName(context(devToken("Vera", "network-viewer", "demo-b")).get(),
                                       request, &configuration);
    } else {
        // Three ways to fail before any data is read: a known person without access (7), a token
        // the server doesn't know (16), and an empty string, for which context() sends no header
        // at all (16).
        const std::string token = what == "noaccess"   ? devToken("Oskar", "no-access", "demo-b")
                                  : what == "badtoken" ? std::string("dev:nobody")
                                                       : std::string();
        care::Overview overview;
        status = _stub->GetOverview(context(token).get(), care::GetOverviewRequest(), &overview);
    }
    QCOMPARE(int(status.error_code()), code);
    QVERIFY(!status.error_message().empty());
    QVERIFY(serialized(_server->data()) == serialized(data));
}

void tst_DevServer::writeReachesEveryOpenWatch()
{
    // Two watchers, each first told to load everything.
    std::unique_ptr<grpc::ClientContext> contexts[2] = {context(), context()};
    std::unique_ptr<grpc::ClientReader<care::PortalEvent>> readers[2];
    for (int i = 0; i < 2; ++i) {
        readers[i] = _stub->Watch(contexts[i].get(), care::WatchRequest());
        care::PortalEvent first;
        QVERIFY(readers[i]->Read(&first));
        QVERIFY(first.resync());
    }
    // Polled, because the count belongs to the server and its handlers run on other threads. The
    // write below must not start before both watches are counted.
    QTRY_COMPARE(_server->openWatchCount(), 2);

    care::SetServiceNameRequest request;
    // The spaces are deliberate: the reply and the events must have the name without them.
    request.set_service_name("  Northern Lights TV ");
    request.set_expected_version(_server->data().configuration.version());
    care::Configuration reply;
    QVERIFY(_stub->SetServiceName(context().get(), request, &reply).ok());
    QCOMPARE(reply.service_name(), std::string("Northern Lights TV"));
    // One accepted write raises the version by exactly one, which lets a client use the reply's
    // version for its next write.
    QCOMPARE(reply.version(), request.expected_version() + 1);

    for (auto &reader : readers) {
        care::PortalEvent event;
        // The next event after the resync has to be this change, with the same version and name
        // the writer got in its reply.
        QVERIFY(reader->Read(&event));
        QVERIFY(event.has_configuration());
        QCOMPARE(event.configuration().version(), reply.version());
        QCOMPARE(event.configuration().service_name(), reply.service_name());
    }

    _server->dropWatches(grpc::StatusCode::UNAVAILABLE, "gone");
    for (auto &reader : readers) {
        care::PortalEvent event;
        // Read() returning false means only that the stream is over; Finish() tells why.
        QVERIFY(!reader->Read(&event));
        QCOMPARE(reader->Finish().error_code(), grpc::StatusCode::UNAVAILABLE);
    }
    // Handlers leave on their own threads, so the count reaches zero a little after the clients
    // have seen the end.
    QTRY_COMPARE(_server->openWatchCount(), 0);
}

void tst_DevServer::largeVersionsTravelUnchanged()
{
    care::Configuration configuration;
    QVERIFY(_stub->GetConfiguration(context().get(), care::GetConfigurationRequest(), &configuration)
                .ok());
    // This is 2^53 + 1, the first whole number a double can't hold. Anywhere on the way through a
    // double it would turn into 9007199254740992, and the check would fail.
    QCOMPARE(configuration.version(), std::int64_t(9007199254740993LL));
    QVERIFY(configuration.published_version() < configuration.version());

    care::SetChannelActiveRequest request;
    request.set_channel_id(_server->data().channels.at(5).id());
    request.set_active(true);
    request.set_expected_version(configuration.version());
    QVERIFY(_stub->SetChannelActive(context().get(), request, &configuration).ok());
    // One more than before. Starting from a rounded version, the write would have been refused as
    // stale instead.
    QCOMPARE(configuration.version(), std::int64_t(9007199254740994LL));
    QCOMPARE(configuration.inactive_channel_ids_size(), 0);
}

void tst_DevServer::restartKeepsPortAndData()
{
    // The port the system picked. The stub is tied to it, so the restarted server has to come back
    // on the same one for the client to reach it.
    const int port = _server->port();
    const PortalData data = _server->data();
    care::SetChannelNumbersRequest request;
    const care::Bundle &bundle = data.bundles.at(0);
    request.set_bundle_id(bundle.id());
    request.set_expected_version(bundle.version());
    // Pointers into the data copy above, which must stay alive and unchanged while they are used.
    std::vector<const care::Channel *> own;
    for (const auto &channel : data.channels)
        if (channel.bundle_id() == bundle.id())
            own.push_back(&channel);
    // Swap the first two channels' numbers.
    for (int i : {0, 1}) {
        auto *entry = request.add_numbers();
        entry->set_channel_id(own[i]->id());
        entry->set_number(own[1 - i]->number());
    }
    care::Bundle reply;
    QVERIFY(_stub->SetChannelNumbers(context().get(), request, &reply).ok());
    QVERIFY(reply.customised());
    // After the swap, the channel that was second in the bundle is expected to be listed first.
    QCOMPARE(reply.channels(0).id(), own[1]->id());

    _server->stop();
    care::Overview overview;
    // Without wait-for-ready a call fails at once when nobody answers, which shows that stop()
    // really closed the port.
    QCOMPARE(_stub->GetOverview(context().get(), care::GetOverviewRequest(), &overview).error_code(),
             grpc::StatusCode::UNAVAILABLE);
    QCOMPARE(_server->start(), port);

    care::ListBundlesResponse bundles;
    auto ctx = context();
    ctx->set_wait_for_ready(true); // the channel saw the server go away and backs off
    QVERIFY(_stub->ListBundles(ctx.get(), care::ListBundlesRequest(), &bundles).ok());
    // Version and order from before the stop: the data belongs to the DevServer object and
    // outlasts stop() and start().
    QCOMPARE(bundles.bundles(0).version(), reply.version());
    QCOMPARE(bundles.bundles(0).channels(0).id(), own[1]->id());
}

void tst_DevServer::faultsAndUpdateHintsReachTheClient()
{
    // From here on every GetOverview call fails with status 14, UNAVAILABLE, and this message,
    // until clearFaults().
    _server->setFault("GetOverview", {14, "Try later", 0});
    _server->setUpdateHints("1.0.1+11", "11");
    // Kept in a variable because the metadata is read from it after the call.
    auto ctx = context();
    care::Overview overview;
    grpc::Status status = _stub->GetOverview(ctx.get(), care::GetOverviewRequest(), &overview);
    QCOMPARE(status.error_code(), grpc::StatusCode::UNAVAILABLE);
    QCOMPARE(status.error_message(), std::string("Try later"));
    // When a call fails before any message, the server may send all its metadata at the end
    // instead of the beginning. Both sets are joined so the hints are found either way.
    std::multimap<grpc::string_ref, grpc::string_ref> hints = ctx->GetServerInitialMetadata();
    for (const auto &entry : ctx->GetServerTrailingMetadata())
        hints.insert(entry);
    QVERIFY(hints.count("x-corvane-app-latest") == 1);
    // A string_ref isn't zero-terminated, so the length is given. It reads exactly the two
    // characters expected.
    QCOMPARE(std::string(hints.find("x-corvane-app-minimum")->second.data(), 2), std::string("11"));

    // Removes the fault, so the same method now succeeds and its recorded headers can be looked
    // at.
    _server->clearFaults();
    auto second = context();
    second->AddMetadata("x-corvane-app", "corvane-network/1.0.0+10");
    QVERIFY(_stub->GetOverview(second.get(), care::GetOverviewRequest(), &overview).ok());
    QVERIFY(overview.can_change());
    QCOMPARE(overview.person(), std::string("Nell Ostrand"));
    // The server keeps the headers of each call by method. The failed call above may be recorded
    // too, so the last entry is the one to check.
    const auto calls = _server->calls("GetOverview");
    QCOMPARE(calls.back().header("x-corvane-app"), std::string("corvane-network/1.0.0+10"));
    QCOMPARE(calls.back().header("authorization"), "Bearer " + kOwner);
    // This header is added by the gRPC library, not by the test, so it shows that headers are
    // recorded as they arrived.
    QVERIFY(calls.back().header("user-agent").find("grpc-c++") != std::string::npos);

    _server->setRefuseBuild("Install version 1.0.1.");
    status = _stub->GetOverview(context().get(), care::GetOverviewRequest(), &overview);
    QCOMPARE(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    // The prefix ahead of the given text is part of the contract: it tells this refusal from other
    // FAILED_PRECONDITION answers.
    QCOMPARE(status.error_message(), std::string("app-update-required: Install version 1.0.1."));
}

// Checks the shape of an answer, not its words: several chunks, a conversation id from the first
// one on, a tool hint somewhere, and the done mark on the last.
void tst_DevServer::askStreamsChunksWithAConversation()
{
    care::AskRequest request;
    request.set_question("Which channels are watched the least?");
    auto ctx = context();
    auto reader = _stub->Ask(ctx.get(), request);
    std::vector<care::AskChunk> chunks;
    care::AskChunk chunk;
    while (reader->Read(&chunk))
        chunks.push_back(chunk);
    QVERIFY(reader->Finish().ok());
    QVERIFY(chunks.size() > 3);
    QVERIFY(!chunks.front().conversation_id().empty());
    QVERIFY(chunks.back().done());
    QVERIFY(
        std::any_of(chunks.begin(), chunks.end(), [](const auto &c) { return !c.tool().empty(); }));
    for (const auto &c : chunks)
        QCOMPARE(c.conversation_id(), chunks.front().conversation_id());

    // Sending the id back continues the same conversation, so the second answer must carry it
    // instead of a new one.
    request.set_conversation_id(chunks.front().conversation_id());
    auto again = context();
    auto second = _stub->Ask(again.get(), request);
    QVERIFY(second->Read(&chunk));
    QCOMPARE(chunk.conversation_id(), request.conversation_id());
    // The remaining chunks are read and thrown away, because Finish() is meant to be called once
    // nothing is left to read.
    while (second->Read(&chunk)) {
    }
    QVERIFY(second->Finish().ok());
}

// Codes are gRPC status numbers: 14 unavailable, 7 permission denied, 16 unauthenticated.
void tst_DevServer::watchEndsAsTold_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("code");
    QTest::newRow("dropped after a while") << "drop" << 14;
    QTest::newRow("failed after a while") << "fail" << 7;
    QTest::newRow("fault") << "fault" << 14;
    QTest::newRow("no token") << "notoken" << 16;
}

// However the stream is ended, the client must see no event and then the status of the row.
void tst_DevServer::watchEndsAsTold()
{
    QFETCH(QString, setting);
    QFETCH(int, code);
    if (setting == QLatin1String("drop"))
        _server->setWatchDropAfter(30);
    else if (setting == QLatin1String("fail"))
        _server->setWatchFailAfter(30, 7);
    else if (setting == QLatin1String("fault"))
        _server->setFault("Watch", {14, "Not now", 0});
    // Turns off the opening event. With it, the first Read() would succeed and the check below
    // would fail.
    _server->setWatchFirstEvent(-1);
    auto ctx = context(setting == QLatin1String("notoken") ? std::string() : kOwner);
    auto reader = _stub->Watch(ctx.get(), care::WatchRequest());
    care::PortalEvent event;
    QVERIFY(!reader->Read(&event));
    QCOMPARE(int(reader->Finish().error_code()), code);
}

// Runs the real program, to cover what the in-process tests can't: reading the flags, the line it
// prints and the way it exits. If a check fails early, the QProcess destructor kills the program.
void tst_DevServer::programPrintsItsAddressAndTakesFlags()
{
    QProcess program;
    program.start(QStringLiteral(CORVANE_DEVSERVER_PATH),
                  QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--channels"), QStringLiteral("60"),
                              QStringLiteral("--bundles"), QStringLiteral("5"),
                              QStringLiteral("--fail"),
                              QStringLiteral("GetConnection=UNAVAILABLE:Relay down"),
                              QStringLiteral("--update-minimum"), QStringLiteral("11"),
                              QStringLiteral("--ping-policy"), QStringLiteral("grpc-default")});
    QVERIFY(program.waitForStarted());
    // The line is printed only once the program is listening, so waiting for it also avoids
    // calling too early.
    QTRY_VERIFY(program.canReadLine());
    const QString first = QString::fromUtf8(program.readLine()).trimmed();
    QVERIFY2(first.startsWith(QLatin1String("listening on 127.0.0.1:")), qPrintable(first));
    // "listening on " is 13 characters long, so what remains is the host and port, ready to be
    // used as a gRPC target.
    auto stub = care::PortalService::NewStub(
        grpc::CreateChannel(first.mid(13).toStdString(), grpc::InsecureChannelCredentials()));

    care::Connection connection;
    const grpc::Status status = stub->GetConnection(context().get(), care::GetConnectionRequest(),
                                                    &connection);
    // The --fail value reads as method, status name and message: "GetConnection=UNAVAILABLE:Relay
    // down". Other methods aren't affected, as the calls below show.
    QCOMPARE(status.error_code(), grpc::StatusCode::UNAVAILABLE);
    QCOMPARE(status.error_message(), std::string("Relay down"));

    care::ListBundlesResponse bundles;
    QVERIFY(stub->ListBundles(context().get(), care::ListBundlesRequest(), &bundles).ok());
    QCOMPARE(bundles.bundles_size(), 5);
    int channels = 0;
    for (const auto &bundle : bundles.bundles()) {
        channels += bundle.channels_size();
        for (const auto &channel : bundle.channels())
            QVERIFY(channel.number() >= bundle.range_start()
                    && channel.number() <= bundle.range_end());
    }
    // The sum over all five bundles must be what --channels asked for, so no channel was lost or
    // left without a bundle when they were shared out.
    QCOMPARE(channels, 60);

    care::GetStillRequest request;
    request.set_channel_id("ch-3");
    care::Still still;
    QVERIFY(stub->GetStill(context().get(), request, &still).ok());
    // Really decodes the picture. Bytes that aren't a JPEG give a null image of size 0 x 0, which
    // fails the size check.
    const QImage picture = QImage::fromData(QByteArray::fromStdString(still.jpeg()), "JPG");
    QCOMPARE(picture.size(), QSize(320, 180));

    program.terminate();
    // terminate() only asks the program to stop. The exit code of 0 shows that it took the request
    // and ended in an orderly way.
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitCode(), 0);
}

// Follows one token through both services: Login on the identity port issues it, the care port
// accepts it, and after Logout the same token is refused.
void tst_DevServer::identityTokensOpenCareUntilSignedOut()
{
    const QString certs = QStringLiteral(CORVANE_TEST_CERTS_DIR);
    DevServerOptions options;
    options.port = 0;
    // Gives the identity service a port of its own, again chosen by the system and read back with
    // identityPort() after start().
    options.identityPort = 0;
    options.tlsCert = (certs + QStringLiteral("/server.crt")).toStdString();
    options.tlsKey = readFile(certs
                              + QStringLiteral("/server.key")); // a path and PEM text both work
    DevServer server(options);
    server.start();

    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = readFile(certs + QStringLiteral("/ca.crt"));
    grpc::ChannelArguments args;
    // The target is a numeric address, so the certificate is checked against this name instead.
    // The care channel connects by host name and needs no override.
    args.SetSslTargetNameOverride("identity.corvane.test");
    auto identityChannel = grpc::CreateCustomChannel("127.0.0.1:"
                                                         + std::to_string(server.identityPort()),
                                                     grpc::SslCredentials(ssl), args);
    auto auth = identity::AuthService::NewStub(identityChannel);
    // The variable has the same name as the namespace alias. Later uses of care:: still mean the
    // namespace, since a name before :: is never looked up as a variable.
    auto care = care::PortalService::NewStub(
        grpc::CreateChannel("localhost:" + std::to_string(server.port()),
                            grpc::SslCredentials(ssl)));

    identity::LoginRequest login;
    login.set_username("nell");
    login.set_password("corvane-dev");
    identity::LoginResponse response;
    // No token exists yet, so the call goes out without an authorization header.
    QVERIFY(auth->Login(context("").get(), login, &response).ok());
    QVERIFY(!response.token().empty());
    QVERIFY(!response.must_change_password());

    care::Overview overview;
    QVERIFY(care->GetOverview(context(response.token()).get(), care::GetOverviewRequest(), &overview)
                .ok());
    QCOMPARE(overview.person(), std::string("Nell Ostrand"));

    identity::LogoutResponse out;
    // The request is empty: the token in the header alone says which session ends.
    QVERIFY(auth->Logout(context(response.token()).get(), identity::LogoutRequest(), &out).ok());
    QCOMPARE(server.calls("Logout").back().header("authorization"), "Bearer " + response.token());
    const grpc::Status status = care->GetOverview(context(response.token()).get(),
                                                  care::GetOverviewRequest(), &overview);
    QCOMPARE(status.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    QCOMPARE(status.error_message(), std::string("Your session has expired. Sign in again."));
}

// What "contains" means depends on the code. For a refusal it is part of the message, in either
// case of letters; for a success it is empty or names the flag that must be set in the reply.
void tst_DevServer::identityRefusals_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("totp");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("contains");
    // The same message as for an unknown user below, so the answer doesn't tell which of the two
    // was wrong.
    QTest::newRow("wrong password") << "nell"
                                    << "nope"
                                    << "" << 16 << "The user name or password is not correct.";
    QTest::newRow("unknown user") << "nobody"
                                  << "corvane-dev"
                                  << "" << 16 << "The user name or password is not correct.";
    QTest::newRow("second factor missing") << "otto"
                                           << "corvane-dev"
                                           << "" << 16 << "second factor";
    QTest::newRow("second factor wrong") << "otto"
                                         << "corvane-dev"
                                         << "000000" << 16 << "second factor";
    QTest::newRow("second factor right") << "otto"
                                         << "corvane-dev"
                                         << "123456" << 0 << "";
    QTest::newRow("must change password") << "newbie"
                                          << "corvane-dev"
                                          << "" << 0 << "must-change";
    QTest::newRow("needs enrolment") << "enrol"
                                     << "corvane-dev"
                                     << "" << 0 << "enrol";
}

void tst_DevServer::identityRefusals()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, totp);
    QFETCH(int, code);
    QFETCH(QString, contains);
    const QString certs = QStringLiteral(CORVANE_TEST_CERTS_DIR);
    DevServerOptions options;
    options.port = 0;
    options.identityPort = 0;
    options.tlsCert = (certs + QStringLiteral("/server.crt")).toStdString();
    options.tlsKey = (certs + QStringLiteral("/server.key")).toStdString();
    DevServer server(options);
    server.start();
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = readFile(certs + QStringLiteral("/ca.crt"));
    auto auth = identity::AuthService::NewStub(
        grpc::CreateChannel("localhost:" + std::to_string(server.identityPort()),
                            grpc::SslCredentials(ssl)));

    identity::LoginRequest request;
    request.set_username(username.toStdString());
    request.set_password(password.toStdString());
    request.set_totp(totp.toStdString());
    identity::LoginResponse response;
    const grpc::Status status = auth->Login(context("").get(), request, &response);
    QCOMPARE(int(status.error_code()), code);
    // A refusal is judged by its message. Among the successes the two marked rows check only their
    // flag, and a plain sign-in must bring a token.
    if (code != 0)
        QVERIFY2(QString::fromStdString(status.error_message())
                     .contains(contains, Qt::CaseInsensitive),
                 status.error_message().c_str());
    else if (contains == QLatin1String("must-change"))
        QVERIFY(response.must_change_password());
    else if (contains == QLatin1String("enrol"))
        QVERIFY(response.needs_enrolment());
    else
        QVERIFY(!response.token().empty());
}

// Expands to a main() that creates the application object and runs the tests of the class. The
// class is fully declared above, so its remaining slots can be defined below this line.
QTEST_MAIN(tst_DevServer)
void tst_DevServer::oddRepliesFollowTheSeed_data()
{
    QTest::addColumn<quint64>("first");
    QTest::addColumn<quint64>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("same seed") << quint64(5) << quint64(5) << true;
    QTest::newRow("another seed") << quint64(5) << quint64(6) << false;
}

// Each transcript comes from a new server, so equal bytes mean the odd replies depend on the seed
// alone and a failure can be repeated from its number. A different seed must give something
// different.
void tst_DevServer::oddRepliesFollowTheSeed()
{
    QFETCH(quint64, first);
    QFETCH(quint64, second);
    QFETCH(bool, same);
    const std::string a = transcript(first).bytes();
    const std::string b = transcript(second).bytes();
    // Two empty transcripts would be equal as well, and the "same seed" row would pass without
    // having tested anything.
    QVERIFY(!a.empty());
    QCOMPARE(a == b, same);
}

void tst_DevServer::oddRepliesHoldEveryOddity_data()
{
    QTest::addColumn<QString>("oddity");
    // One row for each oddity, so the report names exactly what is missing. The texts must match
    // those given to note() letter for letter, or the row can never pass.
    for (const char *name : {"NaN",
                             "+inf",
                             "-inf",
                             "negative count",
                             "int32 min",
                             "int32 max",
                             "int64 min",
                             "int64 max",
                             "share above 1",
                             "empty id",
                             "duplicate id",
                             "unknown id",
                             "version lower than sent",
                             "unknown enum value",
                             "10,000 characters",
                             "&",
                             "<b>",
                             "right-to-left",
                             "combining mark",
                             "emoji",
                             "new line",
                             "zero-width",
                             "odd URL scheme",
                             "time 0",
                             "time negative",
                             "time year 9999",
                             "week ends before it starts",
                             "empty list",
                             "list of 50,000",
                             "events before the first resync",
                             "event for an unknown record",
                             "burst of 10,000 events",
                             "chunk after the end",
                             "chunks out of order"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Checks the odd data itself: every oddity on the list must really occur for at least one of the
// seeds tried.
void tst_DevServer::oddRepliesHoldEveryOddity()
{
    QFETCH(QString, oddity);
    // Collected once over a few seeds; each row checks one kind of oddity.
    static const Oddities found = [] {
        Oddities odd;
        // Seed 3 alone passes longLists as true and so always fetches the ticket list. For the
        // others transcript() leaves that call out if the seed has long lists.
        for (std::uint64_t seed : {1, 2, 3, 4, 6}) {
            const Transcript t = transcript(seed, seed == 3);
            for (const auto &reply : t.replies)
                odd.add(*reply);
            if (!t.opening.empty())
                odd.note("events before the first resync");
            for (const auto &event : t.opening) {
                odd.add(event);
                // Only channel and ticket events have an id to judge. Others get "-", which is
                // neither empty nor contains "unknown", so they are never noted.
                const std::string id = event.has_channel()  ? event.channel().id()
                                       : event.has_ticket() ? event.ticket().id()
                                                            : std::string("-");
                if (id.empty() || id.find("unknown") != std::string::npos)
                    odd.note("event for an unknown record");
            }
            if (int(t.burst.size()) >= OddData::kBurst)
                odd.note("burst of 10,000 events");
            for (const auto &event : t.burst)
                odd.add(event);
            for (std::size_t i = 0; i < t.chunks.size(); ++i) {
                odd.add(t.chunks[i]);
                // A done mark on any chunk but the last. With five chunks, done at index 3 is
                // noted because 3 + 1 < 5, while at index 4 it is the proper end.
                if (t.chunks[i].done() && i + 1 < t.chunks.size())
                    odd.note("chunk after the end");
            }
            // The normal answer's chunks come with their tool hints in a fixed place: the
            // odd one moves chunks about.
            const Transcript normal = transcript(std::nullopt);
            // Stops at the shorter of the two answers, as the odd one may have more or fewer
            // chunks.
            for (std::size_t i = 0; i < std::min(t.chunks.size(), normal.chunks.size()); ++i) {
                // Compared only where the normal answer has a tool hint. If its chunk 1 names a
                // tool and the odd chunk 1 names another or none, the chunks were moved.
                if (t.chunks[i].tool() != normal.chunks[i].tool()
                    && !normal.chunks[i].tool().empty())
                    odd.note("chunks out of order");
            }
        }
        return odd;
    }();
    // On failure the message lists what was found, which shows whether one oddity is missing or
    // the whole collection went wrong.
    QVERIFY2(found.has(oddity.toStdString()),
             qPrintable(QStringLiteral("found only: ") + QString::fromStdString(found.all())));
}

void tst_DevServer::oddSignInKeepsItsToken()
{
    // The person's details are odd; the token still opens the care service.
    const QString certs = QStringLiteral(CORVANE_TEST_CERTS_DIR);
    DevServerOptions options;
    options.port = 0;
    options.identityPort = 0;
    options.tlsCert = (certs + QStringLiteral("/server.crt")).toStdString();
    options.tlsKey = (certs + QStringLiteral("/server.key")).toStdString();
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = readFile(certs + QStringLiteral("/ca.crt"));
    grpc::ChannelArguments args;
    args.SetSslTargetNameOverride("identity.corvane.test");
    // Shared by all seeds: a single sign-in needn't be odd, but taken together they must be.
    Oddities odd;
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        options.oddData = seed;
        // Made anew for each seed and destroyed at the end of the round, so a token never meets a
        // server other than its own.
        DevServer server(options);
        server.start();
        auto auth = identity::AuthService::NewStub(
            grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(server.identityPort()),
                                      grpc::SslCredentials(ssl), args));
        auto care = care::PortalService::NewStub(
            grpc::CreateChannel("localhost:" + std::to_string(server.port()),
                                grpc::SslCredentials(ssl)));
        identity::LoginRequest login;
        login.set_username("nell");
        login.set_password("corvane-dev");
        identity::LoginResponse response;
        QVERIFY(auth->Login(context("").get(), login, &response).ok());
        // These two flags decide where a client goes after signing in, so odd data must leave them
        // as they are for a normal account.
        QVERIFY(!response.must_change_password());
        QVERIFY(!response.needs_enrolment());
        care::Overview overview;
        QVERIFY(care->GetOverview(context(response.token()).get(), care::GetOverviewRequest(),
                                  &overview)
                    .ok());
        odd.add(response);
    }
    // Any one of the three is enough, and the message lists what did turn up.
    QVERIFY2(odd.has("unknown enum value") || odd.has("time negative") || odd.has("empty id"),
             qPrintable(QString::fromStdString(odd.all())));
}

void tst_DevServer::withoutTheSwitchTheSampleDataIsServedAsItIs()
{
    // The odd server keeps the same sample data; only what it sends differs.
    DevServerOptions odd;
    odd.port = 0;
    odd.now = kSampleNow;
    odd.oddData = 1;
    // Built from the server's own default seed and sizes and the same clock, so both sides make
    // identical sample data. The values go by position and must follow the order of the members.
    const SampleOptions sample{odd.seed, odd.channels, odd.bundles, kSampleNow, 0, {}};
    // The server isn't started: the data exists once the constructor is done. Odd data is switched
    // on here, so a match shows that the stored records are left alone.
    QCOMPARE(serialized(DevServer(odd).data()), serialized(makeSampleData(sample)));

    const Transcript normal = transcript(std::nullopt);
    const PortalData data = makeSampleData(sample);
    // A normal server sends its resync first, and transcript() stops there, so both event lists
    // stay empty.
    QVERIFY(normal.opening.empty());
    QVERIFY(normal.burst.empty());
    // Positions follow the calls in transcript(): 0 overview, 1 and 2 channels, 3 bundles, 4 and 5
    // configuration. The casts are unchecked, so a call added or moved there means changing these
    // numbers.
    const auto &channels = static_cast<const care::ListChannelsResponse &>(*normal.replies.at(1));
    QCOMPARE(channels.channels_size(), int(data.channels.size()));
    for (int i = 0; i < channels.channels_size(); ++i)
        QCOMPARE(channels.channels(i).SerializeAsString(), data.channels.at(i).SerializeAsString());
    const auto &configuration = static_cast<const care::Configuration &>(*normal.replies.at(4));
    QCOMPARE(configuration.SerializeAsString(), data.configuration.SerializeAsString());
    // Two separate servers give the same bytes, so the normal replies too hold nothing random or
    // tied to the real time.
    QCOMPARE(normal.bytes(), transcript(std::nullopt).bytes());
}

void tst_DevServer::changesAtStartComeBackWithARestartedProgram()
{
    DevServerOptions options;
    options.port = 0;
    options.now = kSampleNow;
    const PortalData before = DevServer(options).data();
    // Applied in the order given. Both changes to the ticket count: the last one decides its
    // state, and its version goes up by two.
    options.changes = {"channel-health ch-5=off-air:Feed lost", "ticket-state T-1001=resolved",
                       "ticket-state T-1001=in-progress"};
    const PortalData after = DevServer(options).data();
    QCOMPARE(after.channel("ch-5")->health(), care::HEALTH_OFF_AIR);
    QCOMPARE(after.channel("ch-5")->reason(), std::string("Feed lost"));
    QCOMPARE(after.ticket("T-1001")->state(), care::TICKET_STATE_IN_PROGRESS);
    QCOMPARE(after.ticket("T-1001")->version(), before.ticket("T-1001")->version() + 2);

    options.changes = {"ticket-state T-nobody=resolved"};
    // An unknown ticket stops the constructor with an exception instead of being passed over. The
    // braces matter: written as DevServer(options), the statement would declare a new variable
    // called options.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DevServer{options});
}

#include "tst_devserver.moc"
