/*
 * Draws a small cross as a button, leaving clicks and focus to the base class; only the tone is
 * stored, and its colour is looked up in the theme at each paint.
 */
#include "ui/mosaic/filter_clear_button.h"

#include "controls/corvane_icon.h"
#include "controls/corvane_paint.h"
#include "theme/corvane_theme.h"

#include <QPainter>

namespace corvane::ui {

namespace {
constexpr int kIconSize = 12;
} // namespace

FilterClearButton::FilterClearButton(QWidget *parent)
    : CorvaneClickable(parent)
{
    setActiveFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Clear"));
    setToolTip(QStringLiteral("Show every channel"));
}

void FilterClearButton::setTone(CorvaneTone tone)
{
    // The same tone again costs no repaint.
    if (_tone == tone)
        return;
    _tone = tone;
    update();
}

QSize FilterClearButton::sizeHint() const
{
    // Two pixels of room on each side of the icon: 12 + 4 gives 16 by 16.
    return {kIconSize + 4, kIconSize + 4};
}

void FilterClearButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the actual size; dividing by 2.0 keeps the half pixel when the spare room is odd,
    // so a width of 17 starts the icon at 2.5.
    const QRectF box(QPointF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0),
                     QSizeF(kIconSize, kIconSize));
    paintCorvaneSymbol(painter, CorvaneSymbol::Xmark, box, CorvaneTheme::of(this).tone(_tone));
    // Tab reaches the button: keyboard focus must show.
    if (showsFocusRing())
        paintFocusRing(painter, QRectF(rect()), std::min(width(), height()) / 2.0);
}

} // namespace corvane::ui
