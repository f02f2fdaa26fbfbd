/*
 * Answers the care service's calls on gRPC's callback API and fans model events out to the open
 * Watch streams. Ordinary calls share one path: log, optional delay, admission, model call,
 * finish. Watch and Ask admit the caller on arrival instead and carry a refusal into their delayed
 * start, where it becomes the stream's closing status. Timed steps hold streams by weak pointer,
 * so a client that leaves early simply turns them into no-ops. They also use the service and its
 * collaborators through plain pointers, so these must outlive the work still in the scheduler.
 */
#include "portal_service.h"

#include <algorithm>

namespace corvane::devserver {

namespace {

const char *const kExpired = "Your session has expired. Sign in again.";
const char *const kNoAccess = "This account has no access to Corvane Network.";
constexpr int kOddBurstAfterMs = 1500; // after the client's full load

// Gives an empty string when the header is absent, which the caller then handles like any other
// unusable token. gRPC metadata keys are lower case, hence the spelling. Values are not
// null-terminated, so the string is built from pointer and length.
std::string authorization(const grpc::CallbackServerContext *context)
{
    const auto &metadata = context->client_metadata();
    const auto found = metadata.find("authorization");
    return found == metadata.end() ? std::string()
                                   : std::string(found->second.data(), found->second.size());
}

} // namespace

// Takes shared ownership until remove() or endAll(). Duplicates are not filtered: a stream added
// twice would get each event twice.
void WatchHub::add(const std::shared_ptr<WatchStream> &stream)
{
    std::lock_guard lock(_mutex);
    _streams.push_back(stream);
}

// Matches by address and does nothing when the stream is not in the list. That happens for a
// refused Watch, which was never added, and after endAll(), which has already emptied the list.
void WatchHub::remove(WatchStream *stream)
{
    std::lock_guard lock(_mutex);
    _streams.erase(std::remove_if(_streams.begin(), _streams.end(),
                                  [&](const auto &s) { return s.get() == stream; }),
                   _streams.end());
}

// Events reach a stream in the order of the broadcast() calls, so a source that needs version
// order has to make those calls one after another.
void WatchHub::broadcast(const care::PortalEvent &event)
{
    // The list is copied so that push() runs without the lock. A stream's done callback calls
    // remove(), which takes the same non-recursive mutex and would deadlock if it ran inside a
    // locked loop. The copied pointers also keep each stream alive until the loop ends, even if it
    // is removed meanwhile.
    std::vector<std::shared_ptr<WatchStream>> streams;
    {
        std::lock_guard lock(_mutex);
        streams = _streams;
    }
    if (!_odd) {
        for (const auto &stream : streams)
            stream->push(event);
        return;
    }
    // The event is const, so a copy is altered. This happens once, before the loop, so all streams
    // receive the same altered event.
    care::PortalEvent odd = event;
    _odd->event(odd);
    for (const auto &stream : streams)
        stream->push(odd);
}

// Closes the streams that are open now. The hub stays usable, and a Watch that begins afterwards
// is added as usual.
void WatchHub::endAll(const grpc::Status &status)
{
    std::vector<std::shared_ptr<WatchStream>> streams;
    {
        std::lock_guard lock(_mutex);
        // The swap takes the streams out in one step, so no later broadcast finds them. Ending
        // them outside the lock lets their done callbacks call remove() freely.
        streams.swap(_streams);
    }
    for (const auto &stream : streams)
        stream->end(status);
}

// Counts the streams that have begun. A Watch still waiting out its delay, or one that was
// refused, is not included.
int WatchHub::count() const
{
    std::lock_guard lock(_mutex);
    return static_cast<int>(_streams.size());
}

// Returns a copy, so a stream that is starting sees one consistent set of values even if
// setTiming() runs at the same moment.
WatchHub::Timing WatchHub::timing() const
{
    std::lock_guard lock(_mutex);
    return _timing;
}

// Affects streams that begin after this call. Those already begun have read their timing and
// scheduled their steps.
void WatchHub::setTiming(Timing timing)
{
    std::lock_guard lock(_mutex);
    _timing = timing;
}

PortalService::PortalService(PortalModel &model, CallHooks &hooks, TokenBook &tokens, WatchHub &hub,
                             Scheduler &scheduler, int askChunkDelayMs, OddData *odd)
    : _model(model)
    , _hooks(hooks)
    , _tokens(tokens)
    , _hub(hub)
    , _scheduler(scheduler)
    , _askChunkDelayMs(askChunkDelayMs)
    , _odd(odd)
{}

// Returns the status to refuse with, or nullopt after filling in caller. On a refusal caller is
// left untouched, so it must not be used then.
std::optional<grpc::Status> PortalService::admit(grpc::CallbackServerContext *context,
                                                 const std::string &method, Caller &caller)
{
    // The hooks come first, so a configured refusal wins even when the call carries no token or an
    // unknown one.
    if (auto refusal = _hooks.refusal(method))
        return refusal;
    const auto token = TokenBook::bearer(authorization(context));
    // A header without a usable bearer token and a token the book does not know both end up as
    // nullopt, and so get the same UNAUTHENTICATED answer.
    const auto found = token ? _tokens.resolve(*token) : std::nullopt;
    if (!found)
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, kExpired);
    // The token is known here but its account has no access. The separate code lets a client tell
    // this from a session it could renew by signing in.
    if (found->noAccess())
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, kNoAccess);
    caller = *found;
    return std::nullopt;
}

