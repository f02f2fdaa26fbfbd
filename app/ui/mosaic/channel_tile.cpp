#include "ui/mosaic/channel_tile.h"

#include "state/portal.h"
#include "controls/corvane_paint.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "ui/common/health_text.h"
#include "ui/common/text_format.h"
#include "ui/mosaic/still_view.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace corvane::ui {

namespace {

constexpr qreal kOutlineWidth = 1;
constexpr qreal kAlarmWidth = 3; // degraded and off-air frames
constexpr qreal kDashedWidth = 2;
constexpr qreal kChipRadius = 8;
constexpr int kChipPadX = 6;
constexpr int kChipPadY = 2;
constexpr int kChipInset = 6; // from the tile's edges
constexpr int kCaptionPadX = 8;
constexpr int kCaptionPadTop = 14; // room for the gradient above the text
constexpr int kCaptionPadBottom = 6;
constexpr double kCaptionShade = 0.7; // black at the bottom of the gradient
constexpr qreal kAttentionWidth = 6;  // the wall's ring, over the frame

} // namespace

TileFrame tileFrameFor(const care::Channel &channel)
{
    if (!channel.active())
        return TileFrame::Plain;
    switch (channel.health()) {
    case care::HEALTH_OK:
        return TileFrame::Plain;
    case care::HEALTH_DEGRADED:
        return TileFrame::Degraded;
    case care::HEALTH_OFF_AIR:
        return TileFrame::OffAir;
    default:
        return TileFrame::Unknown;
    }
}

// ---- DashedBorderPainter

QList<QPair<qreal, qreal>> DashedBorderPainter::spans(qreal length)
{
    QList<QPair<qreal, qreal>> result;
    for (qreal a = 0; a < length; a += kDash + kGap)
        result.append({a, std::min(a + kDash, length)});
    return result;
}

QPainterPath DashedBorderPainter::outline(const QSizeF &size) const
{
    QPainterPath path;
    const qreal inset = width / 2;
    path.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset), radius,
                        radius);
    return path;
}

QPainterPath DashedBorderPainter::dashes(const QPainterPath &outline)
{
    // Walk the flattened outline once, cutting it at the span boundaries.
    QPainterPath result;
    for (const QPolygonF &polygon : outline.toSubpathPolygons()) {
        qreal length = 0;
        for (int i = 1; i < polygon.size(); ++i)
            length += QLineF(polygon[i - 1], polygon[i]).length();
        const auto drawn = spans(length);
        int span = 0;
        qreal at = 0; // distance at the start of the current edge
        bool inDash = false;
        for (int i = 1; i < polygon.size() && span < drawn.size(); ++i) {
            const QLineF edge(polygon[i - 1], polygon[i]);
            const qreal edgeLength = edge.length();
            const qreal end = at + edgeLength;
            while (span < drawn.size()) {
                const auto [from, to] = drawn[span];
                if (!inDash) {
                    if (from > end)
                        break;
                    result.moveTo(edge.pointAt(edgeLength > 0 ? (from - at) / edgeLength : 0));
                    inDash = true;
                }
                if (to > end) {
                    result.lineTo(polygon[i]);
                    break;
                }
                result.lineTo(edge.pointAt(edgeLength > 0 ? (to - at) / edgeLength : 0));
                inDash = false;
                ++span;
            }
            at = end;
        }
    }
    return result;
}

void DashedBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(dashes(outline(size)));
    painter.restore();
}

// ---- TileChip

TileChip::TileChip(QObject *parent)
    : QObject(parent)
{}

void TileChip::setText(const QString &text)
{
    _text = text;
}

void TileChip::setRole(QColor CorvanePalette::*role)
{
    _role = role;
}

QColor TileChip::color() const
{
    return CorvaneTheme::palette().*_role;
}

QSize TileChip::sizeHint() const
{
    const QFontMetrics metrics(CorvaneText::caption(QFont::DemiBold));
    return {metrics.horizontalAdvance(_text) + 2 * kChipPadX + 1, metrics.height() + 2 * kChipPadY};
}

void TileChip::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    const qreal radius = std::min<qreal>(kChipRadius, _geometry.height() / 2.0);
    painter.drawRoundedRect(QRectF(_geometry), radius, radius);
    const QFont font = CorvaneText::caption(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRect box = _geometry.adjusted(kChipPadX, 0, -kChipPadX, 0);
    painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(_text, Qt::ElideRight, box.width()));
    painter.restore();
}

// ---- TileFramePainter

// How each frame is drawn: palette role, stroke width, dashed or solid. One row per TileFrame,
// in its order.
struct TileFrameLook {
    QColor CorvanePalette::*colour;
    qreal width;
    bool dashed;
};

