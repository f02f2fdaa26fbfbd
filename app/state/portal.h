#pragma once

#include "api/care_api.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace corvane::state {

using api::CareApi;
using api::ChannelNumbers;
using api::Shared;
using api::SharedList;

class StillCache;
class WatchController;

// The state of one open session, as the care service last sent it. Every page reads it and
// changes line-up, configuration and tickets only through it.
//
// Records are never edited: a changed record is a new one. A list is never edited while anyone
// else holds it: a page that keeps a copy of channels() or tickets() keeps a consistent snapshot
// (the portal's next change copies the list first, QList's copy on write; it copies at most once
// per turn of the event loop, since nobody takes a copy between the events of one turn). Channels
// and tickets are found by id through an index kept with each list.
//
// Notifications. State changes at once; what listeners hear depends on the source:
// - live events (applyEvent) are told at the end of the turn of the event loop, all the events of
//   that turn together: first channelChanged / ticketChanged once for each record they touched
//   (however many events touched it; the portal holds the last record), then changed() once;
// - everything else (full loads, changes made through the portal, apply*) notifies at once, with
//   the same order of signals, and takes along what live events had left untold.
// A view that shows single records follows channelChanged / ticketChanged and, on changed(),
// re-reads its lists only when what it shows can have moved: loaded(), error(), the list objects
// it depends on (bundles()), or channelListRevision() / ticketListRevision(), raised by every
// change of a list that the finer signals do not report. A notification whose list changed that
// way tells none of its single records: the whole list is to be read again.
class Portal : public QObject {
    Q_OBJECT
public:
    // Owns `api` from now on and closes it in dispose(). `onExpired` ends the session.
    Portal(std::unique_ptr<CareApi> api, std::function<void()> onExpired, QObject *parent = nullptr);
    ~Portal() override;

    void start();
    void dispose();
    QCoro::Task<> reload(); // full load; the watcher calls it on every (re)connection and resync

    CareApi *api() const { return _api.get(); }
    StillCache *stills() const { return _stills; }
    WatchController *watcher() const { return _watcher; }

    const care::Overview &overview() const { return *_overview; }
    const SharedList<care::Channel> &channels() const { return _channels; }
    const SharedList<care::Bundle> &bundles() const { return _bundles; }
    const Shared<care::Configuration> &configuration() const { return _configuration; }
    const Shared<care::Connection> &connection() const { return _connection; }
    const SharedList<care::Ticket> &tickets() const { return _tickets; }
    bool loaded() const { return _loaded; }
    const std::optional<QString> &error() const { return _error; }
    bool disposed() const { return _disposed; }

    // Raised whenever the channel list changes in a way that channelChanged does not report: a
    // full load, a bundle's channels (applyBundle, applyChannelQuiet), active flags set by a
    // configuration.
    quint64 channelListRevision() const { return _channelListRevision; }
    // Raised by every full load (ticketChanged reports every other change of the ticket list).
    quint64 ticketListRevision() const { return _ticketListRevision; }

    bool canChange() const;
    QString serviceName() const;
    int openTicketCount() const { return _openTickets; }
    bool waitingForPublish() const;

    Shared<care::Channel> channelById(const QString &id) const;
    Shared<care::Ticket> ticketById(const QString &id) const;
    // Numbers that order the tickets as tickets() lists them, stable until the next full load (a
    // ticket put in front gets a lower one than all): of the ticket at `place`, of the ticket `id`
    // (none when unknown).
    qint64 ticketRankAt(qsizetype place) const { return place - _ticketShift; }
    std::optional<qint64> ticketRank(const QString &id) const;
    // One bundle's channels by number; for an empty id all channels grouped by bundle order, then
    // the channels of no known bundle in their received order.
    SharedList<care::Channel> channelsOf(const QString &bundleId) const;

    // Changes: each fails with the care client's ApiError and then leaves the state unchanged.
    QCoro::Task<> setChannelActive(QString channelId, bool active);
    QCoro::Task<> setServiceName(QString serviceName);
    QCoro::Task<> setLogo(QByteArray png);
    QCoro::Task<Shared<care::Bundle>> saveNumbers(QString bundleId, ChannelNumbers numbers,
                                                  qint64 expectedVersion);
    QCoro::Task<Shared<care::Bundle>> resetNumbers(QString bundleId, qint64 expectedVersion);
    QCoro::Task<Shared<care::Ticket>> createTicket(care::TicketTopic topic, QString channelId,
                                                   QString description, QString subject);
    QCoro::Task<Shared<care::Ticket>> comment(Shared<care::Ticket> ticket, QString text);
    QCoro::Task<Shared<care::Ticket>> confirm(Shared<care::Ticket> ticket, bool confirmed,
                                              QString text);

