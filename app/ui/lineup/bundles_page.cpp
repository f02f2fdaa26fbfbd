#include "ui/lineup/bundles_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_icon.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "dnd/corvane_drop_slot.h"
#include "overlays/corvane_dialog.h"
#include "state/bundles_controller.h"
#include "state/portal.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "ui/common/page_frame.h"
#include "ui/lineup/value_chip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>

namespace corvane::ui {

namespace {

constexpr int kRowGap = 6;
constexpr int kRowsAround = 4; // rows kept shown beyond each edge of the view
constexpr int kRowStride = ChannelRow::kHeight + kRowGap;
constexpr int kRowRadius = 6;
constexpr int kRowPadX = 10;
constexpr int kNumberWidth = 40;
constexpr int kGripSize = 14;
constexpr int kColumnGap = 16;
constexpr int kColumnSpacing = 8;
constexpr double kDraggedOpacity = 0.4;
constexpr int kDragImagePadX = 10;
constexpr int kDragImagePadY = 6;
constexpr int kDragImageRadius = 6;

const QString kHelp = QStringLiteral(
    "The number beside each channel is its score from 0 to 100: how much it matters within its "
    "bundle (viewing, reach and trend). A low score is a reason to look, not a reason to cut. "
    "Hover for the details.");

BundlesPage::DragRunner &dragRunner()
{
    static BundlesPage::DragRunner runner;
    return runner;
}

// Rows read as list items to assistive technology, named by their number and channel at the
// moment they are asked (a move re-deals hundreds of numbers; only a listener pays for the names).
class ChannelRowAccessible : public QAccessibleWidget {
public:
    explicit ChannelRowAccessible(ChannelRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<ChannelRow *>(widget())->spokenName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *rowAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("corvane::ui::ChannelRow") && object && object->isWidgetType())
        return new ChannelRowAccessible(static_cast<ChannelRow *>(object));
    return nullptr;
}

void installRowAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

QString idOf(const care::Channel &channel)
{
    return QString::fromStdString(channel.id());
}

} // namespace

// ---- ChannelRow

ChannelRow::ChannelRow(QString bundleId, QString channelId, QWidget *parent)
    : QWidget(parent)
    , _bundleId(std::move(bundleId))
    , _channelId(std::move(channelId))
    , _number(new CorvaneLabel(QString(), CorvaneTextStyle::BodySemibold))
    , _name(new CorvaneLabel)
    , _off(new CorvaneLabel(QStringLiteral("Off"), CorvaneTextStyle::Caption))
    , _layout(new QHBoxLayout(this))
    , _grip(new CorvaneIcon(CorvaneSymbol::Ellipsis, kGripSize))
{
    installRowAccessibility();
    setObjectName(QStringLiteral("row-") + _channelId);
    setFixedHeight(kHeight);
    _layout->setContentsMargins(kRowPadX, 0, kRowPadX, 0);
    _layout->setSpacing(6);
    _number->setFixedWidth(kNumberWidth);
    _name->setElide(true);
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _grip->setRole(CorvaneRole::TertiaryLabel);
    _layout->addWidget(_number);
    _layout->addWidget(_name, 1);
    _layout->addWidget(_off);
    _layout->addWidget(_grip);
    _off->hide();
    _grip->hide();
}

QString ChannelRow::mimeType()
{
    return QStringLiteral("application/x-corvane-channel");
}

QByteArray ChannelRow::payload(const QString &bundleId, const QString &channelId)
{
    return bundleId.toUtf8() + '\n' + channelId.toUtf8();
}

std::optional<std::pair<QString, QString>> ChannelRow::parsePayload(const QByteArray &payload)
{
    const qsizetype split = payload.indexOf('\n');
    if (split < 0)
        return std::nullopt;
    return std::pair{QString::fromUtf8(payload.left(split)),
                     QString::fromUtf8(payload.mid(split + 1))};
}

void ChannelRow::setState(const ChannelRowState &state)
{
    if (state == _state)
        return;
    const ChannelRowState old = std::exchange(_state, state);
    const bool first = !old.channel;
    const care::Channel &channel = *_state.channel;
    // Only what changed is touched: a move re-deals every number of a long bundle.
    if (first || old.number != _state.number || _numberStale) {
        _number->setText(QString::number(_state.number));
        _numberStale = false;
    }
    const bool recordChanged = first || old.channel != _state.channel;
    if (recordChanged) {
        _name->setText(QString::fromStdString(channel.name()));
        _name->setRole(channel.active() ? CorvaneRole::Label : CorvaneRole::TertiaryLabel);
        _off->setVisible(!channel.active());
    }
    if (first || old.value != _state.value) {
        if (_state.value) {
            if (!_chip) {
                _chip = new ValueChip(_state.value);
                _layout->insertWidget(_layout->indexOf(_grip), _chip);
            } else {
                _chip->setValue(_state.value);
            }
            _chip->show();
        } else if (_chip) {
            _chip->hide();
        }
    }
    if (first || old.draggable != _state.draggable) {
        _grip->setVisible(_state.draggable);
        setFocusPolicy(_state.draggable ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(_state.draggable ? Qt::OpenHandCursor : Qt::ArrowCursor);
        setAccessibleDescription(
            _state.draggable ? QStringLiteral("Alt+Up or Alt+Down moves the channel.") : QString());
    }
    const bool wasChanged = !first && old.number != old.savedNumber;
    if (!first && (old.number != _state.number || recordChanged))
        announceName();
    if (wasChanged != changed())
        update();
}

void ChannelRow::setNumber(int number)
{
    if (number == _state.number || !_state.channel)
        return;
    const bool wasChanged = changed();
    _state.number = number;
    // A row out of view (hidden) writes its number when it comes into view.
    if (isVisible())
        _number->setText(QString::number(number));
    else
        _numberStale = true;
    announceName();
    if (wasChanged != changed() && isVisible())
        update();
}

void ChannelRow::showEvent(QShowEvent *event)
{
    if (std::exchange(_numberStale, false))
        _number->setText(QString::number(_state.number));
    QWidget::showEvent(event);
}

QString ChannelRow::spokenName() const
{
    if (!_state.channel)
        return QString();
    QString spoken = QString::number(_state.number) + QStringLiteral(", ")
                     + QString::fromStdString(_state.channel->name());
    if (!_state.channel->active())
        spoken += QStringLiteral(", off");
    if (changed())
        spoken += QStringLiteral(", not saved");
    return spoken;
}

void ChannelRow::announceName()
{
    // Assistive technology hears the new number after a move.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QColor ChannelRow::borderColor() const
{
    const CorvanePalette &palette = CorvaneTheme::of(this);
    return changed() ? palette.accent : palette.separator;
}

void ChannelRow::paintEvent(QPaintEvent *)
{
    const CorvanePalette &palette = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(palette.contentBackground);
    const bool focused = hasFocus() && _state.draggable;
    painter.setPen(QPen(focused ? palette.accent : borderColor(), focused ? 2 : 1));
    const qreal inset = focused ? 1.0 : 0.5;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRowRadius,
                            kRowRadius);
}

void ChannelRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _state.draggable) {
        _pressAt = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ChannelRow::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressAt || !(event->buttons() & Qt::LeftButton) || !_state.draggable) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if ((at - *_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    _pressAt.reset();
    startDrag(at);
}

void ChannelRow::mouseReleaseEvent(QMouseEvent *event)
{
    _pressAt.reset();
    if (_state.draggable)
        setCursor(Qt::OpenHandCursor);
    QWidget::mouseReleaseEvent(event);
}

void ChannelRow::keyPressEvent(QKeyEvent *event)
{
    if (_state.draggable && event->modifiers() == Qt::AltModifier
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit moveRequested(_channelId, event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChannelRow::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void ChannelRow::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

QPixmap ChannelRow::dragImage() const
{
    const CorvanePalette &palette = CorvaneTheme::of(this);
    const QFont font = CorvaneText::body();
    const QFontMetrics metrics(font);
    const QString name = QString::fromStdString(_state.channel->name());
    const QSize size(metrics.horizontalAdvance(name) + 2 * kDragImagePadX,
                     metrics.height() + 2 * kDragImagePadY);
    const qreal ratio = devicePixelRatioF();
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.accent);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kDragImageRadius, kDragImageRadius);
    painter.setPen(palette.onAccent);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, name);
    return image;
}

void ChannelRow::startDrag(const QPoint &pointer)
{
    QPointer<ChannelRow> self(this);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(mimeType(), payload(_bundleId, _channelId));
    drag->setMimeData(mime);
    const QPixmap image = dragImage();
    drag->setPixmap(image);
    // Anchored at the pointer: the image's left middle sits under it.
    drag->setHotSpot(QPoint(std::min(pointer.x(), kDragImagePadX), image.height() / 2));
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(kDraggedOpacity);
    setGraphicsEffect(effect);
    _dragging = true;
    BundlesPage::runDrag(drag);
    if (!self)
        return;
    _dragging = false;
    setGraphicsEffect(nullptr);
    setCursor(_state.draggable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    drag->deleteLater();
}

// ---- BundleColumn

BundleColumn::BundleColumn(state::BundlesController *controller, api::Shared<care::Bundle> bundle,
                           BundlesPage *page, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _bundle(std::move(bundle))
    , _page(page)
    , _bundleId(QString::fromStdString(_bundle->id()))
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
    auto *title = new QHBoxLayout;
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(8);
    _name->setElide(true);
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(_name, 1);
    title->addWidget(_customBadge, 0, Qt::AlignVCenter);
    column->addLayout(title);
    _range->setObjectName(QStringLiteral("range-") + _bundleId);
    column->addWidget(_range);
    _customNote->setWordWrap(true);
    column->addWidget(_customNote);

    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    _list->setAutoFillBackground(false);
    _scroll->setWidget(_list);
    CorvaneStyle::polishScrollBars(_scroll);
    _list->installEventFilter(this);
    _scroll->viewport()->installEventFilter(this);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &BundleColumn::showRowsInView);
    column->addWidget(_scroll, 1);
    column->addWidget(_none);
    column->addStretch(0);

    _error->setObjectName(QStringLiteral("error-") + _bundleId);
    _saved->setObjectName(QStringLiteral("saved-") + _bundleId);
    column->addWidget(_error);
    column->addWidget(_saved);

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
    connect(_reset, &QAbstractButton::clicked, this, [this] { confirmReset(); });
}

QCoro::Task<> BundleColumn::confirmReset()
{
    QPointer<BundleColumn> self(this);
    const QString title = QStringLiteral("Reset ") + QString::fromStdString(_bundle->name())
                          + QStringLiteral("?");
    const QString text = QStringLiteral(
        "The channels go back to Corvane's numbers. Your own numbering for this bundle is lost.");
    QFuture<bool> confirmation = showCorvaneConfirm(this, QStringLiteral("Reset"), text, title);
    const bool confirmed = co_await confirmation;
    if (!self || !confirmed || !_controller)
        co_return;
    const QString id = _bundleId;
    co_await _controller->reset(id); // the banners show the outcome
}

QList<ChannelRow *> BundleColumn::rows() const
{
    QList<ChannelRow *> list;
    for (const QString &id : _shownOrder)
        list.append(_rows.value(id));
    return list;
}

ChannelRowState BundleColumn::rowState(const state::BundleEditor &editor, const QString &channelId,
                                       int index, bool draggable) const
{
    ChannelRowState state;
    const care::Channel *own = editor.channel(channelId);
    // Name and on/off follow the portal's channel list (the Configuration page changes them);
    // the bundle's own copy is the fallback for a channel the list does not have.
    state.channel = _page->channel(channelId);
    if (!state.channel)
        state.channel = api::Shared<care::Channel>(editor.bundle(), own);
    state.number = editor.numberSlots().value(index);
    state.savedNumber = own->number();
    state.value = _controller->valueOf(channelId);
    state.draggable = draggable;
    return state;
}

void BundleColumn::refresh(bool force)
{
    if (!_controller)
        return;
    const state::BundleEditor *editor = _controller->editor(_bundleId);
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
    if (!force && inputs == _inputs)
        return;
    Inputs orderOnly = _inputs;
    orderOnly.revision = inputs.revision;
    orderOnly.message = inputs.message;
    orderOnly.error = inputs.error;
    const bool onlyTheOrder = !force && editor && orderOnly == inputs
                              && _rows.size() == editor->order().size();
    _inputs = inputs;
    setVisible(editor != nullptr);
    if (!editor)
        return;

    const bool customised = editor->customised();
    _name->setText(QString::fromStdString(_bundle->name()));
    _customBadge->setVisible(customised);
    _range->setText(
        QStringLiteral("Numbers %1 to %2").arg(editor->rangeStart()).arg(editor->rangeEnd()));
    _customNote->setVisible(customised);

    const bool draggable = !inputs.readOnly && !inputs.busy;
    const QStringList &order = editor->order();
    // A move only deals the numbers out again: the rows keep their records and scores.
    if (onlyTheOrder)
        reorderRows(order, editor->numberSlots());
    else
        _ordered.resize(order.size());
    for (int i = 0; !onlyTheOrder && i < order.size(); ++i) {
        const QString &id = order[i];
        ChannelRow *row = _rows.value(id);
        if (!row) {
            row = new ChannelRow(_bundleId, id);
            auto *slot = new CorvaneDropSlot(row, ChannelRow::mimeType(), _list);
            const QString bundleId = _bundleId;
            slot->setAccepts([bundleId, id](const QByteArray &payload) {
                const auto drag = ChannelRow::parsePayload(payload);
                return drag && drag->first == bundleId && drag->second != id;
            });
            connect(slot, &CorvaneDropSlot::dropped, this,
                    [this, id](const QByteArray &payload, bool after) {
                        const auto drag = ChannelRow::parsePayload(payload);
                        if (drag && _controller)
                            _controller->move(_bundleId, drag->second, id, after);
                    });
            connect(row, &ChannelRow::moveRequested, this, &BundleColumn::moveByKey);
            _rows.insert(id, row);
            _slots.insert(id, slot);
            ++_rowBuilds;
        }
        row->setState(rowState(*editor, id, i, draggable));
        _ordered[i] = static_cast<CorvaneDropSlot *>(row->parentWidget());
    }
    if (_rows.size() != order.size()) {
        const QSet<QString> keep(order.cbegin(), order.cend());
        for (auto it = _rows.begin(); it != _rows.end();) {
            if (keep.contains(it.key())) {
                ++it;
                continue;
            }
            // Later: a drag from this row may still be running.
            CorvaneDropSlot *slot = _slots.take(it.key());
            slot->hide();
            slot->deleteLater();
            it = _rows.erase(it);
        }
    }
    if (_shownOrder != order) {
        _shownOrder = order;
        layoutRows();
    }
    if (_page->search().isActive())
        layoutRows(); // numbers and records moved on: what the search finds may differ
    else
        showEmpty(int(order.size()));

    const std::optional<QString> problem = inputs.error ? inputs.error : editor->problem();
    _error->setVisible(problem.has_value());
    _error->setText(problem.value_or(QString()));
    _saved->setVisible(inputs.message.has_value());
    _saved->setText(inputs.message.value_or(QString()));

    _buttons->setVisible(!inputs.readOnly);
    const bool dirty = editor->dirty();
    _save->setBusy(inputs.busy);
    _save->setEnabled(dirty && !inputs.busy);
    _undo->setEnabled(dirty && !inputs.busy);
    _reset->setEnabled(customised && !inputs.busy);
}

void BundleColumn::updateChannel(const QString &channelId)
{
    ChannelRow *row = _rows.value(channelId);
    const state::BundleEditor *editor = _controller ? _controller->editor(_bundleId) : nullptr;
    if (!row || !editor)
        return;
    ChannelRowState state = row->state();
    if (auto channel = _page->channel(channelId))
        state.channel = std::move(channel);
    row->setState(state);
    if (_page->search().isActive())
        layoutRows(); // a new name may or may not be found
}

void BundleColumn::reorderRows(const QStringList &order, const QList<int> &numbers)
{
    // Only the stretch between the first and the last changed place is touched. One move turns
    // that stretch by one place, which the slots follow without looking a single row up.
    const qsizetype n = order.size();
    qsizetype lo = 0;
    while (lo < n && order[lo] == _shownOrder[lo])
        ++lo;
    if (lo == n)
        return;
    qsizetype hi = n - 1;
    while (hi > lo && order[hi] == _shownOrder[hi])
        --hi;
    const auto from = [this](qsizetype i) { return _shownOrder.cbegin() + i; };
    const auto to = [&order](qsizetype i) { return order.cbegin() + i; };
    if (order[lo] == _shownOrder[hi] && std::equal(to(lo + 1), to(hi + 1), from(lo))) {
        std::rotate(_ordered.begin() + lo, _ordered.begin() + hi, _ordered.begin() + hi + 1);
    } else if (order[hi] == _shownOrder[lo] && std::equal(to(lo), to(hi), from(lo + 1))) {
        std::rotate(_ordered.begin() + lo, _ordered.begin() + lo + 1, _ordered.begin() + hi + 1);
    } else {
        for (qsizetype i = lo; i <= hi; ++i)
            _ordered[i] = static_cast<CorvaneDropSlot *>(_rows.value(order[i])->parentWidget());
    }
    for (qsizetype i = lo; i <= hi; ++i)
        static_cast<ChannelRow *>(_ordered[i]->child())->setNumber(numbers[i]);
}

bool BundleColumn::found(const ChannelRow *row) const
{
    const ChannelSearch &search = _page->search();
    if (!search.isActive())
        return true;
    if (!row)
        return false;
    const ChannelRowState &state = row->state();
    // The number as shown: the one the working order gives the channel.
    return state.channel
           && search.matches(QString::fromStdString(state.channel->name()), state.number);
}

void BundleColumn::layoutRows()
{
    int shown = int(_ordered.size());
    if (_page->search().isActive()) {
        shown = int(std::count_if(_ordered.cbegin(), _ordered.cend(), [this](const auto *slot) {
            return found(static_cast<const ChannelRow *>(slot->child()));
        }));
    }
    _list->setMinimumHeight(std::max(0, shown * kRowStride - kRowGap));
    showEmpty(shown);
    showRowsInView();
}

void BundleColumn::showEmpty(int shown)
{
    _none->setText(_ordered.isEmpty() ? QStringLiteral("No channels.")
                                      : QStringLiteral("No channel matches."));
    _none->setVisible(shown == 0);
    _scroll->setVisible(shown != 0);
}

std::pair<int, int> BundleColumn::rowsInView() const
{
    const int top = _scroll->verticalScrollBar()->value();
    const int bottom = top + _scroll->viewport()->height();
    return {std::max(0, top / kRowStride - kRowsAround), bottom / kRowStride + kRowsAround};
}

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
    int place = 0;
    for (int i = 0; i < _ordered.size(); ++i) {
        CorvaneDropSlot *slot = _ordered[i];
        if (searching && !found(static_cast<const ChannelRow *>(slot->child()))) {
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

bool BundleColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list && event->type() == QEvent::Resize)
        layoutRows();
    else if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        showRowsInView();
    return QWidget::eventFilter(watched, event);
}

void BundleColumn::repaintRows()
{
    _list->repaint();
}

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
    while (target >= 0 && target < order.size() && !found(_rows.value(order.at(target))))
        target += step;
    if (target < 0 || target >= order.size())
        return;
    const QString targetId = order.at(target);
    _controller->move(_bundleId, channelId, targetId, step > 0);
    if (ChannelRow *row = _rows.value(channelId))
        _scroll->ensureWidgetVisible(row->parentWidget(), 0, kRowStride);
}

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
