// The small × at the end of the mosaic's filter banner, in the banner's tone: shows every channel
// again.
#pragma once

#include "controls/corvane_clickable.h"
#include "theme/corvane_palette.h"

namespace corvane::ui {

class FilterClearButton : public CorvaneClickable {
    Q_OBJECT
public:
    explicit FilterClearButton(QWidget *parent = nullptr);
    void setTone(CorvaneTone tone);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CorvaneTone _tone = CorvaneTone::Neutral;
};

} // namespace corvane::ui
