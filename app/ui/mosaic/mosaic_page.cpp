#include "ui/mosaic/mosaic_page.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_clickable.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_icon.h"
#include "controls/corvane_paint.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_text_field.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/still_cache.h"
#include "theme/corvane_style.h"
#include "theme/corvane_theme.h"
#include "ui/mosaic/channel_sheet.h"
#include "ui/mosaic/channel_tile.h"
#include "ui/common/health_text.h"
#include "ui/common/page_frame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace corvane::ui {

namespace {

constexpr int kClearIconSize = 12;
constexpr int kChooserGap = 12;
constexpr int kGridTop = 12;

QString idOf(const care::Channel &channel)
{
    return QString::fromStdString(channel.id());
}

// The small × at the end of the filter banner, in the banner's tone.
class ClearButton : public CorvaneClickable {
public:
    explicit ClearButton(QWidget *parent = nullptr)
        : CorvaneClickable(parent)
    {
        setActiveFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Clear"));
        setToolTip(QStringLiteral("Show every channel"));
    }
    void setTone(CorvaneTone tone)
    {
        if (_tone == tone)
            return;
        _tone = tone;
        update();
    }
    QSize sizeHint() const override { return {kClearIconSize + 4, kClearIconSize + 4}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF((width() - kClearIconSize) / 2.0,
                                 (height() - kClearIconSize) / 2.0),
                         QSizeF(kClearIconSize, kClearIconSize));
        paintCorvaneSymbol(painter, CorvaneSymbol::Xmark, box, CorvaneTheme::of(this).tone(_tone));
        // Tab reaches the button: keyboard focus must show.
        if (showsFocusRing())
            paintFocusRing(painter, QRectF(rect()), std::min(width(), height()) / 2.0);
    }

private:
    CorvaneTone _tone = CorvaneTone::Neutral;
};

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

// ---- MosaicGrid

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
        for (const auto &channel : std::as_const(_channels)) {
            if (ChannelTile *tile = _live.value(idOf(*channel)))
                tile->setChannel(channel);
        }
        return;
    }
    _indexOf.clear();
    _indexOf.reserve(_channels.size());
    for (qsizetype i = 0; i < _channels.size(); ++i)
        _indexOf.insert(idOf(*_channels[i]), i);
    relayout();
}

void MosaicGrid::updateChannel(const QString &channelId, const api::Shared<care::Channel> &channel)
{
    if (!channel)
        return;
    const qsizetype index = _indexOf.value(channelId, -1);
    if (index < 0)
        return; // not shown here (the page's rebuild decides whether it should be)
    _channels[index] = channel;
    if (ChannelTile *tile = _live.value(channelId))
        tile->setChannel(channel);
}

