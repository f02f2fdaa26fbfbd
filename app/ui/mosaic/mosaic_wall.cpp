/*
 * Shows a selection of channels full screen, split into pages that turn by timer, key or button.
 * Portal changes reach follow: touch updates one channel in place, and when membership or order
 * would change, rebuild reads the list again. Rebuilding leads to relayout, which computes the
 * tile layout and the page, and then to showPage, which fills a reused pool of tiles and refreshes
 * the footer, strip, pulse and next page's pictures. Indexes into _channels tie these together, so
 * _indexOf, _offAir and _channels must change in step.
 */
#include "ui/mosaic/mosaic_wall.h"

#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "controls/corvane_select.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "state/preferences.h"
#include "state/still_cache.h"
#include "state/timing.h"
#include "state/watch_controller.h"
#include "theme/corvane_motion.h"
#include "theme/corvane_theme.h"
#include "ui/common/text_format.h"
#include "ui/mosaic/channel_tile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <numbers>

namespace corvane::ui {

namespace {

constexpr int kFooterGap = 12;

// A channel that is switched off does not count, even if its health says off air.
bool isOffAir(const care::Channel &channel)
{
    return channel.active() && channel.health() == care::HEALTH_OFF_AIR;
}

bool isAlarm(TileFrame frame)
{
    return frame == TileFrame::OffAir || frame == TileFrame::Degraded;
}

// Zero means that pages do not turn by themselves, as restartTurning treats it.
QString turnLabel(int seconds)
{
    return seconds == 0 ? QStringLiteral("Pages stay")
                        : QStringLiteral("Turn every %1 s").arg(seconds);
}

} // namespace

QList<QKeySequence> fullScreenKeys()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::FullScreen);
#if !defined(Q_OS_MACOS)
    const QKeySequence f11(Qt::Key_F11);
    // Removed first because the platform's own bindings may already hold F11; it then appears
    // once, at the front.
    keys.removeAll(f11);
    keys.prepend(f11);
#endif
    return keys;
}

// ---- WallLayout

QRect WallLayout::geometryOf(int slot) const
{
    // Slots run along the rows: with 4 columns, slot 6 is column 2 of row 1, both counted from 0.
    const int column = slot % columns;
    const int row = slot / columns;
    const qreal x = origin.x() + column * (tile.width() + kSpacing);
    const qreal y = origin.y() + row * (tile.height() + kSpacing);
    const int left = int(std::lround(x));
    const int top = int(std::lround(y));
    // Both edges are rounded and the size is their difference, so rounding errors do not add up
    // across the wall. With x at 110.4 and a width of 100.4, the edges land on 110 and 211, giving
    // 101 pixels.
    return {left, top, int(std::lround(x + tile.width())) - left,
            int(std::lround(y + tile.height())) - top};
}

// Tries to fit every channel on one page with the largest possible 16:9 tiles, and falls back to
// pages of small tiles if they would get narrower than kMinTileWidth. An empty area returns the
// default layout; a count of zero is laid out like one.
WallLayout WallLayout::forCount(qsizetype count, const QSize &area)
{
    WallLayout layout;
    const qreal width = area.width();
    const qreal height = area.height();
    if (width <= 0 || height <= 0)
        return layout;
    // The most columns that keep tiles at least kMinTileWidth wide.
    const int most = std::max(1, int((width + kSpacing) / (kMinTileWidth + kSpacing)));
    // All at once, as large as they go.
    qreal best = 0;
    int bestColumns = 1;
    for (int columns = 1; columns <= std::min<qsizetype>(std::max<qsizetype>(count, 1), most);
         ++columns) {
        // Rounded up: 10 channels in 4 columns need (10 + 3) / 4 = 3 rows.
        const qsizetype rows = (std::max<qsizetype>(count, 1) + columns - 1) / columns;
        // The tile width is the smaller of what the columns allow and what the rows allow, the row
        // height being turned into a width at 16:9.
        const qreal w = std::min((width - (columns - 1) * kSpacing) / columns,
                                 (height - (rows - 1) * kSpacing) / rows * 16.0 / 9.0);
        // Strictly greater, so of two equally good column counts the smaller one wins.
        if (w > best) {
            best = w;
            bestColumns = columns;
        }
    }
    if (best >= kMinTileWidth) {
        layout.columns = bestColumns;
        layout.rows = int((std::max<qsizetype>(count, 1) + bestColumns - 1) / bestColumns);
        layout.tile = QSizeF(best, best * 9.0 / 16.0);
    } else {
        // Pages of the smallest tiles, filling the width.
        layout.columns = most;
        const qreal w = std::max<qreal>(1, (width - (most - 1) * kSpacing) / most);
        // Capped at the area's height so that a low, wide area still holds one full row; the tile
        // is then wider than 16:9.
        const qreal h = std::min(w * 9.0 / 16.0, height);
        layout.rows = std::max(1, int((height + kSpacing) / (h + kSpacing)));
        layout.tile = QSizeF(w, h);
    }
    const qreal usedWidth = layout.columns * layout.tile.width() + (layout.columns - 1) * kSpacing;
    const qreal usedHeight = layout.rows * layout.tile.height() + (layout.rows - 1) * kSpacing;
    // Centres the block of tiles; the lower bound of 0 keeps it from starting outside the area.
    layout.origin = QPointF(std::max<qreal>(0, (width - usedWidth) / 2),
                            std::max<qreal>(0, (height - usedHeight) / 2));
    return layout;
}

