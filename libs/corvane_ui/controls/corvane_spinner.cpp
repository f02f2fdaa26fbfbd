/*
 * Turns the spinner by counting _phase round the spokes on a timer and repainting at each step.
 * The timer runs from showEvent() to hideEvent(); the phase is kept, so the turn resumes where it
 * stopped.
 */
#include "controls/corvane_spinner.h"

#include "controls/corvane_paint.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QPainter>
#include <QTimerEvent>

using namespace corvane;

CorvaneSpinner::CorvaneSpinner(int radius, QWidget *parent)
    : QWidget(parent)
    , _radius(radius)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Loading"));
}

void CorvaneSpinner::setRadius(int radius)
{
    if (_radius == radius)
        return;
    _radius = radius;
    updateGeometry();
    update();
}

QSize CorvaneSpinner::sizeHint() const
{
    return {2 * _radius, 2 * _radius};
}

void CorvaneSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSpinner(painter, QRectF(rect()).center(), _radius, _phase,
                 CorvaneTheme::of(this).secondaryLabel);
}

void CorvaneSpinner::showEvent(QShowEvent *)
{
    // The division drops fractions, so a turn can be slightly shorter than the period: 1000 ms
    // over 12 spokes would give steps of 83 ms.
    _timer.start(kSpinnerPeriodMs / kSpinnerSpokes, this);
}

void CorvaneSpinner::hideEvent(QHideEvent *)
{
    _timer.stop();
}

void CorvaneSpinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer.timerId())
        return QWidget::timerEvent(event);
    _phase = (_phase + 1) % kSpinnerSpokes;
    update();
}