api::Shared<care::Channel> MosaicGrid::shownChannel(const QString &channelId) const
{
    const qsizetype index = _indexOf.value(channelId, -1);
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
        const QString id = idOf(*channel);
        ChannelTile *tile = _live.value(id);
        if (!tile) {
            if (!_spare.isEmpty()) {
                tile = _spare.takeLast();
                tile->setChannel(channel);
            } else {
                tile = new ChannelTile(_portal, channel, _content);
                tile->installEventFilter(this);
                connect(tile, &ChannelTile::opened, this, &MosaicGrid::tileOpened);
            }
            _live.insert(id, tile);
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
        ChannelTile *tile = _live.value(idOf(*_channels[i]));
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
    return _indexOf.value(tile->channelId(), -1);
}

void MosaicGrid::focusTile(qsizetype index, Qt::FocusReason reason)
{
    if (index < 0 || index >= _channels.size())
        return;
    const QString id = idOf(*_channels[index]);
    reveal(id);
    if (ChannelTile *tile = _live.value(id))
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
        reveal(watchedTile->channelId()); // however the focus came, the tile is seen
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
    const qsizetype index = _indexOf.value(channelId, -1);
    if (index < 0)
        return;
    ensureVisible(0, geometryOf(index).center().y(), 0, int(rowStride()));
    updateVisible();
}

// ---- MosaicPage

MosaicPage::MosaicPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent)
    : QWidget(parent)
    , _portal(portal)
    , _navigation(navigation)
    , _stack(new QStackedWidget)
    , _status(new CorvaneEmpty)
    , _content(new QWidget)
    , _segmented(new CorvaneSegmented)
    , _select(new CorvaneSelect)
    , _filter(new CorvaneBanner)
    , _gridStack(new QStackedWidget)
    , _grid(new MosaicGrid(portal))
    , _none(new CorvaneEmpty(QStringLiteral("No channels to show.")))
{
    setObjectName(QStringLiteral("mosaic-page"));
    _page = new AppPage(QStringLiteral("Mosaic"), _stack, false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);

    _status->setObjectName(QStringLiteral("mosaic-status"));
    _stack->addWidget(_status);
    _stack->addWidget(_content);

    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGridTop);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kChooserGap);
    _select->setPlaceholder(QStringLiteral("Choose"));
    _select->setAccessibleName(QStringLiteral("Bundle"));
    _segmented->setAccessibleName(QStringLiteral("Bundle"));
    line->addWidget(_segmented, 0, Qt::AlignVCenter);
    line->addWidget(_select, 0, Qt::AlignVCenter);
    _filter->setObjectName(QStringLiteral("mosaic-filter"));
    _filter->setFixedWidth(kFilterWidth);
    auto *clear = new ClearButton;
    clear->setObjectName(QStringLiteral("mosaic-filter-clear"));
    _filter->setTrailing(clear);
    line->addWidget(_filter, 0, Qt::AlignVCenter);
    line->addStretch(1);
    _searchField = createSearchField(this, QStringLiteral("mosaic-search"),
                                     [this](const QString &text) { search(text); });
    line->addWidget(_searchField, 0, Qt::AlignVCenter);
    column->addLayout(line);
    _none->setObjectName(QStringLiteral("mosaic-empty"));
    _gridStack->addWidget(_grid);
    _gridStack->addWidget(_none);
    column->addWidget(_gridStack, 1);

    connect(_segmented, &CorvaneSegmented::changed, this, &MosaicPage::chooseBundle);
    connect(_select, &CorvaneSelect::changed, this, &MosaicPage::chooseBundle);
    connect(clear, &QAbstractButton::clicked, this, [this] {
        if (_navigation)
            _navigation->clearHealth();
    });
    connect(_grid, &MosaicGrid::tileOpened, this, &MosaicPage::openSheet);
    if (_portal) {
        connect(_portal, &state::Portal::channelChanged, this, &MosaicPage::onChannelChanged);
        connect(_portal, &state::Portal::changed, this, &MosaicPage::onPortalChanged);
    }
    if (_navigation)
        connect(_navigation, &state::Navigation::changed, this, &MosaicPage::rebuild);
    rebuild();
}

void MosaicPage::chooseBundle(const QString &bundleId)
{
    if (_bundleId == bundleId)
        return;
    _bundleId = bundleId;
    rebuild();
}

void MosaicPage::search(const QString &text)
{
    if (_search.text() == text)
        return;
    _search.setText(text);
    rebuild();
}

bool MosaicPage::passes(const care::Channel &channel) const
{
    if (!_bundleId.isEmpty() && QString::fromStdString(channel.bundle_id()) != _bundleId)
        return false;
    if (const auto health = _navigation ? _navigation->health() : std::nullopt) {
        // Channels that are off never pass a health filter.
        if (!channel.active() || channel.health() != *health)
            return false;
    }
    return !_search.isActive()
           || _search.matches(QString::fromStdString(channel.name()), channel.number());
}

void MosaicPage::onChannelChanged(const QString &channelId)
{
    if (!_portal || _regroup || !_shownLoaded)
        return; // the list is made again anyway
    const api::Shared<care::Channel> channel = _portal->channelById(channelId);
    const api::Shared<care::Channel> shown = _grid->shownChannel(channelId);
    if (!channel || !shown) {
        // Not in the grid: it stays out unless it now belongs in it.
        _regroup = channel && passes(*channel);
        return;
    }
    // The grid is in bundle order, then by number: a record that moves, or leaves the
    // selection, changes the list.
    if (!passes(*channel) || channel->number() != shown->number()
        || channel->bundle_id() != shown->bundle_id()) {
        _regroup = true;
        return;
    }
    _grid->updateChannel(channelId, channel);
}

