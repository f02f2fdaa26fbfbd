/*
 * Draws a channel as a clickable tile: a still picture, a caption, up to two chips and a rounded
 * frame that tells the channel's health. ChannelTile::setChannel() is the way in for data; it
 * hands texts, colours and the frame to the child widgets and then places them. The still, caption
 * and chips lie on a face widget inside a TileFrameBox, whose outline is drawn above them.
 * Children let the mouse through, so the tile itself gets the click and emits opened. Roles and
 * palette members are resolved while painting, so colours follow the theme.
 */
#include "ui/channel_tile.h"

#include "state/portal.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "ui/still_view.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace corvane::ui {

namespace {

constexpr qreal kOutlineWidth = 1;
constexpr qreal kAlarmWidth = 3;          // orange and red frames
constexpr qreal kDashedWidth = 2;
constexpr qreal kChipRadius = 8;
constexpr int kChipPadX = 6;
constexpr int kChipPadY = 2;
constexpr int kChipInset = 6;             // from the tile's edges
constexpr int kCaptionPadX = 8;
constexpr int kCaptionPadTop = 14;        // room for the gradient above the text
constexpr int kCaptionPadBottom = 6;
constexpr double kCaptionShade = 0.7;     // black at the bottom of the gradient
// A fixed grey for chips without a theme role, the same in every appearance.
const QColor kChipGrey(0xFF636366);

QString idOf(const care::Channel &channel)
{
    return QString::fromStdString(channel.id());
}

} // namespace

TileFrame tileFrameFor(const care::Channel &channel)
{
    // Comes before the health, so an inactive channel shows no alarm whatever its health says.
    if (!channel.active())
        return TileFrame::None;
    switch (channel.health()) {
    case care::HEALTH_OK:
        return TileFrame::None;
    case care::HEALTH_DEGRADED:
        return TileFrame::Orange;
    case care::HEALTH_OFF_AIR:
        return TileFrame::Red;
    // Takes in the unknown and unspecified health and any value added later, so a new state shows
    // as not known instead of as fine.
    default:
        return TileFrame::GreyDashed;
    }
}

// ---- DashedBorderPainter

QList<QPair<qreal, qreal>> DashedBorderPainter::spans(qreal length)
{
    // Were the dash 6 and the gap 4 long, a length of 23 would give 0 to 6, 10 to 16 and 20 to 23,
    // the last one cut short. A length of 0 gives no span. Dash and gap together must be above 0
    // for the loop to end.
    QList<QPair<qreal, qreal>> result;
    for (qreal a = 0; a < length; a += kDash + kGap)
        result.append({a, std::min(a + kDash, length)});
    return result;
}

QPainterPath DashedBorderPainter::outline(const QSizeF &size) const
{
    QPainterPath path;
    // Half the pen's width, so that the stroke stays within `size`: a width of 2 moves the path in
    // by 1.
    const qreal inset = width / 2;
    path.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset), radius, radius);
    return path;
}

