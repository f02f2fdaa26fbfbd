/*
 * Draws an on/off control whose knob position, a number from 0 to 1, is held by the _knob
 * animation. The button's checked flag is the real state; when it is set, checkStateSet() aims the
 * animation at the matching end. Each animation step repaints, and paintEvent() derives both the
 * knob's place and the track colour from that one number. A click flips the state at once and then
 * emits changed().
 */
#include "controls/corvane_switch.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QPainter>

using namespace corvane;

CorvaneSwitch::CorvaneSwitch(bool value, QWidget *parent)
    : CorvaneClickable(parent)
{
    setCheckable(true);
    setChecked(value);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _knob.setDuration(kSwitchAnimationMs);
    _knob.setEasingCurve(QEasingCurve::OutCubic);
    // Equal ends put the knob at rest on its starting side, so nothing slides when the switch
    // first appears.
    _knob.setStartValue(value ? 1.0 : 0.0);
    _knob.setEndValue(value ? 1.0 : 0.0);
    connect(&_knob, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // toggled() also fires for setChecked(); only a user's click is reported.
    connect(this, &QAbstractButton::clicked, this, [this](bool checked) { emit changed(checked); });
}

void CorvaneSwitch::setValue(bool value)
{
    if (isChecked() == value)
        return;
    setChecked(value);
}

QSize CorvaneSwitch::sizeHint() const
{
    return {kSwitchWidth, kSwitchHeight};
}

void CorvaneSwitch::checkStateSet()
{
    // The knob slides to the new side whether the user or the screen set the value.
    const double target = isChecked() ? 1.0 : 0.0;
    _knob.stop();
    // A reversal starts from where the knob is: stopped at 0.4 on its way to 1, it runs from 0.4
    // back to 0. Without a current value it starts from the opposite side.
    _knob.setStartValue(_knob.currentValue().isValid() ? _knob.currentValue().toDouble()
                                                       : 1.0 - target);
    _knob.setEndValue(target);
    // While hidden the animation jumps to its end, so the knob is already in place when the switch
    // is shown.
    if (isVisible())
        _knob.start();
    else
        _knob.setCurrentTime(_knob.duration());
    update();
}

// During a click Qt holds back its own call to checkStateSet(), so without this one the knob would
// not follow the user's click.
void CorvaneSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    checkStateSet();
}

void CorvaneSwitch::paintEvent(QPaintEvent *)
{
    const CorvanePalette &p = CorvaneTheme::of(this);
    const double t = _knob.currentValue().isValid() ? _knob.currentValue().toDouble()
                                                    : (isChecked() ? 1.0 : 0.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The track sits kSwitchTrackInset inside the kSwitchWidth x kSwitchHeight box, centred; the
    // focus ring takes the margin.
    const QRectF track = QRectF(0, 0, kSwitchWidth, kSwitchHeight)
                             .adjusted(kSwitchTrackInset, kSwitchTrackInset, -kSwitchTrackInset,
                                       -kSwitchTrackInset)
                             .translated((width() - kSwitchWidth) / 2.0,
                                         (height() - kSwitchHeight) / 2.0);
    const qreal r = track.height() / 2;
    const QColor off = p.switchTrackOff;
    const QColor on = p.accent;
    // Blends each channel, alpha included, by the knob's position: an alpha of 0.2 off and 1 on
    // gives 0.6 halfway.
    const QColor trackColour = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * t,
                                                off.greenF() + (on.greenF() - off.greenF()) * t,
                                                off.blueF() + (on.blueF() - off.blueF()) * t,
                                                off.alphaF() + (on.alphaF() - off.alphaF()) * t);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, r, r);

    const qreal knobD = track.height() - 2 * kSwitchKnobInset;
    const qreal x0 = track.left() + kSwitchKnobInset;
    // The knob's left edge at the on end. A track 36 wide and 20 high with an inset of 2 would
    // give a diameter of 16 and a left edge running from 2 to 18.
    const qreal x1 = track.right() - kSwitchKnobInset - knobD;
    const QRectF knob(x0 + (x1 - x0) * t, track.top() + kSwitchKnobInset, knobD, knobD);
    painter.setBrush(QColor::fromRgba(kSwitchKnobShadow));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(p.onAccent); // the knob is white in both appearances
    painter.drawEllipse(knob);
    if (showsFocusRing())
        strokeRoundedRect(painter,
                          track.adjusted(-kSwitchTrackInset, -kSwitchTrackInset, kSwitchTrackInset,
                                         kSwitchTrackInset),
                          r + kSwitchTrackInset, p.accent, kFocusRingWidth);
}