// Runs one request and reply call. The default reactor belongs to the context, and gRPC keeps
// context, request and reply alive until Finish(), which is why plain pointers may be captured for
// a delayed run. Each path through the closure must therefore call Finish() exactly once: without
// it the call would never complete.
grpc::ServerUnaryReactor *PortalService::unary(grpc::CallbackServerContext *context,
                                               const char *method,
                                               const google::protobuf::Message &request,
                                               google::protobuf::Message *reply, Handler handler)
{
    auto *reactor = context->DefaultReactor();
    // Logged before the delay and the admission, so refused calls and calls still waiting are in
    // the log too.
    _hooks.record(method, request, context->client_metadata());
    // Has to come before Finish(), which sends the initial metadata if it has not gone out yet.
    _hooks.addReplyMetadata(*context);
    // The closure owns its method name and handler, since this function may have returned long
    // before it runs. Admission happens inside it, so the token is judged after the delay: one
    // that becomes unknown while the call waits is refused.
    auto run = [this, context, reactor, reply, method = std::string(method),
                handler = std::move(handler)] {
        Caller caller;
        if (auto refusal = admit(context, method, caller)) {
            reactor->Finish(*refusal);
            return;
        }
        // The closure does not look for cancellation, so a delayed write is applied even if the
        // client has gone in the meantime.
        const grpc::Status status = handler(caller);
        // A failed call carries only its status, so the reply is altered just on success.
        if (status.ok() && _odd)
            _odd->reply(method, *reply);
        reactor->Finish(status);
    };
    // With a delay of 250 the closure runs on the scheduler about 250 ms later. With 0 or less it
    // runs right here and finishes the reactor before it is returned, which the callback API
    // allows.
    const int delay = _hooks.delayMs(method);
    if (delay > 0)
        _scheduler.after(std::chrono::milliseconds(delay), std::move(run));
    else
        run();
    return reactor;
}

grpc::ServerUnaryReactor *PortalService::GetOverview(grpc::CallbackServerContext *c,
                                                     const care::GetOverviewRequest *q,
                                                     care::Overview *r)
{
    // The name is more than a label: the log, the refusals, the delays and the odd replies all go
    // by it. A new method must pass its own name, or it would pick up another method's settings.
    return unary(c, "GetOverview", *q, r,
                 [this, r](const Caller &who) { return _model.overview(who, *r); });
}

