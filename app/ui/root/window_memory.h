#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace corvane::state {
class Navigation;
}

namespace corvane::ui {

// Keeps the main window's size, position and selected section between runs. Made before the
// window is first shown, it puts back what was saved (the position clamped to the screens
// present now); with nothing saved the window keeps the host's size and centring. It saves the
// placement when the window closes or the program quits, and the section whenever it changes.
class WindowMemory : public QObject {
    Q_OBJECT
public:
    WindowMemory(QWidget *window, state::Navigation *navigation);

    void save() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();

    QPointer<QWidget> _window;
    QPointer<state::Navigation> _navigation;
};

} // namespace corvane::ui
