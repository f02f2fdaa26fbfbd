// The macOS-style activity indicator, animating while visible.
#pragma once

#include <QBasicTimer>
#include <QWidget>

// Keeps a radius, the current step and a timer that runs from the show event to the hide event.
// Each tick advances the step and repaints, and isAnimating() reports whether that timer is
// running.
class CorvaneSpinner : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneSpinner(int radius = 9, QWidget *parent = nullptr);
    void setRadius(int radius);
    int radius() const { return _radius; }
    bool isAnimating() const { return _timer.isActive(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int _radius;
    int _phase = 0;
    QBasicTimer _timer;
};