grpc::ServerUnaryReactor *PortalService::ListChannels(grpc::CallbackServerContext *c,
                                                      const care::ListChannelsRequest *q,
                                                      care::ListChannelsResponse *r)
{
    // The caller parameter is unnamed because the model does not need it for this read. Admission
    // has still taken place before the lambda runs.
    return unary(c, "ListChannels", *q, r,
                 [this, q, r](const Caller &) { return _model.listChannels(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::ListBundles(grpc::CallbackServerContext *c,
                                                     const care::ListBundlesRequest *q,
                                                     care::ListBundlesResponse *r)
{
    // The request goes to the log but not to the model, so the lambda does not capture it.
    return unary(c, "ListBundles", *q, r,
                 [this, r](const Caller &) { return _model.listBundles(*r); });
}

grpc::ServerUnaryReactor *PortalService::SetChannelNumbers(grpc::CallbackServerContext *c,
                                                           const care::SetChannelNumbersRequest *q,
                                                           care::Bundle *r)
{
    // Writes pass the caller on to the model and reply with the record as the model returns it, so
    // the client needs no second read.
    return unary(c, "SetChannelNumbers", *q, r,
                 [this, q, r](const Caller &who) { return _model.setChannelNumbers(who, *q, *r); });
}

grpc::ServerUnaryReactor *PortalService::ResetChannelNumbers(
    grpc::CallbackServerContext *c, const care::ResetChannelNumbersRequest *q, care::Bundle *r)
{
    return unary(c, "ResetChannelNumbers", *q, r, [this, q, r](const Caller &who) {
        return _model.resetChannelNumbers(who, *q, *r);
    });
}

grpc::ServerUnaryReactor *PortalService::GetConfiguration(grpc::CallbackServerContext *c,
                                                          const care::GetConfigurationRequest *q,
                                                          care::Configuration *r)
{
    return unary(c, "GetConfiguration", *q, r,
                 [this, r](const Caller &) { return _model.configuration(*r); });
}

grpc::ServerUnaryReactor *PortalService::SetChannelActive(grpc::CallbackServerContext *c,
                                                          const care::SetChannelActiveRequest *q,
                                                          care::Configuration *r)
{
    // The three configuration writes reply with the whole Configuration, the same message
    // GetConfiguration returns.
    return unary(c, "SetChannelActive", *q, r,
                 [this, q, r](const Caller &who) { return _model.setChannelActive(who, *q, *r); });
}

grpc::ServerUnaryReactor *PortalService::SetServiceName(grpc::CallbackServerContext *c,
                                                        const care::SetServiceNameRequest *q,
                                                        care::Configuration *r)
{
    return unary(c, "SetServiceName", *q, r,
                 [this, q, r](const Caller &who) { return _model.setServiceName(who, *q, *r); });
}

grpc::ServerUnaryReactor *PortalService::SetLogo(grpc::CallbackServerContext *c,
                                                 const care::SetLogoRequest *q,
                                                 care::Configuration *r)
{
    return unary(c, "SetLogo", *q, r,
                 [this, q, r](const Caller &who) { return _model.setLogo(who, *q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetLogo(grpc::CallbackServerContext *c,
                                                 const care::GetLogoRequest *q, care::Logo *r)
{
    return unary(c, "GetLogo", *q, r, [this, r](const Caller &) { return _model.logo(*r); });
}

grpc::ServerUnaryReactor *PortalService::GetStill(grpc::CallbackServerContext *c,
                                                  const care::GetStillRequest *q, care::Still *r)
{
    return unary(c, "GetStill", *q, r,
                 [this, q, r](const Caller &) { return _model.still(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetConnection(grpc::CallbackServerContext *c,
                                                       const care::GetConnectionRequest *q,
                                                       care::Connection *r)
{
    return unary(c, "GetConnection", *q, r,
                 [this, r](const Caller &) { return _model.connection(*r); });
}

grpc::ServerUnaryReactor *PortalService::ListTickets(grpc::CallbackServerContext *c,
                                                     const care::ListTicketsRequest *q,
                                                     care::ListTicketsResponse *r)
{
    return unary(c, "ListTickets", *q, r,
                 [this, q, r](const Caller &) { return _model.listTickets(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetTicket(grpc::CallbackServerContext *c,
                                                   const care::GetTicketRequest *q, care::Ticket *r)
{
    return unary(c, "GetTicket", *q, r,
                 [this, q, r](const Caller &) { return _model.ticket(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::CreateTicket(grpc::CallbackServerContext *c,
                                                      const care::CreateTicketRequest *q,
                                                      care::Ticket *r)
{
    // As with the other ticket writes, the reply is a full Ticket, and the model gets the caller
    // along with the request.
    return unary(c, "CreateTicket", *q, r,
                 [this, q, r](const Caller &who) { return _model.createTicket(who, *q, *r); });
}

grpc::ServerUnaryReactor *PortalService::CommentTicket(grpc::CallbackServerContext *c,
                                                       const care::CommentTicketRequest *q,
                                                       care::Ticket *r)
{
    return unary(c, "CommentTicket", *q, r,
                 [this, q, r](const Caller &who) { return _model.commentTicket(who, *q, *r); });
}

grpc::ServerUnaryReactor *PortalService::ConfirmTicket(grpc::CallbackServerContext *c,
                                                       const care::ConfirmTicketRequest *q,
                                                       care::Ticket *r)
{
    return unary(c, "ConfirmTicket", *q, r,
                 [this, q, r](const Caller &who) { return _model.confirmTicket(who, *q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetActivations(grpc::CallbackServerContext *c,
                                                        const care::GetActivationsRequest *q,
                                                        care::Activations *r)
{
    // Request fields are not checked at this level. The model judges them, and its status goes to
    // the client unchanged.
    return unary(c, "GetActivations", *q, r,
                 [this, q, r](const Caller &) { return _model.activations(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetAnalytics(grpc::CallbackServerContext *c,
                                                      const care::GetAnalyticsRequest *q,
                                                      care::Analytics *r)
{
    return unary(c, "GetAnalytics", *q, r,
                 [this, q, r](const Caller &) { return _model.analytics(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetBenchmarks(grpc::CallbackServerContext *c,
                                                       const care::GetBenchmarksRequest *q,
                                                       care::Benchmarks *r)
{
    return unary(c, "GetBenchmarks", *q, r,
                 [this, q, r](const Caller &) { return _model.benchmarks(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetChannelValue(grpc::CallbackServerContext *c,
                                                         const care::GetChannelValueRequest *q,
                                                         care::ChannelValueReport *r)
{
    return unary(c, "GetChannelValue", *q, r,
                 [this, q, r](const Caller &) { return _model.channelValue(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::ListNews(grpc::CallbackServerContext *c,
                                                  const care::ListNewsRequest *q, care::NewsList *r)
{
    return unary(c, "ListNews", *q, r,
                 [this, q, r](const Caller &) { return _model.listNews(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetWeeklySummary(grpc::CallbackServerContext *c,
                                                          const care::GetWeeklySummaryRequest *q,
                                                          care::WeeklySummary *r)
{
    return unary(c, "GetWeeklySummary", *q, r,
                 [this, q, r](const Caller &) { return _model.weeklySummary(*q, *r); });
}

grpc::ServerUnaryReactor *PortalService::GetAssistant(grpc::CallbackServerContext *c,
                                                      const care::GetAssistantRequest *q,
                                                      care::Assistant *r)
{
    return unary(c, "GetAssistant", *q, r,
                 [this, r](const Caller &) { return _model.assistant(*r); });
}

// Opens an event stream. gRPC needs a reactor back at once, so even a refused call gets a stream,
// and the refusal is delivered by ending it.
grpc::ServerWriteReactor<care::PortalEvent> *PortalService::Watch(
    grpc::CallbackServerContext *context, const care::WatchRequest *request)
{
    _hooks.record("Watch", *request, context->client_metadata());
    _hooks.addReplyMetadata(*context);
    auto stream = WatchStream::create();
    WatchHub *hub = &_hub;
    // Captures just the hub, and takes the stream out of it when the call is over, whoever ended
    // it.
    stream->setOnDone([hub](WatchStream *done) { hub->remove(done); });

    Caller caller;
    // Decided on arrival, before the delay, unlike in unary(). Only the refusal is carried on: the
    // stream's content does not depend on the caller.
    const auto refusal = admit(context, "Watch", caller);
    const int delay = _hooks.delayMs("Watch");
    // Holds the stream weakly, because the client may leave during the delay. A stream that has
    // ended must not be added: its done callback may already have run, and nothing would remove it
    // later.
    auto begin = [this, weak = std::weak_ptr<WatchStream>(stream), refusal] {
        auto stream = weak.lock();
        if (!stream || stream->ended())
            return;
        if (refusal) {
            stream->end(*refusal);
            return;
        }
        // Added before the resync is sent. A client that loads its data on the resync is then
        // already receiving events, so no change falls between its load and its first event.
        _hub.add(stream);
        const auto timing = _hub.timing();
        if (_odd) {
            // Events before the first resync, and a burst once the client has loaded.
            for (const auto &event : _odd->opening(_model.data()))
                stream->push(event);
            // The burst is made from the model's data at the time it fires, so changes since the
            // stream began are included.
            _scheduler.after(std::chrono::milliseconds(kOddBurstAfterMs), [this, weak] {
                auto s = weak.lock();
                if (!s || s->ended())
                    return;
                for (const auto &event : _odd->burst(_model.data()))
                    s->push(event);
            });
        }
        // Schedules an action on this stream, counted from the moment it began. If the stream is
        // gone by then, the action is dropped.
        auto later = [this, weak](int ms, std::function<void(WatchStream &)> action) {
            _scheduler.after(std::chrono::milliseconds(ms), [weak, action = std::move(action)] {
                if (auto s = weak.lock())
                    action(*s);
            });
        };
        // Negative sends no resync, 0 sends it right away, and a positive value sends it that many
        // milliseconds later.
        if (timing.firstEventMs >= 0) {
            care::PortalEvent resync;
            resync.set_resync(true);
            if (timing.firstEventMs == 0)
                stream->push(resync);
            else
                later(timing.firstEventMs, [resync](WatchStream &s) { s.push(resync); });
        }
        // The wait starts after any Watch delay: with a delay of 300 and dropAfterMs of 1000, the
        // stream ends about 1300 ms after the call came in.
        if (timing.dropAfterMs > 0)
            later(timing.dropAfterMs, [](WatchStream &s) {
                s.end(grpc::Status(grpc::StatusCode::UNAVAILABLE,
                                   "The server dropped the event stream."));
            });
        // Independent of the drop above. With both set, the shorter wait ends the stream: a drop
        // at 500 comes before a failure at 800.
        if (timing.failAfterMs > 0) {
            const auto code = static_cast<grpc::StatusCode>(timing.failCode);
            later(timing.failAfterMs, [code](WatchStream &s) {
                s.end(grpc::Status(code, "The event stream failed."));
            });
        }
    };
    if (delay > 0)
        _scheduler.after(std::chrono::milliseconds(delay), std::move(begin));
    else
        begin();
    // The local shared pointer ends here and gRPC keeps a plain one. A delayed or refused stream
    // is not in the hub either, so StreamWriter has to keep itself alive until the call is done.
    return stream.get();
}

// Works out the whole answer on arrival and then sends it in timed steps. Model changes during the
// delay or between chunks do not alter an answer under way.
grpc::ServerWriteReactor<care::AskChunk> *PortalService::Ask(grpc::CallbackServerContext *context,
                                                             const care::AskRequest *request)
{
    _hooks.record("Ask", *request, context->client_metadata());
    _hooks.addReplyMetadata(*context);
    auto stream = StreamWriter<care::AskChunk>::create();
    stream->setOnCancel([this] { _hooks.noteCancelled("Ask"); });

    Caller caller;
    auto refusal = admit(context, "Ask", caller);
    std::vector<care::AskChunk> chunks;
    // The status after the last chunk, separate from the one answer() returns. This way a stream
    // can deliver chunks and still end in an error.
    grpc::Status ending = grpc::Status::OK;
    if (!refusal) {
        const grpc::Status status = _model.answer(*request, chunks, ending);
        // An error from the model is treated like a refused admission: the stream ends with that
        // status and sends no chunk.
        if (!status.ok())
            refusal = status;
        else if (_odd)
            _odd->answer(chunks);
    }
    const int delay = _hooks.delayMs("Ask");
    // The chunks go out one by one, a little apart, as a real answer is written.
    auto weak = std::weak_ptr<StreamWriter<care::AskChunk>>(stream);
    // A lambda cannot name itself, so it receives itself as self, and each scheduled step keeps
    // its own copy, chunks included. With 3 chunks and a pause of 40, they go out at 0, 40 and 80
    // ms and the stream ends at 120.
    auto send = [weak, refusal, ending, chunks = std::move(chunks), pause = _askChunkDelayMs,
                 this](auto &self, std::size_t next) -> void {
        auto s = weak.lock();
        if (!s || s->ended())
            return;
        // Checked before the chunks, so a refused call ends in its first step, after the same
        // delay as an answered one.
        if (refusal) {
            s->end(*refusal);
            return;
        }
        // Also covers an answer without chunks, which ends in the first step with nothing sent.
        if (next >= chunks.size()) {
            s->end(ending);
            return;
        }
        s->push(chunks[next]);
        _scheduler.after(std::chrono::milliseconds(pause), [self, next] { self(self, next + 1); });
    };
    // The scheduled lambda copies send, because the local one is gone once this function returns.
    if (delay > 0)
        _scheduler.after(std::chrono::milliseconds(delay), [send] { send(send, 0); });
    else
        send(send, 0);
    return stream.get();
}

} // namespace corvane::devserver
