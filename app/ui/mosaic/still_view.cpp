/*
 * Keeps one channel's picture ready for the place it is drawn in and paints it. A new record or
 * place leads to a request to the cache at that place's pixels, and the slot's signals lead back
 * to take(), which adopts the picture and announces it. Painting calls prepareToPaint() first, so
 * that paint() can stay const and draw what is held. The widget at the end passes on its record,
 * size and visibility.
 */
#include "ui/mosaic/still_view.h"

#include "state/portal.h"
#include "state/still_cache.h"
#include "theme/corvane_theme.h"

#include <QPainter>

namespace corvane::ui {

// ---- StillPicture

StillPicture::StillPicture(state::Portal *portal, QObject *parent)
    : QObject(parent)
    , _portal(portal)
{}

StillPicture::~StillPicture()
{
    release();
}

void StillPicture::setChannel(api::Shared<care::Channel> channel)
{
    _channel = std::move(channel);
    if (!_portal || !_channel)
        return;
    const QString id = QString::fromStdString(_channel->id());
    // A newer record of the same id keeps the slot and the picture. After release() the id is
    // empty, so the same channel counts as new here and is taken up again.
    if (id != _channelId)
        listenTo(id);
    _portal->stills()->ensure(id, _channel->still_version());
}

void StillPicture::setPlace(const QSize &size, qreal devicePixelRatio)
{
    if (size == _size && devicePixelRatio == _dpr)
        return;
    _size = size;
    _dpr = devicePixelRatio;
    refresh(); // until then the picture is scaled to the new place
}

QSize StillPicture::target() const
{
    return state::StillCache::pixelsFor(_size, _dpr);
}

void StillPicture::listenTo(const QString &channelId)
{
    // Must come before the new id is stored: release() gives back the hold on whatever _channelId
    // names.
    release();
    _channelId = channelId;
    state::StillCache *stills = _portal->stills();
    stills->retain(channelId);
    _slot = stills->listenable(channelId);
    connect(_slot, &state::StillSlot::changed, this, &StillPicture::refresh);
    // Only take(): a decode finished for some other size must not start another one from here.
    connect(_slot, &state::StillSlot::pictureDecoded, this, [this] { take(); });
    refresh();
    emit changed(); // another channel: its picture, or none yet
}

void StillPicture::release()
{
    // An empty id means no hold, so hiding the view and then destroying it releases just once.
    if (_channelId.isEmpty())
        return;
    if (_slot)
        disconnect(_slot, nullptr, this, nullptr);
    if (_portal)
        _portal->stills()->release(_channelId);
    _channelId.clear();
    _slot = nullptr;
    _image = QImage();
    _serial = 0;
    _pixels = QSize();
    _undecodable = false;
    ++_version;
}

void StillPicture::refresh()
{
    // New bytes or a new place: the cache's picture when it has it, else one is decoded off the
    // GUI thread while the old one stays.
    if (_channelId.isEmpty() || !_portal || _size.isEmpty() || take())
        return;
    _portal->stills()->decode(_channelId, target());
}

// True whenever the cache has a picture for this place, even one already shown; show() runs just
// for other bytes or another size, so a repeated signal causes no repaint.
bool StillPicture::take(bool notify)
{
    if (_channelId.isEmpty() || !_portal || !_slot)
        return false;
    const QSize pixels = target();
    const std::optional<QImage> ready = _portal->stills()->picture(_channelId, pixels);
    if (!ready)
        return false;
    if (_slot->serial() != _serial || pixels != _pixels)
        show(*ready, _slot->serial(), pixels, notify);
    return true;
}

void StillPicture::show(const QImage &image, quint64 serial, const QSize &pixels, bool notify)
{
    _serial = serial;
    _pixels = pixels;
    // A null image means the bytes could not be decoded. The earlier picture then stays, while the
    // serial and size are recorded so that the same failure is not taken again.
    _undecodable = image.isNull();
    if (!image.isNull())
        _image = image; // shared with the cache, not copied
    ++_version;
    if (notify)
        emit changed();
}

void StillPicture::prepareToPaint()
{
    // A picture of an older size is good enough to scale, so decoding on the GUI thread is kept
    // for when there is none at all.
    if (!_image.isNull() || _undecodable || _channelId.isEmpty() || !_portal || !_slot
        || _slot->jpeg().isEmpty() || _size.isEmpty() || take(false))
        return;
    const QSize pixels = target();
    if (const auto image = _portal->stills()->decodeNow(_channelId, pixels))
        show(*image, _slot->serial(), pixels, false); // being painted: no repaint asked for
}

void StillPicture::paint(QPainter &painter, const QRectF &box, const CorvanePalette &palette) const
{
    if (_image.isNull()) {
        if (!_undecodable)
            painter.fillRect(box, palette.stillPlaceholder);
        return;
    }
    const QSizeF source = _image.size(); // device pixels
    if (_image.size() == state::StillCache::pixelsFor(box.size().toSize(), _dpr)) {
        // Decoded for this place: drawn as it is.
        painter.drawImage(box, _image, QRectF(QPointF(0, 0), source));
        return;
    }
    // Cover: scale to fill, crop what does not fit, centred.
    const QSizeF covering = source.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A 640x480 picture in a 320x180 box covers it at 320x240, so scale is 0.5 and the part shown
    // is 640x360, starting 60 down from the top.
    const qreal scale = covering.width() / source.width();
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF sourceRect(QPointF((source.width() - shown.width()) / 2,
                                    (source.height() - shown.height()) / 2),
                            shown);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, _image, sourceRect);
    painter.restore();
}

// ---- StillView

StillView::StillView(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent)
    : QWidget(parent)
    , _picture(new StillPicture(portal, this))
{
    connect(_picture, &StillPicture::changed, this, qOverload<>(&QWidget::update));
    setChannel(std::move(channel));
}

void StillView::setChannel(api::Shared<care::Channel> channel)
{
    _channel = std::move(channel);
    _picture->setChannel(_channel);
}

void StillView::resizeEvent(QResizeEvent *)
{
    _picture->setPlace(size(), devicePixelRatio());
}

void StillView::hideEvent(QHideEvent *)
{
    _picture->release();
}

// release() cleared the id but kept the place, so this holds the channel again and asks for a
// picture at the size last set.
void StillView::showEvent(QShowEvent *)
{
    _picture->setChannel(_channel);
}

void StillView::paintEvent(QPaintEvent *)
{
    _picture->prepareToPaint();
    QPainter painter(this);
    _picture->paint(painter, QRectF(rect()), CorvaneTheme::of(this));
}

} // namespace corvane::ui
