#pragma once

#include "api/care_api.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <optional>

namespace corvane::state {

// One channel's latest picture (JPEG bytes), shared by every view of that channel. The bytes may
// be released while nobody shows the channel; `serial()` tells one set of bytes from the next.
class StillSlot : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QByteArray &jpeg() const { return _jpeg; }
    quint64 serial() const { return _serial; }
    void setJpeg(QByteArray jpeg, quint64 serial)
    {
        _jpeg = std::move(jpeg);
        _serial = serial;
        emit changed();
    }

signals:
    void changed();        // new bytes
    void pictureDecoded(); // a decoded picture of the current bytes is ready in the cache

private:
    friend class StillCache;
    QByteArray _jpeg;
    quint64 _serial = 0;
};

// Fetches the channel pictures the screens ask for, at most four at a time, in first-asked
// order, and again only when a newer version is asked for (or its bytes were released). It also
// decodes them off the GUI thread, at the size of the place that shows them.
//
// What it holds stays bounded by what is shown: the bytes and decoded pictures of the channels
// that views hold (`retain`) or that the mosaic is about to show (`prepare`), and the bytes of
// the most recently released channels up to kSpareBytes and kSparePictures. Older released
// bytes are dropped and fetched again when a view asks for the channel once more.
class StillCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxInFlight = 4;
    // Bytes of pictures nobody shows any more, kept so that scrolling back finds them without a
    // fetch: a few screens of a large mosaic. Bounded both in bytes and in pictures: small
    // thumbnails would otherwise keep most of a large network (with a slot each).
    static constexpr qsizetype kSpareBytes = 2 * 1024 * 1024;
    static constexpr qsizetype kSparePictures = 256;
    // At most this many channels are prepared ahead of being shown (a few rows of the widest
    // mosaic); each decoded picture costs its width x height x 4 bytes.
    static constexpr int kMaxAhead = 64;
    // Decodes handed to the worker at once, as one batch; the rest wait in first-asked order.
    static constexpr int kDecodesAtOnce = 8;

    // A channel about to be shown: its id, the version its record names and the size of its
    // place in device pixels (none: fetched but not decoded yet).
    struct Want {
        QString channelId;
        qint64 version = 0;
        QSize pixels;
    };

    explicit StillCache(api::CareApi *api, QObject *parent = nullptr);
    ~StillCache() override;

    StillSlot *listenable(const QString &channelId);
    void ensure(const QString &channelId, qint64 version);
    void invalidate();
    void dispose();

    // A view shows the channel: its bytes and decoded picture stay until the last view releases
    // it. Released, its decoded picture goes at once and its bytes join the spare ones.
    void retain(const QString &channelId);
    void release(const QString &channelId);

    // The channels about to come into view, nearest first (at most kMaxAhead are taken): fetched
    // when missing and decoded off the GUI thread, so their first frame has the picture. Replaces
    // the previous set; channels that left it are released.
    void prepare(const QList<Want> &wants);

    // The decoded picture of the channel's current bytes at `pixels`: none while it is not
    // decoded, a null image when the bytes are not a picture.
    std::optional<QImage> picture(const QString &channelId, const QSize &pixels) const;
    // Asks for the picture at `pixels` off the GUI thread; the slot's pictureDecoded() tells when
    // it is ready. Nothing happens while the channel has no bytes.
    void decode(const QString &channelId, const QSize &pixels);
    // Decodes now, on this thread, when the bytes are held (none otherwise); a null image when
    // they are not a picture.
    std::optional<QImage> decodeNow(const QString &channelId, const QSize &pixels);

    // The size in device pixels of a place `size` wide and high at `devicePixelRatio`.
    static QSize pixelsFor(const QSize &size, qreal devicePixelRatio);
    // Reads `jpeg` scaled to cover `pixels` and cropped to it, centred; a null image when the
    // bytes are not a picture.
    static QImage decodeCovering(const QByteArray &jpeg, const QSize &pixels);

    int inFlight() const { return _inFlight; }
    qsizetype queued() const { return qsizetype(_queue.size()); }
    // What is held now, for tests and benchmarks.
    qsizetype heldPictures() const;
    qsizetype heldBytes() const;
    qsizetype spareBytes() const { return _spareBytes; }
    qsizetype sparePictures() const { return _spare.size(); }
    qsizetype decodesPending() const { return qsizetype(_decodeQueue.size()) + _decoding.size(); }
    qsizetype decodedPictures() const { return _decoded.size(); }
    qsizetype retained() const { return _pins.size(); }

private:
    struct Decoded {
        QSize pixels;
        quint64 serial = 0;
        QImage image;
    };
    struct DecodeJob {
        QString channelId;
        QSize pixels;
        bool operator==(const DecodeJob &) const = default;
    };

    void _pump();
    QCoro::Task<> _fetch(QString channelId);
    void _store(const QString &channelId, QByteArray jpeg);
    void _pin(const QString &channelId);
    void _unpin(const QString &channelId);
    void _trimSpare();
    void _pumpDecodes();
    void _onDecoded(const DecodeJob &job, quint64 serial, QImage image);
    bool _decodePending(const QString &channelId, const QSize &pixels) const;

    api::CareApi *_api;
    QHash<QString, StillSlot *> _images; // children
    QHash<QString, qint64> _held;
    QHash<QString, qint64> _seen; // newest version stored, kept when its bytes are released
    QHash<QString, qint64> _wanted;
    std::deque<QString> _queue;
    QSet<QString> _running; // channels with a fetch in flight
    int _inFlight = 0;
    bool _disposed = false;
    quint64 _nextSerial = 0;

    QHash<QString, int> _pins; // views (and the prepared set) holding each channel
    QList<QString> _spare;     // released channels with bytes, oldest first
    qsizetype _spareBytes = 0;
    QHash<QString, Decoded> _decoded; // only for pinned channels
    QHash<QString, QSize> _prepared;  // the channels about to be shown, with their place's size
    std::deque<DecodeJob> _decodeQueue;
    QList<DecodeJob> _decoding; // the batch handed to the worker
    QThreadPool _worker;        // one thread: the GUI thread keeps a core to itself
};

} // namespace corvane::state
