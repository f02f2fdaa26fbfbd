/*
 * Shows one bundle as a column of draggable channel rows and turns drops, keys and buttons into
 * calls on the controller. refresh() compares a snapshot of the controller's state with the last
 * one, then either shuffles the existing slots or goes through all rows. _ordered holds the slots
 * in working order and _shownOrder the ids they were last laid out by; the two must stay in step,
 * since a move is worked out from their difference. No layout manages the rows: layoutRows() sizes
 * the list and showRowsInView() places those near the viewport. An event filter follows drags and
 * scrolls the list at its edges.
 */
#include "ui/lineup/bundle_column.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "dnd/corvane_drop_slot.h"
#include "overlays/corvane_dialog.h"
#include "state/bundles_controller.h"
#include "state/portal.h"
#include "theme/corvane_style.h"
#include "ui/common/page_frame.h"
#include "ui/common/text_format.h"
#include "ui/lineup/bundles_page.h"
#include "ui/lineup/channel_row.h"

#include <QApplication>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace corvane::ui {

namespace {

constexpr int kRowGap = 6;
constexpr int kRowsAround = 4; // rows kept shown beyond each edge of the view
// The distance from one row's top to the next. List height, row positions and the range in view
// are all worked out from it, so they must keep using the same value.
constexpr int kRowStride = ChannelRow::kHeight + kRowGap;
constexpr int kColumnSpacing = 8;

} // namespace

// _bundleId is read from _bundle and _slots is built on _list, so both pairs depend on being
// declared in that order.
BundleColumn::BundleColumn(state::BundlesController *controller, api::Shared<care::Bundle> bundle,
                           BundlesPage *page, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _bundle(std::move(bundle))
    , _page(page)
    , _bundleId(text(_bundle->id()))
    , _name(new CorvaneLabel(QString(), CorvaneTextStyle::Headline))
    , _customBadge(new CorvaneBadge(QStringLiteral("Your numbering"), CorvaneTone::Accent))
    , _range(new CorvaneLabel(QString(), CorvaneTextStyle::Caption))
    , _customNote(new CorvaneLabel(
          QStringLiteral(
              "You changed the numbers in this bundle. Corvane's numbering is the default."),
          CorvaneTextStyle::Caption))
    , _scroll(new QScrollArea)
    , _list(new QWidget)
    , _none(new CorvaneLabel(QStringLiteral("No channels."), CorvaneTextStyle::Secondary))
    , _error(new CorvaneBanner(QString(), CorvaneTone::Danger))
    , _saved(new CorvaneBanner(QString(), CorvaneTone::Success))
    , _buttons(new QWidget)
    , _save(new CorvaneButton(QStringLiteral("Save"), CorvaneButtonKind::Primary))
    , _undo(new CorvaneButton(QStringLiteral("Undo"), CorvaneButtonKind::Secondary))
    , _reset(new CorvaneButton(QStringLiteral("Reset to Corvane numbering"),
                               CorvaneButtonKind::Secondary))
    , _slots(_list)
{
    setFixedWidth(kWidth);
    auto *inner = new QWidget;
    _panel = new Panel(inner, QMargins(14, 14, 14, 14));
    _panel->setObjectName(QStringLiteral("bundle-") + _bundleId);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_panel);

    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnSpacing);
    buildTitle(column);
    buildList(column);
    _error->setObjectName(QStringLiteral("error-") + _bundleId);
    _saved->setObjectName(QStringLiteral("saved-") + _bundleId);
    column->addWidget(_error);
    column->addWidget(_saved);
    buildButtons(column);
}

void BundleColumn::buildTitle(QVBoxLayout *column)
{
    auto *title = new QHBoxLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(8);
    _name->setElide(true);
    // Ignored lets the label become narrower than its text, so a long name is elided and the badge
    // keeps its room.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(_name, 1);
    title->addWidget(_customBadge, 0, Qt::AlignVCenter);
    column->addLayout(title);
    _range->setObjectName(QStringLiteral("range-") + _bundleId);
    column->addWidget(_range);
    _customNote->setWordWrap(true);
    column->addWidget(_customNote);
}

