/*
 * Sets bundles side by side as columns and keeps them in step with the portal and the controller.
 * Two signals drive it: the controller's leads straight to rebuildContent(), while the portal
 * follower's goes to follow(), which refreshes the whole page or just the named channels. Rebuilds
 * compare the portal's shared lists with the handles kept from the last pass, so an unchanged list
 * costs no new index or columns. The channel index must be current before the columns refresh,
 * because channel() answers from it.
 */
#include "ui/lineup/bundles_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "state/bundles_controller.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "theme/corvane_style.h"
#include "ui/common/text_format.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <utility>

namespace corvane::ui {

namespace {

constexpr int kColumnGap = 16;

const QString kHelp = QStringLiteral(
    "The number beside each channel is its score from 0 to 100: how much it matters within its "
    "bundle (viewing, reach and trend). A low score is a reason to look, not a reason to cut. "
    "Hover for the details.");

// A function-local static is built on first use, so a runner can be set before any page exists.
// While it is empty, runDrag() uses the platform's drag, and setting an empty runner brings that
// back.
BundlesPage::DragRunner &dragRunner()
{
    static BundlesPage::DragRunner runner;
    return runner;
}

} // namespace

// ---- BundlesPage

void BundlesPage::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

Qt::DropAction BundlesPage::runDrag(QDrag *drag)
{
    if (dragRunner())
        return dragRunner()(drag);
    // Blocks in Qt's own drag loop until the drop or cancel, so the caller must expect other
    // events to be handled meanwhile. Move is the one action offered.
    return drag->exec(Qt::MoveAction);
}

// _columns is declared after _columnsLayout, so the layout it is given already exists. Without a
// portal there is no controller or follower, which is why later methods test for them.
BundlesPage::BundlesPage(state::Portal *portal, QWidget *parent)
    : SectionPage({QStringLiteral("Bundles"), QStringLiteral("bundles-page"), false,
                   QStringLiteral("bundles-status")},
                  parent)
    , _portal(portal)
    , _searchField(createSearchField(this, QStringLiteral("bundles-search"),
                                     [this](const QString &text) { searchFor(text); }))
    , _valuesLine(new QWidget)
    , _valuesHelp(new CorvaneLabel(kHelp, CorvaneTextStyle::Secondary))
    , _sample(new CorvaneBadge(QStringLiteral("SAMPLE"), CorvaneTone::Warning))
    , _valuesNote(new CorvaneLabel(QString(), CorvaneTextStyle::Secondary))
    , _columnsScroll(new QScrollArea)
    , _columnsLayout(new QHBoxLayout)
    , _columns(_columnsLayout)
{
    setContentActions({_searchField}); // shown once the line-up has loaded

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    buildValuesLine(column);
    buildColumns(column);

    if (_portal) {
        // The controller follows the portal first, so the page reads editors already in step.
        _controller = new state::BundlesController(_portal, this);
        // Not forced: a change in the controller replaces no channel record, so the index stays as
        // it is and a column may skip its work.
        connect(_controller, &state::BundlesController::changed, this,
                [this] { rebuildContent(false); });
        // Whether the account may change anything comes with the overview, which only a full
        // load replaces: that load raises the channel list's revision.
        _follower = new state::PortalFollower(_portal,
                                              state::PortalFollower::Channels
                                                  | state::PortalFollower::Bundles,
                                              this);
        connect(_follower, &state::PortalFollower::changed, this, &BundlesPage::follow);
        // Started after the connections are made, so a change it signals reaches the page.
        _controller->loadValues();
    }
    refresh();
}

BundlesPage::~BundlesPage()
{
    // The controller is a child object, deleted by the base class destructor after this class's
    // members are gone. Disposing of it here happens while those members still exist.
    if (_controller)
        _controller->dispose();
}

void BundlesPage::buildValuesLine(QVBoxLayout *column)
{
    auto *values = new QHBoxLayout(_valuesLine);
    values->setContentsMargins(0, 0, 0, 0);
    values->setSpacing(8);
    _valuesHelp->setObjectName(QStringLiteral("values-help"));
    _valuesHelp->setWordWrap(true);
    _valuesNote->setObjectName(QStringLiteral("values-note"));
    _valuesNote->setWordWrap(true);
    _sample->setObjectName(QStringLiteral("values-sample"));
    values->addWidget(_valuesHelp, 1);
    values->addWidget(_valuesNote, 1);
    values->addWidget(_sample, 0, Qt::AlignTop);
    _valuesLine->hide();
    column->addWidget(_valuesLine);
}

void BundlesPage::buildColumns(QVBoxLayout *column)
{
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    strip->setLayout(_columnsLayout);
    _columnsLayout->setContentsMargins(0, 0, 0, 0);
    _columnsLayout->setSpacing(kColumnGap);
    _columnsLayout->addStretch(1); // after the columns
    _columnsScroll->setObjectName(QStringLiteral("bundles-columns"));
    _columnsScroll->setFrameShape(QFrame::NoFrame);
    // The strip scrolls sideways only; rows scroll vertically inside their own column.
    _columnsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _columnsScroll->setWidgetResizable(true);
    _columnsScroll->viewport()->setAutoFillBackground(false);
    _columnsScroll->setWidget(strip);
    CorvaneStyle::polishScrollBars(_columnsScroll);
    column->addWidget(_columnsScroll, 1);
}

void BundlesPage::searchFor(const QString &text)
{
    // Unchanged text returns early, which spares every column a new layout of its rows.
    if (text == _search.text())
        return;
    // Stored before the columns are told, because they lay out their rows by the page's current
    // search.
    _search.setText(text);
    for (BundleColumn *column : _columns.rows())
        column->applySearch();
}

// Keeps a handle to the portal's list, for the sharing test in updateContent(), and rebuilds the
// lookup from it. If an id is repeated, the later record replaces the earlier one.
void BundlesPage::indexChannels()
{
    _channels = _portal->channels();
    _channelIndex.clear();
    _channelIndex.reserve(_channels.size());
    for (const auto &channel : std::as_const(_channels))
        _channelIndex.insert(text(channel->id()), channel);
}

void BundlesPage::follow(const state::PortalChange &change)
{
    if (change.whole) {
        refresh();
        return;
    }
    for (const QString &channelId : change.channels)
        onChannelChanged(channelId);
}

void BundlesPage::onChannelChanged(const QString &channelId)
{
    // The portal has replaced its list for this one record: take the list as it is now, so that
    // a later rebuild finds the index in step.
    const auto channel = _portal->channelById(channelId);
    // Without this new handle, the next updateContent() would see a different list and force a
    // refresh of all columns for a change already shown.
    _channels = _portal->channels();
    if (!channel)
        return;
    _channelIndex.insert(channelId, channel);
    if (BundleColumn *column = _columns.row(text(channel->bundle_id())))
        column->updateChannel(channelId);
}

std::optional<SectionPage::Placeholder> BundlesPage::placeholderNow() const
{
    return whileLoading(_portal, QStringLiteral("Loading…"));
}

void BundlesPage::updateContent()
{
    if (!_portal || !_controller)
        return;
    setContentSubtitle(
        _controller->readOnly()
            ? QStringLiteral("Your channel numbers. Your account can look but not change them.")
            : QStringLiteral("Drag channels to put them in your order. Numbers stay inside each "
                             "bundle's range."));
    // Compares identity, not contents: the test holds as long as both handles share one list. An
    // equal copy would count as changed.
    const bool channelsChanged = !_portal->channels().isSharedWith(_channels);
    if (channelsChanged)
        indexChannels();
    rebuildContent(channelsChanged);
}

// Reached from updateContent() and from the controller's signal, which may come before the portal
// has loaded. Both paths imply a controller, so updateValuesLine() uses it unchecked.
void BundlesPage::rebuildContent(bool force)
{
    if (!_portal || !_portal->loaded())
        return;
    updateValuesLine();
    const api::SharedList<care::Bundle> &bundles = _portal->bundles();
    const bool bundlesChanged = !bundles.isSharedWith(_bundles);
    if (bundlesChanged)
        rebuildColumns(bundles);
    // Runs even when the bundle list is the same, because editor changes also arrive this way. New
    // bundle records force the refresh, since a column's own comparison does not cover them.
    for (BundleColumn *column : _columns.rows())
        column->refresh(force || bundlesChanged);
}

void BundlesPage::updateValuesLine()
{
    // The scores' line shows only once they have loaded.
    const bool valuesLoaded = _controller->valuesLoaded();
    _valuesLine->setVisible(valuesLoaded);
    if (!valuesLoaded)
        return;
    const auto &note = _controller->valuesNote();
    // A note takes the place of the help text and the sample badge. Without a note, the help
    // shows, and the badge joins it if the scores are samples.
    _valuesHelp->setVisible(!note);
    _sample->setVisible(!note && _controller->valuesSample());
    _valuesNote->setVisible(note.has_value());
    _valuesNote->setText(note.value_or(QString()));
}

void BundlesPage::rebuildColumns(const api::SharedList<care::Bundle> &bundles)
{
    // From here the handle shares the portal's list, so the next rebuildContent() leaves the
    // columns alone until the portal replaces it.
    _bundles = bundles;
    // A bundle listed twice has one editor (the controller keeps the first), so one column.
    QSet<QString> seen;
    // Ids A, B, A give the columns A and B. The second A is skipped before setBundle(), so column
    // A keeps the first record.
    for (const auto &bundle : bundles) {
        const QString id = text(bundle->id());
        if (seen.contains(id))
            continue;
        seen.insert(id);
        BundleColumn *column = _columns.take(id, [this, &bundle] {
            return new BundleColumn(_controller, bundle, this);
        });
        // Needed for a column that take() did not just build: it still holds the record from an
        // earlier pass.
        column->setBundle(bundle);
    }
    _columns.finish();
}

} // namespace corvane::ui
