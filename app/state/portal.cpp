/*
 * Holds the client-side state of one session and merges three sources into it: full loads, live
 * events and replies to changes. They meet in the put functions, which replace a record by id and,
 * for tickets, bundles and the configuration, refuse a lower version. A full load replaces the
 * lists wholesale, after keepNewerPuts has carried over what was put while it was under way.
 * Listeners are told through notify(), directly or by way of notifyLater(). Coroutines here hold a
 * QPointer to the portal and test it after an await, because the session may have ended meanwhile.
 */
#include "state/portal.h"

#include "state/heap_trim.h"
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
    // Shared by the six calls of one load; stays empty when they all succeed.
    std::optional<ApiError> firstFailure;
};

// Turns an exception into an empty optional, so that reload() can await its six calls in turn
// without leaving early. The task is taken by value and the outcome shared, so both live in this
// coroutine's frame even when the portal is gone.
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

// A linear search that gives the first match, or -1. It serves the bundles, which have no index of
// their own.
template<typename T>
qsizetype indexById(const SharedList<T> &list, const std::string &id)
{
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [&](const Shared<T> &item) { return item->id() == id; });
    return it == list.cend() ? -1 : qsizetype(it - list.cbegin());
}

// Any state other than the two resolved ones counts as open, including one this code does not
// know. Callers add the result to _openTickets as 0 or 1.
bool isOpen(const care::Ticket &ticket)
{
    return ticket.state() != care::TICKET_STATE_RESOLVED
           && ticket.state() != care::TICKET_STATE_NOT_RESOLVED;
}

} // namespace

// The overview starts as an empty record, not as null, so overview(), canChange() and
// serviceName() can be called before the first load. Nothing is watched until start().
Portal::Portal(std::unique_ptr<CareApi> api, std::function<void()> onExpired, QObject *parent)
    : QObject(parent)
    , _api(std::move(api))
    , _onExpired(std::move(onExpired))
    , _overview(std::make_shared<const care::Overview>())
{
    _stills = new StillCache(_api.get(), this);
    _watcher = new WatchController(
        _api.get(), [this](Shared<care::PortalEvent> event) { applyEvent(std::move(event)); },
        [this] { reload(); },
        [this] {
            if (_onExpired)
                _onExpired();
        },
        this);
}

// The stills and the watcher are children, deleted by the QObject base after _api has been
// destroyed. Both were given the raw client pointer, so they are disposed here while it still
// exists.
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
    // Set before the calls below, so that a nested dispose() returns at once and coroutines that
    // resume from here on find the portal no longer alive.
    _disposed = true;
    _watcher->dispose();
    _stills->dispose();
    _api->close();
}

void Portal::notify()
{
    // What is untold is moved out before the first signal. A listener that changes the portal
    // again then marks into empty lists, and its nested notify() does not repeat these ids.
    _untold = false;
    QStringList channels = std::exchange(_untoldChannels, {});
    QStringList tickets = std::exchange(_untoldTickets, {});
    _untoldChannelSet.clear();
    _untoldTicketSet.clear();
    // A list that changed as a whole meanwhile is re-read whole: its single records are not told
    // (a view that took the list for one of them would miss the rest).
    if (std::exchange(_toldChannelRevision, _channelListRevision) != _channelListRevision)
        channels.clear();
    if (std::exchange(_toldTicketRevision, _ticketListRevision) != _ticketListRevision)
        tickets.clear();
    if (_disposed)
        return;
    QPointer<Portal> self(this); // a listener may end the session
    for (const QString &id : channels) {
        emit channelChanged(id);
        if (!alive(self))
            return;
    }
    for (const QString &id : tickets) {
        emit ticketChanged(id);
        if (!alive(self))
            return;
    }
    emit changed();
}

void Portal::notifyLater()
{
    _untold = true;
    // One posted call serves the whole turn: three events in a row set _untold three times but
    // queue once.
    if (_notifyQueued)
        return;
    _notifyQueued = true;
    // Posted now, so it runs after the events already waiting in this turn: a burst that
    // arrives together is told together.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _notifyQueued = false;
            // False when a change made through the portal has called notify() in the meantime and
            // taken these events along.
            if (_untold)
                notify();
        },
        Qt::QueuedConnection);
}

