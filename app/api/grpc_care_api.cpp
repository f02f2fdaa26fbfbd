/*
 * Carries out the care calls over gRPC with raw byte buffers, encoding requests and decoding
 * replies here. A public method fills a request message and hands it to `_call` for a single reply
 * or `_wrap` for a stream. gRPC completes the work on its own threads, and the results are posted
 * back to the thread that started the call before app code sees them. The token, the expiry
 * callback and the closed flag live in a session object that running calls share with the client.
 */
#include "api/grpc_care_api.h"

#include "api/channels.h"
#include "api/gui_thread.h"

#include "bearer_token.h"
#include "update_channel.h"

#include <grpcpp/client_context.h>
#include <grpcpp/support/client_callback.h>
#include <grpcpp/support/proto_buffer_reader.h>

#include <mutex>
#include <vector>

namespace corvane::api {

// No lock guards these fields, so the client and its calls must stay on one thread; gRPC's
// callbacks do not touch them.
struct GrpcCareApi::Session {
    std::optional<QString> token;
    std::function<void()> onExpired;
    bool closed = false;
};

namespace {

using google::protobuf::Message;

// The generic stub knows no service, so it needs the full path: "GetLogo" becomes
// "/corvane.care.v1.PortalService/GetLogo".
std::string methodPath(const char *method)
{
    return std::string("/corvane.care.v1.PortalService/") + method;
}

grpc::ByteBuffer serialize(const Message &message)
{
    const std::string bytes = message.SerializeAsString();
    // The slice copies the bytes, so the buffer stays valid after the local string is gone.
    grpc::Slice slice(bytes);
    return grpc::ByteBuffer(&slice, 1);
}

bool parse(grpc::ByteBuffer &buffer, Message &message)
{
    grpc::ProtoBufferReader reader(&buffer);
    // The reader's status comes first because a buffer that cannot be read fails there, before any
    // parsing. A readable buffer of zero bytes is still a valid message with default fields.
    return reader.status().ok() && message.ParseFromZeroCopyStream(&reader);
}

// Used by both kinds of call, so a broken reply gives code 2 and the same sentence whether it came
// alone or in a stream.
ApiError undecodable(const char *method)
{
    return ApiError(ApiError::Unknown,
                    QStringLiteral("The reply to %1 could not be read.").arg(QLatin1String(method)));
}

// A token no header can carry: gRPC would abort the process on it, so no call starts with it.
ApiError unsendableToken()
{
    return ApiError(ApiError::Unauthenticated,
                    QStringLiteral("The saved sign-in cannot be used. Sign in again."));
}

bool sendable(const std::optional<QString> &token)
{
    // Having no token is fine: the call then goes out without the header.
    return !token || identity::isSendableToken(*token);
}

ApiError closedClient()
{
    return ApiError(ApiError::Cancelled,
                    QStringLiteral("The connection to the server was closed."));
}

// The token hook: "authorization" carries the token as it is at the moment the call starts.
void prepare(grpc::ClientContext &context, const std::optional<QString> &token)
{
    // Must run before the call starts, since metadata added later is not sent. gRPC requires the
    // key in lower case.
    if (token)
        context.AddMetadata("authorization", "Bearer " + token->toStdString());
}

// gRPC keeps raw pointers to the context and both buffers until the call completes, so they sit
// together on the heap under shared ownership. A ClientContext serves one call only, so each call
// makes a new one.
struct UnaryCall {
    grpc::ClientContext context;
    grpc::ByteBuffer request;
    grpc::ByteBuffer response;
    grpc::Status status;
};

// Starts a unary call and resumes the awaiting coroutine on its own thread when it completes.
class UnaryAwaiter {
public:
    UnaryAwaiter(grpc::GenericStub *stub, std::string method, std::shared_ptr<UnaryCall> call)
        : _stub(stub)
        , _method(std::move(method))
        , _call(std::move(call))
    {}
    // The reply is never there in advance, so the coroutine suspends every time.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        // Taken before the call starts, while still on the caller's thread; inside the callback it
        // would name one of gRPC's threads.
        QObject *home = threadContext();
        // The call (and with its context, possibly the last reference to the channel) goes back
        // to the calling thread: a channel must not be destroyed on one of gRPC's own threads.
        _stub->UnaryCall(&_call->context, _method, grpc::StubOptions(), &_call->request,
                         &_call->response,
                         [call = _call, waiter, home](grpc::Status status) mutable {
                             // Stored before the resume is posted, so the coroutine finds the
                             // status in place when it wakes up.
                             call->status = std::move(status);
                             postTo(home, [waiter, call = std::move(call)] { waiter.resume(); });
                         });
    }
    // Returns nothing and does not throw: `_call` reads the status from the shared UnaryCall and
    // turns a failure into an exception.
    void await_resume() const noexcept {}

private:
    // Not owned and used only to start the call, so close() may drop the stub while the reply is
    // still pending.
    grpc::GenericStub *_stub;
    std::string _method;
    std::shared_ptr<UnaryCall> _call;
};

// Reads a server stream on gRPC's threads and feeds the GUI-side ServerStream in order.
template<typename Response>
class StreamReactor final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> {
public:
    // Must be constructed on the thread that consumes the stream, because `_home` is taken from
    // the current thread here.
    StreamReactor(std::shared_ptr<grpc::ClientContext> context, StreamPtr<Response> stream,
                  grpc::ByteBuffer request, const char *method)
        : _context(std::move(context))
        , _stream(std::move(stream))
        , _request(std::move(request))
        , _method(method)
        , _home(threadContext())
    {}

