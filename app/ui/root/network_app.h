#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class CorvaneApp;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneLabel;
class QStackedLayout;

namespace corvane::state {
class Navigation;
class SessionController;
} // namespace corvane::state

namespace corvane::ui {

class LoginScreen;
class Shell;

// Shown when a saved session could not be opened because the server was out of reach.
class UnreachableView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;

    explicit UnreachableView(state::SessionController *session, QWidget *parent = nullptr);
    void rebuild();

private:
    QPointer<state::SessionController> _session;
    CorvaneLabel *_detail;
};

// The root of the interface: the busy view while a saved session is restored, the shell while a
// session is open, the unreachable view after a restore that could not reach the server, and
// otherwise the sign-in screen. Holds the one Navigation and starts the restore when first shown.
class NetworkApp : public QWidget {
    Q_OBJECT
public:
    explicit NetworkApp(state::SessionController *session, QWidget *parent = nullptr);
    ~NetworkApp() override;

    // The whole window content: the kit's application root around a NetworkApp, every screen
    // wrapped (outside in) in the update layer and the menu bar.
    static CorvaneApp *createRoot(state::SessionController *session, QWidget *parent = nullptr);

    state::SessionController *session() const { return _session; }
    state::Navigation *navigation() const { return _navigation; }
    QWidget *screen() const; // the screen shown now

signals:
    void screenChanged(QWidget *screen); // another screen is shown
    // Once, when the window's first frame is on screen: what that frame does not show (the menu
    // bar, the updater's check at launch) starts now, not before it.
    void firstFrameShown();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onSessionChanged();
    void choose();
    void show(QWidget *screen);
    QCoro::Task<> restore();

    QPointer<state::SessionController> _session;
    state::Navigation *_navigation;
    bool _wasSignedIn = false;
    bool _started = false;
    bool _announced = false; // the first screen was reported

    QStackedLayout *_stack;
    QWidget *_busy;
    UnreachableView *_unreachable = nullptr; // made when first shown
    QWidget *_unreachableScreen = nullptr;
    QPointer<LoginScreen> _login;
    QPointer<Shell> _shell;
};

} // namespace corvane::ui
