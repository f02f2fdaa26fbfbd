/*
 * Fixes its thickness at one pixel, leaves its length to the layout, and reads the separator
 * colour at each paint rather than storing it.
 */
#include "controls/corvane_separator.h"

#include "controls/corvane_accessible.h"
#include "theme/corvane_theme.h"

#include <QPainter>

CorvaneSeparator::CorvaneSeparator(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , _orientation(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    corvane::setAccessibleRole(this, QAccessible::Separator);
}

void CorvaneSeparator::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), CorvaneTheme::of(this).separator);
}
