#pragma once

#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;

namespace corvane::state {
class SessionController;
}

namespace corvane::ui {

// The application's menu bar: the application menu (About, the updater's entries, the
// "Notifications" switch, "Sign Out" while a session is open, the platform's own Services, Hide and Quit entries) and the Window
// menu. On macOS it is the native menu bar; the standard entries are the platform's, placed by
// their roles.
class NetworkMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit NetworkMenuBar(state::SessionController *session, QWidget *parent = nullptr);

    QMenu *applicationMenu() const { return _appMenu; }
    QMenu *windowMenu() const { return _windowMenu; }
    // The entry texts of the application menu in order, "" for a divider (tests, the tour).
    QStringList applicationEntries() const;

private:
    void rebuild();
    void about();

    QPointer<state::SessionController> _session;
    QMenu *_appMenu;
    QMenu *_windowMenu;
    QAction *_about;
    QAction *_notifications;
    QAction *_signOut;
    QAction *_quit;
    QList<QAction *> _updateActions;
};

} // namespace corvane::ui
