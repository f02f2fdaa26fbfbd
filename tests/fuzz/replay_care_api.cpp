/*
 * Plays back one recorded message as a care service. Recorded replies go through share(), which
 * points into the message and keeps the whole of it alive, and then later(), which holds them back
 * for one timer event. The two lists are split into elements after that wait, and ask() feeds its
 * chunks to a stream from a timer of its own. Arguments are ignored throughout and the message is
 * never changed, so calls may come in any order and repeat.
 */
#include "replay_care_api.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace corvane::fuzz {

// `replies` must point to a message, since the methods read through it directly.
ReplayCareApi::ReplayCareApi(std::shared_ptr<const Replies> replies)
    : _replies(std::move(replies))
{}

// A zero timer fires only once control is back in the event loop, so the caller gets an unfinished
// task and needs a running loop on this thread. `value` lives in the coroutine's frame and so
// holds the message over the wait. The template can be defined here because it is private and its
// callers are all in this file.
template<typename T>
QCoro::Task<Shared<T>> ReplayCareApi::later(Shared<T> value)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    co_return value;
}

QCoro::Task<Shared<care::Overview>> ReplayCareApi::getOverview()
{
    return later(share(_replies->overview()));
}
QCoro::Task<Shared<care::ListChannelsResponse>> ReplayCareApi::listChannels()
{
    return later(share(_replies->channels()));
}
// Each element shares ownership through `all`, so one bundle kept by the caller keeps the whole
// message alive. After the wait only `all` is used, not `this`. The message's order is kept, and
// no bundles give an empty list.
QCoro::Task<SharedList<care::Bundle>> ReplayCareApi::listBundles()
{
    auto call = later(share(_replies->bundles()));
    auto all = co_await std::move(call);
    SharedList<care::Bundle> list;
    for (const auto &bundle : all->bundles())
        list.append(Shared<care::Bundle>(all, &bundle));
    co_return list;
}
QCoro::Task<Shared<care::Configuration>> ReplayCareApi::getConfiguration()
{
    return later(share(_replies->configuration()));
}
// The expected version is not compared, so a write cannot end in a version conflict here, and a
// later getConfiguration() still returns the same values.
QCoro::Task<Shared<care::Configuration>> ReplayCareApi::setChannelActive(QString, bool, qint64)
{
    return later(share(_replies->configuration()));
}
QCoro::Task<Shared<care::Configuration>> ReplayCareApi::setServiceName(QString, qint64)
{
    return later(share(_replies->configuration()));
}
QCoro::Task<Shared<care::Configuration>> ReplayCareApi::setLogo(QByteArray, qint64)
{
    return later(share(_replies->configuration()));
}
// A new empty logo, built here and not taken from the message.
QCoro::Task<Shared<care::Logo>> ReplayCareApi::getLogo()
{
    return later(std::make_shared<const care::Logo>());
}
// The corpus program fills this reply with the first listed bundle, so its id may differ from the
// one asked for. When it is unset, protobuf hands out an empty default.
QCoro::Task<Shared<care::Bundle>> ReplayCareApi::setChannelNumbers(QString, api::ChannelNumbers,
                                                                   qint64)
{
    return later(share(_replies->saved_bundle()));
}
QCoro::Task<Shared<care::Bundle>> ReplayCareApi::resetChannelNumbers(QString, qint64)
{
    return later(share(_replies->saved_bundle()));
}
QCoro::Task<Shared<care::Still>> ReplayCareApi::getStill(QString)
{
    return later(std::make_shared<const care::Still>());
}
QCoro::Task<Shared<care::Connection>> ReplayCareApi::getConnection()
{
    return later(share(_replies->connection()));
}
QCoro::Task<SharedList<care::Ticket>> ReplayCareApi::listTickets()
{
    auto call = later(share(_replies->tickets()));
    auto all = co_await std::move(call);
    SharedList<care::Ticket> list;
    for (const auto &ticket : all->tickets())
        list.append(Shared<care::Ticket>(all, &ticket));
    co_return list;
}
// This and the three ticket writes below share one reply, so the ticket returned may not be the
// one named in the call.
QCoro::Task<Shared<care::Ticket>> ReplayCareApi::getTicket(QString)
{
    return later(share(_replies->ticket()));
}
QCoro::Task<Shared<care::Ticket>> ReplayCareApi::createTicket(care::TicketTopic, QString, QString,
                                                              QString)
{
    return later(share(_replies->ticket()));
}
QCoro::Task<Shared<care::Ticket>> ReplayCareApi::commentTicket(QString, QString, qint64)
{
    return later(share(_replies->ticket()));
}
QCoro::Task<Shared<care::Ticket>> ReplayCareApi::confirmTicket(QString, bool, QString, qint64)
{
    return later(share(_replies->ticket()));
}
QCoro::Task<Shared<care::Activations>> ReplayCareApi::getActivations(care::ActivationsPeriod)
{
    return later(share(_replies->activations()));
}
// The reply keeps the period and group it was recorded with, even when others are requested.
QCoro::Task<Shared<care::Analytics>> ReplayCareApi::getAnalytics(care::AnalyticsPeriod,
                                                                 care::AnalyticsGroup, QString)
{
    return later(share(_replies->analytics()));
}
QCoro::Task<Shared<care::Benchmarks>> ReplayCareApi::getBenchmarks()
{
    return later(share(_replies->benchmarks()));
}
QCoro::Task<Shared<care::ChannelValueReport>> ReplayCareApi::getChannelValue()
{
    return later(share(_replies->channel_values()));
}
QCoro::Task<Shared<care::NewsList>> ReplayCareApi::listNews(care::NewsPeriod, QStringList)
{
    return later(share(_replies->news()));
}
QCoro::Task<Shared<care::WeeklySummary>> ReplayCareApi::getWeeklySummary()
{
    return later(share(_replies->summary()));
}
QCoro::Task<Shared<care::Assistant>> ReplayCareApi::getAssistant()
{
    return later(share(_replies->assistant()));
}
api::StreamPtr<care::PortalEvent> ReplayCareApi::watch()
{
    return std::make_shared<api::ServerStream<care::PortalEvent>>();
}
api::StreamPtr<care::AskChunk> ReplayCareApi::ask(QString, QString)
{
    auto stream = std::make_shared<api::ServerStream<care::AskChunk>>();
    // The lambda owns both the stream and the message, so it still works if this object is gone by
    // then. The caller has the stream before the first push; with no chunks it just finishes.
    QTimer::singleShot(0, [stream, replies = _replies] {
        for (const auto &chunk : replies->chunks())
            stream->push(Shared<care::AskChunk>(replies, &chunk));
        stream->finish();
    });
    return stream;
}

} // namespace corvane::fuzz
