#pragma once

#include "api/care_api.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::state {

using api::CareApi;
using api::ChannelNumbers;
using api::Shared;
using api::SharedList;

class StillCache;
class WatchController;

// The state of one open session, as the care service last sent it. Every page reads it and
// changes line-up, configuration and tickets only through it. Lists are replaced, never edited,
// so a page holding an old list keeps a consistent snapshot.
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

    bool canChange() const;
    QString serviceName() const;
    int openTicketCount() const;
    bool waitingForPublish() const;

    Shared<care::Channel> channelById(const QString &id) const;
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

    void applyChannel(Shared<care::Channel> channel);
    void applyChannelQuiet(Shared<care::Channel> channel);
    void applyBundle(Shared<care::Bundle> bundle);
    void applyTicket(Shared<care::Ticket> ticket);

    // Every live event except resync (the watch hands them over; tests and benchmarks too).
    void applyEvent(const care::PortalEvent &event);

signals:
    void changed(); // after every change; views re-read what they show
    // Finer: one channel changed in place (tiles repaint without rebuilding the page).
    void channelChanged(const QString &channelId);

private:
    // Still here and not disposed: checked after every await.
    bool alive(const QPointer<Portal> &self) const { return self && !_disposed; }
    void notify();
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
    bool _loaded = false;
    std::optional<QString> _error;
    bool _disposed = false;
};

} // namespace corvane::state
