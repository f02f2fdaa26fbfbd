/*
 * Builds an application menu, a Go menu and a Window menu and keeps them in step with the session.
 * The constructor makes the lasting actions and connects them. rebuild() runs at its end and again
 * on each session change, refilling the application menu and showing or enabling what needs an
 * open portal. Handlers look up the portal or the shell when triggered, since these come and go
 * while the bar lives. Going to a section and reloading also ask routeOpen() first.
 */
#include "ui/shell/network_menu_bar.h"

#include "state/portal.h" // before the controller, whose inline portal() needs it whole
#include "state/navigation.h"
#include "state/preferences.h"
#include "state/session_controller.h"
#include "ui/mosaic/mosaic_wall.h"
#include "ui/shell/quick_open.h"
#include "ui/shell/sections.h"
#include "ui/shell/shell.h"

#include "overlays/corvane_route.h"

#include "app_identity.h"
#include "updater.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QWindow>

#include <algorithm>

namespace corvane::ui {

namespace {

// Does nothing while no window of this application is active, for example when another program has
// the focus.
void forActiveWindow(const std::function<void(QWidget *)> &action)
{
    if (QWidget *window = QApplication::activeWindow())
        action(window);
}

} // namespace

NetworkMenuBar::NetworkMenuBar(state::SessionController *session, state::Navigation *navigation,
                               QWidget *parent)
    : QMenuBar(parent)
    , _session(session)
    , _navigation(navigation)
{
    setObjectName(QStringLiteral("network-menu-bar"));

    _appMenu = addMenu(QStringLiteral("Corvane Network"));
    _appMenu->setObjectName(QStringLiteral("menu-app"));

    // The bar is the parent, not the menu, because rebuild() clears the menu and then adds this
    // same action again.
    _about = new QAction(QStringLiteral("About Corvane Network"), this);
    _about->setMenuRole(QAction::AboutRole);
    connect(_about, &QAction::triggered, this, &NetworkMenuBar::about);

    // Desktop notifications about channels off air and tickets waiting; on until turned off.
    _notifications = new QAction(QStringLiteral("Notifications"), this);
    _notifications->setObjectName(QStringLiteral("menu-notifications"));
    // On macOS this role places the entry in the system's application menu.
    _notifications->setMenuRole(QAction::ApplicationSpecificRole);
    _notifications->setCheckable(true);
    _notifications->setChecked(state::Preferences::notificationsOn());
    // Connected after the first setChecked(), so reading the preference at start does not write it
    // back. A refresh when the menu opens may still fire toggled(), which stores the value just
    // read.
    connect(_notifications, &QAction::toggled, this, &state::Preferences::setNotificationsOn);
    // Another window's menu bar may have changed it meanwhile.
    connect(_appMenu, &QMenu::aboutToShow, this,
            [this] { _notifications->setChecked(state::Preferences::notificationsOn()); });

    _signOut = new QAction(QStringLiteral("Sign Out"), this);
    _signOut->setObjectName(QStringLiteral("menu-sign-out"));
    _signOut->setMenuRole(QAction::ApplicationSpecificRole);
    connect(_signOut, &QAction::triggered, this, [this] {
        if (_session)
            _session->signOut();
    });

    _quit = new QAction(QStringLiteral("Quit Corvane Network"), this);
    _quit->setMenuRole(QAction::QuitRole);
    _quit->setShortcut(QKeySequence::Quit);
    // Each window closed this way gets a close event, on which WindowMemory saves the placement.
    connect(_quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    // Called here so that Go stands between the application menu and the Window menu.
    buildGoMenu();

    _windowMenu = addMenu(QStringLiteral("Window"));
    _windowMenu->setObjectName(QStringLiteral("menu-window"));
    QAction *minimize = _windowMenu->addAction(QStringLiteral("Minimize"));
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimize, &QAction::triggered, this,
            [] { forActiveWindow([](QWidget *w) { w->showMinimized(); }); });
    QAction *zoom = _windowMenu->addAction(QStringLiteral("Zoom"));
    connect(zoom, &QAction::triggered, this, [] {
        forActiveWindow([](QWidget *w) { w->isMaximized() ? w->showNormal() : w->showMaximized(); });
    });
    // The wall: the mosaic alone on the whole screen; its own keys leave it.
    _fullScreen = _windowMenu->addAction(QStringLiteral("Enter Full Screen"));
    _fullScreen->setObjectName(QStringLiteral("menu-full-screen"));
    _fullScreen->setShortcuts(fullScreenKeys());
    connect(_fullScreen, &QAction::triggered, this, [this] {
        // A sheet or dialog keeps the keyboard, but never keeps the wall from being left.
        Shell *shell = window()->findChild<Shell *>();
        // With a dialog open, the wall can be left but not entered. Without a Shell in the window
        // nothing happens.
        if (shell && (shell->wall() || !routeOpen()))
            shell->toggleWall();
    });
    // The text is worked out at each opening, because the wall can also be left without this
    // action.
    connect(_windowMenu, &QMenu::aboutToShow, this, [this] {
        const Shell *shell = window()->findChild<Shell *>();
        _fullScreen->setText(shell && shell->wall() ? QStringLiteral("Exit Full Screen")
                                                    : QStringLiteral("Enter Full Screen"));
    });
    _windowMenu->addSeparator();
    QAction *front = _windowMenu->addAction(QStringLiteral("Bring All to Front"));
    connect(front, &QAction::triggered, this, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !w->isMinimized())
                w->raise();
        }
        // Runs after the others are raised, so the window that was in use keeps the keyboard.
        forActiveWindow([](QWidget *w) { w->activateWindow(); });
    });

    if (session)
        connect(session, &state::SessionController::changed, this, &NetworkMenuBar::rebuild);
    // Needed even without a session, as the application menu has no entries until this call.
    rebuild();
}

