#include "state/notifier.h"

#include "state/portal.h"
#include "state/preferences.h"
#include "state/timing.h"

#include <QLocale>

namespace corvane::state {

namespace {

bool offAir(const care::Channel &channel)
{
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
    return subject.isEmpty() ? id : QStringLiteral("%1: %2").arg(id, subject);
}

QString plural(qsizetype count, const QString &one, const QString &many)
{
    return count == 1 ? one : many.arg(count);
}

// "A, B, C and 4 more", or "A, B and C".
QString listed(const QStringList &names, int shown)
{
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
{
    _burst.setSingleShot(true);
    connect(&_burst, &QTimer::timeout, this, &Notifier::flush);
    if (portal) {
        connect(portal, &Portal::channelChanged, this, &Notifier::onChannelChanged);
        connect(portal, &Portal::ticketChanged, this, &Notifier::onTicketChanged);
        connect(portal, &Portal::changed, this, &Notifier::onChanged);
    }
    onChanged();
}

void Notifier::seeChannel(const QString &id, const care::Channel &channel)
{
    const bool seenBefore = _channels.contains(id);
    _channels.insert(id);
    if (!offAir(channel)) {
        _offAir.remove(id);
        return;
    }
    // Only a channel known before can go off air; a new one arrives as it is.
    if (seenBefore && !_offAir.contains(id) && !_newlyOffAir.contains(id))
        _newlyOffAir.append(id);
    _offAir.insert(id);
}

void Notifier::seeTicket(const QString &id, const care::Ticket &ticket)
{
    if (!waiting(ticket)) {
        _waiting.remove(id);
        return;
    }
    if (!_waiting.contains(id) && !_newlyWaiting.contains(id))
        _newlyWaiting.append(id);
    _waiting.insert(id);
}

// Between changes of a whole list, records are compared one by one as they change.
void Notifier::onChannelChanged(const QString &channelId)
{
    // Before the first load, or when the list changed as a whole, onChanged() compares it all.
    if (!_known || !_portal || _portal->channelListRevision() != _seenChannelRevision)
        return;
    if (const Shared<care::Channel> channel = _portal->channelById(channelId))
        seeChannel(channelId, *channel);
}

void Notifier::onTicketChanged(const QString &ticketId)
{
    if (!_known || !_portal || _portal->ticketListRevision() != _seenTicketRevision)
        return;
    if (const Shared<care::Ticket> ticket = _portal->ticketById(ticketId))
        seeTicket(ticketId, *ticket);
}

void Notifier::onChanged()
{
    if (!_portal || !_portal->loaded())
        return;
    const bool known = _known;

    if (!known || _portal->channelListRevision() != _seenChannelRevision) {
        _seenChannelRevision = _portal->channelListRevision();
        QSet<QString> channels;
        QSet<QString> nowOffAir;
        for (const Shared<care::Channel> &channel : _portal->channels()) {
            const QString id = QString::fromStdString(channel->id());
            channels.insert(id);
            if (!offAir(*channel))
                continue;
            nowOffAir.insert(id);
            // Only a channel known before can go off air; a new one arrives as it is.
            if (known && _channels.contains(id) && !_offAir.contains(id)
                && !_newlyOffAir.contains(id))
                _newlyOffAir.append(id);
        }
        _channels = std::move(channels);
        _offAir = std::move(nowOffAir);
    }
    if (!known || _portal->ticketListRevision() != _seenTicketRevision) {
        _seenTicketRevision = _portal->ticketListRevision();
        QSet<QString> nowWaiting;
        for (const Shared<care::Ticket> &ticket : _portal->tickets()) {
            if (!waiting(*ticket))
                continue;
            const QString id = QString::fromStdString(ticket->id());
            nowWaiting.insert(id);
            if (known && !_waiting.contains(id) && !_newlyWaiting.contains(id))
                _newlyWaiting.append(id);
        }
        _waiting = std::move(nowWaiting);
    }
    _known = true;
    startBurst();
}

void Notifier::startBurst()
{
    if ((!_newlyOffAir.isEmpty() || !_newlyWaiting.isEmpty()) && !_burst.isActive())
        _burst.start(Timing::scaled(kBurst));
}

void Notifier::flush()
{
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
    QList<Shared<care::Ticket>> tickets;
    for (const QString &id : ticketIds) {
        for (const Shared<care::Ticket> &ticket : _portal->tickets()) {
            if (QString::fromStdString(ticket->id()) == id && waiting(*ticket))
                tickets.append(ticket);
        }
    }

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
    QStringList names;
    for (const Shared<care::Channel> &channel : channels)
        names.append(channelName(*channel));
    for (const Shared<care::Ticket> &ticket : tickets)
        names.append(ticketName(*ticket));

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
        notice.title = QStringLiteral("%1; %2").arg(offAir, waiting);
        notice.target = Notice::Target::OffAirChannels;
    }
    notice.body = listed(names, kNamesInSummary) + QLatin1Char('.');
    return notice;
}

} // namespace corvane::state
