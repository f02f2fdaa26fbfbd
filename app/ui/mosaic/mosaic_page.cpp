/*
 * Narrows the portal's channels by bundle, health and search text and shows the rest in a grid, or
 * a message when none is left. Bundle and search live here, while health is read from the
 * navigation, which may be null. A changed choice goes through showAgain, which has the chooser,
 * the filter banner and the grid made again. A portal change goes through follow, which tries to
 * swap single tiles and falls back to a full refresh as soon as one channel would alter the list
 * or its order.
 */
#include "ui/mosaic/mosaic_page.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_segmented.h"
#include "controls/corvane_select.h"
#include "controls/corvane_text_field.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "theme/corvane_theme.h"
#include "ui/common/health_text.h"
#include "ui/mosaic/channel_sheet.h"
#include "ui/mosaic/filter_clear_button.h"
#include "ui/mosaic/mosaic_grid.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kChooserGap = 12;
constexpr int kGridTop = 12;

} // namespace

// Follows both channels and bundles, because the chooser lists bundle names and the grid lists
// channels. The first refresh comes last: updateContent uses widgets that buildChoices and
// buildGrid have set up.
MosaicPage::MosaicPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent)
    : SectionPage({QStringLiteral("Mosaic"), QStringLiteral("mosaic-page"), false,
                   QStringLiteral("mosaic-status")},
                  parent)
    , _portal(portal)
    , _navigation(navigation)
    , _follower(new state::PortalFollower(portal,
                                          state::PortalFollower::Channels
                                              | state::PortalFollower::Bundles,
                                          this))
    , _segmented(new CorvaneSegmented)
    , _select(new CorvaneSelect)
    , _filter(new CorvaneBanner)
    , _clear(new FilterClearButton)
    , _gridStack(new QStackedWidget)
    , _grid(new MosaicGrid(portal))
    , _none(new CorvaneEmpty(QStringLiteral("No channels to show.")))
{
    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGridTop);
    buildChoices(column);
    buildGrid(column);

    connect(_follower, &state::PortalFollower::changed, this, &MosaicPage::follow);
    // Without a navigation the page still works, just with no health filter.
    if (_navigation)
        connect(_navigation, &state::Navigation::changed, this, &MosaicPage::showAgain);
    refresh();
}

// Puts both bundle controls in the same line and connects both to chooseBundle; updateChooser then
// shows exactly one of them.
void MosaicPage::buildChoices(QVBoxLayout *column)
{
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
    _clear->setObjectName(QStringLiteral("mosaic-filter-clear"));
    _filter->setTrailing(_clear);
    line->addWidget(_filter, 0, Qt::AlignVCenter);
    line->addStretch(1);
    _searchField = createSearchField(this, QStringLiteral("mosaic-search"),
                                     [this](const QString &text) { search(text); });
    line->addWidget(_searchField, 0, Qt::AlignVCenter);
    column->addLayout(line);

    connect(_segmented, &CorvaneSegmented::changed, this, &MosaicPage::chooseBundle);
    connect(_select, &CorvaneSelect::changed, this, &MosaicPage::chooseBundle);
    // The page keeps no health of its own, so the button clears it in the navigation, and the page
    // follows that object's changed signal.
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        if (_navigation)
            _navigation->clearHealth();
    });
}

// The grid and the empty message share one stack, so they take the same room and updateGrid picks
// which is in front.
void MosaicPage::buildGrid(QVBoxLayout *column)
{
    _none->setObjectName(QStringLiteral("mosaic-empty"));
    _gridStack->addWidget(_grid);
    _gridStack->addWidget(_none);
    column->addWidget(_gridStack, 1);
    connect(_grid, &MosaicGrid::tileOpened, this, &MosaicPage::openSheet);
}

// Choosing the current bundle again does nothing. This also stops a loop should setSelected in
// updateChooser make a control report the id it was just given.
void MosaicPage::chooseBundle(const QString &bundleId)
{
    if (_bundleId == bundleId)
        return;
    _bundleId = bundleId;
    showAgain();
}

void MosaicPage::search(const QString &text)
{
    if (_search.text() == text)
        return;
    _search.setText(text);
    showAgain();
}

void MosaicPage::showAgain()
{
    _follower->shown();
    refresh();
}

bool MosaicPage::passes(const care::Channel &channel) const
{
    return MosaicSelection::passes(channel, _bundleId,
                                   _navigation ? _navigation->health() : std::nullopt, _search);
}

// Returns copies of the current choices, so whoever holds the result does not follow later changes
// on the page.
MosaicSelection MosaicPage::selection() const
{
    return {_bundleId, _navigation ? _navigation->health() : std::nullopt, _search};
}

