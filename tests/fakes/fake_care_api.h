#pragma once

#include "api/care_api.h"
#include "state/one_shot.h"

#include <QList>
#include <QSet>

#include <map>

#include <memory>
#include <optional>

namespace corvane::testing {

using api::ApiError;
using api::Shared;
using api::SharedList;
namespace care = ::corvane::care::v1;

// A call the test completes by hand, to control order and timing.
template<typename T>
struct PendingCall {
    QString argument;
    std::optional<T> result;
    std::optional<ApiError> error;
    state::OneShot done;

    void resolve(T value)
    {
        result = std::move(value);
        done.complete();
    }
    void fail(ApiError failure)
    {
        error = std::move(failure);
        done.complete();
    }
};

// A call of a held method (FakeCareApi::hold): its reply, taken when it was called, waits
// until the test releases it or makes it fail.
struct HeldCall {
    QString method;
    state::OneShot released;
    std::optional<ApiError> failure;

    void release() { released.complete(); }
    void fail(ApiError error)
    {
        failure = std::move(error);
        released.complete();
    }
};

// In-memory care service for controller tests: replies come from the fields below, at once,
// unless a call is held (holdStills, hold) or set to fail (failNext).
class FakeCareApi final : public api::CareApi {
public:
    FakeCareApi();

    care::Overview overview;
    care::ListChannelsResponse channels;
    care::ListBundlesResponse bundles;
    care::Configuration configuration;
    care::Connection connection;
    care::ListTicketsResponse tickets;

    // Failures by method name ("GetOverview", ...), used once each.
    std::map<QString, ApiError> failNext;
    // Calls of these methods ("ListNews", ...) wait in `held`, in call order, until released.
    QSet<QString> hold;
    QList<std::shared_ptr<HeldCall>> held;
    QStringList calls; // method names in call order
    bool closed = false;
    std::optional<QString> token;

    // GetStill calls wait here until the test resolves them.
    QList<std::shared_ptr<PendingCall<Shared<care::Still>>>> stillCalls;

    // While set, GetTicket calls wait in ticketCalls until the test resolves them.
    bool holdTickets = false;
    QList<std::shared_ptr<PendingCall<Shared<care::Ticket>>>> ticketCalls;
    // When set, every watch() stream fails with this at once.
    std::optional<ApiError> watchFailure;
    // The streams handed out by watch(); tests push events into them.
    QList<api::StreamPtr<care::PortalEvent>> watchStreams;

    care::Activations activations;     // the reply of every getActivations()
    care::Benchmarks benchmarks;       // the reply of every getBenchmarks()
    care::Analytics analytics;         // the reply of every getAnalytics()
    care::NewsList news;               // the reply of every listNews()
    care::WeeklySummary weeklySummary; // the reply of every getWeeklySummary()
    care::Assistant assistant;         // the reply of every getAssistant()
    care::Logo logo;                   // the reply of every getLogo()
    // The streams handed out by ask(), with their conversation id and question. Cancelling one
    // only counts, as on the wire: its end (and any chunk still in flight) comes later.
    QList<api::StreamPtr<care::AskChunk>> askStreams;
    QList<QPair<QString, QString>> askRequests;
    int askCancels = 0;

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
    api::StreamPtr<care::PortalEvent> watch() override;
    api::StreamPtr<care::AskChunk> ask(QString conversationId, QString question) override;
    void close() override { closed = true; }
    void setToken(std::optional<QString> value) override { token = std::move(value); }

private:
    template<typename T>
    QCoro::Task<Shared<T>> reply(QString method, T value);
};

} // namespace corvane::testing
