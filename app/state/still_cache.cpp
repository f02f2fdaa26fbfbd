#include "state/still_cache.h"

#include <algorithm>

namespace corvane::state {

StillCache::StillCache(api::CareApi *api, QObject *parent)
    : QObject(parent)
    , _api(api)
{}

StillSlot *StillCache::listenable(const QString &channelId)
{
    auto it = _images.constFind(channelId);
    if (it != _images.constEnd())
        return *it;
    auto *slot = new StillSlot(this);
    _images.insert(channelId, slot);
    return slot;
}

void StillCache::ensure(const QString &channelId, qint64 version)
{
    if (_disposed)
        return;
    listenable(channelId);
    if (auto held = _held.constFind(channelId); held != _held.constEnd() && *held >= version)
        return;
    if (auto wanted = _wanted.constFind(channelId);
        wanted != _wanted.constEnd() && *wanted == version)
        return;
    _wanted.insert(channelId, version);
    if (std::find(_queue.begin(), _queue.end(), channelId) == _queue.end())
        _queue.push_back(channelId);
    _pump();
}

void StillCache::invalidate()
{
    _held.clear();
    _wanted.clear();
}

void StillCache::dispose()
{
    _disposed = true;
    _queue.clear();
    for (StillSlot *slot : std::as_const(_images))
        slot->disconnect(); // views hear nothing more
}

void StillCache::_pump()
{
    // One fetch per channel at a time: a newer version asked for meanwhile waits in the queue, so
    // two replies for one channel never race.
    while (_inFlight < kMaxInFlight && !_disposed) {
        // From the front each time: a fetch that ends at once pumps (and edits the queue) itself.
        const auto next = std::find_if(_queue.begin(), _queue.end(), [this](const QString &id) {
            return !_running.contains(id);
        });
        if (next == _queue.end())
            break;
        QString channelId = std::move(*next);
        _queue.erase(next);
        ++_inFlight;
        _running.insert(channelId);
        _fetch(std::move(channelId));
    }
}

QCoro::Task<> StillCache::_fetch(QString channelId)
{
    QPointer<StillCache> self(this);
    try {
        const auto still = co_await _api->getStill(channelId);
        if (!self)
            co_return;
        const auto held = _held.constFind(channelId);
        // Never backwards: an answer older than the picture held changes nothing.
        if (!_disposed && (held == _held.constEnd() || still->still_version() >= *held)) {
            _held.insert(channelId, still->still_version());
            if (!still->jpeg().empty()) {
                if (StillSlot *slot = _images.value(channelId))
                    slot->setJpeg(QByteArray(still->jpeg().data(), qsizetype(still->jpeg().size())));
            }
        }
        if (!_disposed && _held.value(channelId) >= _wanted.value(channelId, 0))
            _wanted.remove(channelId);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        _wanted.remove(channelId); // silent: the next ensure of this version tries again
    }
    _running.remove(channelId);
    --_inFlight;
    _pump();
}

} // namespace corvane::state