    // The write and the first read are queued before StartCall(), which sets them going.
    // StartWriteLast() also closes the sending side, so a two-way call behaves as one request
    // followed by many replies.
    void start()
    {
        StartWriteLast(&_request, grpc::WriteOptions());
        StartRead(&_buffer);
        StartCall();
    }

    // Only one read is outstanding at a time, so these callbacks come one after another and
    // messages enter the inbox in the order they were received.
    void OnReadDone(bool ok) override
    {
        if (!ok)
            return; // the status follows in OnDone
        auto message = std::make_shared<Response>();
        if (!parse(_buffer, *message)) {
            // Posted before the cancel, so the decoding error reaches the stream ahead of the
            // finish that OnDone posts. Messages read earlier were posted earlier still and are
            // delivered first.
            postTo(_home,
                   [stream = _stream, method = _method] { stream->finish(undecodable(method)); });
            // No further read is started on this path; without the cancel the call could stay open
            // for as long as the server kept it open.
            _context->TryCancel();
            return;
        }
        // A burst of messages crosses to the stream's thread in one go: the first one that finds
        // the inbox empty posts its delivery, and the ones that follow before it runs ride along.
        bool first = false;
        {
            // If A, B and C arrive before the posted delivery runs, only A posts and all three are
            // handed over together. A later D finds the inbox empty again and posts a new
            // delivery.
            const std::lock_guard lock(_inbox->mutex);
            first = _inbox->messages.empty();
            _inbox->messages.push_back(Shared<Response>(std::move(message)));
        }
        if (first) {
            postTo(_home, [stream = _stream, inbox = _inbox] {
                std::vector<Shared<Response>> messages;
                {
                    const std::lock_guard lock(inbox->mutex);
                    // Swapping empties the inbox under the lock, and the pushes then run without
                    // it, so a slow consumer does not hold up gRPC's thread.
                    messages.swap(inbox->messages);
                }
                for (auto &delivered : messages)
                    stream->push(std::move(delivered));
            });
        }
        // Comes last because the next read overwrites `_buffer`, which must have been parsed by
        // then.
        StartRead(&_buffer);
    }

