#pragma once

#include "api/care_api.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <deque>

namespace corvane::state {

// One channel's latest picture (JPEG bytes), shared by every view of that channel.
class StillSlot : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QByteArray &jpeg() const { return _jpeg; }
    void setJpeg(QByteArray jpeg)
    {
        _jpeg = std::move(jpeg);
        emit changed();
    }

signals:
    void changed();

private:
    QByteArray _jpeg;
};

// Fetches the channel pictures the screens ask for, at most four at a time, in first-asked
// order, and again only when a newer version is asked for.
class StillCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxInFlight = 4;

    explicit StillCache(api::CareApi *api, QObject *parent = nullptr);

    StillSlot *listenable(const QString &channelId);
    void ensure(const QString &channelId, qint64 version);
    void invalidate();
    void dispose();

    int inFlight() const { return _inFlight; }
    qsizetype queued() const { return qsizetype(_queue.size()); }

private:
    void _pump();
    QCoro::Task<> _fetch(QString channelId);

    api::CareApi *_api;
    QHash<QString, StillSlot *> _images; // children; never removed while the cache lives
    QHash<QString, qint64> _held;
    QHash<QString, qint64> _wanted;
    std::deque<QString> _queue;
    QSet<QString> _running; // channels with a fetch in flight
    int _inFlight = 0;
    bool _disposed = false;
};

} // namespace corvane::state