namespace {

constexpr TileFrameLook kFrameLooks[] = {
    {&CorvanePalette::separator, kOutlineWidth, false},   // Plain
    {&CorvanePalette::warning, kAlarmWidth, false},       // Degraded
    {&CorvanePalette::danger, kAlarmWidth, false},        // OffAir
    {&CorvanePalette::tertiaryLabel, kDashedWidth, true}, // Unknown
};
static_assert(std::size(kFrameLooks) == std::size_t(TileFrame::Unknown) + 1);

void strokeFrame(QPainter &painter, const QSizeF &size, const QColor &color, qreal width)
{
    const qreal inset = width / 2;
    const qreal r = TileFrameBox::kRadius - inset;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset), r,
                            r);
}

} // namespace

void TileFramePainter::paint(QPainter &painter, const QSizeF &size, TileFrame frame,
                             const QColor &backdrop, const CorvanePalette &palette)
{
    const TileFrameLook &look = kFrameLooks[std::size_t(frame)];
    const QColor colour = palette.*look.colour;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Every tile of a size shares one drawing of its frame: stroking a rounded outline costs
    // far more than copying it.
    const QString key = QStringLiteral("corvane-tile-frame:%1:%2x%3@%4:%5:%6")
                            .arg(int(frame))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(backdrop.rgba())
                            .arg(colour.rgba());
    QPixmap overlay;
    if (!QPixmapCache::find(key, &overlay)) {
        overlay = QPixmap((size * dpr).toSize());
        overlay.setDevicePixelRatio(dpr);
        overlay.fill(Qt::transparent);
        QPainter p(&overlay);
        draw(p, size, look, colour, backdrop);
        p.end();
        QPixmapCache::insert(key, overlay);
    }
    // Only the band along the edges has anything in it (the corners and the outline); the middle
    // is transparent and is not drawn.
    const qreal band = TileFrameBox::kRadius + 1;
    const qreal w = size.width(), h = size.height();
    if (w <= 2 * band || h <= 2 * band) {
        painter.drawPixmap(QPointF(0, 0), overlay);
        return;
    }
    for (const QRectF &strip :
         {QRectF(0, 0, w, band), QRectF(0, h - band, w, band), QRectF(0, band, band, h - 2 * band),
          QRectF(w - band, band, band, h - 2 * band)})
        painter.drawPixmap(strip, overlay, QRectF(strip.topLeft() * dpr, strip.size() * dpr));
}

void TileFramePainter::draw(QPainter &painter, const QSizeF &size, const TileFrameLook &look,
                            const QColor &colour, const QColor &backdrop)
{
    const QRectF box(QPointF(0, 0), size);
    if (size != _size || _corners.isEmpty()) {
        _size = size;
        _dashes = {};
        QPainterPath all;
        all.addRect(box);
        QPainterPath inside;
        inside.addRoundedRect(box, TileFrameBox::kRadius, TileFrameBox::kRadius);
        _corners = all.subtracted(inside);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(_corners, backdrop);
    if (look.dashed) {
        const DashedBorderPainter dashed{colour, TileFrameBox::kRadius, look.width};
        if (_dashes.isEmpty())
            _dashes = DashedBorderPainter::dashes(dashed.outline(size));
        QPen pen(dashed.color, dashed.width);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawPath(_dashes);
    } else {
        strokeFrame(painter, size, colour, look.width);
    }
    painter.restore();
}

// ---- TileFrameBox

// Drawn over the content: the corners outside the curve in the backdrop colour, then the frame.
class TileOutline : public QWidget {
public:
    explicit TileOutline(TileFrameBox *box)
        : QWidget(box)
        , _box(box)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CorvanePalette &palette = CorvaneTheme::of(this);
        QPainter painter(this);
        _painter.paint(painter, QSizeF(size()), _box->_frame, palette.*(_box->_backdrop), palette);
    }

private:
    TileFrameBox *_box;
    TileFramePainter _painter;
};