    void OnDone(const grpc::Status &status) override
    {
        std::optional<ApiError> error;
        // Status 0 leaves `error` empty, which marks a normal end of the stream.
        if (update::statusNumber(status) != ApiError::Ok)
            error = ApiError::from(status);
        // gRPC touches the reactor no more. Everything it holds (the stream, whose cancel holds the
        // context, and the context, which may hold the last reference to the channel) goes with
        // it on the stream's own thread: a channel must never die on one of gRPC's threads, and
        // a consumer may have dropped the stream already, leaving the reactor the last owner.
        postTo(_home, [this, error = std::move(error)] {
            // The finish must come before the delete, since `_stream` is a member. This delete
            // matches the `new` in `_wrap`.
            _stream->finish(error);
            delete this;
        });
    }

private:
    // Messages read and not yet handed to the stream's thread. Delivered in order, and before the
    // end of the stream, which is posted after them.
    struct Inbox {
        std::mutex mutex;
        std::vector<Shared<Response>> messages;
    };

    std::shared_ptr<grpc::ClientContext> _context;
    // Shared with the posted deliveries, so that they capture the inbox and the stream and not the
    // reactor itself.
    std::shared_ptr<Inbox> _inbox = std::make_shared<Inbox>();
    StreamPtr<Response> _stream;
    // A member because gRPC reads it after start() has returned.
    grpc::ByteBuffer _request;
    grpc::ByteBuffer _buffer;
    // Only the pointer is kept, and posted tasks copy it, so the name must be a string literal or
    // live as long as one.
    const char *_method;
    QObject *_home;
};

// `items` points at the repeated field but owns the reply around it. No element is copied, and a
// reply without elements gives an empty list.
template<typename T>
SharedList<T> splitList(const std::shared_ptr<const google::protobuf::RepeatedPtrField<T>> &items)
{
    SharedList<T> list;
    list.reserve(items->size());
    for (const T &item : *items)
        list.append(Shared<T>(items, &item)); // each shares ownership of the whole reply
    return list;
}

// Returns the concrete type so that the caller can set fields; the pointer turns into a Message
// pointer when it is passed to `_call` or `_wrap`.
template<typename T>
std::unique_ptr<T> request()
{
    return std::make_unique<T>();
}

} // namespace

// Makes the channel first, so a missing certificate for a remote endpoint throws ApiError out of
// the constructor.
GrpcCareApi::GrpcCareApi(const QByteArray &caPem, const Endpoint &endpoint,
                         std::function<void()> onExpired)
    : GrpcCareApi(createCareChannel(endpoint, caPem), std::move(onExpired))
{}

// The stubs are built from the member `_channel`, as the parameter has been moved from; this
// relies on `_channel` being declared before them. Both stubs share this one connection.
GrpcCareApi::GrpcCareApi(std::shared_ptr<grpc::Channel> channel, std::function<void()> onExpired)
    : _channel(std::move(channel))
    , _unary(std::make_unique<grpc::GenericStub>(_channel))
    , _stream(std::make_unique<grpc::GenericStub>(_channel))
    , _session(std::make_shared<Session>())
{
    _session->onExpired = std::move(onExpired);
}

// Closing again after an explicit close() changes nothing, as the pointers are already empty.
// Calls in flight keep the session alive and still resume their callers.
GrpcCareApi::~GrpcCareApi()
{
    close();
}

void GrpcCareApi::setToken(std::optional<QString> token)
{
    // A call already started keeps the header it was sent with, but its expiry check looks at the
    // token held here when the reply arrives.
    _session->token = std::move(token);
}

void GrpcCareApi::close()
{
    // Dropping the stubs and the channel lets gRPC shut the connection down once the calls in
    // flight have finished; nothing new starts on this client.
    _session->closed = true;
    _session->onExpired = nullptr; // a late 16 of a closed client must not end the next session
    // Each stub holds its own reference to the channel, so all three must be dropped before the
    // channel can go.
    _unary.reset();
    _stream.reset();
    _channel.reset();
}

