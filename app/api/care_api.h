/*
 * Declares the asynchronous interface between the app and the care service. Single requests return
 * a task that yields a shared reply or throws when awaited, while the two streaming requests
 * return a stream object at once and report failure through it. A session sets its token, makes
 * its calls and finally closes the client, after which the object is finished. Edits carry the
 * version the caller expects, next to the new values.
 */
#pragma once

#include "api/records.h"
#include "api/server_stream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

namespace corvane::api {

// Channel id to number, sent in this order.
using ChannelNumbers = std::vector<std::pair<QString, int>>;

// Everything the app asks of the care service. Every failure is an ApiError.
// One GrpcCareApi per session; tests use an in-memory fake.
class CareApi {
public:
    // Virtual, so that an owner can delete an implementation through a CareApi pointer.
    virtual ~CareApi() = default;

    // A failure surfaces at the co_await of the returned task, so callers put their try block
    // around the await.
    virtual QCoro::Task<Shared<care::Overview>> getOverview() = 0;
    virtual QCoro::Task<Shared<care::ListChannelsResponse>> listChannels() = 0;
    // In GrpcCareApi the elements point into one decoded reply, so keeping a single bundle keeps
    // the whole reply in memory.
    virtual QCoro::Task<SharedList<care::Bundle>> listBundles() = 0;
    virtual QCoro::Task<Shared<care::Configuration>> getConfiguration() = 0;
    // Parameters are taken by value here and below because an implementation may be a coroutine: a
    // reference could dangle once it suspends, whereas a value is kept in the coroutine's frame.
    virtual QCoro::Task<Shared<care::Configuration>> setChannelActive(QString channelId,
                                                                      bool active,
                                                                      qint64 expectedVersion)
        = 0;
    virtual QCoro::Task<Shared<care::Configuration>> setServiceName(QString serviceName,
                                                                    qint64 expectedVersion)
        = 0;
    virtual QCoro::Task<Shared<care::Configuration>> setLogo(QByteArray png, qint64 expectedVersion)
        = 0;
    virtual QCoro::Task<Shared<care::Logo>> getLogo() = 0;
    // The list is sent as given: GrpcCareApi neither sorts it nor looks for duplicate ids or
    // numbers.
    virtual QCoro::Task<Shared<care::Bundle>> setChannelNumbers(QString bundleId,
                                                                ChannelNumbers numbers,
                                                                qint64 expectedVersion)
        = 0;
    virtual QCoro::Task<Shared<care::Bundle>> resetChannelNumbers(QString bundleId,
                                                                  qint64 expectedVersion)
        = 0;
    virtual QCoro::Task<Shared<care::Still>> getStill(QString channelId) = 0;
    virtual QCoro::Task<Shared<care::Connection>> getConnection() = 0;
    // GrpcCareApi asks for closed tickets as well as open ones.
    virtual QCoro::Task<SharedList<care::Ticket>> listTickets() = 0;
    virtual QCoro::Task<Shared<care::Ticket>> getTicket(QString ticketId) = 0;
    virtual QCoro::Task<Shared<care::Ticket>> createTicket(care::TicketTopic topic,
                                                           QString channelId, QString description,
                                                           QString subject)
        = 0;
    virtual QCoro::Task<Shared<care::Ticket>> commentTicket(QString ticketId, QString text,
                                                            qint64 expectedVersion)
        = 0;
    virtual QCoro::Task<Shared<care::Ticket>> confirmTicket(QString ticketId, bool confirmed,
                                                            QString text, qint64 expectedVersion)
        = 0;
    virtual QCoro::Task<Shared<care::Activations>> getActivations(care::ActivationsPeriod period) = 0;
    virtual QCoro::Task<Shared<care::Analytics>> getAnalytics(care::AnalyticsPeriod period,
                                                              care::AnalyticsGroup group,
                                                              QString bundleId)
        = 0;
    virtual QCoro::Task<Shared<care::Benchmarks>> getBenchmarks() = 0;
    virtual QCoro::Task<Shared<care::ChannelValueReport>> getChannelValue() = 0;
    virtual QCoro::Task<Shared<care::NewsList>> listNews(care::NewsPeriod period, QStringList topics)
        = 0;
    virtual QCoro::Task<Shared<care::WeeklySummary>> getWeeklySummary() = 0;
    virtual QCoro::Task<Shared<care::Assistant>> getAssistant() = 0;

    // Server streams: no deadline; errors arrive as ApiError and never count as expiry.
    virtual StreamPtr<care::PortalEvent> watch() = 0;
    // Each call opens a stream of its own for one question; a further question needs another call
    // with the conversation id.
    virtual StreamPtr<care::AskChunk> ask(QString conversationId, QString question) = 0;

    // Shuts the channel down; returns at once. No call is made on this client afterwards.
    virtual void close() = 0;

    // The session token, read again at the start of every call.
    virtual void setToken(std::optional<QString> token) = 0;
};

} // namespace corvane::api
