/*
 * Turns changes in the portal into desktop notices about channels that went off air and tickets
 * that wait for the user. follow() compares each change with the remembered sets of ids and queues
 * what is new, and the first news starts a timer. When it fires, flush() checks the queued ids
 * against the portal again and shows at most one notice, a summary if several remain. The sets
 * must be updated after the comparison, never before it, or no transition would be seen.
 */
#include "state/notifier.h"

#include "state/app_link.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "state/preferences.h"
#include "state/timing.h"

#include <QLocale>

namespace corvane::state {

namespace {

bool offAir(const care::Channel &channel)
{
    // An inactive channel does not count, whatever its health says.
    return channel.active() && channel.health() == care::HEALTH_OFF_AIR;
}

bool waiting(const care::Ticket &ticket)
{
    return ticket.state() == care::TICKET_STATE_WAITING_FOR_TENANT;
}

QString channelName(const care::Channel &channel)
{
    return QString::fromStdString(channel.name());
}

QString ticketName(const care::Ticket &ticket)
{
    const QString subject = QString::fromStdString(ticket.subject());
    const QString id = QString::fromStdString(ticket.id());
    // Both values go into one arg() call, so a "%2" inside the id is not taken for the subject's
    // place.
    return subject.isEmpty() ? id : QStringLiteral("%1: %2").arg(id, subject);
}

QString plural(qsizetype count, const QString &one, const QString &many)
{
    // The singular text is used as it stands; only the plural one has a place for the number.
    return count == 1 ? one : many.arg(count);
}

// "A, B, C and 4 more", or "A, B and C".
QString listed(const QStringList &names, int shown)
{
    // Everything fits: one name stands alone and an empty list gives an empty string. With three
    // shown, A, B and C become "A, B and C", while seven names take the branch below and end in
    // "and 4 more".
    if (names.size() <= shown) {
        if (names.size() <= 1)
            return names.value(0);
        return QStringLiteral("%1 and %2")
            .arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
    }
    return QStringLiteral("%1 and %2 more")
        .arg(names.mid(0, shown).join(QStringLiteral(", ")))
        .arg(names.size() - shown);
}

} // namespace

Notifier::Notifier(Portal *portal, NoticeService *service, std::function<bool()> windowActive,
                   QObject *parent)
    : QObject(parent)
    , _portal(portal)
    , _service(service)
    , _windowActive(std::move(windowActive))
    , _follower(new PortalFollower(portal, PortalFollower::Channels | PortalFollower::Tickets, this))
{
    // One shot per burst: startBurst() starts it again when there is news after a flush.
    _burst.setSingleShot(true);
    connect(&_burst, &QTimer::timeout, this, &Notifier::flush);
    connect(_follower, &PortalFollower::changed, this, &Notifier::follow);
    follow({.whole = true}); // a portal loaded already is known as it is
}

void Notifier::follow(const PortalChange &change)
{
    // Nothing is learned from a portal that is not loaded, so an empty one is never taken for the
    // known state.
    if (!_portal || !_portal->loaded())
        return;
    if (change.whole || !_known) {
        // The first load only sets what is known; later loads are compared like events.
        seeChannels();
        seeTickets();
    } else {
        for (const QString &id : change.channels)
            seeChannel(id);
        for (const QString &id : change.tickets)
            seeTicket(id);
    }
    // Set only after the pass above: while it is false the gather functions queue nothing, so
    // channels already off air at the first load raise no notice.
    _known = true;
    startBurst();
}

// The two flags describe the channel before this change, so callers read them from the sets before
// updating those. An id already queued is not added twice, even if the channel goes back on air
// and off again within one burst.
void Notifier::gatherOffAir(const QString &id, const care::Channel &channel, bool seenBefore,
                            bool wasOffAir)
{
    // Only a channel known before can go off air; a new one arrives as it is.
    if (_known && offAir(channel) && seenBefore && !wasOffAir && !_newlyOffAir.contains(id))
        _newlyOffAir.append(id);
}

// Unlike a channel, a ticket need not have been seen before: one that arrives already waiting is
// news as well.
void Notifier::gatherWaiting(const QString &id, const care::Ticket &ticket, bool wasWaiting)
{
    if (_known && waiting(ticket) && !wasWaiting && !_newlyWaiting.contains(id))
        _newlyWaiting.append(id);
}

void Notifier::seeChannels()
{
    // The new sets are built aside so that every comparison uses the old ones. Replacing them
    // whole also forgets channels that are gone; one that returns later counts as new and raises
    // no notice by arriving off air.
    QSet<QString> channels;
    QSet<QString> nowOffAir;
    for (const Shared<care::Channel> &channel : _portal->channels()) {
        const QString id = QString::fromStdString(channel->id());
        gatherOffAir(id, *channel, _channels.contains(id), _offAir.contains(id));
        channels.insert(id);
        if (offAir(*channel))
            nowOffAir.insert(id);
    }
    _channels = std::move(channels);
    _offAir = std::move(nowOffAir);
}

void Notifier::seeTickets()
{
    QSet<QString> nowWaiting;
    for (const Shared<care::Ticket> &ticket : _portal->tickets()) {
        // Tickets in other states drop out of the set, so one that starts waiting again later is
        // reported again.
        if (!waiting(*ticket))
            continue;
        const QString id = QString::fromStdString(ticket->id());
        gatherWaiting(id, *ticket, _waiting.contains(id));
        nowWaiting.insert(id);
    }
    _waiting = std::move(nowWaiting);
}

void Notifier::seeChannel(const QString &id)
{
    const Shared<care::Channel> channel = _portal->channelById(id);
    // An id the portal cannot find leaves the remembered sets as they were.
    if (!channel)
        return;
    // Must come before the insert below, which would make a brand-new channel look known.
    gatherOffAir(id, *channel, _channels.contains(id), _offAir.contains(id));
    _channels.insert(id);
    if (offAir(*channel))
        _offAir.insert(id);
    else
        _offAir.remove(id);
}

void Notifier::seeTicket(const QString &id)
{
    const Shared<care::Ticket> ticket = _portal->ticketById(id);
    if (!ticket)
        return;
    // Compared before the set changes; afterwards a waiting ticket would already be in it and
    // never be queued.
    gatherWaiting(id, *ticket, _waiting.contains(id));
    if (waiting(*ticket))
        _waiting.insert(id);
    else
        _waiting.remove(id);
}

void Notifier::startBurst()
{
    // A running timer is not restarted, so later news joins the burst without delaying it, and a
    // steady stream of changes cannot put the notice off forever.
    if ((!_newlyOffAir.isEmpty() || !_newlyWaiting.isEmpty()) && !_burst.isActive())
        _burst.start(Timing::scaled(kBurst));
}

void Notifier::flush()
{
    // The queues are emptied before the checks, so news that comes while notices are off or the
    // window is active is dropped, not saved up for a later burst.
    const QStringList channelIds = std::exchange(_newlyOffAir, {});
    const QStringList ticketIds = std::exchange(_newlyWaiting, {});
    if (!_portal || !_service || !Preferences::notificationsOn()
        || (_windowActive && _windowActive()))
        return;

    // What still holds now: a channel back on air or a ticket answered meanwhile is left out.
    QList<Shared<care::Channel>> channels;
    for (const QString &id : channelIds) {
        if (Shared<care::Channel> channel = _portal->channelById(id); channel && offAir(*channel))
            channels.append(channel);
    }
    // By id through the portal's index: one record per id, even when the service lists an id
    // twice.
    QList<Shared<care::Ticket>> tickets;
    for (const QString &id : ticketIds) {
        if (Shared<care::Ticket> ticket = _portal->ticketById(id); ticket && waiting(*ticket))
            tickets.append(ticket);
    }

    // Counts what is left after the second check: two queued channels of which one recovered give
    // a single notice, and none left gives no notice.
    if (channels.size() + tickets.size() > 1) {
        _service->show(summary(channels, tickets));
    } else if (channels.size() == 1) {
        const care::Channel &channel = *channels.first();
        const QString reason = QString::fromStdString(channel.reason());
        _service->show(
            {QStringLiteral("%1 is off air").arg(channelName(channel)),
             reason.isEmpty()
                 ? QStringLiteral("Channel %1 stopped broadcasting.").arg(channel.number())
                 : reason,
             Notice::Target::Channel, QString::fromStdString(channel.id())});
    } else if (tickets.size() == 1) {
        const care::Ticket &ticket = *tickets.first();
        _service->show({QStringLiteral("A ticket is waiting for you"), ticketName(ticket),
                        Notice::Target::Ticket, QString::fromStdString(ticket.id())});
    }
}

Notice Notifier::summary(const QList<Shared<care::Channel>> &channels,
                         const QList<Shared<care::Ticket>> &tickets) const
{
    // Channels come first, so when the list is cut short the tickets are the first to lose their
    // names.
    QStringList names;
    for (const Shared<care::Channel> &channel : channels)
        names.append(channelName(*channel));
    for (const Shared<care::Ticket> &ticket : tickets)
        names.append(ticketName(*ticket));

    // These two strings hide the functions of the same names for the rest of the method. A text
    // for a count of zero is built too, but no branch below uses it.
    const QString offAir = plural(channels.size(), QStringLiteral("1 channel went off air"),
                                  QStringLiteral("%1 channels went off air"));
    const QString waiting = plural(tickets.size(), QStringLiteral("1 ticket is waiting for you"),
                                   QStringLiteral("%1 tickets are waiting for you"));
    Notice notice;
    if (tickets.isEmpty()) {
        notice.title = offAir;
        notice.target = Notice::Target::OffAirChannels;
    } else if (channels.isEmpty()) {
        notice.title = waiting;
        notice.target = Notice::Target::Tickets;
    } else {
        // Two channels and one ticket give "2 channels went off air; 1 ticket is waiting for you".
        // A notice has one target, and the channels take it.
        notice.title = QStringLiteral("%1; %2").arg(offAir, waiting);
        notice.target = Notice::Target::OffAirChannels;
    }
    notice.body = listed(names, kNamesInSummary) + QLatin1Char('.');
    return notice;
}

// The id matters only for a single channel or ticket; the two list targets ignore it, and
// summary() leaves it unset.
QString Notice::link() const
{
    // An id that no link can hold leads to the list it belongs to.
    switch (target) {
    case Target::Channel:
        if (const auto channel = AppLink::channel(id))
            return channel->toString();
        return AppLink::sectionLink(Section::Mosaic, care::HEALTH_OFF_AIR).toString();
    case Target::Ticket:
        if (const auto ticket = AppLink::ticket(id))
            return ticket->toString();
        return AppLink::sectionLink(Section::Tickets).toString();
    case Target::OffAirChannels:
        return AppLink::sectionLink(Section::Mosaic, care::HEALTH_OFF_AIR).toString();
    case Target::Tickets:
        return AppLink::sectionLink(Section::Tickets).toString();
    }
    return {};
}

} // namespace corvane::state