// The set weeds out repeats while the list keeps the order of first touch: events for a, b, a are
// told as a, b.
void Portal::markChannel(const std::string &id)
{
    QString key = QString::fromStdString(id);
    if (!_untoldChannelSet.contains(key)) {
        _untoldChannelSet.insert(key);
        _untoldChannels.append(std::move(key));
    }
}

void Portal::markTicket(const std::string &id)
{
    QString key = QString::fromStdString(id);
    if (!_untoldTicketSet.contains(key)) {
        _untoldTicketSet.insert(key);
        _untoldTickets.append(std::move(key));
    }
}

void Portal::indexChannels()
{
    _channelIndex.clear();
    _channelIndex.reserve(size_t(_channels.size()));
    for (qsizetype i = 0; i < _channels.size(); ++i)
        _channelIndex.try_emplace(_channels[i]->id(), i); // the first of a repeated id
}

// Rebuilds keys, shift and open count from the list, so it must follow any wholesale replacement
// of _tickets. With the shift back at 0, keys equal places again, and ranks handed out earlier no
// longer hold.
void Portal::indexTickets()
{
    _ticketKeys.clear();
    _ticketKeys.reserve(size_t(_tickets.size()));
    _ticketShift = 0;
    _openTickets = 0;
    for (qsizetype i = 0; i < _tickets.size(); ++i) {
        _ticketKeys.try_emplace(_tickets[i]->id(), i);
        _openTickets += isOpen(*_tickets[i]);
    }
}

// After a load of A and B the keys are 0 and 1. Putting C in front makes the shift 1 and C's key
// -1, so C is found at -1 + 1 = 0, A at 1 and B at 2, without touching the keys of A and B.
qsizetype Portal::ticketIndex(const std::string &id) const
{
    const auto it = _ticketKeys.find(id);
    return it == _ticketKeys.end() ? -1 : it->second + _ticketShift;
}

void Portal::putChannel(Shared<care::Channel> channel)
{
    // The place offered is the list's present size, which is where append() puts a new channel.
    // For a known id try_emplace leaves the entry alone and gives its place. Channels have no
    // version check here: the last one put wins.
    const auto [place, added] = _channelIndex.try_emplace(channel->id(), _channels.size());
    if (added)
        _channels.append(std::move(channel));
    else
        _channels[place->second] = std::move(channel); // copies the list first if it is shared
}

void Portal::notePut(std::unordered_map<std::string, quint64> &puts, const std::string &id)
{
    // Counted even while no load runs, as reload() takes this number as its starting mark. The id
    // is noted only during a load, which keeps the maps from growing between loads.
    ++_puts;
    if (_loadsRunning > 0)
        puts.insert_or_assign(id, _puts);
}

bool Portal::putTicket(Shared<care::Ticket> ticket)
{
    const qsizetype index = ticketIndex(ticket->id());
    if (index < 0) {
        notePut(_ticketPuts, ticket->id());
        _openTickets += isOpen(*ticket);
        ++_ticketShift; // every ticket moves one place down
        // The shift is raised first, so that key plus shift gives 0, the place prepend() fills.
        _ticketKeys.emplace(ticket->id(), -_ticketShift);
        _tickets.prepend(std::move(ticket));
        return true;
    }
    const Shared<care::Ticket> &known = _tickets.at(index);
    // An equal version is accepted and replaces the record held.
    if (ticket->version() < known->version())
        return false; // a late reply or event: the ticket held is newer
    notePut(_ticketPuts, ticket->id());
    if (ticket->events().empty() && !known->events().empty()) {
        // Events streamed without their history keep the history already known.
        auto copy = std::make_shared<care::Ticket>(*ticket);
        *copy->mutable_events() = known->events();
        ticket = std::move(copy);
    }
    // Must come before the assignment below, because `known` refers to the list's own element.
    // Going from open to resolved adds 0 - 1, from resolved to open 1 - 0.
    _openTickets += int(isOpen(*ticket)) - int(isOpen(*known));
    _tickets[index] = std::move(ticket);
    return true;
}

