#include "ui/still_view.h"

#include "state/portal.h"
#include "state/still_cache.h"
#include "theme/corvane_theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QThreadPool>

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
    if (full.isValid() && !target.isEmpty())
        reader.setScaledSize(full.scaled(target, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

StillView::StillView(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent)
    : QWidget(parent), _portal(portal)
{
    setChannel(std::move(channel));
}

void StillView::setChannel(api::Shared<care::Channel> channel)
{
    const bool sameChannel = _channel && channel && _channel->id() == channel->id();
    _channel = std::move(channel);
    if (!_portal || !_channel)
        return;
    const QString id = QString::fromStdString(_channel->id());
    if (!sameChannel)
        listenTo(id);
    _portal->stills()->ensure(id, _channel->still_version());
}

void StillView::listenTo(const QString &channelId)
{
    if (_slot)
        disconnect(_slot, nullptr, this, nullptr);
    _slot = _portal->stills()->listenable(channelId);
    connect(_slot, &state::StillSlot::changed, this, &StillView::decode);
    _image = QImage();
    _undecodable = false;
    decode();
}

void StillView::decode()
{
    if (!_slot || _slot->jpeg().isEmpty() || size().isEmpty())
        return;
    const int generation = ++_generation;
    const QSize target = size() * devicePixelRatio();
    _decodedFor = size();
    QPointer<StillView> self(this);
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

void StillView::showDecoded(int generation, QImage image)
{
    if (generation != _generation)
        return;
    _undecodable = image.isNull();
    if (!image.isNull()) {
        image.setDevicePixelRatio(devicePixelRatio());
        _image = std::move(image);
    }
    update();
}

void StillView::resizeEvent(QResizeEvent *)
{
    // Decode again only when the view outgrew the picture; shrinking just crops more.
    if (width() > _decodedFor.width() || height() > _decodedFor.height())
        decode();
}

void StillView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool dark = CorvaneTheme::brightness() == CorvaneBrightness::Dark;
    if (_image.isNull()) {
        if (!_undecodable)
            painter.fillRect(rect(), dark ? QColor(0xFF3A3A3C) : QColor(0xFFD1D1D6));
        return;
    }
    // Cover: scale to fill, crop what does not fit, centred.
    const QSizeF source = _image.deviceIndependentSize();
    const QSizeF covering = source.scaled(size(), Qt::KeepAspectRatioByExpanding);
    const qreal scale = covering.width() / source.width();
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF sourceRect(QPointF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2),
                            shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = _image.devicePixelRatio();
    painter.drawImage(QRectF(rect()), _image,
                      QRectF(sourceRect.topLeft() * dpr, sourceRect.size() * dpr));
}

} // namespace corvane::ui