    // Replace the record with the same id, or add it (a channel at the end, a ticket at the
    // front), and notify at once. A ticket or bundle is never replaced by a lower version (nothing
    // changes, nobody is told). applyChannelQuiet neither notifies nor reports the channel:
    // it raises channelListRevision(); applyBundle reports its channels the same way.
    void applyChannel(Shared<care::Channel> channel);
    void applyChannelQuiet(Shared<care::Channel> channel);
    void applyBundle(Shared<care::Bundle> bundle);
    void applyTicket(Shared<care::Ticket> ticket);

    // Every live event except resync (the watch hands them over; tests and benchmarks too). The
    // state changes now; listeners hear of it at the end of this turn of the event loop.
    void applyEvent(const care::PortalEvent &event);
    // The same for an event that the records it carries may share (no copy).
    void applyEvent(Shared<care::PortalEvent> event);

signals:
    // Something changed: once per turn for live events, at once for everything else, always
    // after the finer signals below. Views that show more than single records re-read.
    void changed();
    // Finer, just before the changed() that covers it: this channel's record was replaced or
    // added by a live event or applyChannel. Once per channel and turn.
    void channelChanged(const QString &channelId);
    // The same for one ticket: a live event, applyTicket or a change of a ticket.
    void ticketChanged(const QString &ticketId);

private:
    // Still here and not disposed: checked after every await. Static: a member call through a
    // deleted `this` would itself read freed memory.
    static bool alive(const QPointer<Portal> &self) { return self && !self->_disposed; }
    // Tells everything untold now: the finer signals, then changed().
    void notify();
    // Tells it at the end of this turn (live events).
    void notifyLater();
    // `owner`, when given, owns `event`: the records share it instead of copying.
    void apply(const care::PortalEvent &event, const Shared<care::PortalEvent> &owner);
    void putChannel(Shared<care::Channel> channel);
    // The versioned records never go back: each returns false, and changes nothing, when the
    // record held has a higher version.
    bool putTicket(Shared<care::Ticket> ticket);
    bool putBundle(const Shared<care::Bundle> &bundle);
    bool putConfiguration(Shared<care::Configuration> configuration);
    // Full loads: a load's snapshot may be older than what events and changes put while it was on
    // its way, so those records are noted until the last running load has ended.
    void notePut(std::unordered_map<std::string, quint64> &puts, const std::string &id);
    // Puts back into a load's snapshot what was put since `since` at a higher version; returns
    // the bundles kept (their channels go over the snapshot's).
    SharedList<care::Bundle> keepNewerPuts(quint64 since, SharedList<care::Ticket> &tickets,
                                           SharedList<care::Bundle> &bundles,
                                           Shared<care::Configuration> &configuration);
    void endLoad();
    qsizetype ticketIndex(const std::string &id) const;
    void markChannel(const std::string &id);
    void markTicket(const std::string &id);
    void indexChannels();
    void indexTickets();
    void _syncActive();
    QCoro::Task<qint64> _confVersion();
    QCoro::Task<> _refreshConfig();

    std::unique_ptr<CareApi> _api;
    std::function<void()> _onExpired;
    StillCache *_stills = nullptr;
    WatchController *_watcher = nullptr;

    Shared<care::Overview> _overview;
    SharedList<care::Channel> _channels;
    SharedList<care::Bundle> _bundles;
    Shared<care::Configuration> _configuration;
    Shared<care::Connection> _connection;
    SharedList<care::Ticket> _tickets;
    // Where each id stands in _channels (its first place).
    std::unordered_map<std::string, qsizetype> _channelIndex;
    // Where each id stands in _tickets: its key plus _ticketShift, so that a ticket put in front
    // moves every other one by raising the shift.
    std::unordered_map<std::string, qsizetype> _ticketKeys;
    qsizetype _ticketShift = 0;
    int _openTickets = 0;
    quint64 _channelListRevision = 0;
    quint64 _ticketListRevision = 0;
    quint64 _toldChannelRevision = 0; // the revisions as of the last notification
    quint64 _toldTicketRevision = 0;
    // What live events and changes have not told yet.
    QStringList _untoldChannels;
    QSet<QString> _untoldChannelSet;
    QStringList _untoldTickets;
    QSet<QString> _untoldTicketSet;
    bool _untold = false;
    // Versioned records put while a full load runs, with the count of puts when each was put.
    quint64 _puts = 0;
    int _loadsRunning = 0;
    std::unordered_map<std::string, quint64> _ticketPuts;
    std::unordered_map<std::string, quint64> _bundlePuts;
    quint64 _configurationPut = 0;
    bool _notifyQueued = false;
    bool _loaded = false;
    std::optional<QString> _error;
    bool _disposed = false;
};

} // namespace corvane::state