bool Portal::putBundle(const Shared<care::Bundle> &bundle)
{
    const qsizetype index = indexById(_bundles, bundle->id());
    if (index >= 0 && bundle->version() < _bundles.at(index)->version())
        return false;
    notePut(_bundlePuts, bundle->id());
    SharedList<care::Bundle> bundles = _bundles;
    if (index < 0)
        bundles.append(bundle);
    else
        bundles[index] = bundle;
    _bundles = std::move(bundles);
    // The channel pointers share ownership of the bundle, so a channel held by a page keeps the
    // whole bundle alive. Channels missing from the new bundle are not removed here; that takes a
    // full load.
    for (const care::Channel &channel : bundle->channels())
        putChannel(Shared<care::Channel>(bundle, &channel));
    ++_channelListRevision;
    return true;
}

// Accepts anything when no configuration is held. Whatever it returns, _configuration is set
// afterwards, which the callers rely on when they read it without a check.
bool Portal::putConfiguration(Shared<care::Configuration> configuration)
{
    if (_configuration && configuration->version() < _configuration->version())
        return false;
    ++_puts;
    if (_loadsRunning > 0)
        _configurationPut = _puts;
    _configuration = std::move(configuration);
    return true;
}

// Works on the load's lists before they replace the members, so the members still show what events
// and changes put. Suppose the load began at put 10: a ticket put as number 12 with version 5
// beats a snapshot version 4, one put as number 9 does not. On equal versions the snapshot stays.
SharedList<care::Bundle> Portal::keepNewerPuts(quint64 since, SharedList<care::Ticket> &tickets,
                                               SharedList<care::Bundle> &bundles,
                                               Shared<care::Configuration> &configuration)
{
    // Only what was put after the load set off can be newer than its snapshot; what was held
    // before is replaced, whatever its version (a service that started afresh counts again).
    std::unordered_map<std::string, qsizetype> listed;
    SharedList<care::Ticket> created;
    for (const auto &[id, when] : _ticketPuts) {
        const qsizetype held = ticketIndex(id);
        if (when <= since || held < 0)
            continue;
        // Built at the first ticket that needs it, so a load during which no ticket was put pays
        // nothing.
        if (listed.empty()) {
            for (qsizetype i = 0; i < tickets.size(); ++i)
                listed.try_emplace(tickets.at(i)->id(), i);
        }
        const Shared<care::Ticket> &mine = _tickets.at(held);
        const auto it = listed.find(id);
        if (it == listed.end())
            created.append(mine); // created meanwhile: not in the snapshot yet
        else if (mine->version() > tickets.at(it->second)->version())
            tickets[it->second] = mine;
    }
    if (!created.isEmpty()) {
        // The map yields ids in no useful order. Sorting by present place puts the newest first
        // again, ahead of the snapshot's tickets.
        std::sort(created.begin(), created.end(), [this](const auto &a, const auto &b) {
            return ticketIndex(a->id()) < ticketIndex(b->id());
        });
        tickets = created + tickets;
    }
    SharedList<care::Bundle> kept;
    for (const auto &[id, when] : _bundlePuts) {
        const qsizetype held = indexById(_bundles, id);
        const qsizetype snapshot = indexById(bundles, id);
        // A bundle absent from the snapshot is not brought back, unlike a ticket, which may have
        // been created meanwhile.
        if (when > since && held >= 0 && snapshot >= 0
            && _bundles.at(held)->version() > bundles.at(snapshot)->version()) {
            bundles[snapshot] = _bundles.at(held);
            kept.append(_bundles.at(held));
        }
    }
    if (_configurationPut > since && _configuration
        && _configuration->version() > configuration->version())
        configuration = _configuration;
    return kept;
}

// Loads can overlap, and an earlier one may still need a note that a later one has finished with.
// Notes are therefore cleared when the count reaches zero; every path of reload() on a living
// portal must come through here once.
void Portal::endLoad()
{
    if (--_loadsRunning > 0)
        return;
    _ticketPuts.clear();
    _bundlePuts.clear();
    _configurationPut = 0;
}

bool Portal::canChange() const
{
    return _overview->can_change();
}

