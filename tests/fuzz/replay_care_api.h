// A care service that answers every call from one Replies message, a turn of the event loop
// later (as the wire does). Writes answer with the reply the message holds, whatever was asked.
#pragma once

#include "api/care_api.h"
#include "replies.pb.h"

namespace corvane::fuzz {

namespace care = ::corvane::care::v1;
using api::Shared;
using api::SharedList;

class ReplayCareApi final : public api::CareApi {
public:
    explicit ReplayCareApi(std::shared_ptr<const Replies> replies);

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
    QCoro::Task<Shared<care::Bundle>> setChannelNumbers(QString bundleId,
                                                        api::ChannelNumbers numbers,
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
    // No stream of its own: the harness hands the events to the portal itself.
    api::StreamPtr<care::PortalEvent> watch() override;
    // The chunks of the message, then the end, a turn later.
    api::StreamPtr<care::AskChunk> ask(QString conversationId, QString question) override;
    void close() override {}
    void setToken(std::optional<QString>) override {}

private:
    // A part of the message that shares the ownership of the whole (no copy).
    template<typename T>
    Shared<T> share(const T &part) const
    {
        return Shared<T>(_replies, &part);
    }
    // `value`, a turn of the event loop later.
    template<typename T>
    static QCoro::Task<Shared<T>> later(Shared<T> value);

    std::shared_ptr<const Replies> _replies;
};

} // namespace corvane::fuzz
