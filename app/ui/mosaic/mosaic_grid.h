#pragma once

#include "api/records.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

namespace corvane::state {
class Portal;
} // namespace corvane::state

namespace corvane::ui {

class ChannelTile;

// The scrolling grid of tiles in reading order. Only the tiles in view (and one row either side)
// exist; they are reused as the grid scrolls, so thousands of channels cost no more than a screen.
// The pictures of the next kAheadRows rows in the scrolling direction are fetched and decoded
// ahead by the still cache, so a tile shows its picture in its first frame; those of the
// kFetchAheadRows rows after them are only fetched (their bytes are small).
class MosaicGrid : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxTileWidth = 240;
    static constexpr int kSpacing = 12;
    static constexpr int kAheadRows = 2; // beyond the row of built tiles
    static constexpr int kFetchAheadRows = 4;

    explicit MosaicGrid(state::Portal *portal, QWidget *parent = nullptr);
    ~MosaicGrid() override;

    // The channels to show, in order. The same channels again (even as newer records) keep the
    // layout; tiles whose record did not change are left alone.
    void setChannels(api::SharedList<care::Channel> channels);
    // A newer record of one channel: only its tile (when in view) changes.
    void updateChannel(const QString &channelId, const api::Shared<care::Channel> &channel);
    // The record that the grid holds for a channel it shows, or null. Of a repeated id, the first.
    api::Shared<care::Channel> shownChannel(const QString &channelId) const;
    // Whether more than one place shows this id (odd data: each keeps a tile of its own).
    bool showsRepeated(const QString &channelId) const { return _repeated.contains(channelId); }

    const api::SharedList<care::Channel> &channels() const { return _channels; }
    int columns() const { return _columns; }
    QSizeF tileSize() const { return {_tileWidth, _tileWidth * 9.0 / 16.0}; }
    // The tiles that exist now, in view or just outside it.
    QList<ChannelTile *> liveTiles() const { return _live.values(); }
    // The tile of the channel's first place, when built.
    ChannelTile *tileFor(const QString &channelId) const { return _live.value({channelId, 0}); }
    // Scrolls so that the channel's tile is in view (and built).
    void reveal(const QString &channelId);
    // Gives the keyboard focus to the tile at `index` in grid order, scrolled into view.
    void focusTile(qsizetype index, Qt::FocusReason reason);

    // Columns and tile width for a grid `width` wide: as many columns as fit with no tile wider
    // than kMaxTileWidth and kSpacing between them.
    static int columnsFor(int width);
    static qreal tileWidthFor(int width);

signals:
    void tileOpened(const QString &channelId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A place in the grid: the channel's id and which of its repeats this is (0 for the first),
    // so a repeated id still gets a tile of its own and tiles follow their channel when the order
    // changes.
    using Place = QPair<QString, int>;

    void relayout();
    int contentHeightFor(int width) const;
    void updateVisible();
    // Hands the still cache the channels of the rows about to come into view.
    void prepareAhead(qsizetype firstRow, qsizetype lastRow);
    void orderFocusChain(qsizetype first, qsizetype last);
    // Tab past the first or the last tile: the focus leaves the grid.
    bool leave(bool next);
    qsizetype focusedIndex() const;
    qsizetype indexOfTile(const ChannelTile *tile) const;
    void revealIndex(qsizetype index);
    QRect geometryOf(qsizetype index) const;
    qreal rowStride() const { return _tileWidth * 9.0 / 16.0 + kSpacing; }

    QPointer<state::Portal> _portal;
    QWidget *_content;
    api::SharedList<care::Channel> _channels;
    QList<Place> _places; // of each channel, in order
    QHash<Place, qsizetype> _indexOf;
    QSet<QString> _repeated;
    QHash<Place, ChannelTile *> _live;
    QList<ChannelTile *> _spare; // hidden, ready to be reused
    int _columns = 1;
    qreal _tileWidth = kMaxTileWidth;
    bool _recycling = false; // tiles are being hidden: the focus they lose goes nowhere
    int _lastTop = 0;        // the scroll position at the last update
    int _direction = 1;      // down (1) or up (-1): where the next rows come from
};

} // namespace corvane::ui
