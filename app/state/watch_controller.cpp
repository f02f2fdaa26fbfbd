/*
 * Keeps one event stream open to the API and reopens it after it ends or fails, until it is
 * disposed or the session is refused as unauthenticated. One coroutine loop opens the stream,
 * hands over its events, and then waits out a growing delay before the next try. A connection
 * counts as live from its first event or after a quiet period, and going live asks the owner for a
 * full load. The timers, dispose() and the loop meet in shared waits and flags, so the loop checks
 * after each wait that its object still exists.
 */
#include "state/watch_controller.h"

#include "state/timing.h"

#include <QPointer>

namespace corvane::state {

WatchController::WatchController(api::CareApi *api, EventHandler onEvent,
                                 std::function<void()> onResync, std::function<void()> onExpired,
                                 QObject *parent)
    : QObject(parent)
    , _api(api)
    , _onEvent(std::move(onEvent))
    , _onResync(std::move(onResync))
    , _onExpired(std::move(onExpired))
{
    _liveTimer.setSingleShot(true);
    connect(&_liveTimer, &QTimer::timeout, this, &WatchController::_goLive);
    _backoffTimer.setSingleShot(true);
    connect(&_backoffTimer, &QTimer::timeout, this, [this] { _backoffWait.complete(); });
}

WatchController::~WatchController()
{
    dispose();
}

void WatchController::start()
{
    // A second call while the loop runs is ignored: two loops would overwrite each other's stream
    // and timers.
    if (!_stopped || _disposed)
        return;
    _stopped = false;
    _setStatus(WatchStatus::Connecting);
    _loop(); // runs on its own; dispose() ends it
}

void WatchController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _stopped = true;
    _liveTimer.stop();
    _backoffTimer.stop();
    // Listeners are released first: waking the loop below must not reach them.
    disconnect(this, &WatchController::statusChanged, nullptr, nullptr);
    disconnect(this, &WatchController::pausedChanged, nullptr, nullptr);
    if (auto stream = std::exchange(_stream, {})) {
        stream->cancel();
        stream->finish(); // wakes the loop at once, whatever the wire does
    }
    _backoffWait.complete();
    _sliceWait.complete();
}

QCoro::Task<> WatchController::_loop()
{
    QPointer<WatchController> self(this);
    size_t attempt = 0;
    while (!_stopped) {
        auto stream = _api->watch();
        // Shared with dispose(), which cancels it through the member; the local copy keeps the
        // stream alive for the loop after the member is emptied.
        _stream = stream;
        _live = false;
        // A connection on which nothing happens still becomes live when this runs out; an event
        // before then makes it live sooner.
        _liveTimer.start(Timing::scaled(kLiveAfter));

        std::optional<api::ApiError> failure;
        try {
            while (auto event = co_await stream->next()) {
                if (!alive(self))
                    break;
                if (!_slice.isValid()) {
                    // The first event of this turn of the loop; the next turn starts afresh.
                    _slice.start();
                    _sliceEvents = 0;
                    QMetaObject::invokeMethod(
                        this, [this] { _slice.invalidate(); }, Qt::QueuedConnection);
                }
                _handle(std::move(*event));
                if (!alive(self))
                    break;
                if (++_sliceEvents >= kSliceEvents
                    || _slice.nsecsElapsed() >= std::chrono::nanoseconds(kSlice).count()) {
                    // A burst: the window paints and hears what came so far before the rest
                    // (which waits in the stream).
                    _sliceWait.reset();
                    // Queued behind what the event loop already holds, so that work runs before
                    // the next event is taken.
                    QMetaObject::invokeMethod(
                        this, [this] { _sliceWait.complete(); }, Qt::QueuedConnection);
                    co_await _sliceWait.wait();
                    if (!alive(self))
                        break;
                }
            }
        } catch (const api::ApiError &error) {
            failure = error;
        }
        // Tested before any member is touched, because the object may have been destroyed while
        // the loop was suspended.
        if (!self)
            co_return;
        _liveTimer.stop();
        stream->cancel();
        _stream.reset();
        if (_stopped)
            co_return;

        // Only a connection that stayed live long enough resets the delay; one that drops soon
        // after going live moves on to the next, and past the table's end the last delay repeats.
        if (_live && _liveFor.elapsed() >= Timing::scaled(kStableAfter).count())
            attempt = 0;
        if (failure && failure->code == api::ApiError::Unauthenticated) {
            // Set before the callbacks run, so a later start() is accepted and opens a new loop.
            _stopped = true;
            _setStatus(WatchStatus::Stopped);
            _setPaused(true);
            _onExpired();
            co_return;
        }
        _setStatus(WatchStatus::Reconnecting);
        _setPaused(true);

        _backoffWait.reset();
        const auto delay = Timing::scaled(kBackoff[std::min(attempt, kBackoff.size() - 1)]);
        _backoffTimer.start(delay);
        emit reconnectScheduled(delay.count());
        co_await _backoffWait.wait();
        if (!alive(self))
            co_return;
        ++attempt;
    }
}

void WatchController::_handle(api::Shared<care::PortalEvent> event)
{
    // Read before going live: a resync as the first event causes one full load, through _goLive(),
    // and a later one causes its own here.
    const bool wasLive = _live;
    _goLive();
    if (event->event_case() != care::PortalEvent::kResync)
        _onEvent(std::move(event));
    else if (wasLive)
        _onResync();
}

void WatchController::_goLive()
{
    if (_live || _stopped)
        return;
    _live = true;
    _liveFor.start();
    _liveTimer.stop();
    _setStatus(WatchStatus::Live);
    _setPaused(false);
    _onResync(); // every (re)connection starts with a full load, so nothing missed stays missed
}

void WatchController::_setStatus(WatchStatus status)
{
    // Two failed attempts in a row stay Reconnecting and signal it once.
    if (_status == status)
        return;
    _status = status;
    emit statusChanged(status);
}

void WatchController::_setPaused(bool paused)
{
    if (_paused == paused)
        return;
    _paused = paused;
    emit pausedChanged(paused);
}

} // namespace corvane::state
