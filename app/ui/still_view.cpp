/*
 * Keeps one channel's picture ready to draw and repaints a widget when it changes. Compressed
 * bytes come from a slot of the portal's still cache; a change of that slot, or a place that grew,
 * starts a decode on the global thread pool. The result is queued back to the application's thread
 * and replaces the image there.
 */
#include "ui/still_view.h"

#include "state/portal.h"
#include "state/still_cache.h"
#include "theme/corvane_theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>

#include <cmath>

namespace corvane::ui {
namespace {

// Reads the JPEG at the smallest size that still covers `target`; JPEG decoders scale while
// decoding, so a thumbnail never costs a full-size image.
QImage decodeCovering(const QByteArray &jpeg, const QSize &target)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // A 1600x800 JPEG and a 300x200 target ask for 400x200: the height fits and the width
    // overshoots. If the reader cannot tell the size, the image is read unscaled.
    if (full.isValid() && !target.isEmpty())
        reader.setScaledSize(full.scaled(target, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

// ---- StillPicture

StillPicture::StillPicture(state::Portal *portal, QObject *parent)
    : QObject(parent)
    , _portal(portal)
{}

void StillPicture::setChannel(api::Shared<care::Channel> channel)
{
    const bool sameChannel = _channel && channel && _channel->id() == channel->id();
    _channel = std::move(channel);
    if (!_portal || !_channel)
        return;
    const QString id = QString::fromStdString(_channel->id());
    // A newer record of the same channel keeps its slot and picture. Listening starts before
    // ensure(), so a change signalled during that call is heard.
    if (!sameChannel)
        listenTo(id);
    _portal->stills()->ensure(id, _channel->still_version());
}

void StillPicture::setPlace(const QSize &size, qreal devicePixelRatio)
{
    // _decodedFor starts as -1 by -1, so the first real place counts as outgrown. After a decode
    // for 400x300, a place of 300x200 changes nothing, but 300x310 decodes again because one side
    // grew.
    const bool outgrown = size.width() > _decodedFor.width()
                          || size.height() > _decodedFor.height();
    const bool sharper = devicePixelRatio > _dpr;
    _size = size;
    _dpr = devicePixelRatio;
    // Shrinking just crops more.
    if (outgrown || sharper)
        decode();
}

void StillPicture::listenTo(const QString &channelId)
{
    if (_slot)
        disconnect(_slot, nullptr, this, nullptr);
    _slot = _portal->stills()->listenable(channelId);
    connect(_slot, &state::StillSlot::changed, this, &StillPicture::decode);
    if (!_image.isNull() || _undecodable) {
        _image = QImage();
        _undecodable = false;
        ++_version;
        emit changed();
    }
    decode();
}

void StillPicture::decode()
{
    if (!_slot || _slot->jpeg().isEmpty() || _size.isEmpty())
        return;
    const int generation = ++_generation;
    const QSize target = _size * _dpr;
    _decodedFor = _size;
    // The object can be deleted while the worker decodes, so the worker uses only its captured
    // copies, and the pointer is tested back on the application's thread.
    QPointer<StillPicture> self(this);
    QThreadPool::globalInstance()->start([self, generation, target, jpeg = _slot->jpeg()] {
        QImage image = decodeCovering(jpeg, target);
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, image = std::move(image)]() mutable {
                if (self)
                    self->showDecoded(generation, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

void StillPicture::showDecoded(int generation, QImage image)
{
    // Pool tasks can finish out of order: if decode 5 ends after decode 6 was started, its result
    // is dropped.
    if (generation != _generation)
        return;
    // A failed decode leaves an earlier image in place, and paint() goes on drawing it.
    _undecodable = image.isNull();
    if (!image.isNull()) {
        image.setDevicePixelRatio(_dpr);
        _image = std::move(image);
    }
    ++_version;
    emit changed();
}

void StillPicture::paint(QPainter &painter, const QRectF &box, const CorvanePalette &palette) const
{
    if (_image.isNull()) {
        if (!_undecodable)
            painter.fillRect(box, palette.stillPlaceholder);
        return;
    }
    // Cover: scale to fill, crop what does not fit, centred.
    const QSizeF source = _image.deviceIndependentSize();
    // A 400x200 image in a 100x100 box gives covering 200x100 and scale 0.5, so shown is 200x200
    // and the crop starts at x 100.
    const QSizeF covering = source.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const qreal scale = covering.width() / source.width();
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF sourceRect(QPointF((source.width() - shown.width()) / 2,
                                    (source.height() - shown.height()) / 2),
                            shown);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = _image.devicePixelRatio();
    // The source rectangle is in image pixels, hence the multiplication by the ratio.
    painter.drawImage(box, _image, QRectF(sourceRect.topLeft() * dpr, sourceRect.size() * dpr));
    painter.restore();
}

// ---- StillView

StillView::StillView(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent)
    : QWidget(parent)
    , _picture(new StillPicture(portal, this))
{
    connect(_picture, &StillPicture::changed, this, qOverload<>(&QWidget::update));
    _picture->setChannel(std::move(channel));
}

void StillView::resizeEvent(QResizeEvent *)
{
    _picture->setPlace(size(), devicePixelRatio());
}

void StillView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _picture->paint(painter, QRectF(rect()), CorvaneTheme::of(this));
}

} // namespace corvane::ui
