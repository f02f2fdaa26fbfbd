#pragma once

#include "api/records.h"

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <optional>

namespace corvane::state {

class Portal;

// What moved in the portal since a view last showed it, told once per notification.
struct PortalChange {
    // Show everything again: the load state or a list the view follows changed as a whole.
    bool whole = false;
    // Otherwise these records were replaced or added, each once, in the order they were told.
    QStringList channels;
    QStringList tickets;
};

// Follows the portal for one view. The view says what it shows (the parts below); the follower
// remembers what the portal held when the view last showed it (loaded, error, list revisions, the
// list and record objects) and, once per notification of the portal, tells the view what of it
// moved: the whole state or single channels and tickets. Notifications that touch nothing the
// view shows are not told. While the portal has not loaded, single records are not told: the
// view shows a placeholder, and the load itself comes as a whole change.
class PortalFollower : public QObject {
    Q_OBJECT
public:
    enum Part {
        ChannelList = 0x01,   // the channel list as a whole (channelListRevision)
        Channels = 0x02,      // single channels (implies ChannelList)
        Bundles = 0x04,       // the bundle list
        TicketList = 0x08,    // the ticket list as a whole (ticketListRevision)
        Tickets = 0x10,       // single tickets (implies TicketList)
        Configuration = 0x20, // the configuration record
        Connection = 0x40,    // the connection record
    };
    Q_DECLARE_FLAGS(Parts, Part)

    // The view is taken to show the portal as it is now.
    PortalFollower(Portal *portal, Parts parts, QObject *parent = nullptr);

    Portal *portal() const { return _portal; }
    // The view has just shown the portal as it is now (it rebuilt for reasons of its own).
    void shown();

signals:
    void changed(const corvane::state::PortalChange &change);

private:
    void onChannelChanged(const QString &id);
    void onTicketChanged(const QString &id);
    void onChanged();
    bool movedAsWhole() const;

    QPointer<Portal> _portal;
    Parts _parts;
    // What the view last showed.
    bool _loaded = false;
    std::optional<QString> _error;
    quint64 _channelRevision = 0;
    quint64 _ticketRevision = 0;
    api::SharedList<care::Bundle> _bundles;
    api::Shared<care::Configuration> _configuration;
    api::Shared<care::Connection> _connection;
    // Told since the last notification.
    QStringList _channels;
    QStringList _tickets;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PortalFollower::Parts)

} // namespace corvane::state
