/*
 * Draws a filled circle of fixed size; it stores the tone, not a colour, and looks the colour up
 * at each paint, so a repaint picks up the current palette.
 */
#include "controls/corvane_dot.h"

#include "theme/corvane_theme.h"

#include <QPainter>

CorvaneDot::CorvaneDot(int diameter, CorvaneTone tone, QWidget *parent)
    : QWidget(parent)
    , _tone(tone)
{
    setFixedSize(diameter, diameter);
}

void CorvaneDot::setTone(CorvaneTone tone)
{
    if (_tone == tone)
        return;
    _tone = tone;
    update();
}

void CorvaneDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CorvaneTheme::of(this).tone(_tone));
    painter.drawEllipse(QRectF(rect()));
}
