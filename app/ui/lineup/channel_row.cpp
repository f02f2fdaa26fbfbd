/*
 * Shows one channel as a bordered row and turns presses and keys into moves. State comes in
 * through setState(), or through setNumber() when a move changes just the number, and both compare
 * old with new to touch as little as possible. A hidden row puts off writing its number label
 * until showEvent(). A press arms the drag, enough movement starts it, and startDrag() then blocks
 * while the drag runs; the row does not reorder itself. setState() must have supplied a channel
 * before the row can be dragged.
 */
#include "ui/lineup/channel_row.h"

#include "controls/corvane_icon.h"
#include "controls/corvane_label.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "ui/lineup/bundles_page.h"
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
#include <QPointer>

#include <algorithm>
#include <utility>

namespace corvane::ui {

namespace {

constexpr int kRowRadius = 6;
constexpr int kRowPadX = 10;
constexpr int kNumberWidth = 40;
constexpr int kGripSize = 14;
constexpr double kDraggedOpacity = 0.4;
// Also the furthest right the pointer can hold the drag image; see dragHotSpot().
constexpr int kDragImagePadX = 10;
constexpr int kDragImagePadY = 6;
constexpr int kDragImageRadius = 6;

// Rows read as list items to assistive technology, named by their number and channel at the
// moment they are asked (a move re-deals hundreds of numbers; only a listener pays for the names).
class ChannelRowAccessible : public QAccessibleWidget {
public:
    explicit ChannelRowAccessible(ChannelRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {}
    QString text(QAccessible::Text t) const override
    {
        // Other kinds of text, such as the description set in setState(), still come from the
        // widget.
        if (t == QAccessible::Name)
            return static_cast<ChannelRow *>(widget())->spokenName();
        return QAccessibleWidget::text(t);
    }
};

// Qt calls this with a class name from the object's meta-object. The string must match the
// namespace and class exactly: after a rename that missed it, rows would fall back to Qt's
// standard interface. Returning null leaves the object to other factories.
QAccessibleInterface *rowAccessible(const QString &key, QObject *object)
{
    if (key == QLatin1String("corvane::ui::ChannelRow") && object && object->isWidgetType())
        return new ChannelRowAccessible(static_cast<ChannelRow *>(object));
    return nullptr;
}

void installRowAccessibility()
{
    // The initialiser of a local static runs once, so the factory is registered by the first row
    // and not again by the hundreds that may follow.
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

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
    // Ignoring the text's own width lets a long name shrink and be elided instead of widening the
    // row.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _grip->setRole(CorvaneRole::TertiaryLabel);
    _layout->addWidget(_number);
    _layout->addWidget(_name, 1);
    _layout->addWidget(_off);
    _layout->addWidget(_grip);
    // Both stay hidden until setState() knows whether the channel is off and the row draggable.
    // The value chip is not made here either, as a channel may have no score.
    _off->hide();
    _grip->hide();
}

QString ChannelRow::mimeType()
{
    return QStringLiteral("application/x-corvane-channel");
}

// The format is the bundle id, a newline, then the channel id, so a bundle id must not contain a
// newline. parsePayload() is the inverse and the two must change together.
QByteArray ChannelRow::payload(const QString &bundleId, const QString &channelId)
{
    return bundleId.toUtf8() + '\n' + channelId.toUtf8();
}

std::optional<std::pair<QString, QString>> ChannelRow::parsePayload(const QByteArray &payload)
{
    // Splits at the first newline. For "b1", newline, "c7" the split is 2, so left(2) gives "b1"
    // and mid(3) gives "c7". A newline inside the channel id survives; data without one yields no
    // result.
    const qsizetype split = payload.indexOf('\n');
    if (split < 0)
        return std::nullopt;
    return std::pair{QString::fromUtf8(payload.left(split)),
                     QString::fromUtf8(payload.mid(split + 1))};
}

// Applies a full state by comparing it with the previous one. The channel must not be null, since
// it is dereferenced below. A row that has had no state yet is recognised by its null channel and
// gets everything written.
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
        // The chip is built at the first score and placed just before the grip. If the score goes
        // away it is hidden and kept for the next one.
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
    // A row that can't be dragged takes no focus either, so tabbing passes over it and its move
    // keys stay out of reach.
    if (first || old.draggable != _state.draggable) {
        _grip->setVisible(_state.draggable);
        setFocusPolicy(_state.draggable ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(_state.draggable ? Qt::OpenHandCursor : Qt::ArrowCursor);
        setAccessibleDescription(
            _state.draggable ? QStringLiteral("Alt+Up or Alt+Down moves the channel.") : QString());
    }
    // Worked out from the old state because changed() already reads the new one. Going from 102
    // saved as 102 to 103 saved as 102 turns false into true, so the border is repainted; going
    // from 103 to 104 does not.
    const bool wasChanged = !first && old.number != old.savedNumber;
    // The first state is not announced, since no earlier name has changed.
    if (!first && (old.number != _state.number || recordChanged))
        announceName();
    if (wasChanged != changed())
        update();
}

// The cheap path for a move. Before the first setState() it does nothing, as there is no channel
// or saved number to go with. _state is updated even when the row is hidden, so changed() and
// spokenName() are right at once; only the label waits.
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
    // A hidden row needs no repaint request, because it is painted when it is shown.
    if (wasChanged != changed() && isVisible())
        update();
}

void ChannelRow::showEvent(QShowEvent *event)
{
    // Reads and clears the flag in one step. This also covers a row hidden through its parent,
    // which gets a show event when the parent reappears.
    if (std::exchange(_numberStale, false))
        _number->setText(QString::number(_state.number));
    QWidget::showEvent(event);
}

// Number 103, saved as 102, on a channel "City News" that is off gives "103, City News, off, not
// saved". Empty until a state is set.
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
    // A pen is centred on its path, so the box moves in by half the pen's width: 0.5 for 1 pixel,
    // 1.0 for 2. Otherwise the outer half of the border would be clipped.
    const qreal inset = focused ? 1.0 : 0.5;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRowRadius,
                            kRowRadius);
}

void ChannelRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && _state.draggable) {
        // Just arms the drag; mouseMoveEvent() decides whether the press becomes one.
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
    // Sums the horizontal and vertical distance. With a start distance of 10, a move of 6 and 3
    // waits, while 6 and 4 starts the drag.
    if ((at - *_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the blocking call, so that a move event arriving during or after the drag
    // can't start a second one from the same press.
    _pressAt.reset();
    startDrag(at);
}

void ChannelRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Reached by a press that did not become a drag. After a drag, startDrag() restores the cursor
    // itself.
    _pressAt.reset();
    if (_state.draggable)
        setCursor(Qt::OpenHandCursor);
    QWidget::mouseReleaseEvent(event);
}

void ChannelRow::keyPressEvent(QKeyEvent *event)
{
    // macOS sends arrow keys with the keypad modifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The modifiers must be exactly Alt, so Alt+Shift+Up goes on to QWidget. The row only asks for
    // the move; its new number comes back through setNumber() or setState().
    if (_state.draggable && modifiers == Qt::AltModifier
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        emit moveRequested(_channelId, event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChannelRow::focusInEvent(QFocusEvent *event)
{
    // The focus border is drawn in paintEvent(), so gaining or losing focus needs a repaint.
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
    // Measured in logical pixels, while the pixmap is made in device pixels. A name 60 wide and 16
    // high gives 80 by 28, and at a ratio of 2 a pixmap of 160 by 56.
    const QSize size(metrics.horizontalAdvance(name) + 2 * kDragImagePadX,
                     metrics.height() + 2 * kDragImagePadY);
    const qreal ratio = devicePixelRatioF();
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined; the corners outside the rounded box must be
    // transparent.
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

QPoint ChannelRow::dragHotSpot(const QPixmap &image, const QPoint &pointer)
{
    // Anchored at the pointer: the image's left middle sits under it. The hot spot is in logical
    // pixels; the image has the screen's pixel ratio.
    const qreal height = image.height() / image.devicePixelRatio();
    // For an image of 160 by 56 at a ratio of 2 the height is 28, so y is 14. A press at x 200 is
    // held to 10, while one at x 4 stays at 4.
    return QPoint(std::min(pointer.x(), kDragImagePadX), qRound(height / 2));
}

void ChannelRow::startDrag(const QPoint &pointer)
{
    // The drag handles other events while it runs, and one of them may delete this row. The
    // guarded pointer shows afterwards whether the members may still be touched.
    QPointer<ChannelRow> self(this);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(mimeType(), payload(_bundleId, _channelId));
    drag->setMimeData(mime);
    const QPixmap image = dragImage();
    drag->setPixmap(image);
    drag->setHotSpot(dragHotSpot(image, pointer));
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(kDraggedOpacity);
    setGraphicsEffect(effect);
    _dragging = true;
    BundlesPage::runDrag(drag);
    // The drag object and the effect are children of the row and were deleted with it, so nothing
    // is left to clean up.
    if (!self)
        return;
    _dragging = false;
    // Removing the effect also deletes it, which brings the row back to full opacity.
    setGraphicsEffect(nullptr);
    // Reads the state afresh, as the row may have stopped being draggable during the drag.
    setCursor(_state.draggable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    drag->deleteLater();
}

} // namespace corvane::ui