TileFrameBox::TileFrameBox(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , _content(content)
{
    _content->setParent(this);
    _outline = new TileOutline(this);
    _outline->raise();
}

void TileFrameBox::setFrame(TileFrame frame)
{
    if (_frame == frame)
        return;
    _frame = frame;
    _outline->update();
}

void TileFrameBox::setBackdrop(QColor CorvanePalette::*role)
{
    if (_backdrop == role)
        return;
    _backdrop = role;
    _outline->update();
}

void TileFrameBox::resizeEvent(QResizeEvent *)
{
    _content->setGeometry(rect());
    _outline->setGeometry(rect());
}

// ---- ChannelTile

namespace {

int captionHeight()
{
    return QFontMetrics(CorvaneText::body(QFont::DemiBold)).height() + kCaptionPadTop
           + kCaptionPadBottom;
}

// Number and name along the bottom of the tile, white on a gradient that darkens downwards.
void paintCaption(QPainter &painter, const QRect &area, const QString &text)
{
    painter.save();
    QLinearGradient shade(0, area.top(), 0, area.bottom() + 1);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, int(std::lround(255 * kCaptionShade))));
    painter.fillRect(area, shade);
    const QFont font = CorvaneText::body(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRect box = area.adjusted(kCaptionPadX, kCaptionPadTop, -kCaptionPadX, -kCaptionPadBottom);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
    painter.restore();
}

} // namespace

ChannelTile::ChannelTile(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent)
    : CorvaneClickable(parent)
    , _portal(portal)
    , _still(new StillPicture(portal, this))
    , _status(new TileChip(this))
    , _ticket(new TileChip(this))
{
    // Tab walks the tiles (the base's StrongFocus); Space, Return or Enter opens one.
    // Every pixel is drawn from the cache, opaque (the corners and a dimmed tile are composed
    // over the backdrop colour): nothing behind a tile is painted, and scrolling moves pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(_still, &StillPicture::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_channel)
            emit opened(channelId());
    });
    setChannel(std::move(channel));
}

QString ChannelTile::channelId() const
{
    return _channel ? idOf(*_channel) : QString();
}

void ChannelTile::setChannel(api::Shared<care::Channel> channel)
{
    if (!channel)
        return;
    // The key goes back on even when the grid reuses this tile for the channel it last showed.
    setObjectName(QStringLiteral("tile-") + idOf(*channel));
    if (channel == _channel)
        return;
    const Look before = look();
    _channel = std::move(channel);
    const care::Channel &c = *_channel;
    const QString id = idOf(c);
    if (isVisible()) // a hidden tile holds no picture; it takes it up when shown
        _still->setChannel(_channel);
    _frame = tileFrameFor(c);

    _captionText = QString::number(c.number()) + QStringLiteral("  ")
                   + QString::fromStdString(c.name());
    const QString health = c.active() ? healthWord(c.health())
                                      : QStringLiteral("Off on your network");
    if (_onWall) // nobody opens a tile on the wall to hear more: the name says it all
        setAccessibleName(QString::number(c.number()) + QLatin1Char(' ')
                          + QString::fromStdString(c.name()) + QStringLiteral(", ")
                          + health.left(1).toLower() + health.mid(1));
    else
        setAccessibleName(_captionText);

    QString statusKey;
    if (!c.active()) {
        statusKey = QStringLiteral("inactive-");
        _status->setText(QStringLiteral("Off on your network"));
        _status->setRole(&CorvanePalette::mutedChip);
    } else if (c.health() == care::HEALTH_OFF_AIR) {
        statusKey = QStringLiteral("offair-");
        _status->setText(QStringLiteral("Off air"));
        _status->setRole(&CorvanePalette::danger);
    } else if (_onWall && c.health() == care::HEALTH_DEGRADED) {
        statusKey = QStringLiteral("degraded-");
        _status->setText(healthWord(c.health()));
        _status->setRole(&CorvanePalette::warning);
    } else if (c.health() == care::HEALTH_UNKNOWN || c.health() == care::HEALTH_UNSPECIFIED) {
        statusKey = QStringLiteral("unknown-");
        _status->setText(QStringLiteral("Not known"));
        _status->setRole(&CorvanePalette::mutedChip);
    }
    _status->setObjectName(statusKey.isEmpty() ? QString() : statusKey + id);
    _status->setVisible(!statusKey.isEmpty());

    const bool ticket = c.active() && !c.open_ticket_id().empty();
    _ticket->setObjectName(ticket ? QStringLiteral("ticket-") + id : QString());
    if (ticket) {
        _ticket->setText(QString::fromStdString(c.open_ticket_id())
                         + QStringLiteral(", Corvane is on it"));
        _ticket->setRole(&CorvanePalette::accent);
    }
    _ticket->setVisible(ticket);

    // The frame and the chips are drawn, not widgets: what they tell goes with the tile for
    // assistive technology. The health comes first (the status chip says the same words).
    QStringList told{health};
    if (_ticket->isVisible())
        told.append(_ticket->text());
    setAccessibleDescription(told.join(QStringLiteral(", ")));

    _dimmed = !c.active();
    placeChips();
    if (look() != before)
        update();
}

