/*
 * Fills its area with one colour and stretches a single body over it without margins. The colour
 * is resolved at paint time, so while none is set the background follows the current palette.
 */
#include "layout/corvane_scaffold.h"

#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"

#include <QPainter>
#include <QVBoxLayout>

CorvaneScaffold::CorvaneScaffold(QWidget *body, QWidget *parent)
    : QWidget(parent)
{
    setFont(CorvaneText::body());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (body)
        setBody(body);
}

void CorvaneScaffold::setBody(QWidget *body)
{
    // Without this check, setting the same body again would delete it and then add it.
    if (_body == body)
        return;
    delete _body;
    _body = body;
    if (body)
        layout()->addWidget(body);
}

void CorvaneScaffold::setColor(const std::optional<QColor> &color)
{
    if (_color == color)
        return;
    _color = color;
    update();
}

void CorvaneScaffold::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), _color.value_or(CorvaneTheme::of(this).contentBackground));
}
