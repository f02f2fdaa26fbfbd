/*
 * Puts a window's saved placement and selected section back at construction, then writes both to
 * the preferences as the program runs. The section is stored on each navigation change, while a
 * close event and the application's coming quit both lead to save() for the placement. The window
 * and the navigation are held by guarded pointers, which are checked before use because either
 * object may be gone by then.
 */
#include "ui/root/window_memory.h"

#include "state/navigation.h"
#include "state/preferences.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace corvane::ui {

WindowMemory::WindowMemory(QWidget *window, state::Navigation *navigation)
    : QObject(window)
    , _window(window)
    , _navigation(navigation)
{
    // Comes before the navigation signal is connected, so putting the section back does not store
    // it again.
    restore();
    window->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowMemory::save);
    if (navigation) {
        connect(navigation, &state::Navigation::changed, this, [this] {
            if (_navigation)
                state::Preferences::setSection(_navigation->section());
        });
    }
}

void WindowMemory::restore()
{
    if (const std::optional<state::WindowPlacement> placement = state::Preferences::window()) {
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        const QRect geometry = state::Preferences::clampToScreens(placement->geometry, screens);
        _window->setGeometry(geometry);
        if (placement->maximized)
            _window->setWindowState(_window->windowState() | Qt::WindowMaximized);
    }
    if (const std::optional<state::Section> section = state::Preferences::section();
        section && _navigation)
        _navigation->go(*section);
}

void WindowMemory::save() const
{
    if (!_window)
        return;
    const bool maximized = _window->isMaximized() || _window->isFullScreen();
    // A maximised window remembers the geometry it returns to.
    const QRect normal = maximized ? _window->normalGeometry() : _window->geometry();
    // Falls back to the current geometry when normalGeometry() has nothing valid to give.
    state::Preferences::setWindow({normal.isValid() ? normal : _window->geometry(), maximized});
}

bool WindowMemory::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched, and the window still handles it. A close that the window then
    // refuses has saved the placement too.
    if (watched == _window && event->type() == QEvent::Close)
        save();
    return QObject::eventFilter(watched, event);
}

} // namespace corvane::ui
