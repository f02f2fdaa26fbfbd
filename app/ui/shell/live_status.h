#pragma once

#include "theme/corvane_palette.h"

#include <QWidget>

class CorvaneDot;
class CorvaneLabel;

namespace corvane::ui {

// Whether live updates arrive, in the sidebar footer: a small dot and a caption.
class LiveStatus : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotSize = 8;

    explicit LiveStatus(QWidget *parent = nullptr);
    void setStatus(const QString &caption, CorvaneTone tone);
    QString caption() const;
    CorvaneTone tone() const;

private:
    CorvaneDot *_dot;
    CorvaneLabel *_caption;
};

} // namespace corvane::ui
