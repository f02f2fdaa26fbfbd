#include "ui/lineup/bundles_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "state/bundles_controller.h"
#include "state/portal.h"
#include "theme/corvane_style.h"
#include "ui/common/page_frame.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace corvane::ui {

namespace {

constexpr int kColumnGap = 16;

const QString kHelp = QStringLiteral(
    "The number beside each channel is its score from 0 to 100: how much it matters within its "
    "bundle (viewing, reach and trend). A low score is a reason to look, not a reason to cut. "
    "Hover for the details.");

BundlesPage::DragRunner &dragRunner()
{
    static BundlesPage::DragRunner runner;
    return runner;
}

QString idOf(const care::Channel &channel)
{
    return QString::fromStdString(channel.id());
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
    return drag->exec(Qt::MoveAction);
}

BundlesPage::BundlesPage(state::Portal *portal, QWidget *parent)
    : QWidget(parent)
    , _portal(portal)
    , _stack(new QStackedWidget)
    , _status(new CorvaneEmpty(QStringLiteral("Loading…"), true))
    , _searchField(createSearchField(this, QStringLiteral("bundles-search"),
                                     [this](const QString &text) { searchFor(text); }))
    , _content(new QWidget)
    , _valuesLine(new QWidget)
    , _valuesHelp(new CorvaneLabel(kHelp, CorvaneTextStyle::Secondary))
    , _sample(new CorvaneBadge(QStringLiteral("SAMPLE"), CorvaneTone::Warning))
    , _valuesNote(new CorvaneLabel(QString(), CorvaneTextStyle::Secondary))
    , _columnsScroll(new QScrollArea)
{
    setObjectName(QStringLiteral("bundles-page"));
    _page = new AppPage(QStringLiteral("Bundles"), _stack, false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _page->setActions({_searchField});
    _searchField->hide(); // until the line-up has loaded
    _status->setObjectName(QStringLiteral("bundles-status"));
    _stack->addWidget(_status);
    _stack->addWidget(_content);

    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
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

    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    _columnsLayout = new QHBoxLayout(strip);
    _columnsLayout->setContentsMargins(0, 0, 0, 0);
    _columnsLayout->setSpacing(kColumnGap);
    _columnsLayout->addStretch(1);
    _columnsScroll->setObjectName(QStringLiteral("bundles-columns"));
    _columnsScroll->setFrameShape(QFrame::NoFrame);
    _columnsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _columnsScroll->setWidgetResizable(true);
    _columnsScroll->viewport()->setAutoFillBackground(false);
    _columnsScroll->setWidget(strip);
    CorvaneStyle::polishScrollBars(_columnsScroll);
    column->addWidget(_columnsScroll, 1);

    if (_portal) {
        _controller = new state::BundlesController(_portal, this);
        connect(_controller, &state::BundlesController::changed, this,
                [this] { rebuildContent(false); });
        connect(_portal, &state::Portal::changed, this, &BundlesPage::rebuild);
        connect(_portal, &state::Portal::channelChanged, this, &BundlesPage::onChannelChanged);
        _controller->loadValues();
    }
    rebuild();
}

BundlesPage::~BundlesPage()
{
    if (_controller)
        _controller->dispose();
}

void BundlesPage::searchFor(const QString &text)
{
    if (text == _search.text())
        return;
    _search.setText(text);
    for (BundleColumn *column : std::as_const(_columns))
        column->applySearch();
}

void BundlesPage::indexChannels()
{
    _channels = _portal->channels();
    _channelIndex.clear();
    _channelIndex.reserve(_channels.size());
    for (const auto &channel : std::as_const(_channels))
        _channelIndex.insert(idOf(*channel), channel);
}

void BundlesPage::onChannelChanged(const QString &channelId)
{
    if (!_portal || !_shownLoaded)
        return;
    // The portal has replaced its list for this one record: take the list as it is now, so the
    // rebuild that follows the event finds nothing else to do.
    const auto channel = _portal->channelById(channelId);
    _channels = _portal->channels();
    if (!channel)
        return;
    _channelIndex.insert(channelId, channel);
    if (BundleColumn *column = _columns.value(QString::fromStdString(channel->bundle_id())))
        column->updateChannel(channelId);
}

void BundlesPage::rebuild()
{
    if (!_portal)
        return;
    const bool loaded = _portal->loaded();
    if (!loaded) {
        _stack->setCurrentWidget(_status);
        _page->setSubtitle(QString());
        const auto &error = _portal->error();
        _status->setMessage(error.value_or(QStringLiteral("Loading…")));
        _status->setLoading(!error.has_value());
        _searchField->hide();
        _shownLoaded = false;
        return;
    }
    const bool readOnly = _controller->readOnly();
    const bool sameLists = _shownLoaded && _portal->bundles().isSharedWith(_bundles)
                           && _portal->channels().isSharedWith(_channels)
                           && readOnly == _shownReadOnly;
    if (sameLists)
        return; // a live event about something this page does not show
    _shownLoaded = true;
    _shownReadOnly = readOnly;
    _stack->setCurrentWidget(_content);
    _searchField->show();
    _page->setSubtitle(
        readOnly
            ? QStringLiteral("Your channel numbers. Your account can look but not change them.")
            : QStringLiteral("Drag channels to put them in your order. Numbers stay inside each "
                             "bundle's range."));
    const bool channelsChanged = !_portal->channels().isSharedWith(_channels);
    if (channelsChanged)
        indexChannels();
    rebuildContent(channelsChanged);
}

void BundlesPage::rebuildContent(bool force)
{
    if (!_portal || !_portal->loaded())
        return;
    // The scores' line shows only once they have loaded.
    const bool valuesLoaded = _controller->valuesLoaded();
    _valuesLine->setVisible(valuesLoaded);
    if (valuesLoaded) {
        const auto &note = _controller->valuesNote();
        _valuesHelp->setVisible(!note);
        _sample->setVisible(!note && _controller->valuesSample());
        _valuesNote->setVisible(note.has_value());
        _valuesNote->setText(note.value_or(QString()));
    }

    const api::SharedList<care::Bundle> &bundles = _portal->bundles();
    const bool bundlesChanged = !bundles.isSharedWith(_bundles);
    if (bundlesChanged) {
        _bundles = bundles;
        QStringList order;
        for (const auto &bundle : bundles) {
            const QString id = QString::fromStdString(bundle->id());
            if (order.contains(id))
                continue;
            order.append(id);
            if (BundleColumn *column = _columns.value(id)) {
                column->setBundle(bundle);
            } else {
                column = new BundleColumn(_controller, bundle, this);
                _columns.insert(id, column);
            }
        }
        for (auto it = _columns.begin(); it != _columns.end();) {
            if (order.contains(it.key())) {
                ++it;
                continue;
            }
            it.value()->hide();
            it.value()->deleteLater();
            it = _columns.erase(it);
        }
        if (order != _columnOrder) {
            _columnOrder = order;
            for (int i = 0; i < order.size(); ++i)
                _columnsLayout->insertWidget(i, _columns.value(order[i]));
        }
    }
    for (const QString &id : std::as_const(_columnOrder))
        _columns.value(id)->refresh(force || bundlesChanged);
}

} // namespace corvane::ui
