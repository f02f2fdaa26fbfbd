/*
 * Declares the gRPC front of the care service and the hub that holds its open event streams. The
 * service turns each call into a model operation after the hooks and the token check have let it
 * through. Watch streams are handed to the hub, which passes broadcast events to all of them and
 * can end them together. The hub guards its own list and timing with a mutex, so broadcasts, new
 * streams and closing streams may come from different threads. An optional OddData, given to each
 * class separately, alters what clients receive.
 */
#pragma once

#include "corvane/care/v1/care.grpc.pb.h"
#include "faults.h"
#include "odd_data.h"
#include "portal_model.h"
#include "scheduler.h"
#include "stream_writer.h"
#include "tokens.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane::devserver {

using WatchStream = StreamWriter<care::PortalEvent>;

// The open Watch streams and the timing every new one gets.
class WatchHub {
public:
    // Waits in milliseconds, counted from the moment a stream begins, after any delay set for the
    // Watch call itself. The defaults send a resync at once and never end the stream.
    struct Timing {
        int firstEventMs = 0; // -1: none
        // Ends the stream with UNAVAILABLE after this time. Zero or less leaves it open.
        int dropAfterMs = 0;
        // Ends the stream with failCode after this time. Zero or less turns it off.
        int failAfterMs = 0;
        // A gRPC status code as a plain number, cast without a range check. 14 is UNAVAILABLE. It
        // has no effect while failAfterMs is 0.
        int failCode = 14;
    };

    // The hub does not own odd. With nullptr, events go out exactly as they were broadcast.
    explicit WatchHub(Timing timing, OddData *odd = nullptr)
        : _timing(timing)
        , _odd(odd)
    {}

    // The hub shares ownership from here on, so a stream must be removed when its call is done, or
    // it would stay in the list. Watch arranges this with the stream's done callback.
    void add(const std::shared_ptr<WatchStream> &stream);
    // Takes a plain pointer because the done callback has no shared one to give. It is only
    // compared, never followed.
    void remove(WatchStream *stream);
    // Has the signature of PortalModel::EventSink apart from the hub itself, so a small lambda is
    // enough to connect the two.
    void broadcast(const care::PortalEvent &event);
    void endAll(const grpc::Status &status);
    int count() const;

    // Read once by each stream as it begins, so a change through setTiming() leaves running
    // streams alone.
    Timing timing() const;
    void setTiming(Timing timing);

private:
    // Guards _streams and _timing. It is released before any stream is pushed to or ended, because
    // a stream's done callback comes back into remove().
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<WatchStream>> _streams;
    Timing _timing;
    // Fixed at construction, which is why broadcast() reads the pointer without the lock.
    OddData *const _odd; // every event made odd when set
};

// corvane.care.v1.PortalService on the callback API. Every call is logged, may be delayed or
// refused by the hooks, then needs a token the TokenBook knows.
class PortalService final : public care::PortalService::CallbackService {
public:
    // Keeps references only, so the objects passed in must outlive the service and any delayed
    // calls. The odd pointer may be null, and it is independent of the one given to the hub.
    PortalService(PortalModel &model, CallHooks &hooks, TokenBook &tokens, WatchHub &hub,
                  Scheduler &scheduler, int askChunkDelayMs, OddData *odd = nullptr);

