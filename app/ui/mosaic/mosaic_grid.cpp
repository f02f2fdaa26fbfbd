#include "ui/mosaic/mosaic_grid.h"

#include "state/portal.h"
#include "state/still_cache.h"
#include "theme/corvane_style.h"
#include "theme/corvane_theme.h"
#include "ui/common/text_format.h"
#include "ui/mosaic/channel_tile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <cmath>

namespace corvane::ui {

namespace {

// What the tiles sit on. Opaque, so that a scroll moves the pixels already drawn and paints only
// the rows that came into view.
class GridContent : public QWidget {
public:
    GridContent() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter(this).fillRect(event->rect(), CorvaneTheme::of(this).contentBackground);
    }
};

} // namespace

MosaicGrid::MosaicGrid(state::Portal *portal, QWidget *parent)
    : QScrollArea(parent)
    , _portal(portal)
    , _content(new GridContent)
{
    setObjectName(QStringLiteral("mosaic-grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    setWidget(_content);
    viewport()->setAutoFillBackground(false);
    CorvaneStyle::polishScrollBars(this);
    // The grid is a Tab stop only to hand the focus to a tile; the tiles follow it in the focus
    // chain, in grid order, however they were recycled.
    setFocusPolicy(Qt::TabFocus);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MosaicGrid::updateVisible);
}

MosaicGrid::~MosaicGrid()
{
    if (_portal)
        _portal->stills()->prepare({});
}

int MosaicGrid::columnsFor(int width)
{
    // The fewest columns that keep every tile at most kMaxTileWidth wide.
    return std::max(1, int(std::ceil(double(width + kSpacing) / double(kMaxTileWidth + kSpacing))));
}

qreal MosaicGrid::tileWidthFor(int width)
{
    const int columns = columnsFor(width);
    return std::max<qreal>(1, qreal(width - (columns - 1) * kSpacing) / columns);
}

void MosaicGrid::setChannels(api::SharedList<care::Channel> channels)
{
    bool sameOrder = channels.size() == _channels.size();
    for (qsizetype i = 0; sameOrder && i < channels.size(); ++i)
        sameOrder = channels[i] == _channels[i] || channels[i]->id() == _channels[i]->id();
    _channels = std::move(channels);
    if (sameOrder) {
        for (qsizetype i = 0; i < _channels.size(); ++i) {
            if (ChannelTile *tile = _live.value(_places[i]))
                tile->setChannel(_channels[i]);
        }
        return;
    }
    _places.clear();
    _places.reserve(_channels.size());
    _indexOf.clear();
    _indexOf.reserve(_channels.size());
    _repeated.clear();
    QHash<QString, int> seen; // only the ids seen more than once
    for (qsizetype i = 0; i < _channels.size(); ++i) {
        Place place{idOf(*_channels[i]), 0};
        if (_indexOf.contains(place)) {
            _repeated.insert(place.first);
            place.second = ++seen[place.first];
        }
        _indexOf.insert(place, i);
        _places.append(std::move(place));
    }
    relayout();
}

void MosaicGrid::updateChannel(const QString &channelId, const api::Shared<care::Channel> &channel)
{
    if (!channel)
        return;
    const qsizetype index = _indexOf.value({channelId, 0}, -1);
    if (index < 0)
        return; // not shown here (the page's rebuild decides whether it should be)
    _channels[index] = channel;
    if (ChannelTile *tile = _live.value(_places[index]))
        tile->setChannel(channel);
}

api::Shared<care::Channel> MosaicGrid::shownChannel(const QString &channelId) const
{
    const qsizetype index = _indexOf.value({channelId, 0}, -1);
    return index < 0 ? nullptr : _channels.at(index);
}

void MosaicGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void MosaicGrid::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    // Nothing is about to be shown: the pictures prepared ahead go (the tiles let go of theirs).
    if (_portal)
        _portal->stills()->prepare({});
}

int MosaicGrid::contentHeightFor(int width) const
{
    const int columns = columnsFor(width);
    const qsizetype rows = (_channels.size() + columns - 1) / columns;
    const qreal stride = tileWidthFor(width) * 9.0 / 16.0 + kSpacing;
    return rows == 0 ? 0 : int(std::ceil(rows * stride - kSpacing));
}

