#pragma once

#include "api/care_api.h"
#include "state/one_shot.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::state {

enum class WatchStatus { Stopped, Connecting, Live, Reconnecting };

// Keeps one session's portal current: holds the Watch stream open, has the portal load
// everything each time the stream goes live, hands it every event, reconnects with a growing
// delay, and ends the session when the service says it has expired.
class WatchController : public QObject {
    Q_OBJECT
public:
    using EventHandler = std::function<void(api::Shared<care::PortalEvent>)>;

    WatchController(api::CareApi *api, EventHandler onEvent, std::function<void()> onResync,
                    std::function<void()> onExpired, QObject *parent = nullptr);
    ~WatchController() override;

    static inline const std::vector<std::chrono::milliseconds> kBackoff
        = {std::chrono::seconds(1), std::chrono::seconds(2),  std::chrono::seconds(4),
           std::chrono::seconds(8), std::chrono::seconds(15), std::chrono::seconds(30)};
    static constexpr std::chrono::milliseconds kStableAfter = std::chrono::seconds(30);
    static constexpr std::chrono::milliseconds kLiveAfter = std::chrono::seconds(2);
    // A burst of events is handled in slices this long; between them the window gets a turn of
    // the event loop, to hear the events of the slice and to paint. Hearing them costs several
    // times their handling (pages look up and repaint what the records show), so a slice is a
    // small part of a frame. Not scaled: it is the window's time, not the app's. The next slice
    // is posted behind the portal's notification of this one, so each slice is told apart.
    static constexpr std::chrono::microseconds kSlice{500};
    static constexpr int kSliceEvents = 256; // and at most this many events

    void start();
    void dispose();

    WatchStatus status() const { return _status; }
    // The reconnection delay being waited out, if any (already scaled).
    std::optional<std::chrono::milliseconds> pendingDelay() const
    {
        if (!_backoffTimer.isActive())
            return std::nullopt;
        return std::chrono::milliseconds(_backoffTimer.interval());
    }
    bool paused() const { return _paused; }

signals:
    void statusChanged(corvane::state::WatchStatus status);
    void pausedChanged(bool paused);
    // A reconnection waits this long (already scaled) before the next stream opens.
    void reconnectScheduled(qint64 delayMs);

private:
    // Still here and not stopped: checked after every await of the loop (static, as Portal's).
    static bool alive(const QPointer<WatchController> &self) { return self && !self->_stopped; }
    QCoro::Task<> _loop();
    void _handle(api::Shared<care::PortalEvent> event);
    void _goLive();
    void _setStatus(WatchStatus status);
    void _setPaused(bool paused);

    api::CareApi *_api;
    EventHandler _onEvent;
    std::function<void()> _onResync;
    std::function<void()> _onExpired;

    WatchStatus _status = WatchStatus::Stopped;
    bool _paused = false;
    bool _stopped = true;
    bool _disposed = false;

    api::StreamPtr<care::PortalEvent> _stream; // the open stream, if any
    bool _live = false;                        // this stream went live
    QElapsedTimer _liveFor;
    QTimer _liveTimer;
    QTimer _backoffTimer;
    OneShot _backoffWait;
    QElapsedTimer _slice; // since the first event of this turn of the loop
    int _sliceEvents = 0; // handled in this turn
    OneShot _sliceWait;
};

} // namespace corvane::state