// Stops at the first channel that touchTile cannot handle, since the refresh reads the whole list
// afresh.
void MosaicPage::follow(const state::PortalChange &change)
{
    if (change.whole) {
        refresh();
        return;
    }
    for (const QString &id : change.channels) {
        if (!touchTile(id)) {
            refresh(); // takes the channels told after this one along
            return;
        }
    }
}

// Compares the portal's current record with the one the grid holds. True means the list still
// stands, with or without a tile changed; false makes follow refresh the page.
bool MosaicPage::touchTile(const QString &channelId)
{
    // The portal tells a repeated id once, whichever of its records changed: made again.
    if (_grid->showsRepeated(channelId))
        return false;
    const api::Shared<care::Channel> channel = _portal ? _portal->channelById(channelId) : nullptr;
    const api::Shared<care::Channel> shown = _grid->shownChannel(channelId);
    if (!channel || !shown) // not in the grid: it stays out unless it now belongs in it
        return !(channel && passes(*channel));
    // The grid is in bundle order, then by number: a record that moves, or leaves the
    // selection, changes the list.
    if (!passes(*channel) || channel->number() != shown->number()
        || channel->bundle_id() != shown->bundle_id())
        return false;
    _grid->updateChannel(channelId, channel);
    return true;
}

std::optional<SectionPage::Placeholder> MosaicPage::placeholderNow() const
{
    return whileLoading(_portal, QStringLiteral("Loading your channels…"));
}

// The portal is checked here for the three helpers below, which use it unchecked. Health is read
// once, so the banner and the subtitle go by the same value.
void MosaicPage::updateContent()
{
    if (!_portal)
        return;
    updateChooser();
    const std::optional<care::Health> health = _navigation ? _navigation->health() : std::nullopt;
    updateFilter(health);
    updateGrid(health);
}

void MosaicPage::updateChooser()
{
    // The empty id stands for all bundles, the same meaning it has in _bundleId.
    QList<QPair<QString, QString>> choices{{QString(), QStringLiteral("All")}};
    for (const auto &bundle : _portal->bundles())
        choices.append(
            {QString::fromStdString(bundle->id()), QString::fromStdString(bundle->name())});
    // Five bundles still give segments, six in total with "All"; a sixth bundle switches to the
    // select.
    const bool useSelect = _portal->bundles().size() > kSegmentedLimit;
    // Options are set only when ids, names or order differ. Filling just the control in use is
    // enough: crossing the limit means the bundle count changed, so the lists differ and the newly
    // shown control gets its options.
    if (choices != _choices) {
        _choices = choices;
        if (useSelect)
            _select->setOptions(choices);
        else
            _segmented->setSegments(choices);
    }
    // The key goes with whichever control is shown.
    _select->setObjectName(useSelect ? QStringLiteral("mosaic-bundle") : QString());
    // Only one control carries the name at a time, so a lookup by object name finds the visible
    // one.
    _segmented->setObjectName(useSelect ? QString() : QStringLiteral("mosaic-bundle"));
    _select->setVisible(useSelect);
    _segmented->setVisible(!useSelect);
    if (useSelect)
        _select->setSelected(_bundleId);
    else
        _segmented->setSelected(_bundleId);
}

void MosaicPage::updateFilter(std::optional<care::Health> health)
{
    _filter->setVisible(health.has_value());
    if (!health)
        return;
    _filter->setText(QStringLiteral("Showing only: ") + healthWord(*health));
    _filter->setTone(healthTone(*health));
    _clear->setTone(healthTone(*health));
}

void MosaicPage::updateGrid(std::optional<care::Health> health)
{
    api::SharedList<care::Channel> shown = _portal->channelsOf(_bundleId);
    // Counted before the filter, for the subtitle's total: 3 matches in a bundle of 40 read
    // "Showing 3 of 40 channels." The noun follows the total, not the matches.
    const qsizetype inBundle = shown.size();
    if (health || _search.isActive()) {
        shown.removeIf([this](const api::Shared<care::Channel> &c) { return !passes(*c); });
        setContentSubtitle(
            QStringLiteral("Showing %1 of %2 %3.")
                .arg(shown.size())
                .arg(inBundle)
                .arg(inBundle == 1 ? QStringLiteral("channel") : QStringLiteral("channels")));
    } else {
        setContentSubtitle(QStringLiteral(
            "Every channel on your network, with its picture. A coloured frame means a problem."));
    }
    _none->setMessage(
        _search.isActive()
            ? QStringLiteral("No channel matches \u201c%1\u201d.").arg(_search.text().trimmed())
            : QStringLiteral("No channels to show."));
    // The cast gives both branches of the conditional a common type. This must stay ahead of the
    // std::move below, which gives the list away.
    _gridStack->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget *>(_none) : _grid);
    // The grid gets the list even when it is empty and hidden, so shownChannel, which touchTile
    // relies on, matches what was last selected.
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
