#pragma once

#include "api/records.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

namespace corvane::state {

class Portal;
class PortalFollower;
struct PortalChange;

// One desktop notification: what it says and where clicking it leads.
struct Notice {
    enum class Target {
        Channel,        // `id`: the channel whose sheet opens on the mosaic
        Ticket,         // `id`: the ticket that opens on the tickets page
        OffAirChannels, // the mosaic filtered to channels off air
        Tickets,        // the tickets page
    };

    QString title;
    QString body;
    Target target = Target::Channel;
    QString id;

    // The app's link to what clicking it opens (state/app_link.h).
    QString link() const;
};

// The platform's notification service as the notifier sees it. The app has one for the desktop;
// tests put a recording one in its place.
class NoticeService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void show(const Notice &notice) = 0;

signals:
    void clicked(const corvane::state::Notice &notice); // the person clicked a notice shown
};

// Watches one portal for the moments that deserve a notification while the person looks
// elsewhere: a channel going off air and a ticket starting to wait for the tenant. Changes that
// arrive within kBurst of the first one are gathered; one change gives its own notice, more give
// one summary. The first full load only sets what is known; later loads (resyncs) are compared
// like events. Nothing is shown while `windowActive` answers true or notifications are off.
class Notifier : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBurst{1500};
    static constexpr int kNamesInSummary = 3;

    Notifier(Portal *portal, NoticeService *service, std::function<bool()> windowActive,
             QObject *parent = nullptr);

private:
    // Between changes of a whole list, records are compared one by one as they change.
    void follow(const PortalChange &change);
    void seeChannels();
    void seeTickets();
    void seeChannel(const QString &id);
    void seeTicket(const QString &id);
    // The rules: what, seen now against what was seen before, deserves a notice.
    void gatherOffAir(const QString &id, const care::Channel &channel, bool seenBefore,
                      bool wasOffAir);
    void gatherWaiting(const QString &id, const care::Ticket &ticket, bool wasWaiting);
    void startBurst();
    void flush();
    Notice summary(const QList<api::Shared<care::Channel>> &channels,
                   const QList<api::Shared<care::Ticket>> &tickets) const;

    QPointer<Portal> _portal;
    QPointer<NoticeService> _service;
    std::function<bool()> _windowActive;
    PortalFollower *_follower;
    bool _known = false;      // the first full load has been seen
    QSet<QString> _channels;  // every channel id seen
    QSet<QString> _offAir;    // channels active and off air, as last seen
    QSet<QString> _waiting;   // tickets waiting for the tenant, as last seen
    QStringList _newlyOffAir; // gathered for the next notice, in order of arrival
    QStringList _newlyWaiting;
    QTimer _burst;
};

} // namespace corvane::state