void BundleColumn::buildList(QVBoxLayout *column)
{
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list takes the viewport's width and at least the minimum height that layoutRows() gives
    // it; that minimum is what creates the scroll range, as hand-placed rows add nothing to a size
    // hint.
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    _list->setAutoFillBackground(false);
    // The gaps between rows take a drag too (and refuse its drop), so the list hears it all along.
    _list->setAcceptDrops(true);
    _scroll->setWidget(_list);
    CorvaneStyle::polishScrollBars(_scroll);
    _list->installEventFilter(this);
    _scroll->viewport()->installEventFilter(this);
    // Rows outside the view are hidden, so each scroll step has to place and show the ones it
    // reaches.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &BundleColumn::showRowsInView);
    column->addWidget(_scroll, 1);
    column->addWidget(_none);
    // While the list shows, its stretch of 1 takes the spare height. With the list hidden, this
    // expanding spacer takes it instead.
    column->addStretch(0);
}

void BundleColumn::buildButtons(QVBoxLayout *column)
{
    // The column is 280 px wide: Reset does not fit beside Save and Undo, so it takes its own line.
    auto *buttons = new QVBoxLayout(_buttons);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(_save);
    first->addWidget(_undo);
    first->addStretch(1);
    buttons->addLayout(first);
    auto *second = new QHBoxLayout;
    second->addWidget(_reset);
    second->addStretch(1);
    buttons->addLayout(second);
    column->addWidget(_buttons);
    _save->setObjectName(QStringLiteral("save-") + _bundleId);
    _undo->setObjectName(QStringLiteral("undo-") + _bundleId);
    _reset->setObjectName(QStringLiteral("reset-") + _bundleId);

    connect(_save, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            _controller->save(_bundleId);
    });
    connect(_undo, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            _controller->undo(_bundleId);
    });
    // The returned task is dropped on purpose of the call: a QCoro task starts at once and runs on
    // without its handle.
    connect(_reset, &QAbstractButton::clicked, this, [this] { confirmReset(); });
}

QCoro::Task<> BundleColumn::confirmReset()
{
    QPointer<BundleColumn> self(this);
    const QString title = QStringLiteral("Reset ") + text(_bundle->name()) + QStringLiteral("?");
    const QString question = QStringLiteral(
        "The channels go back to Corvane's numbers. Your own numbering for this bundle is lost.");
    QFuture<bool> confirmation = showCorvaneConfirm(this, QStringLiteral("Reset"), question, title);
    const bool confirmed = co_await confirmation;
    // The column may be deleted while the dialog is open. self is tested first, so that
    // _controller, a member, is not read from a deleted object.
    if (!self || !confirmed || !_controller)
        co_return;
    // The id is copied into the coroutine, so it outlives the column, and no member is used after
    // the wait below.
    const QString id = _bundleId;
    co_await _controller->reset(id); // the banners show the outcome
}

// Gives nullptr when no slot has this id. The casts from a slot's child to ChannelRow, here and
// below, rest on makeRow(), which puts one into each slot it builds.
ChannelRow *BundleColumn::row(const QString &channelId) const
{
    CorvaneDropSlot *slot = _slots.row(channelId);
    return slot ? static_cast<ChannelRow *>(slot->child()) : nullptr;
}

QList<ChannelRow *> BundleColumn::rows() const
{
    QList<ChannelRow *> list;
    list.reserve(_ordered.size());
    for (CorvaneDropSlot *slot : _ordered)
        list.append(static_cast<ChannelRow *>(slot->child()));
    return list;
}

ChannelRowState BundleColumn::rowState(const state::BundleEditor &editor, const QString &channelId,
                                       int index, bool draggable) const
{
    ChannelRowState state;
    // channelId has to come from the editor's own order, as this record is dereferenced below for
    // the saved number.
    const care::Channel *own = editor.channel(channelId);
    // Name and on/off follow the portal's channel list (the Configuration page changes them);
    // the bundle's own copy is the fallback for a channel the list does not have.
    state.channel = _page->channel(channelId);
    if (!state.channel)
        state.channel = api::Shared<care::Channel>(editor.bundle(), own);
    // The number belongs to the place in the working order and not to the channel, so after a move
    // it can differ from savedNumber. value() gives 0 if the place has no number.
    state.number = editor.numberSlots().value(index);
    state.savedNumber = own->number();
    state.value = _controller->valueOf(channelId);
    state.draggable = draggable;
    return state;
}