void MosaicPage::onPortalChanged()
{
    if (!_portal)
        return;
    if (_regroup || _portal->loaded() != _shownLoaded || _portal->error() != _shownError
        || _portal->channelListRevision() != _shownRevision
        || !_portal->bundles().isSharedWith(_shownBundles))
        rebuild();
}

void MosaicPage::rebuildChooser()
{
    QList<QPair<QString, QString>> choices{{QString(), QStringLiteral("All")}};
    for (const auto &bundle : _portal->bundles())
        choices.append(
            {QString::fromStdString(bundle->id()), QString::fromStdString(bundle->name())});
    const bool useSelect = _portal->bundles().size() > kSegmentedLimit;
    if (choices != _choices) {
        _choices = choices;
        if (useSelect)
            _select->setOptions(choices);
        else
            _segmented->setSegments(choices);
    }
    // The key goes with whichever control is shown.
    _select->setObjectName(useSelect ? QStringLiteral("mosaic-bundle") : QString());
    _segmented->setObjectName(useSelect ? QString() : QStringLiteral("mosaic-bundle"));
    _select->setVisible(useSelect);
    _segmented->setVisible(!useSelect);
    if (useSelect)
        _select->setSelected(_bundleId);
    else
        _segmented->setSelected(_bundleId);
}

void MosaicPage::rebuild()
{
    if (!_portal)
        return;
    _regroup = false;
    _shownLoaded = _portal->loaded();
    _shownError = _portal->error();
    _shownRevision = _portal->channelListRevision();
    _shownBundles = _portal->bundles();
    if (!_portal->loaded()) {
        _page->setSubtitle({});
        const auto &error = _portal->error();
        _status->setMessage(error ? *error : QStringLiteral("Loading your channels…"));
        _status->setLoading(!error);
        _stack->setCurrentWidget(_status);
        return;
    }
    _stack->setCurrentWidget(_content);
    rebuildChooser();

    const std::optional<care::Health> health = _navigation ? _navigation->health() : std::nullopt;
    _filter->setVisible(health.has_value());
    if (health) {
        _filter->setText(QStringLiteral("Showing only: ") + healthWord(*health));
        _filter->setTone(healthTone(*health));
        static_cast<ClearButton *>(_filter->trailing())->setTone(healthTone(*health));
    }

    api::SharedList<care::Channel> shown = _portal->channelsOf(_bundleId);
    const qsizetype inBundle = shown.size();
    if (health || _search.isActive())
        shown.removeIf([this](const api::Shared<care::Channel> &c) { return !passes(*c); });
    if (health || _search.isActive()) {
        _page->setSubtitle(
            QStringLiteral("Showing %1 of %2 %3.")
                .arg(shown.size())
                .arg(inBundle)
                .arg(inBundle == 1 ? QStringLiteral("channel") : QStringLiteral("channels")));
    } else {
        _page->setSubtitle(QStringLiteral(
            "Every channel on your network, with its picture. A coloured frame means a problem."));
    }
    _none->setMessage(
        _search.isActive()
            ? QStringLiteral("No channel matches \u201c%1\u201d.").arg(_search.text().trimmed())
            : QStringLiteral("No channels to show."));
    _gridStack->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget *>(_none) : _grid);
    _grid->setChannels(std::move(shown));
}

void MosaicPage::paintEvent(QPaintEvent *)
{
    // The tiles round their corners against this colour.
    QPainter(this).fillRect(rect(), CorvaneTheme::of(this).contentBackground);
}

void MosaicPage::openSheet(const QString &channelId)
{
    if (_portal)
        showChannelSheet(this, _portal, _navigation, channelId);
}

} // namespace corvane::ui
