/*
 * Draws a push button from a table of palette roles, one row per kind, so painting needs no branch
 * on the kind itself. Hover, press, focus and activity come from the clickable base class and are
 * read afresh at each paint. While busy, a timer advances the spinner's phase and the button
 * widens to make room for it, so the size hint and the paint event must count the same spinner
 * width.
 */
#include "controls/corvane_button.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QPainter>
#include <QTimerEvent>

using namespace corvane;

namespace {

using P = CorvanePalette;

// One row per CorvaneButtonKind, in its order.
constexpr CorvaneButtonLook kLooks[] = {
    // Primary: white on the accent, darkened by black shades.
    {&P::accent, &P::onAccent, false, &P::accentHoverShade, &P::accentPressedShade, &P::onAccent,
     true},
    // Secondary
    {&P::controlBackground, &P::label, true, &P::hoverFill, &P::pressedFill, &P::secondaryLabel,
     false},
    // Destructive
    {&P::controlBackground, &P::danger, true, &P::hoverFill, &P::pressedFill, &P::secondaryLabel,
     false},
    // Plain: accent text on nothing.
    {nullptr, &P::accent, false, &P::hoverFill, &P::pressedFill, &P::secondaryLabel, false},
};
// Ties the number of rows to the last kind: Plain has index 3, so four rows are needed. Only the
// count is checked; the order of the rows must be kept by hand, since lookOf() indexes by the
// kind's value.
static_assert(std::size(kLooks) == std::size_t(CorvaneButtonKind::Plain) + 1);

} // namespace

const CorvaneButtonLook &CorvaneButton::lookOf(CorvaneButtonKind kind)
{
    return kLooks[std::size_t(kind)];
}

CorvaneButton::CorvaneButton(const QString &label, CorvaneButtonKind kind, QWidget *parent)
    : CorvaneClickable(parent)
    , _kind(kind)
{
    setText(label);
    setFont(CorvaneText::body());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
    if (isBusy() == busy)
        return;
    // One tick per spoke, so a full turn takes about kSpinnerPeriodMs. The phase isn't reset, so
    // the next busy spell resumes where the last one stopped.
    if (busy)
        _spinnerTimer.start(kSpinnerPeriodMs / kSpinnerSpokes, this);
    else
        _spinnerTimer.stop();
    setAccessibleDescription(busy ? tr("Busy") : QString());
    // Must come before updateGeometry(): sizeHint() reads isBusy() to decide whether the spinner
    // needs room.
    CorvaneClickable::setBusy(busy);
    updateGeometry();
}

QSize CorvaneButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int padX = _compact ? kButtonCompactPadX : kButtonPadX;
    const int padY = _compact ? kButtonCompactPadY : kButtonPadY;
    int w = fm.horizontalAdvance(text());
    if (isBusy())
        w += 2 * kButtonSpinnerRadius + kButtonSpinnerGap;
    return {w + 2 * padX, CorvaneText::lineHeight(font()) + 2 * padY};
}

QColor CorvaneButton::currentFill() const
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    const CorvaneButtonLook &look = lookOf(_kind);
    const QColor fill = look.fill ? p.*look.fill : QColor(Qt::transparent);
    if (!isActive() || !(isHovered() || isDown()))
        return fill;
    // Pressed wins over hover when both hold. For a kind without a fill, the shade is laid over
    // full transparency.
    return sourceOver(isDown() ? p.*look.pressed : p.*look.hover, fill);
}

void CorvaneButton::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    const CorvaneButtonLook &look = lookOf(_kind);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();

    QColor textColour = p.*look.text;
    if (!isActive())
        textColour = withOpacity(textColour, kDisabledOpacity);

    const bool ring = showsFocusRing();
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentFill());
    if (ring && look.ringInside) {
        // An accent ring on an accent fill would vanish: the fill steps inside the ring, one
        // pixel clear of it.
        const qreal inset = kFocusRingWidth + 1;
        // The corner radius shrinks by one pixel less than the box: with a ring 2 wide the inset
        // is 3, and a radius of 8 becomes 6.
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset),
                                kButtonRadius - inset + 1, kButtonRadius - inset + 1);
    } else {
        painter.drawRoundedRect(box, kButtonRadius, kButtonRadius);
    }
    // The focus ring takes the place of the hairline, so the two are never drawn together.
    if (ring)
        paintFocusRing(painter, box, kButtonRadius);
    else if (look.border)
        strokeRoundedRect(painter, box, kButtonRadius, p.separator);

    // Content centred in one row: the spinner and its gap when busy, then the label.
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const bool busy = isBusy();
    const int contentWidth = textWidth + (busy ? 2 * kButtonSpinnerRadius + kButtonSpinnerGap : 0);
    // For example, a label 60 wide in a box of 100 starts at 20. With a spinner of radius 6 and a
    // gap of 6 the content is 78 wide, so the spinner starts at 11 and the label at 29.
    qreal x = (box.width() - contentWidth) / 2.0;
    if (busy) {
        paintSpinner(painter, QPointF(x + kButtonSpinnerRadius, box.center().y()),
                     kButtonSpinnerRadius, _spinnerPhase, p.*look.spinner);
        x += 2 * kButtonSpinnerRadius + kButtonSpinnerGap;
    }
    painter.setPen(textColour);
    painter.setFont(font());
    // One spare pixel of width keeps a rounded text measure from clipping the last letter.
    painter.drawText(QRectF(x, 0, textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

void CorvaneButton::timerEvent(QTimerEvent *event)
{
    // Other timers belong to QAbstractButton, which uses its own for auto-repeat.
    if (event->timerId() != _spinnerTimer.timerId())
        return QAbstractButton::timerEvent(event);
    _spinnerPhase = (_spinnerPhase + 1) % kSpinnerSpokes;
    update();
}
