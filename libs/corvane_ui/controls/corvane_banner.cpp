/*
 * Lays out a word-wrapped, selectable label and an optional control in one row, over a rounded box
 * tinted by tone. The label holds the only copy of the text, while the tone is kept here for the
 * box and passed on to the label, so both must change together.
 */
#include "controls/corvane_banner.h"

#include "controls/corvane_label.h"
#include "theme/corvane_theme.h"
#include "theme/metrics.h"

#include <QHBoxLayout>
#include <QPainter>

using namespace corvane;

CorvaneBanner::CorvaneBanner(const QString &text, CorvaneTone tone, QWidget *parent)
    : QWidget(parent)
    , _tone(tone)
    , _label(new CorvaneLabel(text, CorvaneTextStyle::Body, this))
    , _layout(new QHBoxLayout(this))
{
    _layout->setContentsMargins(kBannerPadX, kBannerPadY, kBannerPadX, kBannerPadY);
    _layout->setSpacing(kBannerPadX);
    _label->setWordWrap(true);
    _label->setTone(tone);
    _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _layout->addWidget(_label, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void CorvaneBanner::setText(const QString &text)
{
    if (_label->text() == text)
        return;
    _label->setText(text);
    setAccessibleName(text);
}

QString CorvaneBanner::text() const
{
    return _label->text();
}

void CorvaneBanner::setTone(CorvaneTone tone)
{
    if (_tone == tone)
        return;
    _tone = tone;
    _label->setTone(tone);
    update();
}

void CorvaneBanner::setTrailing(QWidget *control)
{
    // Also guards the delete below: passing the current control again would otherwise destroy it
    // and then add a dangling pointer.
    if (_trailing == control)
        return;
    delete _trailing;
    _trailing = control;
    if (control)
        _layout->addWidget(control, 0, Qt::AlignVCenter);
}

void CorvaneBanner::paintEvent(QPaintEvent *)
{
    const QColor tone = CorvaneTheme::of(this).tone(_tone);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(tone, kBannerBorderOpacity), 1));
    painter.setBrush(withOpacity(tone, kBannerFillOpacity));
    // A one-pixel stroke is centred on its path, so half a pixel of inset keeps it whole: at width
    // 100 the path runs from 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBannerRadius - 0.5,
                            kBannerRadius - 0.5);
}