// Falls back to the tenant's name while no service name is set.
QString Portal::serviceName() const
{
    return QString::fromStdString(_overview->service_name().empty() ? _overview->tenant_name()
                                                                    : _overview->service_name());
}

// False without a configuration. Version 5 with 3 published is waiting; 5 with 5 is not.
bool Portal::waitingForPublish() const
{
    return _configuration && _configuration->published_version() < _configuration->version();
}

Shared<care::Channel> Portal::channelById(const QString &id) const
{
    const auto it = _channelIndex.find(id.toStdString());
    return it == _channelIndex.end() ? nullptr : _channels.at(it->second);
}

Shared<care::Ticket> Portal::ticketById(const QString &id) const
{
    const qsizetype index = ticketIndex(id.toStdString());
    return index < 0 ? nullptr : _tickets.at(index);
}

// The raw key is place minus shift, the same number ticketRankAt() computes. It stays put when
// tickets are prepended, whereas the place does not.
std::optional<qint64> Portal::ticketRank(const QString &id) const
{
    const auto it = _ticketKeys.find(id.toStdString());
    return it == _ticketKeys.end() ? std::nullopt : std::optional<qint64>(it->second);
}

// Builds a new list on each call, so callers may keep or alter it. The sort is not stable:
// channels with equal numbers may come out in either order.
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
    // Seeds a group for each known bundle, which is what tells strays apart below: a channel whose
    // bundle has no group belongs to none.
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
    ++_loadsRunning;
    // Taken before the calls start, so that anything put from now on counts as possibly newer than
    // their replies.
    const quint64 since = _puts;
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
    // The portal is gone, and its load counter with it, so not even endLoad() may be called.
    if (!self)
        co_return;
    if (_disposed || outcome->firstFailure) {
        endLoad();
        if (_disposed)
            co_return;
        // An expired session ends through the callback, which may delete the portal; nothing of it
        // is touched afterwards. Other failures keep the lists as they were and set the error
        // beside them.
        if (outcome->firstFailure->code == ApiError::Unauthenticated) {
            if (_onExpired)
                _onExpired();
            co_return;
        }
        _error = outcome->firstFailure->message;
        notify();
        co_return;
    }
    // The replies can be dereferenced from here on: captured() leaves one empty only after
    // recording a failure, and that case has returned.
    SharedList<care::Ticket> ticketList = std::move(*ticketsReply);
    SharedList<care::Bundle> bundleList = std::move(*bundlesReply);
    Shared<care::Configuration> loadedConfiguration = std::move(*configurationReply);
    const SharedList<care::Bundle> keptBundles = keepNewerPuts(since, ticketList, bundleList,
                                                               loadedConfiguration);
    endLoad();
    // Compares pointers: they are equal when keepNewerPuts() chose the configuration held over the
    // loaded one. It has to be asked before _configuration is assigned.
    const bool keptConfiguration = loadedConfiguration == _configuration;
    _overview = *overviewReply;
    const auto &channelList = *channelsReply;
    SharedList<care::Channel> list;
    list.reserve(channelList->channels_size());
    // Each channel shares ownership of the whole reply instead of being copied, so the reply lives
    // as long as any of its channels is held.
    for (const care::Channel &channel : channelList->channels())
        list.append(Shared<care::Channel>(channelList, &channel));
    _channels = std::move(list);
    indexChannels();
    ++_channelListRevision;
    _bundles = std::move(bundleList);
    // Needs the index built above, since putChannel() finds places through it. It also comes
    // before _syncActive(), which then covers these channels too.
    for (const auto &bundle : keptBundles) {
        for (const care::Channel &channel : bundle->channels())
            putChannel(Shared<care::Channel>(bundle, &channel)); // as applyBundle put them
    }
    _configuration = std::move(loadedConfiguration);
    if (keptConfiguration) {
        // As its event or change left them: active flags and the service's name.
        _syncActive();
        if (!_configuration->service_name().empty()) {
            auto overview = std::make_shared<care::Overview>(*_overview);
            overview->set_service_name(_configuration->service_name());
            _overview = std::move(overview);
        }
    }
    _connection = *connectionReply;
    _tickets = std::move(ticketList);
    indexTickets();
    ++_ticketListRevision;
    _error.reset();
    _loaded = true;
    _stills->invalidate();
    notify();
    trimHeapSoon(); // the replies' buffers and the lists they replaced are free now
}