// Runs one request from start to decoded reply. As this is a coroutine, its throws reach the
// caller through the task. Members of the client are used only before the co_await; after it the
// code works with `session` and `call`, because the client may have been destroyed.
template<typename Response>
QCoro::Task<Shared<Response>> GrpcCareApi::_call(const char *method,
                                                 std::unique_ptr<Message> request)
{
    const auto session = _session; // the client may be gone by the time the reply arrives
    // Must precede any use of `_unary`, which close() has set to null.
    if (session->closed)
        throw closedClient();
    // This error also carries code 16, but it is thrown before anything is sent and does not run
    // the expiry callback.
    if (!sendable(session->token))
        throw unsendableToken();
    auto call = std::make_shared<UnaryCall>();
    // An absolute point in time: a call started at 12:00:00 fails at 12:00:20 with status 4 if no
    // reply has come.
    call->context.set_deadline(std::chrono::system_clock::now() + kCallDeadline);
    prepare(call->context, session->token);
    call->request = serialize(*request);

    // Named, not a temporary inside the co_await: GCC 12 can destroy such temporaries twice.
    UnaryAwaiter completion(_unary.get(), methodPath(method), call);
    co_await completion;

    if (update::statusNumber(call->status) != ApiError::Ok) {
        ApiError error = ApiError::from(call->status);
        // Status 16 counts as an expired session only if a token is still set and the client is
        // still open. The callback runs first and the error is thrown afterwards, so the caller
        // must handle the failure as well.
        if (error.code == ApiError::Unauthenticated && session->token && !session->closed
            && session->onExpired)
            session->onExpired();
        throw error;
    }
    auto response = std::make_shared<Response>();
    if (!parse(call->response, *response))
        throw undecodable(method);
    co_return response;
}

// Opens a stream and returns it at once. A closed client or an unusable token does not throw here:
// the caller gets a stream that has already finished with the error, and no reactor is created.
// Status 16 on a stream reaches the consumer without running the expiry callback.
template<typename Response>
StreamPtr<Response> GrpcCareApi::_wrap(const char *method, std::unique_ptr<Message> request)
{
    auto context = std::make_shared<grpc::ClientContext>(); // no deadline: streams stay open
    // The cancel action holds the context and not the reactor, so cancelling is still valid after
    // the reactor has deleted itself.
    auto stream = std::make_shared<ServerStream<Response>>([context] { context->TryCancel(); });
    if (_session->closed) {
        stream->finish(closedClient());
        return stream;
    }
    if (!sendable(_session->token)) {
        stream->finish(unsendableToken());
        return stream;
    }
    prepare(*context, _session->token);
    // Owned by no one here: the reactor deletes itself once OnDone has run, so the pointer must
    // not be kept.
    auto *reactor = new StreamReactor<Response>(context, stream, serialize(*request), method);
    // Ties the reactor to the call without sending anything; traffic begins with start(), which
    // therefore has to come second.
    _stream->PrepareBidiStreamingCall(context.get(), methodPath(method), grpc::StubOptions(),
                                      reactor);
    reactor->start();
    return stream;
}

// Like most methods below, not a coroutine itself: it builds the request and passes on the task
// from `_call`, so failures keep the same form.
QCoro::Task<Shared<care::Overview>> GrpcCareApi::getOverview()
{
    return _call<care::Overview>("GetOverview", request<care::GetOverviewRequest>());
}

QCoro::Task<Shared<care::ListChannelsResponse>> GrpcCareApi::listChannels()
{
    return _call<care::ListChannelsResponse>("ListChannels", request<care::ListChannelsRequest>());
}

QCoro::Task<SharedList<care::Bundle>> GrpcCareApi::listBundles()
{
    // The task gets a name before it is awaited, in keeping with the awaiter in `_call`.
    auto call = _call<care::ListBundlesResponse>("ListBundles", request<care::ListBundlesRequest>());
    auto reply = co_await std::move(call);
    // The braces build a pointer that owns `reply` but points at its bundles, which keeps the
    // elements valid after this coroutine ends.
    co_return splitList<care::Bundle>({reply, &reply->bundles()});
}

QCoro::Task<Shared<care::Configuration>> GrpcCareApi::getConfiguration()
{
    return _call<care::Configuration>("GetConfiguration", request<care::GetConfigurationRequest>());
}

