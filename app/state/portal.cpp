#include "state/portal.h"

#include "state/still_cache.h"
#include "state/watch_controller.h"

#include <unordered_map>
#include <unordered_set>

#include <algorithm>

namespace corvane::state {

using api::ApiError;

namespace {

// The first failure of a full load, in the order the calls failed.
struct LoadOutcome {
    std::optional<ApiError> firstFailure;
};

template<typename T>
QCoro::Task<std::optional<T>> captured(QCoro::Task<T> call, std::shared_ptr<LoadOutcome> outcome)
{
    try {
        co_return co_await std::move(call);
    } catch (const std::exception &failure) {
        if (!outcome->firstFailure)
            outcome->firstFailure = ApiError::from(failure);
        co_return std::nullopt;
    }
}

template<typename T>
qsizetype indexById(const SharedList<T> &list, const std::string &id)
{
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [&](const Shared<T> &item) { return item->id() == id; });
    return it == list.cend() ? -1 : qsizetype(it - list.cbegin());
}

template<typename T>
SharedList<T> replacedOrAppended(SharedList<T> list, Shared<T> item)
{
    const qsizetype index = indexById(list, item->id());
    if (index < 0)
        list.append(std::move(item));
    else
        list[index] = std::move(item);
    return list;
}

bool isOpen(const care::Ticket &ticket)
{
    return ticket.state() != care::TICKET_STATE_RESOLVED
           && ticket.state() != care::TICKET_STATE_NOT_RESOLVED;
}

} // namespace

Portal::Portal(std::unique_ptr<CareApi> api, std::function<void()> onExpired, QObject *parent)
    : QObject(parent)
    , _api(std::move(api))
    , _onExpired(std::move(onExpired))
    , _overview(std::make_shared<const care::Overview>())
{
    _stills = new StillCache(_api.get(), this);
    _watcher = new WatchController(
        _api.get(), [this](const care::PortalEvent &event) { applyEvent(event); },
        [this] { reload(); },
        [this] {
            if (_onExpired)
                _onExpired();
        },
        this);
}

Portal::~Portal()
{
    dispose();
}

void Portal::start()
{
    _watcher->start();
}

void Portal::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _watcher->dispose();
    _stills->dispose();
    _api->close();
}

void Portal::notify()
{
    if (!_disposed)
        emit changed();
}

bool Portal::canChange() const
{
    return _overview->can_change();
}

QString Portal::serviceName() const
{
    return QString::fromStdString(_overview->service_name().empty() ? _overview->tenant_name()
                                                                    : _overview->service_name());
}

int Portal::openTicketCount() const
{
    return int(std::count_if(_tickets.cbegin(), _tickets.cend(),
                             [](const auto &t) { return isOpen(*t); }));
}

bool Portal::waitingForPublish() const
{
    return _configuration && _configuration->published_version() < _configuration->version();
}

Shared<care::Channel> Portal::channelById(const QString &id) const
{
    const qsizetype index = indexById(_channels, id.toStdString());
    return index < 0 ? nullptr : _channels[index];
}

SharedList<care::Channel> Portal::channelsOf(const QString &bundleId) const
{
    const auto byNumber = [](const Shared<care::Channel> &a, const Shared<care::Channel> &b) {
        return a->number() < b->number();
    };
    if (!bundleId.isEmpty()) {
        const std::string id = bundleId.toStdString();
        SharedList<care::Channel> list;
        for (const auto &channel : _channels) {
            if (channel->bundle_id() == id)
                list.append(channel);
        }
        std::sort(list.begin(), list.end(), byNumber);
        return list;
    }
    // One pass to group, then each bundle in bundle order; channels of no known bundle last.
    std::unordered_map<std::string, SharedList<care::Channel>> groups;
    for (const auto &bundle : _bundles)
        groups.try_emplace(bundle->id());
    SharedList<care::Channel> strays;
    for (const auto &channel : _channels) {
        const auto group = groups.find(channel->bundle_id());
        (group == groups.end() ? strays : group->second).append(channel);
    }
    SharedList<care::Channel> all;
    all.reserve(_channels.size());
    for (const auto &bundle : _bundles) {
        auto &group = groups[bundle->id()];
        std::sort(group.begin(), group.end(), byNumber);
        all.append(std::exchange(group, {})); // a bundle listed twice shows its channels once
    }
    all.append(strays);
    return all;
}