    // This and the other unary methods return their reactor straight away. With a delay set, the
    // reply is filled in and finished later on the scheduler.
    grpc::ServerUnaryReactor *GetOverview(grpc::CallbackServerContext *,
                                          const care::GetOverviewRequest *,
                                          care::Overview *) override;
    grpc::ServerUnaryReactor *ListChannels(grpc::CallbackServerContext *,
                                           const care::ListChannelsRequest *,
                                           care::ListChannelsResponse *) override;
    grpc::ServerUnaryReactor *ListBundles(grpc::CallbackServerContext *,
                                          const care::ListBundlesRequest *,
                                          care::ListBundlesResponse *) override;
    grpc::ServerUnaryReactor *SetChannelNumbers(grpc::CallbackServerContext *,
                                                const care::SetChannelNumbersRequest *,
                                                care::Bundle *) override;
    grpc::ServerUnaryReactor *ResetChannelNumbers(grpc::CallbackServerContext *,
                                                  const care::ResetChannelNumbersRequest *,
                                                  care::Bundle *) override;
    grpc::ServerUnaryReactor *GetConfiguration(grpc::CallbackServerContext *,
                                               const care::GetConfigurationRequest *,
                                               care::Configuration *) override;
    grpc::ServerUnaryReactor *SetChannelActive(grpc::CallbackServerContext *,
                                               const care::SetChannelActiveRequest *,
                                               care::Configuration *) override;
    grpc::ServerUnaryReactor *SetServiceName(grpc::CallbackServerContext *,
                                             const care::SetServiceNameRequest *,
                                             care::Configuration *) override;
    grpc::ServerUnaryReactor *SetLogo(grpc::CallbackServerContext *, const care::SetLogoRequest *,
                                      care::Configuration *) override;
    grpc::ServerUnaryReactor *GetLogo(grpc::CallbackServerContext *, const care::GetLogoRequest *,
                                      care::Logo *) override;
    grpc::ServerUnaryReactor *GetStill(grpc::CallbackServerContext *, const care::GetStillRequest *,
                                       care::Still *) override;
    grpc::ServerUnaryReactor *GetConnection(grpc::CallbackServerContext *,
                                            const care::GetConnectionRequest *,
                                            care::Connection *) override;
    // Stays open until the client leaves, the hub ends it or its timing does. A refusal also
    // arrives as the end of the stream.
    grpc::ServerWriteReactor<care::PortalEvent> *Watch(grpc::CallbackServerContext *,
                                                       const care::WatchRequest *) override;
    grpc::ServerUnaryReactor *ListTickets(grpc::CallbackServerContext *,
                                          const care::ListTicketsRequest *,
                                          care::ListTicketsResponse *) override;
    grpc::ServerUnaryReactor *GetTicket(grpc::CallbackServerContext *,
                                        const care::GetTicketRequest *, care::Ticket *) override;
    grpc::ServerUnaryReactor *CreateTicket(grpc::CallbackServerContext *,
                                           const care::CreateTicketRequest *,
                                           care::Ticket *) override;
    grpc::ServerUnaryReactor *CommentTicket(grpc::CallbackServerContext *,
                                            const care::CommentTicketRequest *,
                                            care::Ticket *) override;
    grpc::ServerUnaryReactor *ConfirmTicket(grpc::CallbackServerContext *,
                                            const care::ConfirmTicketRequest *,
                                            care::Ticket *) override;
    grpc::ServerUnaryReactor *GetActivations(grpc::CallbackServerContext *,
                                             const care::GetActivationsRequest *,
                                             care::Activations *) override;
    grpc::ServerUnaryReactor *GetAnalytics(grpc::CallbackServerContext *,
                                           const care::GetAnalyticsRequest *,
                                           care::Analytics *) override;
    grpc::ServerUnaryReactor *GetBenchmarks(grpc::CallbackServerContext *,
                                            const care::GetBenchmarksRequest *,
                                            care::Benchmarks *) override;
    grpc::ServerUnaryReactor *GetChannelValue(grpc::CallbackServerContext *,
                                              const care::GetChannelValueRequest *,
                                              care::ChannelValueReport *) override;
    grpc::ServerUnaryReactor *ListNews(grpc::CallbackServerContext *, const care::ListNewsRequest *,
                                       care::NewsList *) override;
    grpc::ServerUnaryReactor *GetWeeklySummary(grpc::CallbackServerContext *,
                                               const care::GetWeeklySummaryRequest *,
                                               care::WeeklySummary *) override;
    grpc::ServerUnaryReactor *GetAssistant(grpc::CallbackServerContext *,
                                           const care::GetAssistantRequest *,
                                           care::Assistant *) override;
    // A finite stream: the chunks in order, then a closing status that may be an error even after
    // chunks have been sent.
    grpc::ServerWriteReactor<care::AskChunk> *Ask(grpc::CallbackServerContext *,
                                                  const care::AskRequest *) override;

private:
    using Handler = std::function<grpc::Status(const Caller &)>;
    // The handler runs only for an admitted caller, and it must fill reply before it returns OK.
    // It may run after this method has returned, so it must not capture locals by reference.
    grpc::ServerUnaryReactor *unary(grpc::CallbackServerContext *context, const char *method,
                                    const google::protobuf::Message &request,
                                    google::protobuf::Message *reply, Handler handler);
    // The refusal or the caller of a call that is about to run.
    std::optional<grpc::Status> admit(grpc::CallbackServerContext *context,
                                      const std::string &method, Caller &caller);
    void startWatch(const std::shared_ptr<WatchStream> &stream,
                    grpc::CallbackServerContext *context);

    // The service owns none of these. Delayed closures reach them through this object, so both
    // have to last until the scheduler has no more of its work.
    PortalModel &_model;
    CallHooks &_hooks;
    TokenBook &_tokens;
    WatchHub &_hub;
    Scheduler &_scheduler;
    // The pause in milliseconds between two answer chunks, and also between the last chunk and the
    // end of the stream.
    int _askChunkDelayMs;
    // Covers successful unary replies, answer chunks, and the opening and burst events of a Watch.
    // Broadcast events are altered by the hub's own pointer.
    OddData *_odd; // every reply and event made odd when set
};

} // namespace corvane::devserver