void MosaicGrid::relayout()
{
    // The content's height follows the width. Where the tiles need the scroll bar at the full
    // width but fit in the width the bar leaves, the bar would come and go for ever: it stays.
    const int bar = verticalScrollBar()->sizeHint().width(); // what the scroll area leaves it
    QSize full = maximumViewportSize(); // without the bar, unless it is always on
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        full.rwidth() += bar;
    const bool flips = contentHeightFor(full.width()) > full.height()
                       && contentHeightFor(full.width() - bar) <= full.height();
    const Qt::ScrollBarPolicy policy = flips ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy); // lays the viewport out again

    const int width = viewport()->width();
    _columns = columnsFor(width);
    _tileWidth = tileWidthFor(width);
    const int height = contentHeightFor(width);
    _content->resize(width, height);
    updateVisible();
}

QRect MosaicGrid::geometryOf(qsizetype index) const
{
    const qsizetype row = index / _columns;
    const qsizetype column = index % _columns;
    const qreal stride = _tileWidth + kSpacing;
    const int left = int(std::lround(column * stride));
    const int right = int(std::lround(column * stride + _tileWidth));
    const int top = int(std::lround(row * rowStride()));
    const int bottom = int(std::lround(row * rowStride() + _tileWidth * 9.0 / 16.0));
    return {left, top, right - left, bottom - top};
}

void MosaicGrid::updateVisible()
{
    if (_channels.isEmpty() && _live.isEmpty())
        return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // One row either side, so a small scroll finds its tiles ready.
    const qsizetype firstRow = std::max<qsizetype>(0, qsizetype(top / rowStride()) - 1);
    const qsizetype lastRow = qsizetype(bottom / rowStride()) + 1;
    if (top != _lastTop)
        _direction = top > _lastTop ? 1 : -1;
    _lastTop = top;
    const qsizetype first = std::min(_channels.size(), firstRow * _columns);
    const qsizetype last = std::min(_channels.size(), (lastRow + 1) * _columns); // exclusive

    for (auto it = _live.begin(); it != _live.end();) {
        const qsizetype index = _indexOf.value(it.key(), -1);
        if (index < first || index >= last) {
            ChannelTile *tile = it.value();
            const QScopedValueRollback recycling(_recycling, true);
            tile->hide();
            tile->setObjectName(QString());
            _spare.append(tile);
            it = _live.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = first; i < last; ++i) {
        const auto &channel = _channels[i];
        ChannelTile *tile = _live.value(_places[i]);
        if (!tile) {
            if (!_spare.isEmpty()) {
                tile = _spare.takeLast();
                tile->setChannel(channel);
            } else {
                tile = new ChannelTile(_portal, channel, _content);
                tile->installEventFilter(this);
                connect(tile, &ChannelTile::opened, this, &MosaicGrid::tileOpened);
            }
            _live.insert(_places[i], tile);
        } else {
            tile->setChannel(channel);
        }
        tile->setGeometry(geometryOf(i));
        tile->show();
    }
    orderFocusChain(first, last);
    prepareAhead(firstRow, lastRow);
}

void MosaicGrid::prepareAhead(qsizetype firstRow, qsizetype lastRow)
{
    if (!_portal || !isVisible())
        return;
    QList<state::StillCache::Want> wants;
    const qreal dpr = devicePixelRatioF();
    // Nearest row first; the first kAheadRows rows decoded, the rest only fetched.
    for (int k = 1; k <= kAheadRows + kFetchAheadRows; ++k) {
        const qsizetype row = _direction > 0 ? lastRow + k : firstRow - k;
        const qsizetype begin = std::max<qsizetype>(0, row * _columns);
        const qsizetype end = std::min(_channels.size(), (row + 1) * _columns);
        for (qsizetype i = begin; i < end; ++i) {
            const care::Channel &channel = *_channels[i];
            const QSize pixels = k <= kAheadRows
                                     ? state::StillCache::pixelsFor(geometryOf(i).size(), dpr)
                                     : QSize();
            wants.append({idOf(channel), channel.still_version(), pixels});
        }
    }
    _portal->stills()->prepare(wants);
}

void MosaicGrid::orderFocusChain(qsizetype first, qsizetype last)
{
    QWidget *previous = this;
    for (qsizetype i = first; i < last; ++i) {
        ChannelTile *tile = _live.value(_places[i]);
        // setTabOrder() ignores a widget that takes no focus.
        if (!tile || tile->focusPolicy() == Qt::NoFocus)
            continue;
        QWidget::setTabOrder(previous, tile);
        previous = tile;
    }
}

qsizetype MosaicGrid::focusedIndex() const
{
    const auto *tile = qobject_cast<ChannelTile *>(QApplication::focusWidget());
    if (!tile || !_content->isAncestorOf(tile))
        return -1;
    return indexOfTile(tile);
}

qsizetype MosaicGrid::indexOfTile(const ChannelTile *tile) const
{
    // Only the tiles in view are live: a short walk.
    for (auto it = _live.cbegin(); it != _live.cend(); ++it) {
        if (it.value() == tile)
            return _indexOf.value(it.key(), -1);
    }
    return -1;
}

void MosaicGrid::focusTile(qsizetype index, Qt::FocusReason reason)
{
    if (index < 0 || index >= _channels.size())
        return;
    revealIndex(index);
    if (ChannelTile *tile = _live.value(_places[index]))
        tile->setFocus(reason);
}

void MosaicGrid::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    if (_channels.isEmpty())
        return;
    // Reached with Tab: on to the first tile in view. With Backtab, from after the grid, the
    // focus lands on the last tile instead (the tiles follow the grid in the chain).
    const qsizetype first = std::min<qsizetype>(_channels.size() - 1,
                                                qsizetype(std::ceil(verticalScrollBar()->value()
                                                                    / rowStride()))
                                                    * _columns);
    focusTile(event->reason() == Qt::BacktabFocusReason ? _channels.size() - 1 : first,
              event->reason());
}

