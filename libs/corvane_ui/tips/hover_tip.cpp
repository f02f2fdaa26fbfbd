/*
 * Shows a text box below a widget while the pointer is over it. HoverTip filters the child's
 * events: entering creates or reuses a HoverTipNote, moving or resizing places it again, leaving
 * or hiding hides it. The note is a plain child widget of the child's window, so the window may
 * delete it first; the QPointer then turns null. The note is larger than its visible box by the
 * shadow's room, and layout, size, painting and position must all use the same margins.
 */
#include "tips/hover_tip.h"

#include "controls/corvane_label.h"
#include "controls/corvane_paint.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace corvane;

namespace {
// Room around the box for its shadow, inside the note widget.
constexpr int kShadowMargin = kTipShadowBlur / 2 + 1;
// With a blur of 10 and an offset of 3, the room is 6 at the top and sides and 9 at the bottom.
constexpr int kShadowBottom = kTipShadowBlur / 2 + kTipShadowOffset + 1;
} // namespace

HoverTipNote::HoverTipNote(const QString &message, int maxWidth, QWidget *parent)
    : QWidget(parent)
    , _maxWidth(maxWidth)
    , _text(new CorvaneLabel(message, CorvaneTextStyle::Caption, this))
{
    setObjectName(QStringLiteral("hover-tip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _text->setRole(CorvaneRole::Label);
    _text->setWordWrap(true);
    _text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kShadowMargin + kTipPadX, kShadowMargin + kTipPadY,
                               kShadowMargin + kTipPadX, kShadowBottom + kTipPadY);
    layout->addWidget(_text);
}

void HoverTipNote::setMessage(const QString &message)
{
    _text->setText(message);
    resize(sizeHint());
}

QString HoverTipNote::message() const
{
    return _text->text();
}

QRect HoverTipNote::boxGeometry() const
{
    return geometry().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowBottom);
}

QSize HoverTipNote::sizeHint() const
{
    // As wide as the text needs, wrapping at the maximum width of the box.
    const QFontMetrics fm(_text->font());
    int natural = 0;
    for (const QString &line : _text->text().split(QLatin1Char('\n')))
        natural = qMax(natural, fm.horizontalAdvance(line));
    const int textWidth = qMin(natural + 1, _maxWidth - 2 * kTipPadX);
    const int textHeight = _text->heightForWidth(textWidth);
    return {textWidth + 2 * kTipPadX + 2 * kShadowMargin,
            textHeight + 2 * kTipPadY + kShadowMargin + kShadowBottom};
}

void HoverTipNote::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    const QRectF box = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin,
                                               -kShadowBottom);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintShadow(painter, box, kTipRadius, QColor::fromRgba(kTipShadow), kTipShadowOffset,
                kTipShadowBlur);
    painter.setPen(QPen(p.separator, 1));
    painter.setBrush(p.panelBackground);
    // The half-pixel inset centres the 1-pixel pen within whole pixels, which keeps the straight
    // edges sharp.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kTipRadius, kTipRadius);
}

HoverTip::HoverTip(QWidget *child, const QString &message, int maxWidth)
    : QObject(child)
    , _child(child)
    , _message(message)
    , _maxWidth(maxWidth)
{
    child->setAttribute(Qt::WA_Hover);
    child->installEventFilter(this);
}

HoverTip::~HoverTip()
{
    // The note belongs to the window, not to this object, so it has to be deleted here; if the
    // window went first, the pointer is null and nothing happens.
    delete _note;
}

void HoverTip::setMessage(const QString &message)
{
    if (_message == message)
        return;
    _message = message;
    if (_note) {
        _note->setMessage(message);
        follow();
    }
}

bool HoverTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _child)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        show();
        break;
    case QEvent::Leave:
        hide();
        break;
    case QEvent::Hide:
        hide();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (isShown())
            follow();
        break;
    default:
        break;
    }
    return false;
}

void HoverTip::show()
{
    if (!_child)
        return;
    QWidget *window = _child->window();
    // A child moved to another window needs a new note, as the old one would still sit in the
    // former window.
    if (!_note || _note->parentWidget() != window) {
        delete _note;
        _note = new HoverTipNote(_message, _maxWidth, window);
    }
    follow();
    _note->show();
    _note->raise();
}

void HoverTip::hide()
{
    if (_note)
        _note->hide();
}

void HoverTip::follow()
{
    if (!_child || !_note)
        return;
    // The box's top-left sits kTipGap below the child's bottom-left; it may leave the window.
    const QPoint anchor = _child->mapTo(_child->window(), QPoint(0, _child->height() + kTipGap));
    _note->resize(_note->sizeHint());
    // Shifts by the shadow's room so that the visible box, not the widget's corner, meets the
    // anchor: a child's bottom-left at (50, 40) gives the anchor (50, 44) and puts the note at
    // (44, 38).
    _note->move(anchor - QPoint(kShadowMargin, kShadowMargin));
}
