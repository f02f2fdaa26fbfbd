/*
 * Gathers the portal's signals for one view and passes them on as a single change. Record signals
 * only append their ids to two lists; the general signal then compares the portal with the
 * snapshot taken by shown(), and emits a whole change, the gathered ids or nothing. An id that
 * arrives after the general signal waits for the next one.
 */
#include "state/portal_follower.h"

#include "state/portal.h"

namespace corvane::state {

PortalFollower::PortalFollower(Portal *portal, Parts parts, QObject *parent)
    : QObject(parent)
    , _portal(portal)
    , _parts(parts)
{
    if (_parts & Channels)
        _parts |= ChannelList;
    if (_parts & Tickets)
        _parts |= TicketList;
    // Without a portal nothing is connected, so changed() is never emitted.
    if (!portal)
        return;
    if (_parts & Channels)
        connect(portal, &Portal::channelChanged, this, &PortalFollower::onChannelChanged);
    if (_parts & Tickets)
        connect(portal, &Portal::ticketChanged, this, &PortalFollower::onTicketChanged);
    connect(portal, &Portal::changed, this, &PortalFollower::onChanged);
    shown();
}

void PortalFollower::shown()
{
    _channels.clear();
    _tickets.clear();
    if (!_portal)
        return;
    _loaded = _portal->loaded();
    _error = _portal->error();
    _channelRevision = _portal->channelListRevision();
    _ticketRevision = _portal->ticketListRevision();
    _bundles = _portal->bundles();
    _configuration = _portal->configuration();
    _connection = _portal->connection();
}

void PortalFollower::onChannelChanged(const QString &id)
{
    _channels.append(id); // the portal tells each record once per notification
}

void PortalFollower::onTicketChanged(const QString &id)
{
    _tickets.append(id);
}

// Dereferences the portal unchecked: the caller must have ruled out null.
bool PortalFollower::movedAsWhole() const
{
    if (_portal->loaded() != _loaded || _portal->error() != _error)
        return true;
    if ((_parts & ChannelList) && _portal->channelListRevision() != _channelRevision)
        return true;
    if ((_parts & TicketList) && _portal->ticketListRevision() != _ticketRevision)
        return true;
    // Compares storage, not contents: an equal list built anew counts as moved.
    if ((_parts & Bundles) && !_portal->bundles().isSharedWith(_bundles))
        return true;
    if ((_parts & Configuration) && _portal->configuration() != _configuration)
        return true;
    return (_parts & Connection) && _portal->connection() != _connection;
}

void PortalFollower::onChanged()
{
    if (!_portal)
        return;
    PortalChange change;
    if (movedAsWhole()) {
        change.whole = true;
        // Retakes the snapshot before the signal goes out and drops the gathered ids, which a
        // whole change covers.
        shown();
    } else if (_portal->loaded()) {
        // Emptied here so that no id is told again with the next notification.
        change.channels = std::exchange(_channels, {});
        change.tickets = std::exchange(_tickets, {});
        if (change.channels.isEmpty() && change.tickets.isEmpty())
            return;
    } else {
        _channels.clear();
        _tickets.clear();
        return;
    }
    emit changed(change);
}

} // namespace corvane::state