// Takes the snapshot that refresh() compares. Anything further that the column shows from the
// controller has to be added here, or a change to it goes unnoticed until a forced refresh.
// Without an editor the fields keep their defaults.
BundleColumn::Inputs BundleColumn::inputsNow(const state::BundleEditor *editor) const
{
    Inputs inputs;
    if (editor) {
        inputs.editor = editor->serial();
        inputs.revision = editor->revision();
        inputs.busy = _controller->busy(_bundleId);
        inputs.message = _controller->message(_bundleId);
        inputs.error = _controller->error(_bundleId);
        inputs.readOnly = _controller->readOnly();
        inputs.valuesLoaded = _controller->valuesLoaded();
    }
    return inputs;
}

// Does as little as the change allows: nothing when the snapshot is the same, a reorder when the
// rows need only new places, otherwise a new state for every row. force skips both short cuts.
void BundleColumn::refresh(bool force)
{
    if (!_controller)
        return;
    const state::BundleEditor *editor = _controller->editor(_bundleId);
    const Inputs inputs = inputsNow(editor);
    if (!force && inputs == _inputs)
        return;
    // The old snapshot with the new revision, message and error put in: if it now equals the new
    // one, nothing else changed. A change of busy fails this test, because the rows then need a
    // new draggable flag. The counts must match too, as reorderRows() moves slots but cannot add
    // or remove them.
    Inputs orderOnly = _inputs;
    orderOnly.revision = inputs.revision;
    orderOnly.message = inputs.message;
    orderOnly.error = inputs.error;
    const bool onlyTheOrder = !force && editor && orderOnly == inputs
                              && _slots.size() == editor->order().size();
    _inputs = inputs;
    setVisible(editor != nullptr);
    if (!editor)
        return;

    const bool customised = editor->customised();
    _name->setText(text(_bundle->name()));
    _customBadge->setVisible(customised);
    _range->setText(
        QStringLiteral("Numbers %1 to %2").arg(editor->rangeStart()).arg(editor->rangeEnd()));
    _customNote->setVisible(customised);

    const QStringList &order = editor->order();
    // A move only deals the numbers out again: the rows keep their records and scores.
    if (onlyTheOrder)
        reorderRows(order, editor->numberSlots());
    else
        rebuildRows(*editor, !inputs.readOnly && !inputs.busy);
    // _shownOrder is replaced only after reorderRows() has compared against it; set any earlier,
    // no move would be found and the slots would stay where they were.
    if (_shownOrder != order) {
        _shownOrder = order;
        layoutRows();
    }
    // Without a search showEmpty() is still needed: the order of an empty bundle equals the
    // initial _shownOrder, so on the first refresh the block above is skipped.
    if (_page->search().isActive())
        layoutRows(); // numbers and records moved on: what the search finds may differ
    else
        showEmpty(int(order.size()));
    updateFooter(*editor, inputs);
}

// Takes one slot per place in the order and gives it a full state. _ordered is overwritten by
// index, so slots of channels that went have left it before finish() gives them up.
void BundleColumn::rebuildRows(const state::BundleEditor &editor, bool draggable)
{
    const QStringList &order = editor.order();
    _ordered.resize(order.size());
    for (int i = 0; i < order.size(); ++i) {
        const QString &id = order[i];
        CorvaneDropSlot *slot = _slots.take(id, [this, &id] { return makeRow(id); });
        static_cast<ChannelRow *>(slot->child())->setState(rowState(editor, id, i, draggable));
        _ordered[i] = slot;
    }
    _slots.finish(); // the rows of channels that went are deleted later: a drag may still run
}

CorvaneDropSlot *BundleColumn::makeRow(const QString &id)
{
    auto *row = new ChannelRow(_bundleId, id);
    auto *slot = new CorvaneDropSlot(row, ChannelRow::mimeType(), _list);
    const QString bundleId = _bundleId;
    // A row takes drops from its own bundle only, and not from itself. The ids are captured by
    // value, so the check does not reach into the column.
    slot->setAccepts([bundleId, id](const QByteArray &payload) {
        const auto drag = ChannelRow::parsePayload(payload);
        return drag && drag->first == bundleId && drag->second != id;
    });
    connect(slot, &CorvaneDropSlot::dropped, this,
            [this, id](const QByteArray &payload, bool after) {
                // The signal carries the raw payload, so it is parsed again. drag->second is the
                // row that moves, id the row it was dropped on, and after tells on which side of
                // that row it lands.
                const auto drag = ChannelRow::parsePayload(payload);
                if (drag && _controller)
                    _controller->move(_bundleId, drag->second, id, after);
            });
    connect(row, &ChannelRow::moveRequested, this, &BundleColumn::moveByKey);
    slot->installEventFilter(this); // a drag near the list's edges scrolls it
    ++_rowBuilds;
    return slot;
}

