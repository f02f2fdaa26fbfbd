// One channel of the mosaic: its picture in a frame that tells its health, its number and name
// along the bottom, and small chips for a status and an open ticket. The channel sheet shows the
// same frame around its larger picture.
#pragma once

#include "api/records.h"
#include "theme/corvane_palette.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace corvane::state {
class Portal;
}

namespace corvane::ui {

class StillView;

enum class TileFrame { None, Orange, Red, GreyDashed };

// An active channel is framed by its health; a channel that is off never is.
TileFrame tileFrameFor(const care::Channel &channel);

// A dashed rounded outline: 6 px drawn, 4 px left out, starting with a drawn dash where the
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
    bool shouldRepaint(const DashedBorderPainter &old) const { return old.color != color || old.width != width; }
};

// A short white caption on a coloured rounded box, cut with an ellipsis when it runs out of room.
class TileChip : public QWidget {
    Q_OBJECT
public:
    explicit TileChip(QWidget *parent = nullptr);
    void setText(const QString &text);
    void setColor(const QColor &color);    // fixed
    void setRole(CorvaneRole role);        // follows the appearance
    QString text() const { return _text; }
    QColor color() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QColor _color;
    std::optional<CorvaneRole> _role;
};

// Its content clipped to a rectangle with rounded corners (radius 8), with the frame's outline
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
    TileFrame _frame = TileFrame::None;
    QColor CorvanePalette::*_backdrop = &CorvanePalette::contentBackground;
};

// A tile of the mosaic. It can be handed another channel's record when the grid reuses it for
// another place; a newer record of the same channel changes only what differs.
class ChannelTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kTicketChipLeftReserve = 70;   // the top left stays free for the status chip
    static constexpr double kOffOpacity = 0.45;

    ChannelTile(state::Portal *portal, api::Shared<care::Channel> channel, QWidget *parent = nullptr);

    void setChannel(api::Shared<care::Channel> channel);
    const api::Shared<care::Channel> &channel() const { return _channel; }
    QString channelId() const;

    TileFrame frame() const;
    QString caption() const { return _captionText; }
    TileChip *statusChip() const { return _status; }
    TileChip *ticketChip() const { return _ticket; }
    StillView *stillView() const { return _still; }
    bool isDimmed() const { return _dimmed; }

signals:
    void opened(const QString &channelId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChildren();
    void setDimmed(bool dimmed);

    QPointer<state::Portal> _portal;
    api::Shared<care::Channel> _channel;
    TileFrameBox *_box;
    QWidget *_face;
    StillView *_still;
    QWidget *_caption;
    QString _captionText;
    TileChip *_status;
    TileChip *_ticket;
    bool _dimmed = false;
};

} // namespace corvane::ui
