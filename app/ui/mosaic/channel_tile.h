// One channel of the mosaic: its picture in a frame that tells its health, its number and name
// along the bottom, and small chips for a status and an open ticket. The channel sheet shows the
// same frame around its larger picture.
#pragma once

#include "api/records.h"
#include "controls/corvane_clickable.h"
#include "theme/corvane_palette.h"

#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace corvane::state {
class Portal;
}

namespace corvane::ui {

class StillPicture;

// What a tile's frame says about its channel: nothing to report, having problems, off air, or
// health not known.
enum class TileFrame { Plain, Degraded, OffAir, Unknown };

// An active channel is framed by its health; a channel that is off never is.
TileFrame tileFrameFor(const care::Channel &channel);

// A dashed rounded outline: kDash drawn, kGap left out, starting with a drawn dash where the
// outline starts.
struct DashedBorderPainter {
    static constexpr qreal kDash = 6;
    static constexpr qreal kGap = 4;

    QColor color;
    qreal radius = 8;
    qreal width = 2;

    // The drawn stretches of an outline `length` long, as (from, to) distances along it.
    static QList<QPair<qreal, qreal>> spans(qreal length);
    // The outline of a `size` box: inset by half the stroke, corners of `radius`.
    QPainterPath outline(const QSizeF &size) const;
    // The dashes of `outline` as open sub-paths, ready to stroke.
    static QPainterPath dashes(const QPainterPath &outline);

    void paint(QPainter &painter, const QSizeF &size) const;
    // Only a new colour or stroke width needs the border drawn again.
    bool shouldRepaint(const DashedBorderPainter &old) const
    {
        return old.color != color || old.width != width;
    }
};

// A short white caption on a rounded box in a palette role, cut with an ellipsis when it runs out
// of room.
// The tile draws its chips into its own picture, so a chip is no widget: it carries the text,
// colour, place and key of what is drawn.
class TileChip : public QObject {
    Q_OBJECT
public:
    explicit TileChip(QObject *parent = nullptr);
    void setText(const QString &text);
    void setRole(QColor CorvanePalette::*role); // the box's colour; follows the appearance
    void setVisible(bool visible) { _visible = visible; }
    void setGeometry(const QRect &geometry) { _geometry = geometry; }
    QString text() const { return _text; }
    QColor color() const;
    bool isVisible() const { return _visible; }  // drawn on its tile
    QRect geometry() const { return _geometry; } // in the tile
    QSize sizeHint() const;

    void paint(QPainter &painter) const;

private:
    QString _text;
    QColor CorvanePalette::*_role = &CorvanePalette::mutedChip;
    bool _visible = false;
    QRect _geometry;
};

struct TileFrameLook;

// Draws a tile frame over content that fills `size`: the corners outside the rounded rectangle
// in the backdrop colour, then the outline. The drawing is kept in the application's pixmap
// cache, shared by every frame of the same look and size, and only its edges are copied.
class TileFramePainter {
public:
    void paint(QPainter &painter, const QSizeF &size, TileFrame frame, const QColor &backdrop,
               const CorvanePalette &palette);

private:
    void draw(QPainter &painter, const QSizeF &size, const TileFrameLook &look,
              const QColor &colour, const QColor &backdrop);

    QSizeF _size;
    QPainterPath _corners;
    QPainterPath _dashes;
};

// Its content clipped to a rectangle with rounded corners (kRadius), with the frame's outline
// drawn over it. The corners outside the curve are painted in the backdrop colour, which is
// what the box sits on (the page's content background unless told otherwise).
class TileFrameBox : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 8;

    explicit TileFrameBox(QWidget *content, QWidget *parent = nullptr);

    void setFrame(TileFrame frame);
    TileFrame frame() const { return _frame; }
    void setBackdrop(QColor CorvanePalette::*role);
    QWidget *content() const { return _content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TileOutline;
    QWidget *_content;
    QWidget *_outline;
    TileFrame _frame = TileFrame::Plain;
    QColor CorvanePalette::*_backdrop = &CorvanePalette::contentBackground;
};

// A tile of the mosaic. It can be handed another channel's record when the grid reuses it for
// another place; a newer record of the same channel changes only what differs.
// It has no child widgets: frame, picture, caption, chips and dimming are drawn once into a
// cached pixmap, drawn again only when something they show changes.
class ChannelTile : public CorvaneClickable {
    Q_OBJECT
public:
    static constexpr int kTicketChipLeftReserve = 70; // the top left stays free for the status chip
    static constexpr double kOffOpacity = 0.45;

    ChannelTile(state::Portal *portal, api::Shared<care::Channel> channel,
                QWidget *parent = nullptr);

    void setChannel(api::Shared<care::Channel> channel);
    const api::Shared<care::Channel> &channel() const { return _channel; }
    QString channelId() const;

    // On the wall a tile is read from across a room: every problem gets its chip (having problems
    // too), and its name carries the health ("103 City News, off air"). Set before setChannel.
    void setOnWall(bool onWall) { _onWall = onWall; }
    // A ring over the frame in its alarm colour, `strength` 0 (none) to 1 (full): the wall's
    // pulse. Only an alarm frame (off air, having problems) shows it.
    void setAttention(qreal strength);
    qreal attention() const { return _attention; }

    TileFrame frame() const { return _frame; }
    QString caption() const { return _captionText; }
    TileChip *statusChip() const { return _status; }
    TileChip *ticketChip() const { return _ticket; }
    StillPicture *stillView() const { return _still; }
    bool isDimmed() const { return _dimmed; }

signals:
    void opened(const QString &channelId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Everything the cached pixmap shows; a different look means drawing it again.
    struct Look {
        TileFrame frame = TileFrame::Plain;
        QString caption;
        QString status; // empty: no status chip
        QColor statusColor;
        QString ticket; // empty: no ticket chip
        QColor ticketColor;
        bool dimmed = false;
        quint64 picture = 0;
        QSize size;
        qreal dpr = 1;
        bool dark = false;
        bool operator==(const Look &) const = default;
    };

    Look look() const;
    void draw(const Look &look);
    void placeChips();

    QPointer<state::Portal> _portal;
    api::Shared<care::Channel> _channel;
    StillPicture *_still;
    TileChip *_status;
    TileChip *_ticket;
    TileFrame _frame = TileFrame::Plain;
    QString _captionText;
    bool _dimmed = false;
    bool _onWall = false;
    qreal _attention = 0;
    TileFramePainter _framePainter;
    QPixmap _cache;
    Look _cached;
};

} // namespace corvane::ui