void BundleColumn::updateFooter(const state::BundleEditor &editor, const Inputs &inputs)
{
    // One banner serves both sources: an error from the controller hides the editor's own problem
    // until it is gone.
    const std::optional<QString> problem = inputs.error ? inputs.error : editor.problem();
    _error->setVisible(problem.has_value());
    _error->setText(problem.value_or(QString()));
    _saved->setVisible(inputs.message.has_value());
    _saved->setText(inputs.message.value_or(QString()));

    _buttons->setVisible(!inputs.readOnly);
    const bool dirty = editor.dirty();
    _save->setBusy(inputs.busy);
    _save->setEnabled(dirty && !inputs.busy);
    _undo->setEnabled(dirty && !inputs.busy);
    // Reset follows customised() and not dirty(), so it needs no unsaved change.
    _reset->setEnabled(editor.customised() && !inputs.busy);
}

void BundleColumn::updateChannel(const QString &channelId)
{
    const state::BundleEditor *editor = _controller ? _controller->editor(_bundleId) : nullptr;
    // A repeated id can have several slots, and each of them shows the record.
    const QList<CorvaneDropSlot *> held = _slots.rowsOf(channelId);
    if (held.isEmpty() || !editor)
        return;
    const auto channel = _page->channel(channelId);
    for (CorvaneDropSlot *slot : held) {
        auto *row = static_cast<ChannelRow *>(slot->child());
        // Starting from the row's present state replaces the record alone; number, value and
        // draggable stay. If the page has no such channel, the row keeps the record it shows.
        ChannelRowState state = row->state();
        if (channel)
            state.channel = channel;
        row->setState(state);
    }
    if (_page->search().isActive())
        layoutRows(); // a new name may or may not be found
}

// Needs _ordered to match _shownOrder place for place and order to be equally long, because all
// three are indexed together.
void BundleColumn::reorderRows(const QStringList &order, const QList<int> &numbers)
{
    // Only the stretch between the first and the last changed place is touched. One move turns
    // that stretch by one place, which the slots follow without looking a single row up.
    const qsizetype n = order.size();
    qsizetype lo = 0;
    while (lo < n && order[lo] == _shownOrder[lo])
        ++lo;
    // Nothing moved, as when only a message or an error is new.
    if (lo == n)
        return;
    qsizetype hi = n - 1;
    while (hi > lo && order[hi] == _shownOrder[hi])
        --hi;
    const auto from = [this](qsizetype i) { return _shownOrder.cbegin() + i; };
    const auto to = [&order](qsizetype i) { return order.cbegin() + i; };
    // One row moved up: from A B C D to A D B C, lo is 1 and hi is 3. D goes from the end of the
    // stretch to its front and B C follow one place later, so the slots turn the same way.
    if (order[lo] == _shownOrder[hi] && std::equal(to(lo + 1), to(hi + 1), from(lo))) {
        std::rotate(_ordered.begin() + lo, _ordered.begin() + hi, _ordered.begin() + hi + 1);
    } else if (order[hi] == _shownOrder[lo] && std::equal(to(lo), to(hi), from(lo + 1))) {
        // One row moved down: from A B C D to B C A D, lo is 0 and hi is 2. A goes to the end of
        // the stretch and B C close up.
        std::rotate(_ordered.begin() + lo, _ordered.begin() + lo + 1, _ordered.begin() + hi + 1);
    } else {
        // The stretch's slots by channel id; a repeated id has several, taken in turn.
        QHash<QString, QList<CorvaneDropSlot *>> slotsOf;
        // Reached when the change is no single move, such as A B C to C B A. All slots of the
        // stretch are collected first, because the loop after this one overwrites _ordered.
        for (qsizetype i = lo; i <= hi; ++i)
            slotsOf[static_cast<ChannelRow *>(_ordered[i]->child())->channelId()].append(
                _ordered[i]);
        for (qsizetype i = lo; i <= hi; ++i) {
            QList<CorvaneDropSlot *> &spare = slotsOf[order[i]];
            if (!spare.isEmpty())
                _ordered[i] = spare.takeFirst();
        }
    }
    // A number belongs to a place, so only the stretch gets new ones. This relies on a reorder
    // leaving the numbers of the places themselves unchanged.
    for (qsizetype i = lo; i <= hi; ++i)
        static_cast<ChannelRow *>(_ordered[i]->child())->setNumber(numbers[i]);
}