bool MosaicGrid::leave(bool next)
{
    // The nearest focusable widget outside the grid, in chain order.
    QWidget *w = this;
    for (int guard = 0; guard < 100000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            return false;
        if (isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()
            || !w->isEnabled())
            continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool MosaicGrid::focusNextPrevChild(bool next)
{
    // A focused tile scrolled out of view and hidden: whoever scrolled places the focus.
    if (_recycling)
        return true;
    const qsizetype at = focusedIndex();
    if (at < 0)
        return QScrollArea::focusNextPrevChild(next);
    const qsizetype target = at + (next ? 1 : -1);
    if (target < 0 || target >= _channels.size())
        return leave(next) || QScrollArea::focusNextPrevChild(next);
    focusTile(target, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool MosaicGrid::eventFilter(QObject *watched, QEvent *event)
{
    auto *watchedTile = qobject_cast<ChannelTile *>(watched);
    if (watchedTile && event->type() == QEvent::FocusIn) {
        revealIndex(indexOfTile(watchedTile)); // however the focus came, the tile is seen
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watchedTile)
        return QScrollArea::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const qsizetype at = focusedIndex();
    if (at < 0 || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const qsizetype n = _channels.size();
    qsizetype target = -1;
    switch (key->key()) {
    case Qt::Key_Left:
        target = std::max<qsizetype>(0, at - 1);
        break;
    case Qt::Key_Right:
        target = std::min(n - 1, at + 1);
        break;
    case Qt::Key_Up:
        target = at - _columns >= 0 ? at - _columns : at;
        break;
    case Qt::Key_Down:
        target = at + _columns < n ? at + _columns : at;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    default:
        return false;
    }
    focusTile(target, Qt::OtherFocusReason);
    return true;
}

void MosaicGrid::reveal(const QString &channelId)
{
    revealIndex(_indexOf.value({channelId, 0}, -1));
}

void MosaicGrid::revealIndex(qsizetype index)
{
    if (index < 0 || index >= _channels.size())
        return;
    ensureVisible(0, geometryOf(index).center().y(), 0, int(rowStride()));
    updateVisible();
}

} // namespace corvane::ui
