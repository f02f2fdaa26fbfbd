#pragma once

#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;

namespace corvane::state {
class Navigation;
class SessionController;
} // namespace corvane::state

namespace corvane::ui {

// The application's menu bar: the application menu (About, the updater's entries, the
// "Notifications" switch, "Sign Out" while a session is open, the platform's own Services, Hide
// and Quit entries), the Go menu while a session is open (Quick Open on Ctrl+K, the nine sections
// on Ctrl+1 to Ctrl+9 in sidebar order, and Reload on Ctrl+R; Cmd on macOS) and the Window menu
// (with Enter Full Screen, the wall, while a session is open). On macOS it is the
// native menu bar; the standard entries are the platform's, placed by
// their roles.
class NetworkMenuBar : public QMenuBar {
    Q_OBJECT
public:
    NetworkMenuBar(state::SessionController *session, state::Navigation *navigation,
                   QWidget *parent = nullptr);

    QMenu *applicationMenu() const { return _appMenu; }
    QMenu *goMenu() const { return _goMenu; }
    QMenu *windowMenu() const { return _windowMenu; }
    // The entry texts of the application menu in order, "" for a divider (tests, the tour).
    QStringList applicationEntries() const;

private:
    void rebuild();
    void about();
    void buildGoMenu();
    bool routeOpen() const;

    QPointer<state::SessionController> _session;
    QPointer<state::Navigation> _navigation;
    QMenu *_appMenu;
    QMenu *_goMenu;
    QMenu *_windowMenu;
    QAction *_about;
    QAction *_notifications;
    QAction *_signOut;
    QAction *_quit;
    QAction *_fullScreen;
    QList<QAction *> _updateActions;
};

} // namespace corvane::ui