QPainterPath DashedBorderPainter::dashes(const QPainterPath &outline)
{
    // Walk the flattened outline once, cutting it at the span boundaries.
    QPainterPath result;
    // Curves become short straight edges here, and each closed part starts the dash pattern
    // afresh.
    for (const QPolygonF &polygon : outline.toSubpathPolygons()) {
        qreal length = 0;
        for (int i = 1; i < polygon.size(); ++i)
            length += QLineF(polygon[i - 1], polygon[i]).length();
        const auto drawn = spans(length);
        // `span` is the dash being worked on, and `inDash` says that its start is already in the
        // result. Both outlive an edge, so a dash can run around a corner.
        int span = 0;
        qreal at = 0;   // distance at the start of the current edge
        bool inDash = false;
        // Take edges of 10 and 10 and dashes 0 to 6, 8 to 14 and 16 to 20. The first edge draws 0
        // to 6 and 8 to its end; the second finishes that dash 4 along, then draws from 6 to 10.
        for (int i = 1; i < polygon.size() && span < drawn.size(); ++i) {
            const QLineF edge(polygon[i - 1], polygon[i]);
            const qreal edgeLength = edge.length();
            const qreal end = at + edgeLength;
            while (span < drawn.size()) {
                const auto [from, to] = drawn[span];
                if (!inDash) {
                    // The next dash starts on a later edge; `span` stays, so that edge picks it
                    // up.
                    if (from > end)
                        break;
                    // pointAt() wants a fraction of the edge, hence the division; an edge without
                    // length uses its start point.
                    result.moveTo(edge.pointAt(edgeLength > 0 ? (from - at) / edgeLength : 0));
                    inDash = true;
                }
                if (to > end) {
                    // Goes through the corner itself, so the dash follows the outline instead of
                    // cutting across; the next edge continues the line without a new moveTo().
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
    // Flat caps end a dash exactly at its span; other caps would reach into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(dashes(outline(size)));
    painter.restore();
}

// ---- TileChip

TileChip::TileChip(QWidget *parent) : QWidget(parent)
{
    // Clicks on a chip belong to the tile beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TileChip::setText(const QString &text)
{
    if (_text == text)
        return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

// A fixed colour replaces a role. With a role set, even the same stored colour has to go on,
// because the role is what shows.
void TileChip::setColor(const QColor &color)
{
    if (!_role && _color == color)
        return;
    _role.reset();
    _color = color;
    update();
}

void TileChip::setRole(CorvaneRole role)
{
    if (_role == role)
        return;
    _role = role;
    update();
}

QColor TileChip::color() const
{
    // The role is resolved at each call and not stored as a colour, so a repaint after a theme
    // change is enough.
    return _role ? CorvaneTheme::of(this).role(*_role) : _color;
}

QSize TileChip::sizeHint() const
{
    const QFontMetrics metrics(CorvaneText::caption(QFont::DemiBold));
    // Text 50 wide asks for 63, of which painting leaves 51 for the text, so a chip at its full
    // hint is not shortened.
    return {metrics.horizontalAdvance(_text) + 2 * kChipPadX + 1, metrics.height() + 2 * kChipPadY};
}

void TileChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    // Never more than half the height, so a low chip gets round ends: at a height of 14 the radius
    // is 7 and not 8.
    const qreal radius = std::min<qreal>(kChipRadius, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const QFont font = CorvaneText::caption(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRect box = rect().adjusted(kChipPadX, 0, -kChipPadX, 0);
    // Shortens the text when placeChildren() had less room than the hint.
    painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(_text, Qt::ElideRight, box.width()));
}

// ---- TileFrameBox

// Drawn over the content: the corners outside the curve in the backdrop colour, then the frame.
class TileOutline : public QWidget {
public:
    explicit TileOutline(TileFrameBox *box) : QWidget(box), _box(box)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The dashes belong to the old size; an empty path makes the next dashed paint build them
        // again.
        _dashes = {};
        // Path subtraction is costly; the corners change only with the size.
        const QRectF box(rect());
        QPainterPath all;
        all.addRect(box);
        QPainterPath inside;
        inside.addRoundedRect(box, TileFrameBox::kRadius, TileFrameBox::kRadius);
        // What remains of the rectangle is the four pieces outside the curve.
        _corners = all.subtracted(inside);
    }

    void paintEvent(QPaintEvent *) override
    {
        const CorvanePalette &palette = CorvaneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const qreal r = TileFrameBox::kRadius;

        // The content is not clipped; its corners are painted over in the colour behind the tile.
        // The frame comes afterwards and covers the seam.
        painter.fillPath(_corners, palette.*(_box->_backdrop));

        switch (_box->_frame) {
        case TileFrame::None:
            stroke(painter, palette.separator, kOutlineWidth);
            break;
        case TileFrame::Orange:
            stroke(painter, palette.warning, kAlarmWidth);
            break;
        case TileFrame::Red:
            stroke(painter, palette.danger, kAlarmWidth);
            break;
        case TileFrame::GreyDashed: {
            const DashedBorderPainter dashed{palette.tertiaryLabel, r, kDashedWidth};
            // Built only when a dashed frame is painted and kept for later paints. The colour is
            // not part of the path, so a theme change needs no rebuilding.
            if (_dashes.isEmpty() || _dashedWidth != dashed.width) {
                _dashes = DashedBorderPainter::dashes(dashed.outline(box.size()));
                _dashedWidth = dashed.width;
            }
            QPen pen(dashed.color, dashed.width);
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawPath(_dashes);
            break;
        }
        }
    }

private:
    void stroke(QPainter &painter, const QColor &color, qreal width)
    {
        // Path and radius both move in by half the width, so the stroke's outer edge keeps the
        // curve of kRadius. A width of 3 moves them by 1.5.
        const qreal inset = width / 2;
        const qreal r = TileFrameBox::kRadius - inset;
        painter.setPen(QPen(color, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), r, r);
    }

    TileFrameBox *_box;
    QPainterPath _corners;  // kept while the size stays
    QPainterPath _dashes;
    qreal _dashedWidth = 0;
};

TileFrameBox::TileFrameBox(QWidget *content, QWidget *parent) : QWidget(parent), _content(content)
{
    // The box becomes the content's owner. The outline is made after it and raised, because it has
    // to paint over the content.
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
    // Stores which palette member to use and not a colour, so the corners match the backdrop in
    // each appearance.
    _backdrop = role;
    _outline->update();
}

void TileFrameBox::resizeEvent(QResizeEvent *)
{
    // There is no layout: both children get the full area here, the outline exactly on top of the
    // content.
    _content->setGeometry(rect());
    _outline->setGeometry(rect());
}

// ---- ChannelTile

namespace {

// Number and name along the bottom of the tile, white on a gradient that darkens downwards.
class TileCaption : public QWidget {
public:
    explicit TileCaption(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    void setText(const QString &text)
    {
        if (_text == text)
            return;
        _text = text;
        update();
    }

    // The same paddings are taken off again in paintEvent(), so one line of text fits exactly: a
    // font 17 high gives 17 + 14 + 6 = 37.
    static int heightFor()
    {
        return QFontMetrics(CorvaneText::body(QFont::DemiBold)).height() + kCaptionPadTop + kCaptionPadBottom;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        // The alpha at the bottom is 255 * 0.7 = 178.5, rounded to 179.
        shade.setColorAt(1, QColor(0, 0, 0, int(std::lround(255 * kCaptionShade))));
        painter.fillRect(rect(), shade);
        const QFont font = CorvaneText::body(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QRect box = rect().adjusted(kCaptionPadX, kCaptionPadTop, -kCaptionPadX, -kCaptionPadBottom);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(_text, Qt::ElideRight, box.width()));
    }

private:
    QString _text;
};

} // namespace

// Children created later lie higher, so the caption and chips come after the still they cover. The
// face is made without a parent and gets one from the frame box.
ChannelTile::ChannelTile(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent)
    : QAbstractButton(parent), _portal(portal)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    _face = new QWidget;
    _face->setAttribute(Qt::WA_TransparentForMouseEvents);
    _box = new TileFrameBox(_face, this);
    _box->setAttribute(Qt::WA_TransparentForMouseEvents);
    _still = new StillView(portal, nullptr, _face);
    _still->setAttribute(Qt::WA_TransparentForMouseEvents);
    _caption = new TileCaption(_face);
    _status = new TileChip(_face);
    _status->hide();
    _ticket = new TileChip(_face);
    _ticket->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_channel)
            emit opened(channelId());
    });
    // Last, since it uses every child made above. With a null channel it changes nothing, and a
    // click then emits nothing.
    setChannel(std::move(channel));
}

QString ChannelTile::channelId() const
{
    return _channel ? idOf(*_channel) : QString();
}

TileFrame ChannelTile::frame() const
{
    return _box->frame();
}

void ChannelTile::setChannel(api::Shared<care::Channel> channel)
{
    // A null channel keeps the one shown. Pointers are compared and not contents, so an update has
    // to arrive as a new object.
    if (!channel || channel == _channel)
        return;
    _channel = std::move(channel);
    const care::Channel &c = *_channel;
    const QString id = idOf(c);
    setObjectName(QStringLiteral("tile-") + id);
    _still->setChannel(_channel);
    _box->setFrame(tileFrameFor(c));

    _captionText = QString::number(c.number()) + QStringLiteral("  ") + QString::fromStdString(c.name());
    static_cast<TileCaption *>(_caption)->setText(_captionText);
    setAccessibleName(_captionText);

    // Doubles as the flag for the chip: left empty for an active channel with good or degraded
    // health, which hides it. Otherwise it is the prefix of the chip's name, "offair-" and id "c7"
    // giving "offair-c7".
    QString statusKey;
    if (!c.active()) {
        statusKey = QStringLiteral("inactive-");
        _status->setText(QStringLiteral("Off on your network"));
        _status->setColor(kChipGrey);
    } else if (c.health() == care::HEALTH_OFF_AIR) {
        statusKey = QStringLiteral("offair-");
        _status->setText(QStringLiteral("Off air"));
        _status->setRole(CorvaneRole::Danger);
    } else if (c.health() == care::HEALTH_UNKNOWN || c.health() == care::HEALTH_UNSPECIFIED) {
        statusKey = QStringLiteral("unknown-");
        _status->setText(QStringLiteral("Not known"));
        _status->setColor(kChipGrey);
    }
    _status->setObjectName(statusKey.isEmpty() ? QString() : statusKey + id);
    _status->setVisible(!statusKey.isEmpty());

    // An inactive channel shows no ticket even if it has one open.
    const bool ticket = c.active() && !c.open_ticket_id().empty();
    _ticket->setObjectName(ticket ? QStringLiteral("ticket-") + id : QString());
    if (ticket) {
        _ticket->setText(QString::fromStdString(c.open_ticket_id()) + QStringLiteral(", Corvane is on it"));
        _ticket->setRole(CorvaneRole::Accent);
    }
    _ticket->setVisible(ticket);

    setDimmed(!c.active());
    // The chips' texts and visibility may have changed without a resize, so they are measured and
    // placed again.
    placeChildren();
}

void ChannelTile::setDimmed(bool dimmed)
{
    // Keeps each update of an inactive channel from installing a new effect.
    if (_dimmed == dimmed)
        return;
    _dimmed = dimmed;
    if (dimmed) {
        auto *effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(kOffOpacity);
        setGraphicsEffect(effect);
    } else {
        // Qt deletes the effect that was installed.
        setGraphicsEffect(nullptr);
    }
}

void ChannelTile::resizeEvent(QResizeEvent *)
{
    _box->setGeometry(rect());
    placeChildren();
}

void ChannelTile::placeChildren()
{
    // The box and the face fill the tile from its top left corner, so the tile's coordinates serve
    // for the face's children as well.
    const QRect area = rect();
    _still->setGeometry(area);
    const int captionHeight = TileCaption::heightFor();
    _caption->setGeometry(0, area.height() - captionHeight, area.width(), captionHeight);

    // Asks whether the chip would show if the face did. isVisible() would be false before the tile
    // is on screen, and the chip would not be placed.
    if (_status->isVisibleTo(_face)) {
        const QSize hint = _status->sizeHint();
        _status->setGeometry(kChipInset, kChipInset, std::min(hint.width(), area.width() - 2 * kChipInset),
                             hint.height());
    }
    if (_ticket->isVisibleTo(_face)) {
        const QSize hint = _ticket->sizeHint();
        // Room for the ticket chip once the left reserve and the right inset are taken off, and
        // never below 0 on a narrow tile.
        const int room = std::max(0, area.width() - kTicketChipLeftReserve - kChipInset);
        const int width = std::min(hint.width(), room);
        // Set from the right edge: in a tile 200 wide, a chip 90 wide starts at 200 - 6 - 90 =
        // 104.
        _ticket->setGeometry(area.width() - kChipInset - width, kChipInset, width, hint.height());
    }
}

// Has to exist even though it is empty, because QAbstractButton leaves paintEvent() pure virtual.
void ChannelTile::paintEvent(QPaintEvent *)
{
    // The frame box and the face draw everything.
}

} // namespace corvane::ui
