#pragma once

#include "api/records.h"
#include "theme/corvane_palette.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace corvane::state {
class Portal;
class StillSlot;
} // namespace corvane::state

namespace corvane::ui {

// One channel's latest picture from the portal's still cache, decoded by the cache off the GUI
// thread at exactly the size of the place it is shown in. The old picture stays until the new one
// is ready; another channel starts from no picture. While it shows a channel it holds it in the
// cache (its bytes and decoded picture stay); release() lets go of both.
class StillPicture : public QObject {
    Q_OBJECT
public:
    explicit StillPicture(state::Portal *portal, QObject *parent = nullptr);
    ~StillPicture() override;

    // A newer record of the same (or another) channel: asks the cache for its picture.
    void setChannel(api::Shared<care::Channel> channel);
    // The place's size in device-independent pixels; a picture for the new size is decoded.
    void setPlace(const QSize &size, qreal devicePixelRatio);
    // Lets go of the channel and its picture (the view was hidden); setChannel takes it up again.
    void release();
    // Call before painting: a picture whose bytes are held but not decoded yet is decoded now,
    // so that a picture already fetched is never drawn as the placeholder.
    void prepareToPaint();

    bool hasPicture() const { return !_image.isNull(); }
    bool isUndecodable() const { return _undecodable; }
    const QImage &image() const { return _image; }
    // Grows with every change of what paint() draws, so a cached drawing knows when it is stale.
    quint64 version() const { return _version; }

    // Draws the picture covering `box`, cropped and centred; a box in the palette's
    // stillPlaceholder while there is none, nothing when the picture cannot be decoded.
    void paint(QPainter &painter, const QRectF &box, const CorvanePalette &palette) const;

signals:
    void changed();

private:
    void listenTo(const QString &channelId);
    void refresh();
    bool take(bool notify = true);
    void show(const QImage &image, quint64 serial, const QSize &pixels, bool notify);
    QSize target() const;

    QPointer<state::Portal> _portal;
    api::Shared<care::Channel> _channel;
    QString _channelId; // held in the cache; empty when released
    QPointer<state::StillSlot> _slot;
    QImage _image;       // decoded for _pixels, cropped to cover it
    quint64 _serial = 0; // of the bytes _image came from
    QSize _pixels;
    QSize _size; // the place, device-independent
    qreal _dpr = 1;
    bool _undecodable = false;
    quint64 _version = 0;
};

// A widget showing one channel's StillPicture; the channel sheet uses it.
class StillView : public QWidget {
    Q_OBJECT
public:
    StillView(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent = nullptr);

    void setChannel(api::Shared<care::Channel> channel);
    bool hasPicture() const { return _picture->hasPicture(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    StillPicture *_picture;
    api::Shared<care::Channel> _channel;
};

} // namespace corvane::ui