// The caller keeps ownership of the event, so the record it carries is copied.
void Portal::applyEvent(const care::PortalEvent &event)
{
    apply(event, nullptr);
}

// A null event is ignored. Otherwise the record shares the event's ownership and keeps it alive.
void Portal::applyEvent(Shared<care::PortalEvent> event)
{
    if (event)
        apply(*event, event);
}

void Portal::apply(const care::PortalEvent &event, const Shared<care::PortalEvent> &owner)
{
    switch (event.event_case()) {
    case care::PortalEvent::kChannel:
        putChannel(owner ? Shared<care::Channel>(owner, &event.channel())
                         : std::make_shared<const care::Channel>(event.channel()));
        markChannel(event.channel().id());
        notifyLater();
        break;
    case care::PortalEvent::kTicket:
        // A late ticket is neither marked nor told.
        if (putTicket(owner ? Shared<care::Ticket>(owner, &event.ticket())
                            : std::make_shared<const care::Ticket>(event.ticket()))) {
            markTicket(event.ticket().id());
            notifyLater();
        }
        break;
    case care::PortalEvent::kConnection:
        // Replaced without a version check, and told through changed() alone, having no finer
        // signal.
        _connection = owner ? Shared<care::Connection>(owner, &event.connection())
                            : std::make_shared<const care::Connection>(event.connection());
        notifyLater();
        break;
    case care::PortalEvent::kConfiguration: {
        if (!putConfiguration(
                owner ? Shared<care::Configuration>(owner, &event.configuration())
                      : std::make_shared<const care::Configuration>(event.configuration())))
            break;
        // Reads _configuration, so it must follow the put. When it alters a channel it raises the
        // list revision, and the coming notification then tells no single channels.
        _syncActive();
        if (!_configuration->service_name().empty()) {
            auto overview = std::make_shared<care::Overview>(*_overview);
            overview->set_service_name(_configuration->service_name());
            _overview = std::move(overview);
        }
        notifyLater();
        break;
    }
    case care::PortalEvent::kResync:
    // Neither carries a record to put, so nothing is changed or told.
    case care::PortalEvent::EVENT_NOT_SET:
        break;
    }
}

// Brings the channels' active flags in line with the configuration's list of inactive ids;
// _configuration must be set. If that list holds b alone, an active b is replaced by an inactive
// copy and an active a is left as it is. Places do not move, so the channel index stays valid.
void Portal::_syncActive()
{
    const auto &ids = _configuration->inactive_channel_ids();
    const std::unordered_set<std::string> inactive(ids.begin(), ids.end());
    bool any = false;
    for (qsizetype i = 0; i < _channels.size(); ++i) {
        const care::Channel &channel = *_channels.at(i);
        const bool expected = !inactive.contains(channel.id());
        if (channel.active() != expected) {
            auto copy = std::make_shared<care::Channel>(channel);
            copy->set_active(expected);
            _channels[i] = std::move(copy); // copies the list first if it is shared
            any = true;
        }
    }
    if (any)
        ++_channelListRevision;
}

// Stays silent so that a caller can put several channels before anyone is told; the raised
// revision makes the next notification point at the whole list.
void Portal::applyChannelQuiet(Shared<care::Channel> channel)
{
    putChannel(std::move(channel));
    ++_channelListRevision;
}

void Portal::applyChannel(Shared<care::Channel> channel)
{
    // Marked first, because the put takes the pointer away.
    markChannel(channel->id());
    putChannel(std::move(channel));
    notify();
}

void Portal::applyBundle(Shared<care::Bundle> bundle)
{
    if (putBundle(bundle))
        notify();
}

void Portal::applyTicket(Shared<care::Ticket> ticket)
{
    // Copied before the move, as the id is needed again once the put has succeeded.
    const std::string id = ticket->id();
    if (!putTicket(std::move(ticket)))
        return;
    markTicket(id);
    notify();
}

