/*
 * Sets a dot and a caption side by side and changes both through setStatus(), with the getters
 * reading from the two child widgets so that no second copy can differ.
 */
#include "ui/shell/live_status.h"

#include "controls/corvane_dot.h"
#include "controls/corvane_label.h"

#include <QHBoxLayout>

namespace corvane::ui {

// Until the first setStatus() the dot has the Warning tone beside an empty caption.
LiveStatus::LiveStatus(QWidget *parent)
    : QWidget(parent)
    , _dot(new CorvaneDot(kDotSize, CorvaneTone::Warning, this))
    , _caption(new CorvaneLabel({}, CorvaneTextStyle::Caption, this))
{
    setObjectName(QStringLiteral("watch-status"));
    _caption->setObjectName(QStringLiteral("watch-status-caption"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    row->addWidget(_caption, 1);
}

void LiveStatus::setStatus(const QString &caption, CorvaneTone tone)
{
    _caption->setText(caption);
    setAccessibleName(caption);
    _dot->setTone(tone);
}

QString LiveStatus::caption() const
{
    return _caption->text();
}

CorvaneTone LiveStatus::tone() const
{
    return _dot->tone();
}

} // namespace corvane::ui