// ---- MosaicWall

MosaicWall::MosaicWall(state::Portal *portal, MosaicSelection selection, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , _portal(portal)
    , _follower(new state::PortalFollower(portal, state::PortalFollower::Channels, this))
    , _selection(std::move(selection))
    , _turnSeconds(state::Preferences::wallTurnSeconds())
    , _area(new QWidget)
{
    setObjectName(QStringLiteral("wall"));
    setWindowTitle(QStringLiteral("Corvane Network Wall"));
    setAccessibleName(QStringLiteral("Wall"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    _area->setObjectName(QStringLiteral("wall-tiles"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin / 2);
    column->setSpacing(kFooterGap);
    column->addWidget(_area, 1);
    // The footer has to exist before rebuild and showPaused run, since both write to its labels.
    // buildFooter in turn reads _turnSeconds for the select's first value.
    column->addWidget(buildFooter());

    connect(_follower, &state::PortalFollower::changed, this, &MosaicWall::follow);
    if (_portal)
        connect(_portal->watcher(), &state::WatchController::pausedChanged, this,
                &MosaicWall::showPaused);
    rebuild();
    showPaused();
}

// Shows the notice while the portal's watcher is paused; without a portal it stays hidden.
void MosaicWall::showPaused()
{
    _paused->setVisible(_portal && _portal->watcher()->paused());
}

MosaicWall::~MosaicWall()
{
    // An empty list of wanted pictures, since the page that prepareNextPage asked for will no
    // longer be shown.
    if (_portal)
        _portal->stills()->prepare({});
}

QWidget *MosaicWall::buildFooter()
{
    // Two lines: the strip across the whole width (its line kept while empty, so the tiles do not
    // move when it comes), then the page and its controls.
    auto *footer = new QWidget;
    auto *lines = new QVBoxLayout(footer);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(kFooterGap / 2);
    _strip = new CorvaneLabel(QString(), CorvaneTextStyle::BodySemibold, footer);
    _strip->setObjectName(QStringLiteral("wall-off-air"));
    _strip->setTone(CorvaneTone::Danger);
    _strip->setElide(true);
    // The width hint is ignored so that a long list of names is elided instead of widening the
    // window.
    _strip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _strip->setFixedHeight(_strip->sizeHint().height());
    lines->addWidget(_strip);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kFooterGap);
    lines->addLayout(line);
    _pageLabel = new CorvaneLabel(QString(), CorvaneTextStyle::BodySemibold, footer);
    _pageLabel->setObjectName(QStringLiteral("wall-page"));
    line->addWidget(_pageLabel);
    _paused = new CorvaneLabel(
        QStringLiteral("Live updates are paused. Reconnecting; what you see may be out of date."),
        CorvaneTextStyle::BodySemibold, footer);
    _paused->setObjectName(QStringLiteral("wall-paused"));
    _paused->setTone(CorvaneTone::Warning);
    _paused->setElide(true);
    _paused->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(_paused, 1);
    line->addStretch(0); // takes the room while the notice is hidden
    _previous = new CorvaneButton(QStringLiteral("Previous Page"), CorvaneButtonKind::Secondary,
                                  footer);
    _previous->setObjectName(QStringLiteral("wall-previous"));
    _previous->setCompact(true);
    _next = new CorvaneButton(QStringLiteral("Next Page"), CorvaneButtonKind::Secondary, footer);
    _next->setObjectName(QStringLiteral("wall-next"));
    _next->setCompact(true);
    line->addWidget(_previous);
    line->addWidget(_next);
    CorvaneSelect::Options options;
    for (int seconds : state::Preferences::kWallTurnChoices)
        options.append({QString::number(seconds), turnLabel(seconds)});
    _turn = new CorvaneSelect(options, QString::number(_turnSeconds), footer);
    _turn->setObjectName(QStringLiteral("wall-turn"));
    _turn->setAccessibleName(QStringLiteral("Turn pages"));
    line->addWidget(_turn);
    _exit = new CorvaneButton(QStringLiteral("Exit Full Screen"), CorvaneButtonKind::Secondary,
                              footer);
    _exit->setObjectName(QStringLiteral("wall-exit"));
    _exit->setCompact(true);
    line->addWidget(_exit);

    // No bounds check is needed in these two handlers: turnTo wraps, so going back from the first
    // page leads to the last.
    connect(_previous, &CorvaneButton::clicked, this, [this] { turnTo(_page - 1); });
    connect(_next, &CorvaneButton::clicked, this, [this] { turnTo(_page + 1); });
    connect(_turn, &CorvaneSelect::changed, this,
            [this](const QString &value) { setTurnSeconds(value.toInt()); });
    connect(_exit, &CorvaneButton::clicked, this, &MosaicWall::leave);
    return footer;
}

void MosaicWall::enter(QWidget *window)
{
    _window = window;
    // Remembered before the wall takes the focus, so that leave can give it back.
    _returnFocus = QApplication::focusWidget();
    // Asked once: the pulse either runs or stands still for this showing.
    _reducedMotion = CorvaneMotion::reduced();
    if (window && window->screen()) {
        // Placed on the window's own screen before going full screen, so the wall covers the
        // screen the user is working on.
        setScreen(window->screen());
        setGeometry(window->screen()->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    // The constructor laid the wall out while it was hidden. The first page gets its full time
    // from now, and the pulse, which updatePulse refuses to run while hidden, can start.
    restartTurning();
    updatePulse();
}

// Runs once, however it is reached: hiding or closing may lead here again, and _leaving stops
// that. The wall deletes itself when control returns to the event loop, so nobody should keep
// using it after left().
void MosaicWall::leave()
{
    if (_leaving)
        return;
    _leaving = true;
    _turnTimer.stop();
    _pulseTimer.stop();
    hide();
    if (_window) {
        _window->raise();
        _window->activateWindow();
        // The focus goes back only if the remembered widget is still inside that window.
        if (_returnFocus && _window->isAncestorOf(_returnFocus))
            _returnFocus->setFocus(Qt::OtherFocusReason);
    }
    emit left();
    deleteLater();
}

void MosaicWall::closeEvent(QCloseEvent *event)
{
    // Closed by the window manager: the same as leaving.
    event->accept();
    leave();
}

// Rounded up and at least 1, so an empty wall still has a page: 25 channels at 12 a page give (25
// + 11) / 12 = 3.
int MosaicWall::pageCount() const
{
    const qsizetype perPage = std::max(1, _layout.perPage());
    return int(std::max<qsizetype>(1, (_channels.size() + perPage - 1) / perPage));
}

void MosaicWall::turnTo(int page)
{
    const int pages = pageCount();
    // The remainder of a negative number is negative in C++, hence the added page count: with 4
    // pages, -1 becomes (-1 + 4) % 4 = 3, and 4 becomes 0.
    page = ((page % pages) + pages) % pages;
    restartTurning(); // a turn by hand gives the new page its full time
    if (page == _page)
        return;
    _page = page;
    showPage();
}

void MosaicWall::setTurnSeconds(int seconds)
{
    state::Preferences::setWallTurnSeconds(seconds);
    _turnSeconds = state::Preferences::wallTurnSeconds(); // an odd value is not taken
    // Shows the value that was really stored, which may differ from the one asked for.
    _turn->setSelected(QString::number(_turnSeconds));
    restartTurning();
}

// Starts a full interval from now, or leaves the timer stopped when turning is off, there is a
// single page or the wall is closing. The interval is kept at 1 or more so that scaling cannot
// bring it down to zero.
void MosaicWall::restartTurning()
{
    _turnTimer.stop();
    if (_turnSeconds > 0 && pageCount() > 1 && !_leaving) {
        const auto interval = state::Timing::scaled(std::chrono::seconds(_turnSeconds));
        _turnTimer.start(int(std::max<qint64>(1, interval.count())), this);
    }
}

// The pool can hold more tiles than the page uses; the surplus is hidden and left out here.
QList<ChannelTile *> MosaicWall::pageTiles() const
{
    QList<ChannelTile *> shown;
    for (ChannelTile *tile : _tiles) {
        if (!tile->isHidden())
            shown.append(tile);
    }
    return shown;
}

// Finds the tile by arithmetic: channel 26 on page 2 with 12 a page sits in slot 26 - 24 = 2. For
// a repeated id this is its first place; off the current page the result is null.
ChannelTile *MosaicWall::tileFor(const QString &channelId) const
{
    const qsizetype index = _indexOf.value(channelId, -1);
    if (index < 0 || !onPage(index))
        return nullptr;
    return _tiles.value(index - qsizetype(_page) * _layout.perPage());
}

bool MosaicWall::onPage(qsizetype index) const
{
    const qsizetype first = qsizetype(_page) * _layout.perPage();
    return index >= first && index < first + _layout.perPage();
}

void MosaicWall::follow(const state::PortalChange &change)
{
    if (change.whole) {
        rebuild();
        return;
    }
    for (const QString &id : change.channels) {
        if (!touch(id)) {
            rebuild(); // takes the channels told after this one along
            return;
        }
    }
}

// Swaps in the new record of one channel without laying out again. False tells follow to rebuild,
// because the channel enters, leaves or moves; true means the list stands as it is.
bool MosaicWall::touch(const QString &channelId)
{
    // The portal tells a repeated id once, whichever of its records changed: made again.
    if (_repeated.contains(channelId))
        return false;
    const api::Shared<care::Channel> channel = _portal ? _portal->channelById(channelId) : nullptr;
    const qsizetype index = _indexOf.value(channelId, -1);
    if (!channel || index < 0) // not on the wall: it stays off unless it now belongs on it
        return !(channel && _selection.passes(*channel));
    const api::Shared<care::Channel> shown = _channels.at(index);
    if (!_selection.passes(*channel) || channel->number() != shown->number()
        || channel->bundle_id() != shown->bundle_id())
        return false; // leaves the wall or moves on it
    // `shown` still holds the old record, which is needed below to compare the frames before and
    // after.
    _channels[index] = channel;

    const bool wasOff = _offAir.contains(index);
    if (isOffAir(*channel))
        _offAir.insert(index);
    else
        _offAir.erase(index);
    const TileFrame before = tileFrameFor(*shown);
    const TileFrame after = tileFrameFor(*channel);
    // Only a change seen on the current page starts an alert, and a move between the two alarm
    // frames counts too. An alert lasts until the channel's frame is no longer an alarm, even
    // across page turns.
    if (!isAlarm(after))
        _alerting.remove(channelId);
    else if (after != before && onPage(index))
        _alerting.insert(channelId); // it went wrong in front of everyone

    if (ChannelTile *tile = tileFor(channelId)) {
        tile->setChannel(channel);
        tile->setAttention(_alerting.contains(channelId) ? attentionNow() : 0);
    }
    // The strip names only channels of other pages, so one going off air on the current page does
    // not alter it.
    if (wasOff != isOffAir(*channel) && !onPage(index))
        updateStrip();
    updatePulse();
    return true;
}

// Reads the selection afresh and derives every index from it; until the portal has loaded, the
// wall is empty. It starts no new alerts, it only drops those whose channel is gone or no longer
// in alarm.
void MosaicWall::rebuild()
{
    _channels = _portal && _portal->loaded() ? _selection.channelsIn(*_portal)
                                             : api::SharedList<care::Channel>();
    _follower->shown();
    _indexOf.clear();
    _indexOf.reserve(_channels.size());
    _repeated.clear();
    _offAir.clear();
    QSet<QString> stillAlarming;
    for (qsizetype i = 0; i < _channels.size(); ++i) {
        const care::Channel &channel = *_channels[i];
        const QString id = idOf(channel);
        // The first place of a repeated id stays in _indexOf; the id is also noted in _repeated,
        // which makes touch ask for a rebuild.
        if (_indexOf.contains(id))
            _repeated.insert(id);
        else
            _indexOf.insert(id, i);
        // Indexes come in rising order, so the hint at the end makes each insertion cheap.
        if (isOffAir(channel))
            _offAir.insert(_offAir.end(), i);
        if (_alerting.contains(id) && isAlarm(tileFrameFor(channel)))
            stillAlarming.insert(id);
    }
    _alerting = std::move(stillAlarming);
    relayout();
}

void MosaicWall::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MosaicWall::relayout()
{
    // The first channel shown stays on the page shown, whatever the new page size.
    const qsizetype first = qsizetype(_page) * _layout.perPage();
    _layout = WallLayout::forCount(_channels.size(), _area->size());
    const int perPage = _layout.perPage();
    // Page 2 at 12 a page starts at position 24; with 10 a page that position is on page 2 again
    // (20 to 29). The upper bound applies when the list has become shorter.
    _page = int(std::min<qsizetype>(first / perPage, pageCount() - 1));
    // The pool only grows: after a change to smaller pages the extra tiles stay, hidden, for later
    // use.
    while (_tiles.size() < perPage) {
        auto *tile = new ChannelTile(_portal, nullptr, _area);
        tile->setOnWall(true);
        tile->setFocusPolicy(Qt::NoFocus); // the wall is looked at, not worked in
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        tile->hide();
        _tiles.append(tile);
    }
    showPage();
    if (!_turnTimer.isActive() || pageCount() < 2) // a page count that changes keeps the rhythm
        restartTurning();
}

// Binds each slot to the channel at its index on the current page and hides the slots left over,
// as on a last page that is not full.
void MosaicWall::showPage()
{
    const int perPage = _layout.perPage();
    const qsizetype first = qsizetype(_page) * perPage;
    for (int slot = 0; slot < _tiles.size(); ++slot) {
        ChannelTile *tile = _tiles[slot];
        const qsizetype index = first + slot;
        if (slot >= perPage || index >= _channels.size()) {
            if (!tile->isHidden()) {
                tile->hide();
                // The name is cleared so that a lookup by object name does not find a hidden tile
                // under its former channel.
                tile->setObjectName(QString());
            }
            continue;
        }
        tile->setChannel(_channels[index]);
        // Every alerting tile takes its strength from the one pulse clock, so they swell in step.
        tile->setAttention(_alerting.contains(idOf(*_channels[index])) ? attentionNow() : 0);
        tile->setGeometry(_layout.geometryOf(slot));
        tile->show();
    }
    updateFooter();
    updateStrip();
    updatePulse();
    prepareNextPage();
}

void MosaicWall::prepareNextPage()
{
    if (!_portal || pageCount() < 2)
        return;
    // The next page's pictures are fetched and decoded while this one shows, so a turn shows
    // them in its first frame.
    const int perPage = _layout.perPage();
    // Wraps like turnTo: on the last page, the first one is prepared.
    const qsizetype first = qsizetype((_page + 1) % pageCount()) * perPage;
    const qsizetype end = std::min(_channels.size(), first + perPage);
    const qreal dpr = devicePixelRatioF();
    QList<state::StillCache::Want> wants;
    for (qsizetype i = first; i < end; ++i) {
        const care::Channel &channel = *_channels[i];
        // The size comes from the slot where the picture will appear, as rounding can make slots
        // differ by a pixel.
        const QSize pixels = state::StillCache::pixelsFor(_layout.geometryOf(int(i - first)).size(),
                                                          dpr);
        wants.append({idOf(channel), channel.still_version(), pixels});
    }
    _portal->stills()->prepare(wants);
}

QString MosaicWall::pageText(int page, int pages, qsizetype channels)
{
    if (pages > 1)
        return QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages);
    return channels == 1 ? QStringLiteral("1 channel")
                         : QStringLiteral("%1 channels").arg(channels);
}

// `more` is the number of channels left unnamed: 3 names out of 5 end in "and 2 more".
QString MosaicWall::stripText(const QStringList &names, qsizetype more)
{
    if (names.isEmpty())
        return {};
    QString text = QStringLiteral("Off air on other pages: ") + names.join(QStringLiteral(", "));
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}

void MosaicWall::updateFooter()
{
    const int pages = pageCount();
    _pageLabel->setText(pageText(_page, pages, _channels.size()));
    _previous->setVisible(pages > 1);
    _next->setVisible(pages > 1);
    _turn->setVisible(pages > 1);
}

void MosaicWall::updateStrip()
{
    // Off-air channels of the other pages, in wall order from the page after this one, so the
    // strip names what is coming up first. Costs the names shown and at most one page skipped.
    const int perPage = _layout.perPage();
    const qsizetype first = qsizetype(_page) * perPage;
    const qsizetype end = first + perPage;
    // The ordered set splits into before, on and after this page. With 12 a page, page index 1 and
    // channels 3, 14 and 30 off air, the bounds point at 14 and 30: one is on this page and two
    // are elsewhere, named 30 (page 3), then 3 (page 1).
    const auto pageBegin = _offAir.lower_bound(first);
    const auto pageEnd = _offAir.lower_bound(end);
    const qsizetype onThisPage = std::distance(pageBegin, pageEnd);
    const qsizetype elsewhere = qsizetype(_offAir.size()) - onThisPage;
    QStringList names;
    const auto name = [this, perPage](qsizetype index) {
        const care::Channel &channel = *_channels[index];
        QString text = QString::number(channel.number()) + QLatin1Char(' ')
                       + QString::fromStdString(channel.name()).simplified();
        // One character is given up for the ellipsis, so the shortened text is exactly
        // kStripNameLength long.
        if (text.size() > kStripNameLength)
            text = text.left(kStripNameLength - 1) + QChar(0x2026);
        return text + QStringLiteral(" (page %1)").arg(index / perPage + 1);
    };
    for (auto it = pageEnd; it != _offAir.end() && names.size() < kStripNames; ++it)
        names.append(name(*it));
    for (auto it = _offAir.begin(); it != pageBegin && names.size() < kStripNames; ++it)
        names.append(name(*it));
    _strip->setText(stripText(names, elsewhere - names.size()));
}

qreal MosaicWall::attentionNow() const
{
    // A stopped clock counts as full strength, which is also where the wave begins, so a tile set
    // just before updatePulse starts the clock does not jump.
    if (_reducedMotion || !_pulseClock.isValid())
        return 1.0; // steady
    const qreal phase = qreal(_pulseClock.elapsed() % kPulsePeriodMs) / kPulsePeriodMs;
    // The cosine runs from 1 at the start of a period to 0 halfway and back, so the strength moves
    // between 1 and kPulseLow without a jump where periods meet.
    const qreal wave = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * phase);
    return kPulseLow + (1 - kPulseLow) * wave;
}

// Runs the pulse only while a visible tile is alerting on a visible wall with motion allowed, so
// an idle wall has no frame timer. Call it after anything that changes the alerts, the page or
// visibility.
void MosaicWall::updatePulse()
{
    bool any = false;
    for (ChannelTile *tile : _tiles) {
        if (!tile->isHidden() && tile->channel() && _alerting.contains(tile->channelId())) {
            any = true;
            break;
        }
    }
    if (!any || _reducedMotion || !isVisible()) {
        _pulseTimer.stop();
        _pulseClock.invalidate();
        return;
    }
    // A pulse already running keeps its clock, so a further alert joins it without making the
    // others start over.
    if (!_pulseTimer.isActive()) {
        _pulseClock.start();
        _pulseTimer.start(kPulseFrameMs, this);
    }
}

void MosaicWall::timerEvent(QTimerEvent *event)
{
    // One handler serves both timers, told apart by id; turnTo also restarts the turn timer.
    if (event->timerId() == _turnTimer.timerId()) {
        turnTo(_page + 1);
        return;
    }
    if (event->timerId() == _pulseTimer.timerId()) {
        const qreal strength = attentionNow();
        for (ChannelTile *tile : _tiles) {
            if (!tile->isHidden() && _alerting.contains(tile->channelId()))
                tile->setAttention(strength);
        }
        return;
    }
    QWidget::timerEvent(event);
}

void MosaicWall::keyPressEvent(QKeyEvent *event)
{
    const QKeySequence pressed(event->keyCombination());
    // The keys that stand for full screen also end it, alongside Escape. They are checked before
    // the paging keys.
    if (event->key() == Qt::Key_Escape || fullScreenKeys().contains(pressed)) {
        leave();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageDown:
        turnTo(_page + 1);
        return;
    case Qt::Key_PageUp:
        turnTo(_page - 1);
        return;
    case Qt::Key_Home:
        turnTo(0);
        return;
    case Qt::Key_End:
        // The last page is given by its index, as turnTo would wrap pageCount() itself round to
        // the first page.
        turnTo(pageCount() - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Fills the whole exposed area, which WA_OpaquePaintEvent demands: Qt no longer clears the
// background beforehand.
void MosaicWall::paintEvent(QPaintEvent *event)
{
    // The tiles round their corners against this colour.
    QPainter(this).fillRect(event->rect(), CorvaneTheme::of(this).contentBackground);
}

} // namespace corvane::ui
