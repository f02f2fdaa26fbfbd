/*
 * Turns drags over one wrapped widget into an upper or lower half and, on an accepted drop, a
 * dropped() signal. Entering settles _candidate through acceptable(); moves then feed setAfter(),
 * which passes a changed half to placeLine() to show or shift the insertion line, and leaving or
 * dropping clears both. The line normally belongs to the slot's parent, so it has to be placed
 * again when the slot moves, resizes or changes parent. startDrag() is the source side and returns
 * only when the drag is over.
 */
#include "dnd/corvane_drop_slot.h"

#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

using namespace corvane;

CorvaneInsertionLine::CorvaneInsertionLine(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("insertion-line"));
    // The line overlaps neighbouring rows, so pointer events have to pass through it to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(kInsertionLineHeight);
}

QSize CorvaneInsertionLine::sizeHint() const
{
    return {kInsertionDot * 4, kInsertionLineHeight};
}

void CorvaneInsertionLine::paintEvent(QPaintEvent *)
{
    const QColor accent = CorvaneTheme::of(this).accent;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    const qreal cy = height() / 2.0;
    painter.drawEllipse(QRectF(0, cy - kInsertionDot / 2.0, kInsertionDot, kInsertionDot));
    painter.fillRect(QRectF(kInsertionDot, cy - kInsertionBar / 2.0, width() - kInsertionDot,
                            kInsertionBar),
                     accent);
}

CorvaneDropSlot::CorvaneDropSlot(QWidget *child, const QString &mimeType, QWidget *parent)
    : QWidget(parent)
    , _child(child)
    , _mimeType(mimeType)
{
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

CorvaneDropSlot::~CorvaneDropSlot()
{
    // A line hosted by the parent widget would outlive the slot. If the parent deleted it first,
    // the QPointer is null and this does nothing.
    delete _line;
}

void CorvaneDropSlot::setAccepts(const std::function<bool(const QByteArray &)> &accepts)
{
    _accepts = accepts;
}

bool CorvaneDropSlot::isLowerHalf(qreal y, qreal height)
{
    // At height 40, y 20 gives false and 20.5 gives true.
    return y > height / 2.0;
}

bool CorvaneDropSlot::acceptable(const QMimeData *mime) const
{
    if (!mime || !mime->hasFormat(_mimeType))
        return false;
    // With no predicate set, the MIME type alone decides. The predicate sees only payloads of that
    // type.
    return !_accepts || _accepts(mime->data(_mimeType));
}

void CorvaneDropSlot::setAfter(std::optional<bool> after)
{
    // The slot rebuilds only when the value changes.
    if (_after == after)
        return;
    _after = after;
    ++_rebuilds;
    placeLine();
}

void CorvaneDropSlot::placeLine()
{
    const bool show = _after.has_value() && _candidate;
    if (!show) {
        if (_line)
            _line->hide();
        return;
    }
    // The line lives in the slot's parent so that it can reach into the gap between rows.
    QWidget *host = parentWidget() ? parentWidget() : this;
    if (!_line) {
        _line = new CorvaneInsertionLine(host);
    } else if (_line->parentWidget() != host) {
        _line->setParent(host);
    }
    // The box must be in the host's coordinates: geometry() is relative to the parent, rect() to
    // the slot itself.
    const QRect box = host == this ? rect() : geometry();
    // QRect::bottom() is the last pixel row inside, so a slot at y 100 and 40 high gives 139, and
    // the + 1 reaches the edge at 140. The lower line ends kInsertionOutset below that edge; the
    // upper one starts kInsertionOutset above 100.
    const int y = *_after ? box.bottom() + 1 + kInsertionOutset - kInsertionLineHeight
                          : box.top() - kInsertionOutset;
    _line->setGeometry(box.left(), y, box.width(), kInsertionLineHeight);
    _line->show();
    _line->raise();
}

void CorvaneDropSlot::dragEnterEvent(QDragEnterEvent *event)
{
    // The payload is judged on entry and dragMoveEvent() reuses the answer, so the predicate does
    // not run on each pointer move.
    _candidate = acceptable(event->mimeData());
    if (!_candidate) {
        event->ignore();
        return;
    }
    // Only move reports track the half (Qt sends one right after the enter).
    event->acceptProposedAction();
}

void CorvaneDropSlot::dragMoveEvent(QDragMoveEvent *event)
{
    if (!_candidate) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (height() <= 0)
        return;
    setAfter(isLowerHalf(event->position().y(), height()));
}

void CorvaneDropSlot::dragLeaveEvent(QDragLeaveEvent *)
{
    _candidate = false;
    if (_after)
        setAfter(std::nullopt);
}

void CorvaneDropSlot::dropEvent(QDropEvent *event)
{
    if (!_candidate || !acceptable(event->mimeData())) {
        event->ignore();
        return;
    }
    // Half and payload are read before the state is cleared, and a drop without a tracked half
    // counts as upper. The signal goes last, so its handler finds the line hidden and after()
    // empty.
    const bool after = _after.value_or(false);
    const QByteArray payload = event->mimeData()->data(_mimeType);
    setAfter(std::nullopt);
    _candidate = false;
    event->acceptProposedAction();
    emit dropped(payload, after);
}

void CorvaneDropSlot::resizeEvent(QResizeEvent *)
{
    placeLine();
}
void CorvaneDropSlot::moveEvent(QMoveEvent *)
{
    placeLine();
}

bool CorvaneDropSlot::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && _line) {
        // The old line may still sit in the previous parent. Deleting it nulls the QPointer, so
        // placeLine() makes a new one in the new host if a drag is being tracked.
        delete _line;
        placeLine();
    }
    return QWidget::event(event);
}

Qt::DropAction CorvaneDropSlot::startDrag(QWidget *source, const QString &mimeType,
                                          const QByteArray &payload, const QPoint &hotSpot)
{
    // The drag takes ownership of the MIME data and Qt disposes of the drag after exec(), so
    // neither is deleted here.
    auto *drag = new QDrag(source);
    auto *mime = new QMimeData;
    mime->setData(mimeType, payload);
    drag->setMimeData(mime);
    QPixmap picture = source->grab();
    drag->setPixmap(picture);
    drag->setHotSpot(hotSpot); // anchored at the pointer: the slot gets the pointer's position
    return drag->exec(Qt::MoveAction);
}
