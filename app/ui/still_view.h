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

// One channel's latest picture from the portal's still cache, decoded off the GUI thread at the
// smallest size that covers the place it is shown in. The old picture stays until the new one is
// ready; another channel starts from no picture.
class StillPicture : public QObject {
    Q_OBJECT
public:
    explicit StillPicture(state::Portal *portal, QObject *parent = nullptr);

    // A newer record of the same (or another) channel: asks the cache for its picture.
    void setChannel(api::Shared<care::Channel> channel);
    // The place's size in device-independent pixels; decodes again only when it outgrew the picture.
    void setPlace(const QSize &size, qreal devicePixelRatio);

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
    void decode();
    void showDecoded(int generation, QImage image);

    QPointer<state::Portal> _portal;
    api::Shared<care::Channel> _channel;
    QPointer<state::StillSlot> _slot;
    QImage _image; // decoded and scaled to cover the size it was decoded for
    QSize _size;   // the place, device-independent
    qreal _dpr = 1;
    QSize _decodedFor;
    bool _undecodable = false;
    int _generation = 0; // newer decodes win
    quint64 _version = 0;
};

// A widget showing one channel's StillPicture; the channel sheet uses it.
class StillView : public QWidget {
    Q_OBJECT
public:
    StillView(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent = nullptr);

    void setChannel(api::Shared<care::Channel> channel)
    {
        _picture->setChannel(std::move(channel));
    }
    bool hasPicture() const { return _picture->hasPicture(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    StillPicture *_picture;
};

} // namespace corvane::ui