ChannelTile::Look ChannelTile::look() const
{
    Look look;
    look.frame = _frame;
    look.caption = _captionText;
    if (_status->isVisible()) {
        look.status = _status->text();
        look.statusColor = _status->color();
    }
    if (_ticket->isVisible()) {
        look.ticket = _ticket->text();
        look.ticketColor = _ticket->color();
    }
    look.dimmed = _dimmed;
    look.picture = _still->version();
    look.size = size();
    look.dpr = devicePixelRatioF();
    look.dark = CorvaneTheme::brightness() == CorvaneBrightness::Dark;
    return look;
}

void ChannelTile::draw(const Look &look)
{
    const QSize pixels(int(std::ceil(look.size.width() * look.dpr)),
                       int(std::ceil(look.size.height() * look.dpr)));
    const CorvanePalette &palette = CorvaneTheme::of(this);
    QPixmap layer(pixels);
    layer.setDevicePixelRatio(look.dpr);
    // Opaque: where an undecodable picture draws nothing, the backdrop shows as it would.
    layer.fill(palette.contentBackground);
    {
        QPainter painter(&layer);
        const QRect area(QPoint(0, 0), look.size);
        _still->paint(painter, QRectF(area), palette);
        const int shade = captionHeight();
        paintCaption(painter, QRect(0, area.height() - shade, area.width(), shade), _captionText);
        for (const TileChip *chip : {_status, _ticket})
            if (chip->isVisible())
                chip->paint(painter);
        _framePainter.paint(painter, QSizeF(look.size), _frame, palette.contentBackground, palette);
    }
    if (!look.dimmed) {
        _cache = std::move(layer);
        return;
    }
    // The whole tile, frame included, fades into the backdrop.
    QPixmap faded(pixels);
    faded.setDevicePixelRatio(look.dpr);
    faded.fill(palette.contentBackground);
    QPainter painter(&faded);
    painter.setOpacity(kOffOpacity);
    painter.drawPixmap(0, 0, layer);
    painter.end();
    _cache = std::move(faded);
}

void ChannelTile::resizeEvent(QResizeEvent *)
{
    _still->setPlace(size(), devicePixelRatioF());
    placeChips();
}

void ChannelTile::hideEvent(QHideEvent *)
{
    // Only what is on screen keeps a drawn copy and a decoded picture.
    _cache = QPixmap();
    _still->release();
}

void ChannelTile::showEvent(QShowEvent *)
{
    // The picture comes from the cache when it was decoded ahead (or is decoded before the
    // first paint when its bytes are held).
    if (_channel)
        _still->setChannel(_channel);
}

void ChannelTile::placeChips()
{
    const QRect area = rect();
    if (_status->isVisible()) {
        const QSize hint = _status->sizeHint();
        _status->setGeometry(QRect(kChipInset, kChipInset,
                                   std::min(hint.width(), area.width() - 2 * kChipInset),
                                   hint.height()));
    }
    if (_ticket->isVisible()) {
        const QSize hint = _ticket->sizeHint();
        const int room = std::max(0, area.width() - kTicketChipLeftReserve - kChipInset);
        const int width = std::min(hint.width(), room);
        _ticket->setGeometry(
            QRect(area.width() - kChipInset - width, kChipInset, width, hint.height()));
    }
}

void ChannelTile::setAttention(qreal strength)
{
    strength = std::clamp<qreal>(strength, 0, 1);
    if (qFuzzyCompare(strength + 1, _attention + 1))
        return;
    _attention = strength;
    if (_frame == TileFrame::OffAir || _frame == TileFrame::Degraded)
        update();
}

void ChannelTile::paintEvent(QPaintEvent *)
{
    _still->prepareToPaint(); // a picture already fetched is never drawn as the placeholder
    const Look now = look();
    if (_cache.isNull() || now != _cached) {
        draw(now);
        _cached = now;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, _cache);
    if (_attention > 0 && (_frame == TileFrame::OffAir || _frame == TileFrame::Degraded)) {
        // Over the cache: a pulse repaints the ring, never the picture.
        QColor colour = _frame == TileFrame::OffAir ? CorvaneTheme::of(this).danger
                                                    : CorvaneTheme::of(this).warning;
        colour.setAlphaF(float(_attention));
        const qreal inset = kAttentionWidth / 2;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, kAttentionWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                TileFrameBox::kRadius - inset / 2,
                                TileFrameBox::kRadius - inset / 2);
        painter.restore();
    }
    if (showsFocusRing()) { // drawn over the cache: focus does not change the tile's look
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, QRectF(rect()), TileFrameBox::kRadius);
    }
}

} // namespace corvane::ui