QCoro::Task<Shared<care::Configuration>> GrpcCareApi::setChannelActive(QString channelId,
                                                                       bool active,
                                                                       qint64 expectedVersion)
{
    auto r = request<care::SetChannelActiveRequest>();
    r->set_channel_id(channelId.toStdString());
    r->set_active(active);
    // The version is passed on without a check here, as in the other edits, and a refusal by the
    // server comes back as an ApiError.
    r->set_expected_version(expectedVersion);
    return _call<care::Configuration>("SetChannelActive", std::move(r));
}

QCoro::Task<Shared<care::Configuration>> GrpcCareApi::setServiceName(QString serviceName,
                                                                     qint64 expectedVersion)
{
    auto r = request<care::SetServiceNameRequest>();
    r->set_service_name(serviceName.toStdString());
    r->set_expected_version(expectedVersion);
    return _call<care::Configuration>("SetServiceName", std::move(r));
}

QCoro::Task<Shared<care::Configuration>> GrpcCareApi::setLogo(QByteArray png, qint64 expectedVersion)
{
    auto r = request<care::SetLogoRequest>();
    // The size is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    r->set_png(png.constData(), size_t(png.size()));
    r->set_expected_version(expectedVersion);
    return _call<care::Configuration>("SetLogo", std::move(r));
}

QCoro::Task<Shared<care::Logo>> GrpcCareApi::getLogo()
{
    return _call<care::Logo>("GetLogo", request<care::GetLogoRequest>());
}

QCoro::Task<Shared<care::Bundle>> GrpcCareApi::setChannelNumbers(QString bundleId,
                                                                 ChannelNumbers numbers,
                                                                 qint64 expectedVersion)
{
    auto r = request<care::SetChannelNumbersRequest>();
    r->set_bundle_id(bundleId.toStdString());
    // One entry per pair, in the caller's order: ("a", 1), ("b", 2) is sent as two entries, a
    // first. Duplicates pass through, and an empty list adds none.
    for (const auto &[channelId, number] : numbers) {
        auto *entry = r->add_numbers();
        entry->set_channel_id(channelId.toStdString());
        entry->set_number(number);
    }
    r->set_expected_version(expectedVersion);
    return _call<care::Bundle>("SetChannelNumbers", std::move(r));
}

QCoro::Task<Shared<care::Bundle>> GrpcCareApi::resetChannelNumbers(QString bundleId,
                                                                   qint64 expectedVersion)
{
    auto r = request<care::ResetChannelNumbersRequest>();
    r->set_bundle_id(bundleId.toStdString());
    r->set_expected_version(expectedVersion);
    return _call<care::Bundle>("ResetChannelNumbers", std::move(r));
}

QCoro::Task<Shared<care::Still>> GrpcCareApi::getStill(QString channelId)
{
    auto r = request<care::GetStillRequest>();
    r->set_channel_id(channelId.toStdString());
    return _call<care::Still>("GetStill", std::move(r));
}

QCoro::Task<Shared<care::Connection>> GrpcCareApi::getConnection()
{
    return _call<care::Connection>("GetConnection", request<care::GetConnectionRequest>());
}

QCoro::Task<SharedList<care::Ticket>> GrpcCareApi::listTickets()
{
    auto r = request<care::ListTicketsRequest>();
    // With this flag false the request is not limited to open tickets.
    r->set_open_only(false);
    auto call = _call<care::ListTicketsResponse>("ListTickets", std::move(r));
    auto reply = co_await std::move(call);
    // Same ownership as in listBundles(): holding one ticket holds the whole reply.
    co_return splitList<care::Ticket>({reply, &reply->tickets()});
}

QCoro::Task<Shared<care::Ticket>> GrpcCareApi::getTicket(QString ticketId)
{
    auto r = request<care::GetTicketRequest>();
    r->set_id(ticketId.toStdString());
    return _call<care::Ticket>("GetTicket", std::move(r));
}

