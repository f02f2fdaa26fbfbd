#include "controls/corvane_button.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QKeyEvent>
#include <QPainter>

using namespace corvane;

CorvaneButton::CorvaneButton(const QString &label, CorvaneButtonKind kind, QWidget *parent)
    : QAbstractButton(parent)
    , _kind(kind)
{
    CorvaneTheme::instance(); // installs the kit's accessibility roles
    setText(label);
    setFont(CorvaneText::body());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    updateInteractivity();
}

void CorvaneButton::setKind(CorvaneButtonKind kind)
{
    if (_kind == kind)
        return;
    _kind = kind;
    update();
}

void CorvaneButton::setCompact(bool compact)
{
    if (_compact == compact)
        return;
    _compact = compact;
    updateGeometry();
    update();
}

void CorvaneButton::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    if (busy) {
        _spinnerTimer.start(kSpinnerPeriodMs / kSpinnerSpokes, this);
        setDown(false);
    } else {
        _spinnerTimer.stop();
    }
    setAccessibleDescription(busy ? tr("Busy") : QString());
    updateInteractivity();
    updateGeometry();
    update();
}

void CorvaneButton::updateInteractivity()
{
    const bool active = isActive();
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!active && hasFocus())
        clearFocus();
}

QSize CorvaneButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int padX = _compact ? kButtonCompactPadX : kButtonPadX;
    const int padY = _compact ? kButtonCompactPadY : kButtonPadY;
    int w = fm.horizontalAdvance(text());
    if (_busy)
        w += 2 * kButtonSpinnerRadius + kButtonSpinnerGap;
    return {w + 2 * padX, CorvaneText::lineHeight(font()) + 2 * padY};
}

QColor CorvaneButton::currentFill() const
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QColor fill;
    switch (_kind) {
    case CorvaneButtonKind::Primary:
        fill = p.accent;
        break;
    case CorvaneButtonKind::Secondary:
    case CorvaneButtonKind::Destructive:
        fill = p.controlBackground;
        break;
    case CorvaneButtonKind::Plain:
        fill = Qt::transparent;
        break;
    }
    if (!isActive() || !(_hovered || isDown()))
        return fill;
    QColor overlay;
    if (_kind == CorvaneButtonKind::Primary)
        overlay = QColor(0, 0, 0, isDown() ? kPrimaryPressedAlpha : kPrimaryHoverAlpha);
    else
        overlay = isDown() ? p.pressedFill : p.hoverFill;
    // Source-over of the overlay on the fill.
    const qreal a = overlay.alphaF(), b = fill.alphaF();
    const qreal out = a + b * (1 - a);
    if (out <= 0)
        return Qt::transparent;
    auto mix = [&](qreal o, qreal f) { return (o * a + f * b * (1 - a)) / out; };
    return QColor::fromRgbF(mix(overlay.redF(), fill.redF()), mix(overlay.greenF(), fill.greenF()),
                            mix(overlay.blueF(), fill.blueF()), out);
}

void CorvaneButton::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();

    QColor textColour;
    bool border = false;
    switch (_kind) {
    case CorvaneButtonKind::Primary:
        textColour = p.onAccent;
        break;
    case CorvaneButtonKind::Secondary:
        textColour = p.label;
        border = true;
        break;
    case CorvaneButtonKind::Destructive:
        textColour = p.danger;
        border = true;
        break;
    case CorvaneButtonKind::Plain:
        textColour = p.accent;
        break;
    }
    if (!isActive())
        textColour = withOpacity(textColour, kDisabledOpacity);

    const bool ring = focusVisible(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentFill());
    if (ring && _kind == CorvaneButtonKind::Primary) {
        // An accent ring on an accent fill would vanish: the fill steps 3 px inside the ring.
        const qreal inset = kFocusRingWidth + 1;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset),
                                kButtonRadius - inset + 1, kButtonRadius - inset + 1);
    } else {
        painter.drawRoundedRect(box, kButtonRadius, kButtonRadius);
    }
    if (ring)
        paintFocusRing(painter, box, kButtonRadius);
    else if (border)
        strokeRoundedRect(painter, box, kButtonRadius, p.separator);

    // Content centred in one row: the spinner and its gap when busy, then the label.
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int contentWidth = textWidth + (_busy ? 2 * kButtonSpinnerRadius + kButtonSpinnerGap : 0);
    qreal x = (box.width() - contentWidth) / 2.0;
    if (_busy) {
        paintSpinner(painter, QPointF(x + kButtonSpinnerRadius, box.center().y()),
                     kButtonSpinnerRadius, _spinnerPhase,
                     _kind == CorvaneButtonKind::Primary ? p.onAccent : p.secondaryLabel);
        x += 2 * kButtonSpinnerRadius + kButtonSpinnerGap;
    }
    painter.setPen(textColour);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

void CorvaneButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CorvaneButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CorvaneButton::focusInEvent(QFocusEvent *event)
{
    rememberFocusReason(this, event->reason());
    QAbstractButton::focusInEvent(event);
}

void CorvaneButton::keyPressEvent(QKeyEvent *event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    // Space is QAbstractButton's own activate key; Return and Enter activate as well.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CorvaneButton::keyReleaseEvent(QKeyEvent *event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void CorvaneButton::mousePressEvent(QMouseEvent *event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CorvaneButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isActive()) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

bool CorvaneButton::hitButton(const QPoint &pos) const
{
    return isActive() && rect().contains(pos);
}

void CorvaneButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        updateInteractivity();
    QAbstractButton::changeEvent(event);
}

void CorvaneButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _spinnerTimer.timerId())
        return QAbstractButton::timerEvent(event);
    _spinnerPhase = (_spinnerPhase + 1) % kSpinnerSpokes;
    update();
}