QCoro::Task<> Portal::reload()
{
    QPointer<Portal> self(this);
    auto outcome = std::make_shared<LoadOutcome>();
    // All six start here, at once; they are awaited one after the other.
    auto overview = captured(_api->getOverview(), outcome);
    auto channels = captured(_api->listChannels(), outcome);
    auto bundles = captured(_api->listBundles(), outcome);
    auto configuration = captured(_api->getConfiguration(), outcome);
    auto connection = captured(_api->getConnection(), outcome);
    auto tickets = captured(_api->listTickets(), outcome);
    auto overviewReply = co_await std::move(overview);
    auto channelsReply = co_await std::move(channels);
    auto bundlesReply = co_await std::move(bundles);
    auto configurationReply = co_await std::move(configuration);
    auto connectionReply = co_await std::move(connection);
    auto ticketsReply = co_await std::move(tickets);
    if (!alive(self))
        co_return;

    if (outcome->firstFailure) {
        if (outcome->firstFailure->code == ApiError::Unauthenticated) {
            if (_onExpired)
                _onExpired();
            co_return;
        }
        _error = outcome->firstFailure->message;
        notify();
        co_return;
    }
    _overview = *overviewReply;
    const auto &channelList = *channelsReply;
    SharedList<care::Channel> list;
    list.reserve(channelList->channels_size());
    for (const care::Channel &channel : channelList->channels())
        list.append(Shared<care::Channel>(channelList, &channel));
    _channels = std::move(list);
    _bundles = *bundlesReply;
    _configuration = *configurationReply;
    _connection = *connectionReply;
    _tickets = *ticketsReply;
    _error.reset();
    _loaded = true;
    _stills->invalidate();
    notify();
}

void Portal::applyEvent(const care::PortalEvent &event)
{
    switch (event.event_case()) {
    case care::PortalEvent::kChannel:
        applyChannel(std::make_shared<const care::Channel>(event.channel()));
        break;
    case care::PortalEvent::kTicket:
        applyTicket(std::make_shared<const care::Ticket>(event.ticket()));
        break;
    case care::PortalEvent::kConnection:
        _connection = std::make_shared<const care::Connection>(event.connection());
        notify();
        break;
    case care::PortalEvent::kConfiguration: {
        _configuration = std::make_shared<const care::Configuration>(event.configuration());
        _syncActive();
        if (!_configuration->service_name().empty()) {
            auto overview = std::make_shared<care::Overview>(*_overview);
            overview->set_service_name(_configuration->service_name());
            _overview = std::move(overview);
        }
        notify();
        break;
    }
    case care::PortalEvent::kResync:
    case care::PortalEvent::EVENT_NOT_SET:
        break;
    }
}

void Portal::_syncActive()
{
    const auto &ids = _configuration->inactive_channel_ids();
    const std::unordered_set<std::string> inactive(ids.begin(), ids.end());
    SharedList<care::Channel> list = _channels;
    for (auto &channel : list) {
        const bool expected = !inactive.contains(channel->id());
        if (channel->active() != expected) {
            auto copy = std::make_shared<care::Channel>(*channel);
            copy->set_active(expected);
            channel = std::move(copy);
        }
    }
    _channels = std::move(list);
}

void Portal::applyChannelQuiet(Shared<care::Channel> channel)
{
    _channels = replacedOrAppended(_channels, std::move(channel));
}

void Portal::applyChannel(Shared<care::Channel> channel)
{
    const QString id = QString::fromStdString(channel->id());
    applyChannelQuiet(std::move(channel));
    if (!_disposed)
        emit channelChanged(id);
    notify();
}

void Portal::applyBundle(Shared<care::Bundle> bundle)
{
    _bundles = replacedOrAppended(_bundles, bundle);
    for (const care::Channel &channel : bundle->channels())
        applyChannelQuiet(Shared<care::Channel>(bundle, &channel));
    notify();
}

void Portal::applyTicket(Shared<care::Ticket> ticket)
{
    SharedList<care::Ticket> list = _tickets;
    const qsizetype index = indexById(list, ticket->id());
    if (index < 0) {
        list.prepend(std::move(ticket));
    } else {
        const auto &known = list[index];
        if (ticket->events().empty() && !known->events().empty()) {
            auto copy = std::make_shared<care::Ticket>(*ticket);
            *copy->mutable_events() = known->events();
            ticket = std::move(copy);
        }
        list[index] = std::move(ticket);
    }
    _tickets = std::move(list);
    notify();
}