// Without a search everything counts as found, even a null row; with one, a null row does not.
bool BundleColumn::found(const ChannelRow *row) const
{
    const ChannelSearch &search = _page->search();
    if (!search.isActive())
        return true;
    if (!row)
        return false;
    const ChannelRowState &state = row->state();
    // The number as shown: the one the working order gives the channel.
    return state.channel && search.matches(text(state.channel->name()), state.number);
}

void BundleColumn::layoutRows()
{
    int shown = int(_ordered.size());
    if (_page->search().isActive()) {
        shown = int(std::count_if(_ordered.cbegin(), _ordered.cend(), [this](const auto *slot) {
            return found(static_cast<const ChannelRow *>(slot->child()));
        }));
    }
    // The last row has no gap below it, so three rows need 3 * kRowStride - kRowGap. With no rows
    // the sum would be -6, hence the lower bound. A new height can resize the list, and its resize
    // event leads back here; the second pass sets the same height, which ends it.
    _list->setMinimumHeight(std::max(0, shown * kRowStride - kRowGap));
    showEmpty(shown);
    showRowsInView();
}

void BundleColumn::showEmpty(int shown)
{
    // shown is 0 both for an empty bundle and for a search without a hit; _ordered tells the two
    // apart.
    _none->setText(_ordered.isEmpty() ? QStringLiteral("No channels.")
                                      : QStringLiteral("No channel matches."));
    _none->setVisible(shown == 0);
    _scroll->setVisible(shown != 0);
}

// First and last place to show. Scrolled down ten strides in a viewport five strides high, the
// range is 6 to 19. The end may lie beyond the last row, which does no harm as places are only
// compared with it.
std::pair<int, int> BundleColumn::rowsInView() const
{
    const int top = _scroll->verticalScrollBar()->value();
    const int bottom = top + _scroll->viewport()->height();
    return {std::max(0, top / kRowStride - kRowsAround), bottom / kRowStride + kRowsAround};
}

// index is the place among the rows the search leaves, not the position in _ordered.
bool BundleColumn::inView(int index, const std::pair<int, int> &range,
                          const CorvaneDropSlot &slot) const
{
    if (index >= range.first && index <= range.second)
        return true;
    // A focused or dragged row stays, so focus and a running drag survive any move.
    const auto *row = static_cast<const ChannelRow *>(slot.child());
    return row->dragging() || row == QApplication::focusWidget();
}

void BundleColumn::showRowsInView()
{
    // Only rows in view are placed and shown; the rest stay hidden and cost nothing on a move.
    // Rows the search leaves out take no place.
    const auto range = rowsInView();
    const int width = _list->width();
    const bool searching = _page->search().isActive();
    // Advances only for rows that are found, so the ones left out make no gap. Both the position
    // and the test for being in view use it.
    int place = 0;
    for (int i = 0; i < _ordered.size(); ++i) {
        CorvaneDropSlot *slot = _ordered[i];
        if (searching && !found(static_cast<const ChannelRow *>(slot->child()))) {
            // isHidden() asks for the slot's own flag. isVisible() is also false while the column
            // is hidden, and would then pass over slots that have to be hidden.
            if (!slot->isHidden())
                slot->hide();
            continue;
        }
        if (inView(place, range, *slot)) {
            slot->setGeometry(0, place * kRowStride, width, ChannelRow::kHeight);
            slot->show();
        } else if (!slot->isHidden()) {
            slot->hide();
        }
        ++place;
    }
}

