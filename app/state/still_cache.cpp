#include "state/still_cache.h"

#include "state/heap_trim.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace corvane::state {

StillCache::StillCache(api::CareApi *api, QObject *parent)
    : QObject(parent)
    , _api(api)
{
    _worker.setMaxThreadCount(1);
}

StillCache::~StillCache()
{
    // Decodes still queued are dropped; a running one finishes and its result finds no cache.
    _worker.clear();
}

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
    _seen.clear();
    _wanted.clear();
}

void StillCache::dispose()
{
    _disposed = true;
    _queue.clear();
    _decodeQueue.clear();
    _worker.clear();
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
        // Never backwards: an answer older than the picture held (or last held, when its bytes
        // were released since) changes nothing.
        const qint64 newest = std::max(_held.value(channelId, 0), _seen.value(channelId, 0));
        const bool known = _held.contains(channelId) || _seen.contains(channelId);
        if (!_disposed && (!known || still->still_version() >= newest)) {
            _held.insert(channelId, still->still_version());
            if (!still->jpeg().empty())
                _store(channelId, QByteArray(still->jpeg().data(), qsizetype(still->jpeg().size())));
        }
        // Bytes dropped at once (more than the spare room, and nobody shows the channel any
        // more) satisfy no want: the next ensure of the same version fetches again.
        if (!_disposed
            && (!_images.contains(channelId)
                || _held.value(channelId) >= _wanted.value(channelId, 0)))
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

void StillCache::_store(const QString &channelId, QByteArray jpeg)
{
    StillSlot *slot = listenable(channelId);
    const bool spare = _spare.removeOne(channelId);
    if (spare)
        _spareBytes -= slot->jpeg().size();
    _decoded.remove(channelId); // of the old bytes; views keep showing theirs until the new one
    slot->setJpeg(std::move(jpeg), ++_nextSerial);
    if (!_pins.contains(channelId)) {
        // Nobody shows it (any more): kept among the spare bytes.
        _spare.append(channelId);
        _spareBytes += slot->jpeg().size();
        _trimSpare();
        return;
    }
    if (auto prepared = _prepared.constFind(channelId); prepared != _prepared.constEnd())
        decode(channelId, *prepared);
}

void StillCache::retain(const QString &channelId)
{
    _pin(channelId);
}

void StillCache::release(const QString &channelId)
{
    _unpin(channelId);
}

void StillCache::_pin(const QString &channelId)
{
    if (++_pins[channelId] > 1)
        return;
    if (_spare.removeOne(channelId))
        _spareBytes -= _images.value(channelId)->jpeg().size();
}

void StillCache::_unpin(const QString &channelId)
{
    auto pin = _pins.find(channelId);
    if (pin == _pins.end() || --*pin > 0)
        return;
    _pins.erase(pin);
    if (_decoded.remove(channelId))
        trimHeapSoon(); // its picture (and the tile's drawing of it) went back to the heap
    // A fetch that has not started and that nobody waits for any more is dropped; a running one
    // ends among the spare bytes.
    if (auto queued = std::find(_queue.begin(), _queue.end(), channelId); queued != _queue.end()) {
        _queue.erase(queued);
        _wanted.remove(channelId);
    }
    StillSlot *slot = _images.value(channelId);
    if (!slot || slot->jpeg().isEmpty())
        return;
    _spare.append(channelId);
    _spareBytes += slot->jpeg().size();
    _trimSpare();
}

void StillCache::_trimSpare()
{
    while ((_spareBytes > kSpareBytes || _spare.size() > kSparePictures) && !_spare.isEmpty()) {
        const QString channelId = _spare.takeFirst();
        StillSlot *slot = _images.take(channelId);
        _spareBytes -= slot->jpeg().size();
        // Its version is remembered, so a later answer can never bring back an older picture;
        // without a held version the next ensure fetches it again.
        if (auto held = _held.constFind(channelId); held != _held.constEnd()) {
            _seen.insert(channelId, std::max(*held, _seen.value(channelId, 0)));
            _held.erase(held);
        }
        // Nor may a want outlive the bytes: unless a fetch for it is on its way, the next ensure
        // of the same version fetches again.
        if (!_running.contains(channelId)
            && std::find(_queue.begin(), _queue.end(), channelId) == _queue.end())
            _wanted.remove(channelId);
        slot->disconnect();
        slot->deleteLater();
    }
}

void StillCache::prepare(const QList<Want> &wants)
{
    if (_disposed)
        return;
    const QList<Want> taken = wants.first(std::min<qsizetype>(wants.size(), kMaxAhead));
    QHash<QString, QSize> next;
    next.reserve(taken.size());
    for (const Want &want : taken) {
        if (next.contains(want.channelId))
            continue;
        next.insert(want.channelId, want.pixels);
        if (!_prepared.contains(want.channelId))
            _pin(want.channelId);
    }
    const QHash<QString, QSize> previous = std::exchange(_prepared, next);
    for (auto it = previous.constBegin(); it != previous.constEnd(); ++it)
        if (!_prepared.contains(it.key()))
            _unpin(it.key());
    for (const Want &want : taken) {
        ensure(want.channelId, want.version);
        decode(want.channelId, want.pixels);
    }
}

std::optional<QImage> StillCache::picture(const QString &channelId, const QSize &pixels) const
{
    const auto decoded = _decoded.constFind(channelId);
    const StillSlot *slot = _images.value(channelId);
    if (decoded == _decoded.constEnd() || !slot || decoded->serial != slot->serial()
        || decoded->pixels != pixels)
        return std::nullopt;
    return decoded->image;
}

bool StillCache::_decodePending(const QString &channelId, const QSize &pixels) const
{
    const DecodeJob job{channelId, pixels};
    return _decoding.contains(job)
           || std::find(_decodeQueue.begin(), _decodeQueue.end(), job) != _decodeQueue.end();
}

void StillCache::decode(const QString &channelId, const QSize &pixels)
{
    if (_disposed || pixels.isEmpty())
        return;
    const StillSlot *slot = _images.value(channelId);
    if (!slot || slot->jpeg().isEmpty() || picture(channelId, pixels)
        || _decodePending(channelId, pixels))
        return;
    _decodeQueue.push_back({channelId, pixels});
    _pumpDecodes();
}

std::optional<QImage> StillCache::decodeNow(const QString &channelId, const QSize &pixels)
{
    if (auto ready = picture(channelId, pixels))
        return ready;
    const StillSlot *slot = _images.value(channelId);
    if (!slot || slot->jpeg().isEmpty())
        return std::nullopt;
    QImage image = decodeCovering(slot->jpeg(), pixels);
    if (_pins.contains(channelId))
        _decoded.insert(channelId, {pixels, slot->serial(), image});
    return image;
}

void StillCache::_pumpDecodes()
{
    // One batch at a time: the worker is woken once for several pictures.
    if (!_decoding.isEmpty() || _disposed)
        return;
    QList<std::pair<DecodeJob, QByteArray>> batch;
    QList<quint64> serials;
    while (batch.size() < kDecodesAtOnce && !_decodeQueue.empty()) {
        DecodeJob job = std::move(_decodeQueue.front());
        _decodeQueue.pop_front();
        // Asked for earlier and no longer needed: shown by nobody, decoded meanwhile, or gone.
        const StillSlot *slot = _images.value(job.channelId);
        if (!slot || slot->jpeg().isEmpty() || !_pins.contains(job.channelId)
            || picture(job.channelId, job.pixels))
            continue;
        _decoding.append(job);
        serials.append(slot->serial());
        batch.append({std::move(job), slot->jpeg()});
    }
    if (batch.isEmpty())
        return;
    // The worker gets copies (shared bytes, counted atomically) and touches no QObject; each
    // result comes back queued through the application object and is dropped when the cache is
    // gone.
    QPointer<StillCache> self(this);
    _worker.start([self, batch = std::move(batch), serials = std::move(serials)] {
        for (qsizetype i = 0; i < batch.size(); ++i) {
            QImage image = decodeCovering(batch[i].second, batch[i].first.pixels);
            QMetaObject::invokeMethod(
                qApp,
                [self, job = batch[i].first, serial = serials[i],
                 image = std::move(image)]() mutable {
                    if (self)
                        self->_onDecoded(job, serial, std::move(image));
                },
                Qt::QueuedConnection);
        }
    });
}

void StillCache::_onDecoded(const DecodeJob &job, quint64 serial, QImage image)
{
    _decoding.removeOne(job);
    StillSlot *slot = _images.value(job.channelId);
    const bool wanted = !_disposed && slot && _pins.contains(job.channelId);
    if (wanted && slot->serial() == serial) {
        _decoded.insert(job.channelId, {job.pixels, serial, std::move(image)});
        emit slot->pictureDecoded();
    } else if (wanted && !slot->jpeg().isEmpty()) {
        // Newer bytes came meanwhile (their request found this one pending): decode those.
        _decodeQueue.push_back(job);
    }
    _pumpDecodes();
}

QSize StillCache::pixelsFor(const QSize &size, qreal devicePixelRatio)
{
    return {int(std::ceil(size.width() * devicePixelRatio)),
            int(std::ceil(size.height() * devicePixelRatio))};
}

QImage StillCache::decodeCovering(const QByteArray &jpeg, const QSize &pixels)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    // Named, the JPEG reader is the only image plug-in loaded; unnamed, Qt loads every plug-in
    // (and its libraries) to ask which one reads the bytes. Anything else is still recognised.
    static const QByteArray jpegStart("\xff\xd8\xff", 3);
    QImageReader reader(&buffer);
    if (jpeg.startsWith(jpegStart)) {
        reader.setFormat(QByteArrayLiteral("jpeg"));
        reader.setAutoDetectImageFormat(false);
    }
    const QSize full = reader.size();
    if (full.isValid() && !pixels.isEmpty()) {
        // JPEG decoders scale while decoding, so a thumbnail never costs a full-size image; the
        // crop leaves exactly the place's pixels, ready to be drawn without scaling.
        const QSize covering = full.scaled(pixels, Qt::KeepAspectRatioByExpanding);
        reader.setScaledSize(covering);
        reader.setScaledClipRect(QRect(QPoint((covering.width() - pixels.width()) / 2,
                                              (covering.height() - pixels.height()) / 2),
                                       pixels));
    }
    return reader.read();
}

qsizetype StillCache::heldPictures() const
{
    return std::count_if(_images.cbegin(), _images.cend(),
                         [](const StillSlot *slot) { return !slot->jpeg().isEmpty(); });
}

qsizetype StillCache::heldBytes() const
{
    qsizetype bytes = 0;
    for (const StillSlot *slot : _images)
        bytes += slot->jpeg().size();
    return bytes;
}

} // namespace corvane::state