// Gives the version that a configuration change is sent with. If none is held it fetches the
// configuration and keeps it, without notifying; the change that asked for it does so later.
QCoro::Task<qint64> Portal::_confVersion()
{
    if (!_configuration) {
        QPointer<Portal> self(this);
        auto configuration = co_await _api->getConfiguration();
        if (alive(self)) {
            putConfiguration(configuration);
            co_return _configuration->version(); // an event may have brought a newer one
        }
        // The portal has ended, so the answer comes from the local reply and no member is read.
        co_return configuration->version();
    }
    co_return _configuration->version();
}

// Arguments are taken by value because the coroutine outlives the caller's statement. A failed
// call throws out of an await before anything is put.
QCoro::Task<> Portal::setChannelActive(QString channelId, bool active)
{
    QPointer<Portal> self(this);
    const qint64 version = co_await _confVersion();
    if (!alive(self))
        co_return;
    auto configuration = co_await _api->setChannelActive(channelId, active, version);
    if (!alive(self))
        co_return;
    // A newer configuration held already decided the flag (its event synced the channels).
    if (!putConfiguration(std::move(configuration)))
        co_return;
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
    putConfiguration(std::move(configuration)); // the name of the newest one held
    // The name also lives in the overview, which serviceName() reads, so a copy with the new name
    // replaces it.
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
    // The overview and the channels do not depend on the logo, so storing the configuration is
    // enough.
    if (putConfiguration(std::move(configuration)))
        notify();
}

// Here the caller supplies the version it edited, so a change is checked against what that page
// showed. The reply is returned even when the portal has ended meanwhile; a failure to refresh the
// configuration does not reach the caller.
QCoro::Task<Shared<care::Bundle>> Portal::saveNumbers(QString bundleId, ChannelNumbers numbers,
                                                      qint64 expectedVersion)
{
    QPointer<Portal> self(this);
    auto bundle = co_await _api->setChannelNumbers(bundleId, std::move(numbers), expectedVersion);
    if (alive(self)) {
        applyBundle(bundle);
        co_await _refreshConfig();
    }
    co_return bundle;
}

QCoro::Task<Shared<care::Bundle>> Portal::resetNumbers(QString bundleId, qint64 expectedVersion)
{
    QPointer<Portal> self(this);
    auto bundle = co_await _api->resetChannelNumbers(bundleId, expectedVersion);
    if (alive(self)) {
        applyBundle(bundle);
        co_await _refreshConfig();
    }
    co_return bundle;
}

// Reads the configuration again after a change of numbers, whose reply carries a bundle alone. A
// reply older than the configuration held is dropped silently.
QCoro::Task<> Portal::_refreshConfig()
{
    QPointer<Portal> self(this);
    try {
        auto configuration = co_await _api->getConfiguration();
        if (!alive(self))
            co_return;
        if (putConfiguration(std::move(configuration)))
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
    // An event may have brought the new ticket already. putTicket() then finds its id and compares
    // versions, so it is not listed twice.
    if (alive(self))
        applyTicket(ticket);
    co_return ticket;
}

QCoro::Task<Shared<care::Ticket>> Portal::comment(Shared<care::Ticket> ticket, QString text)
{
    QPointer<Portal> self(this);
    const QString id = QString::fromStdString(ticket->id()); // named: see GrpcCareApi::_call
    // Sends the version of the ticket the caller holds, which may be behind the portal's own.
    auto reply = co_await _api->commentTicket(id, text, ticket->version());
    if (alive(self))
        applyTicket(reply);
    // This is the service's reply as it came. If an event has put a newer version, the portal
    // keeps that one and ticketById() differs from this result.
    co_return reply;
}

// Takes the same path as comment(): the caller's version goes out, the reply is put if it is not
// older than the ticket held, and the open count follows in putTicket().
QCoro::Task<Shared<care::Ticket>> Portal::confirm(Shared<care::Ticket> ticket, bool confirmed,
                                                  QString text)
{
    QPointer<Portal> self(this);
    const QString id = QString::fromStdString(ticket->id());
    auto reply = co_await _api->confirmTicket(id, confirmed, text, ticket->version());
    if (alive(self))
        applyTicket(reply);
    co_return reply;
}

} // namespace corvane::state