// Makes the entries once; rebuild() later shows or hides the menu and enables or disables what is
// in it.
void NetworkMenuBar::buildGoMenu()
{
    _goMenu = addMenu(QStringLiteral("Go"));
    _goMenu->setObjectName(QStringLiteral("menu-go"));
    // One field for any section, channel or ticket.
    QAction *quickOpen = _goMenu->addAction(QStringLiteral("Quick Open…"));
    quickOpen->setObjectName(QStringLiteral("menu-quick-open"));
    quickOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(quickOpen, &QAction::triggered, this, [this] {
        if (_session && _session->portal())
            showQuickOpen(this, _session->portal(), _navigation);
    });
    _goMenu->addSeparator();
    // Qt's Ctrl is Cmd on macOS, so each entry shows the platform's own modifier.
    for (const SectionEntry &entry : sectionTable()) {
        // A copy of its own for the lambda, which is still called long after the loop has ended.
        const state::Section section = entry.section;
        QAction *go = _goMenu->addAction(entry.label);
        go->setObjectName(QStringLiteral("menu-go-") + state::Navigation::sectionName(section));
        go->setShortcut(entry.shortcut);
        connect(go, &QAction::triggered, this, [this, section] {
            if (_navigation && !routeOpen())
                _navigation->go(section);
        });
    }
    _goMenu->addSeparator();
    QAction *reload = _goMenu->addAction(QStringLiteral("Reload"));
    reload->setObjectName(QStringLiteral("menu-reload"));
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(reload, &QAction::triggered, this, [this] {
        // A full load, as a resync does; the portal reports its own failure.
        if (_session && _session->portal() && !routeOpen())
            _session->portal()->reload();
    });
}

bool NetworkMenuBar::routeOpen() const
{
    // A sheet or dialog keeps the keyboard: the page under it stays as it is.
    const QList<CorvaneRoute *> routes = CorvaneRoute::routesOf(window());
    // A route that has been popped but is still listed does not count as open.
    return std::any_of(routes.begin(), routes.end(), [](auto *r) { return !r->isPopped(); });
}

void NetworkMenuBar::rebuild()
{
    const bool signedIn = _session && _session->portal();
    _goMenu->menuAction()->setVisible(signedIn);
    // A disabled action does not answer its shortcut, so Ctrl+K and Ctrl+R do nothing while no
    // portal is open.
    for (QAction *action : _goMenu->actions())
        action->setEnabled(signedIn);
    _fullScreen->setEnabled(signedIn);

    _appMenu->clear(); // removes the entries; the actions this bar owns stay
    qDeleteAll(_updateActions);
    // Without this the next rebuild would delete the same actions a second time.
    _updateActions.clear();

    // Groups in order; an empty group gets no divider.
    QList<QList<QAction *>> groups;
    groups.append({_about});
    QList<QAction *> updates;
    for (const update::UpdateMenuItem &item : update::updateMenuItems()) {
        auto *action = new QAction(item.text, this);
        action->setMenuRole(QAction::ApplicationSpecificRole);
        // An item without a callback stays visible but greyed out, even if it is marked enabled.
        action->setEnabled(item.enabled && item.action);
        // The lambda keeps its own copy of the callback and so does not depend on the item once
        // the loop is over.
        if (item.action)
            connect(action, &QAction::triggered, this, [run = item.action] { run(); });
        _updateActions.append(action);
        updates.append(action);
    }
    groups.append(updates);
    groups.append({_notifications});
    if (_session && _session->portal())
        groups.append({_signOut});
    // Services, Hide, Hide Others and Show All: macOS adds its own to the application menu.
    groups.append({_quit});

    bool first = true;
    for (const QList<QAction *> &group : std::as_const(groups)) {
        if (group.isEmpty())
            continue;
        // The flag changes only at a group that has entries, so the menu never starts with a
        // divider. Signed in with no update items, five groups are listed, the empty one is
        // skipped, and the other four get three dividers.
        if (!std::exchange(first, false))
            _appMenu->addSeparator();
        _appMenu->addActions(group);
    }
}

// Lists the application menu as text, with an empty string for each divider. Signed out with no
// update items, that is About, an empty string, Notifications, an empty string and Quit.
QStringList NetworkMenuBar::applicationEntries() const
{
    QStringList out;
    for (const QAction *action : _appMenu->actions())
        out.append(action->isSeparator() ? QString() : action->text());
    return out;
}

void NetworkMenuBar::about()
{
    const update::AppIdentity identity = update::AppIdentity::current();
    QMessageBox::about(window(), QStringLiteral("About Corvane Network"),
                       QStringLiteral("Corvane Network\n%1").arg(identity.label()));
}

} // namespace corvane::ui
