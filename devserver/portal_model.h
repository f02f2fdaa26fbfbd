/*
 * Declares the model behind the care service: one PortalData held in memory, the queries that read
 * it and the writes that change it. Each service operation returns a grpc::Status and puts its
 * result in an output reference, which the service layer sends to the client when the status is
 * OK. Writes are non-const and hand changed records to the event sink, so open streams can follow
 * them. A few plain methods bypass requests and callers, for code in the same process that sets up
 * or changes the data.
 */
#pragma once

#include "portal_data.h"
#include "tokens.h"

#include <grpcpp/support/status.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::devserver {

// The care service's state and rules. Each operation checks the request, changes the data under
// one lock and tells the event sink about every record a write changed, in version order.
class PortalModel {
public:
    using EventSink = std::function<void(const care::PortalEvent &)>;

    // Both arguments come by value, so a caller can move a large data set in. The sink should hold
    // a callable, since calling an empty std::function throws.
    PortalModel(PortalData data, EventSink sink);

    // The one const query that takes the caller, because its result depends on who asks. The other
    // reads give the same answer to each admitted caller.
    grpc::Status overview(const Caller &caller, care::Overview &out) const;
    grpc::Status listChannels(const care::ListChannelsRequest &request,
                              care::ListChannelsResponse &out) const;
    grpc::Status listBundles(care::ListBundlesResponse &out) const;
    grpc::Status setChannelNumbers(const Caller &caller,
                                   const care::SetChannelNumbersRequest &request,
                                   care::Bundle &out);
    grpc::Status resetChannelNumbers(const Caller &caller,
                                     const care::ResetChannelNumbersRequest &request,
                                     care::Bundle &out);
    grpc::Status configuration(care::Configuration &out) const;
    grpc::Status setChannelActive(const Caller &caller,
                                  const care::SetChannelActiveRequest &request,
                                  care::Configuration &out);
    grpc::Status setServiceName(const Caller &caller, const care::SetServiceNameRequest &request,
                                care::Configuration &out);
    grpc::Status setLogo(const Caller &caller, const care::SetLogoRequest &request,
                         care::Configuration &out);
    grpc::Status logo(care::Logo &out) const;
    grpc::Status still(const care::GetStillRequest &request, care::Still &out) const;
    grpc::Status connection(care::Connection &out) const;
    grpc::Status listTickets(const care::ListTicketsRequest &request,
                             care::ListTicketsResponse &out) const;
    grpc::Status ticket(const care::GetTicketRequest &request, care::Ticket &out) const;
    grpc::Status createTicket(const Caller &caller, const care::CreateTicketRequest &request,
                              care::Ticket &out);
    grpc::Status commentTicket(const Caller &caller, const care::CommentTicketRequest &request,
                               care::Ticket &out);
    grpc::Status confirmTicket(const Caller &caller, const care::ConfirmTicketRequest &request,
                               care::Ticket &out);
    grpc::Status activations(const care::GetActivationsRequest &request,
                             care::Activations &out) const;
    grpc::Status analytics(const care::GetAnalyticsRequest &request, care::Analytics &out) const;
    grpc::Status benchmarks(const care::GetBenchmarksRequest &request, care::Benchmarks &out) const;
    grpc::Status channelValue(const care::GetChannelValueRequest &request,
                              care::ChannelValueReport &out) const;
    grpc::Status listNews(const care::ListNewsRequest &request, care::NewsList &out) const;
    grpc::Status weeklySummary(const care::GetWeeklySummaryRequest &request,
                               care::WeeklySummary &out) const;
    grpc::Status assistant(care::Assistant &out) const;
    // The chunks of an answer and the status the stream ends with after them.
    grpc::Status answer(const care::AskRequest &request, std::vector<care::AskChunk> &out,
                        grpc::Status &ending);

    // No Caller and no grpc::Status here: the change comes from the process itself, not from a
    // signed-in user.
    bool setChannelHealth(const std::string &channelId, care::Health health,
                          const std::string &reason);
    // One of connectionStates(); pushes the connection. False for an unknown state.
    bool setConnectionState(const std::string &state);
    void publish(const care::PortalEvent &event);

    // Returns a full copy, so the result stays consistent while later writes go on, and the reader
    // needs no lock.
    PortalData data() const;
    // The change function gets the live data by reference. It must not keep that reference,
    // because later use would bypass the lock.
    void update(const std::function<void(PortalData &)> &change);

private:
    // Builds a new bundle and leaves the stored one as it is.
    care::Bundle bundleWithChannels(const care::Bundle &bundle) const;
    void refreshConnectionCounts();
    void emitChannel(const care::Channel &channel);
    void emitConfiguration();
    void emitTicket(const care::Ticket &ticket);
    void emitConnection();
    std::int64_t now() const;

    // Mutable so that const queries can lock it too. It is not recursive: code that holds it must
    // not call a method that locks it again.
    mutable std::mutex _mutex;
    PortalData _data;
    EventSink _sink;
    int _nextConversation = 1;
    // Taken from the steady clock, so time measured from it does not jump when the system clock is
    // set.
    const std::chrono::steady_clock::time_point _started = std::chrono::steady_clock::now();
    mutable std::mutex _stillsMutex;
    // Mutable because still() is const. The key is the whole pair, so one string with two
    // different numbers gives two entries.
    mutable std::map<std::pair<std::string, std::int64_t>, std::string> _stills;
};

} // namespace corvane::devserver
