#include "fake_care_api.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace corvane::testing {

FakeCareApi::FakeCareApi() = default;

template<typename T>
QCoro::Task<Shared<T>> FakeCareApi::reply(QString method, T value)
{
    calls.append(method);
    if (hold.contains(method)) {
        auto call = std::make_shared<HeldCall>();
        call->method = method;
        held.append(call);
        co_await call->released.wait();
        if (call->failure)
            throw *call->failure;
        co_return std::make_shared<const T>(std::move(value));
    }
    // Like the wire, a reply never arrives inside the call that asked for it.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    if (auto failure = failNext.find(method); failure != failNext.end()) {
        const ApiError error = failure->second;
        failNext.erase(failure);
        throw error;
    }
    co_return std::make_shared<const T>(std::move(value));
}

QCoro::Task<Shared<care::Overview>> FakeCareApi::getOverview()
{
    return reply(QStringLiteral("GetOverview"), overview);
}
QCoro::Task<Shared<care::ListChannelsResponse>> FakeCareApi::listChannels()
{
    return reply(QStringLiteral("ListChannels"), channels);
}
QCoro::Task<SharedList<care::Bundle>> FakeCareApi::listBundles()
{
    auto call = reply(QStringLiteral("ListBundles"), bundles);
    auto all = co_await std::move(call);
    SharedList<care::Bundle> list;
    for (const auto &bundle : all->bundles())
        list.append(Shared<care::Bundle>(all, &bundle));
    co_return list;
}
QCoro::Task<Shared<care::Configuration>> FakeCareApi::getConfiguration()
{
    return reply(QStringLiteral("GetConfiguration"), configuration);
}
QCoro::Task<Shared<care::Configuration>> FakeCareApi::setChannelActive(QString channelId,
                                                                       bool active, qint64 version)
{
    Q_UNUSED(version);
    auto ids = configuration.mutable_inactive_channel_ids();
    ids->erase(std::remove(ids->begin(), ids->end(), channelId.toStdString()), ids->end());
    if (!active)
        ids->Add(channelId.toStdString());
    configuration.set_version(configuration.version() + 1);
    return reply(QStringLiteral("SetChannelActive"), configuration);
}
QCoro::Task<Shared<care::Configuration>> FakeCareApi::setServiceName(QString serviceName, qint64)
{
    configuration.set_service_name(serviceName.toStdString());
    configuration.set_version(configuration.version() + 1);
    return reply(QStringLiteral("SetServiceName"), configuration);
}
QCoro::Task<Shared<care::Configuration>> FakeCareApi::setLogo(QByteArray, qint64)
{
    configuration.set_version(configuration.version() + 1);
    return reply(QStringLiteral("SetLogo"), configuration);
}
QCoro::Task<Shared<care::Logo>> FakeCareApi::getLogo()
{
    return reply(QStringLiteral("GetLogo"), logo);
}
QCoro::Task<Shared<care::Bundle>> FakeCareApi::setChannelNumbers(QString bundleId,
                                                                 api::ChannelNumbers numbers,
                                                                 qint64 version)
{
    care::Bundle bundle;
    bundle.set_id(bundleId.toStdString());
    bundle.set_version(version + 1);
    for (const auto &[id, number] : numbers) {
        auto *channel = bundle.add_channels();
        channel->set_id(id.toStdString());
        channel->set_bundle_id(bundleId.toStdString());
        channel->set_number(number);
    }
    return reply(QStringLiteral("SetChannelNumbers"), bundle);
}
QCoro::Task<Shared<care::Bundle>> FakeCareApi::resetChannelNumbers(QString bundleId, qint64)
{
    care::Bundle bundle;
    bundle.set_id(bundleId.toStdString());
    return reply(QStringLiteral("ResetChannelNumbers"), bundle);
}
QCoro::Task<Shared<care::Still>> FakeCareApi::getStill(QString channelId)
{
    calls.append(QStringLiteral("GetStill"));
    auto call = std::make_shared<PendingCall<Shared<care::Still>>>();
    call->argument = channelId;
    stillCalls.append(call);
    co_await call->done.wait();
    if (call->error)
        throw *call->error;
    co_return *call->result;
}
QCoro::Task<Shared<care::Connection>> FakeCareApi::getConnection()
{
    return reply(QStringLiteral("GetConnection"), connection);
}
QCoro::Task<SharedList<care::Ticket>> FakeCareApi::listTickets()
{
    auto call = reply(QStringLiteral("ListTickets"), tickets);
    auto all = co_await std::move(call);
    SharedList<care::Ticket> list;
    for (const auto &ticket : all->tickets())
        list.append(Shared<care::Ticket>(all, &ticket));
    co_return list;
}
QCoro::Task<Shared<care::Ticket>> FakeCareApi::getTicket(QString ticketId)
{
    if (holdTickets) {
        calls.append(QStringLiteral("GetTicket"));
        auto call = std::make_shared<PendingCall<Shared<care::Ticket>>>();
        call->argument = ticketId;
        ticketCalls.append(call);
        co_await call->done.wait();
        if (call->error)
            throw *call->error;
        co_return *call->result;
    }
    care::Ticket ticket;
    ticket.set_id(ticketId.toStdString());
    const QString method = QStringLiteral("GetTicket");
    co_return co_await reply(method, ticket);
}
QCoro::Task<Shared<care::Ticket>> FakeCareApi::createTicket(care::TicketTopic topic,
                                                            QString channelId, QString description,
                                                            QString subject)
{
    care::Ticket ticket;
    ticket.set_id("created-" + std::to_string(calls.size()));
    ticket.set_topic(topic);
    ticket.set_channel_id(channelId.toStdString());
    ticket.set_description(description.toStdString());
    ticket.set_subject(subject.toStdString());
    ticket.set_state(care::TICKET_STATE_NEW);
    return reply(QStringLiteral("CreateTicket"), ticket);
}
QCoro::Task<Shared<care::Ticket>> FakeCareApi::commentTicket(QString ticketId, QString,
                                                             qint64 version)
{
    care::Ticket ticket;
    ticket.set_id(ticketId.toStdString());
    ticket.set_version(version + 1);
    return reply(QStringLiteral("CommentTicket"), ticket);
}
QCoro::Task<Shared<care::Ticket>> FakeCareApi::confirmTicket(QString ticketId, bool, QString,
                                                             qint64 version)
{
    care::Ticket ticket;
    ticket.set_id(ticketId.toStdString());
    ticket.set_version(version + 1);
    return reply(QStringLiteral("ConfirmTicket"), ticket);
}
QCoro::Task<Shared<care::Activations>> FakeCareApi::getActivations(care::ActivationsPeriod)
{
    return reply(QStringLiteral("GetActivations"), activations);
}
QCoro::Task<Shared<care::Analytics>> FakeCareApi::getAnalytics(care::AnalyticsPeriod,
                                                               care::AnalyticsGroup, QString)
{
    return reply(QStringLiteral("GetAnalytics"), analytics);
}
QCoro::Task<Shared<care::Benchmarks>> FakeCareApi::getBenchmarks()
{
    return reply(QStringLiteral("GetBenchmarks"), benchmarks);
}
QCoro::Task<Shared<care::ChannelValueReport>> FakeCareApi::getChannelValue()
{
    return reply(QStringLiteral("GetChannelValue"), care::ChannelValueReport());
}
QCoro::Task<Shared<care::NewsList>> FakeCareApi::listNews(care::NewsPeriod, QStringList)
{
    return reply(QStringLiteral("ListNews"), news);
}
QCoro::Task<Shared<care::WeeklySummary>> FakeCareApi::getWeeklySummary()
{
    return reply(QStringLiteral("GetWeeklySummary"), weeklySummary);
}
QCoro::Task<Shared<care::Assistant>> FakeCareApi::getAssistant()
{
    return reply(QStringLiteral("GetAssistant"), assistant);
}
api::StreamPtr<care::PortalEvent> FakeCareApi::watch()
{
    calls.append(QStringLiteral("Watch"));
    auto stream = std::make_shared<api::ServerStream<care::PortalEvent>>();
    watchStreams.append(stream);
    if (watchFailure)
        stream->finish(watchFailure);
    return stream;
}
api::StreamPtr<care::AskChunk> FakeCareApi::ask(QString conversationId, QString question)
{
    calls.append(QStringLiteral("Ask"));
    askRequests.append({conversationId, question});
    auto stream = std::make_shared<api::ServerStream<care::AskChunk>>([this] { ++askCancels; });
    askStreams.append(stream);
    return stream;
}

} // namespace corvane::testing