QCoro::Task<qint64> Portal::_confVersion()
{
    if (!_configuration) {
        QPointer<Portal> self(this);
        auto configuration = co_await _api->getConfiguration();
        if (self && !_disposed)
            _configuration = configuration;
        co_return configuration->version();
    }
    co_return _configuration->version();
}

QCoro::Task<> Portal::setChannelActive(QString channelId, bool active)
{
    QPointer<Portal> self(this);
    const qint64 version = co_await _confVersion();
    if (!alive(self))
        co_return;
    auto configuration = co_await _api->setChannelActive(channelId, active, version);
    if (!alive(self))
        co_return;
    _configuration = std::move(configuration);
    if (const auto channel = channelById(channelId)) {
        auto copy = std::make_shared<care::Channel>(*channel);
        copy->set_active(active);
        applyChannel(std::move(copy));
    }
    notify();
}

QCoro::Task<> Portal::setServiceName(QString serviceName)
{
    QPointer<Portal> self(this);
    const qint64 version = co_await _confVersion();
    if (!alive(self))
        co_return;
    auto configuration = co_await _api->setServiceName(serviceName, version);
    if (!alive(self))
        co_return;
    _configuration = std::move(configuration);
    auto overview = std::make_shared<care::Overview>(*_overview);
    overview->set_service_name(_configuration->service_name());
    _overview = std::move(overview);
    notify();
}

QCoro::Task<> Portal::setLogo(QByteArray png)
{
    QPointer<Portal> self(this);
    const qint64 version = co_await _confVersion();
    if (!alive(self))
        co_return;
    auto configuration = co_await _api->setLogo(png, version);
    if (!alive(self))
        co_return;
    _configuration = std::move(configuration);
    notify();
}

QCoro::Task<Shared<care::Bundle>> Portal::saveNumbers(QString bundleId, ChannelNumbers numbers,
                                                      qint64 expectedVersion)
{
    QPointer<Portal> self(this);
    auto bundle = co_await _api->setChannelNumbers(bundleId, std::move(numbers), expectedVersion);
    if (self && !_disposed) {
        applyBundle(bundle);
        co_await _refreshConfig();
    }
    co_return bundle;
}

QCoro::Task<Shared<care::Bundle>> Portal::resetNumbers(QString bundleId, qint64 expectedVersion)
{
    QPointer<Portal> self(this);
    auto bundle = co_await _api->resetChannelNumbers(bundleId, expectedVersion);
    if (self && !_disposed) {
        applyBundle(bundle);
        co_await _refreshConfig();
    }
    co_return bundle;
}

QCoro::Task<> Portal::_refreshConfig()
{
    QPointer<Portal> self(this);
    try {
        auto configuration = co_await _api->getConfiguration();
        if (!alive(self))
            co_return;
        _configuration = std::move(configuration);
        notify();
    } catch (const std::exception &) {
        // The change itself has succeeded; the next event or load brings the configuration.
    }
}

QCoro::Task<Shared<care::Ticket>> Portal::createTicket(care::TicketTopic topic, QString channelId,
                                                       QString description, QString subject)
{
    QPointer<Portal> self(this);
    auto ticket = co_await _api->createTicket(topic, channelId, description, subject);
    if (self && !_disposed)
        applyTicket(ticket);
    co_return ticket;
}

QCoro::Task<Shared<care::Ticket>> Portal::comment(Shared<care::Ticket> ticket, QString text)
{
    QPointer<Portal> self(this);
    const QString id = QString::fromStdString(ticket->id()); // named: see GrpcCareApi::_call
    auto reply = co_await _api->commentTicket(id, text, ticket->version());
    if (self && !_disposed)
        applyTicket(reply);
    co_return reply;
}

QCoro::Task<Shared<care::Ticket>> Portal::confirm(Shared<care::Ticket> ticket, bool confirmed,
                                                  QString text)
{
    QPointer<Portal> self(this);
    const QString id = QString::fromStdString(ticket->id());
    auto reply = co_await _api->confirmTicket(id, confirmed, text, ticket->version());
    if (self && !_disposed)
        applyTicket(reply);
    co_return reply;
}

} // namespace corvane::state
