// A line one pixel thick in the palette's separator colour, between parts of a panel or a column
// (across the sidebar above its footer). Horizontal lines take the width they are given.
#pragma once

#include <QWidget>

class CorvaneSeparator : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneSeparator(Qt::Orientation orientation = Qt::Horizontal,
                              QWidget *parent = nullptr);
    explicit CorvaneSeparator(QWidget *parent)
        : CorvaneSeparator(Qt::Horizontal, parent)
    {}

    Qt::Orientation orientation() const { return _orientation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation _orientation;
};
