#pragma once

#include "api/care_api.h"
#include "api/endpoint.h"

#include <grpcpp/channel.h>
#include <grpcpp/generic/generic_stub.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace google::protobuf {
class Message;
}

namespace corvane::api {

// The care client over gRPC. Calls go through a generic stub so that this client decodes every
// reply itself: a reply that cannot be decoded is an ApiError with code 2, not a gRPC status.
// Replies resume the awaiting coroutine on the thread that started the call.
class GrpcCareApi final : public CareApi {
public:
    static constexpr std::chrono::seconds kCallDeadline{20};

    GrpcCareApi(const QByteArray &caPem, const Endpoint &endpoint, std::function<void()> onExpired);
    // For tests and tools: a client over a channel made elsewhere.
    GrpcCareApi(std::shared_ptr<grpc::Channel> channel, std::function<void()> onExpired);
    ~GrpcCareApi() override;

    QCoro::Task<Shared<care::Overview>> getOverview() override;
    QCoro::Task<Shared<care::ListChannelsResponse>> listChannels() override;
    QCoro::Task<SharedList<care::Bundle>> listBundles() override;
    QCoro::Task<Shared<care::Configuration>> getConfiguration() override;
    QCoro::Task<Shared<care::Configuration>> setChannelActive(QString channelId, bool active,
                                                              qint64 expectedVersion) override;
    QCoro::Task<Shared<care::Configuration>> setServiceName(QString serviceName,
                                                            qint64 expectedVersion) override;
    QCoro::Task<Shared<care::Configuration>> setLogo(QByteArray png,
                                                     qint64 expectedVersion) override;
    QCoro::Task<Shared<care::Logo>> getLogo() override;
    QCoro::Task<Shared<care::Bundle>> setChannelNumbers(QString bundleId, ChannelNumbers numbers,
                                                        qint64 expectedVersion) override;
    QCoro::Task<Shared<care::Bundle>> resetChannelNumbers(QString bundleId,
                                                          qint64 expectedVersion) override;
    QCoro::Task<Shared<care::Still>> getStill(QString channelId) override;
    QCoro::Task<Shared<care::Connection>> getConnection() override;
    QCoro::Task<SharedList<care::Ticket>> listTickets() override;
    QCoro::Task<Shared<care::Ticket>> getTicket(QString ticketId) override;
    QCoro::Task<Shared<care::Ticket>> createTicket(care::TicketTopic topic, QString channelId,
                                                   QString description, QString subject) override;
    QCoro::Task<Shared<care::Ticket>> commentTicket(QString ticketId, QString text,
                                                    qint64 expectedVersion) override;
    QCoro::Task<Shared<care::Ticket>> confirmTicket(QString ticketId, bool confirmed, QString text,
                                                    qint64 expectedVersion) override;
    QCoro::Task<Shared<care::Activations>> getActivations(care::ActivationsPeriod period) override;
    QCoro::Task<Shared<care::Analytics>> getAnalytics(care::AnalyticsPeriod period,
                                                      care::AnalyticsGroup group,
                                                      QString bundleId) override;
    QCoro::Task<Shared<care::Benchmarks>> getBenchmarks() override;
    QCoro::Task<Shared<care::ChannelValueReport>> getChannelValue() override;
    QCoro::Task<Shared<care::NewsList>> listNews(care::NewsPeriod period,
                                                 QStringList topics) override;
    QCoro::Task<Shared<care::WeeklySummary>> getWeeklySummary() override;
    QCoro::Task<Shared<care::Assistant>> getAssistant() override;

    StreamPtr<care::PortalEvent> watch() override;
    StreamPtr<care::AskChunk> ask(QString conversationId, QString question) override;

    void close() override;
    void setToken(std::optional<QString> token) override;

    // Shared with calls in flight, so a reply that arrives after the client is gone is harmless.
    struct Session;

private:
    template<typename Response>
    QCoro::Task<Shared<Response>> _call(const char *method,
                                        std::unique_ptr<google::protobuf::Message> request);
    template<typename Response>
    StreamPtr<Response> _wrap(const char *method,
                              std::unique_ptr<google::protobuf::Message> request);

    std::shared_ptr<grpc::Channel> _channel;
    std::unique_ptr<grpc::GenericStub> _unary;  // unary calls: 20 s deadline, token hook
    std::unique_ptr<grpc::GenericStub> _stream; // streams: no deadline, token hook
    std::shared_ptr<Session> _session;
};

} // namespace corvane::api