QCoro::Task<Shared<care::Ticket>> GrpcCareApi::createTicket(care::TicketTopic topic,
                                                            QString channelId, QString description,
                                                            QString subject)
{
    auto r = request<care::CreateTicketRequest>();
    r->set_topic(topic);
    r->set_channel_id(channelId.toStdString());
    r->set_description(description.toStdString());
    r->set_subject(subject.toStdString());
    return _call<care::Ticket>("CreateTicket", std::move(r));
}

QCoro::Task<Shared<care::Ticket>> GrpcCareApi::commentTicket(QString ticketId, QString text,
                                                             qint64 expectedVersion)
{
    auto r = request<care::CommentTicketRequest>();
    r->set_id(ticketId.toStdString());
    r->set_text(text.toStdString());
    r->set_expected_version(expectedVersion);
    return _call<care::Ticket>("CommentTicket", std::move(r));
}

QCoro::Task<Shared<care::Ticket>> GrpcCareApi::confirmTicket(QString ticketId, bool confirmed,
                                                             QString text, qint64 expectedVersion)
{
    auto r = request<care::ConfirmTicketRequest>();
    r->set_id(ticketId.toStdString());
    r->set_confirmed(confirmed);
    // The text is sent whether `confirmed` is true or false.
    r->set_text(text.toStdString());
    r->set_expected_version(expectedVersion);
    return _call<care::Ticket>("ConfirmTicket", std::move(r));
}

QCoro::Task<Shared<care::Activations>> GrpcCareApi::getActivations(care::ActivationsPeriod period)
{
    auto r = request<care::GetActivationsRequest>();
    r->set_period(period);
    return _call<care::Activations>("GetActivations", std::move(r));
}

QCoro::Task<Shared<care::Analytics>> GrpcCareApi::getAnalytics(care::AnalyticsPeriod period,
                                                               care::AnalyticsGroup group,
                                                               QString bundleId)
{
    auto r = request<care::GetAnalyticsRequest>();
    r->set_period(period);
    r->set_group(group);
    r->set_bundle_id(bundleId.toStdString());
    r->set_channel_id("");
    return _call<care::Analytics>("GetAnalytics", std::move(r));
}

QCoro::Task<Shared<care::Benchmarks>> GrpcCareApi::getBenchmarks()
{
    return _call<care::Benchmarks>("GetBenchmarks", request<care::GetBenchmarksRequest>());
}

QCoro::Task<Shared<care::ChannelValueReport>> GrpcCareApi::getChannelValue()
{
    return _call<care::ChannelValueReport>("GetChannelValue",
                                           request<care::GetChannelValueRequest>());
}

QCoro::Task<Shared<care::NewsList>> GrpcCareApi::listNews(care::NewsPeriod period,
                                                          QStringList topics)
{
    auto r = request<care::ListNewsRequest>();
    r->set_period(period);
    // Topics keep their order and their duplicates; an empty list adds none.
    for (const QString &topic : topics)
        r->add_topics(topic.toStdString());
    r->set_query("");
    return _call<care::NewsList>("ListNews", std::move(r));
}

QCoro::Task<Shared<care::WeeklySummary>> GrpcCareApi::getWeeklySummary()
{
    return _call<care::WeeklySummary>("GetWeeklySummary", request<care::GetWeeklySummaryRequest>());
}

QCoro::Task<Shared<care::Assistant>> GrpcCareApi::getAssistant()
{
    return _call<care::Assistant>("GetAssistant", request<care::GetAssistantRequest>());
}

// Stays open without a deadline until the server ends it, it fails or the consumer cancels.
StreamPtr<care::PortalEvent> GrpcCareApi::watch()
{
    return _wrap<care::PortalEvent>("Watch", request<care::WatchRequest>());
}

// The question is the only message sent on this stream; the answer comes back in chunks, delivered
// in order.
StreamPtr<care::AskChunk> GrpcCareApi::ask(QString conversationId, QString question)
{
    auto r = request<care::AskRequest>();
    r->set_conversation_id(conversationId.toStdString());
    r->set_question(question.toStdString());
    return _wrap<care::AskChunk>("Ask", std::move(r));
}

} // namespace corvane::api
