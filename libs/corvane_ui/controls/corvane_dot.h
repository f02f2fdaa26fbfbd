// A filled circle in a tone's colour: the live status, a verdict, an entry of a history.
#pragma once

#include "theme/corvane_palette.h"

#include <QWidget>

class CorvaneDot : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneDot(int diameter, CorvaneTone tone = CorvaneTone::Neutral,
                        QWidget *parent = nullptr);
    void setTone(CorvaneTone tone); // repaints only when it changes
    CorvaneTone tone() const { return _tone; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CorvaneTone _tone;
};