// Hears the list, the viewport and every slot. It only observes and passes each event on, so the
// slots still decide about their drops.
bool BundleColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list && event->type() == QEvent::Resize)
        layoutRows();
    else if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        showRowsInView();
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Seen before the slot decides: a drag over the dragged row itself counts too.
        auto *over = qobject_cast<QWidget *>(watched);
        // Drag enter and drag move events both derive from QDropEvent, so this cast holds for the
        // two cases.
        auto *drag = static_cast<QDropEvent *>(event);
        const auto payload = over && drag->mimeData() ? ChannelRow::parsePayload(
                                 drag->mimeData()->data(ChannelRow::mimeType()))
                                                      : std::nullopt;
        const bool inList = over == _list || _list->isAncestorOf(over);
        if (!payload || payload->first != _bundleId || !inList) {
            stopAutoScroll();
            break;
        }
        // The position is relative to the widget under the pointer, whereas the scroll zones lie
        // at the edges of the viewport, so it is mapped there first.
        dragOver(over->mapTo(_scroll->viewport(), drag->position().toPoint()).y());
        if (over == _list && event->type() == QEvent::DragEnter)
            drag->acceptProposedAction(); // to hear the moves; a drop here is refused
        break;
    }
    case QEvent::DragLeave:
    case QEvent::Drop:
        stopAutoScroll(); // the next slot's enter starts it again
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void BundleColumn::dragOver(int y)
{
    const int height = _scroll->viewport()->height();
    const int zone = std::min(kAutoScrollZone, height / 4); // a short list keeps a middle
    // How far y lies inside a zone, negative at the top. With a height of 100 and a zone of 25, y
    // = 10 gives -15 and y = 90 gives 16. The + 1 counts the first pixel of the lower zone as 1,
    // since 0 means no scrolling.
    int depth = 0;
    if (y < zone)
        depth = y - zone; // negative: up
    else if (y >= height - zone)
        depth = y - (height - zone) + 1;
    if (depth == 0 || zone <= 0) {
        stopAutoScroll();
        return;
    }
    // A depth of 15 in a zone of 25 gives three fifths of kAutoScrollMaxStep, rounded down.
    // Positions beyond the viewport count as the full zone, and the lower bound of 1 keeps the
    // list moving where the division gives 0.
    const int reach = std::min(std::abs(depth), zone);
    const int speed = std::max(1, kAutoScrollMaxStep * reach / zone);
    _autoScrollStep = depth < 0 ? -speed : speed;
    // A running timer is left alone; starting it again on every drag move would keep putting off
    // its next tick.
    if (!_autoScroll.isActive())
        _autoScroll.start(kAutoScrollFrameMs, Qt::PreciseTimer, this);
}

void BundleColumn::stopAutoScroll()
{
    _autoScroll.stop();
    _autoScrollStep = 0;
}

void BundleColumn::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _autoScroll.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Held at an edge the list runs on until the drag moves away, leaves or ends.
    QScrollBar *bar = _scroll->verticalScrollBar();
    // The bar keeps the value within its range, so at either end the list simply stands still. A
    // changed value reaches showRowsInView() through valueChanged.
    bar->setValue(bar->value() + _autoScrollStep);
}

void BundleColumn::hideEvent(QHideEvent *event)
{
    // A hidden column may get no leave or drop event to end the scrolling, so it ends here.
    stopAutoScroll();
    QWidget::hideEvent(event);
}

void BundleColumn::repaintRows()
{
    // repaint() paints before it returns, where update() would wait for the event loop.
    _list->repaint();
}

// The sign of step gives the direction. It must not be 0, or the loop over hidden rows would never
// advance.
void BundleColumn::moveByKey(const QString &channelId, int step)
{
    const state::BundleEditor *editor = _controller ? _controller->editor(_bundleId) : nullptr;
    if (!editor)
        return;
    const QStringList &order = editor->order();
    const qsizetype index = order.indexOf(channelId);
    if (index < 0)
        return;
    // While searching, the row passes the rows the search hides: it moves past the next one shown.
    qsizetype target = index + step;
    // In A B C D with a search that finds A and D, moving A by 1 passes B and C and puts it after
    // D.
    while (target >= 0 && target < order.size() && !found(row(order.at(target))))
        target += step;
    if (target < 0 || target >= order.size())
        return;
    // order refers to the editor's list, which the move may change, so the target's id is copied
    // out first.
    const QString targetId = order.at(target);
    _controller->move(_bundleId, channelId, targetId, step > 0);
    // Looked up after the move. The slot, not the row, is what the list places, so the slot is
    // scrolled to; the margin of one stride keeps its neighbour in view as well.
    if (ChannelRow *moved = row(channelId))
        _scroll->ensureWidgetVisible(moved->parentWidget(), 0, kRowStride);
}

} // namespace corvane::ui
