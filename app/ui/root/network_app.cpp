#include "ui/root/network_app.h"

#include "state/navigation.h"
#include "state/portal.h" // before the controller, whose inline portal() needs it whole
#include "state/session_controller.h"
#include "ui/root/login_screen.h"
#include "ui/shell/network_menu_bar.h"
#include "ui/shell/shell.h"

#include "update_host.h"

#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "layout/corvane_scaffold.h"
#include "overlays/corvane_route.h"
#include "theme/corvane_app.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::ui {

// ---- UnreachableView

UnreachableView::UnreachableView(state::SessionController *session, QWidget *parent)
    : QWidget(parent)
    , _session(session)
{
    setObjectName(QStringLiteral("restore-unreachable-view"));
    auto *column = new QWidget(this);
    column->setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *headline = new CorvaneLabel(QStringLiteral("Cannot reach the server"),
                                      CorvaneTextStyle::Headline, column);
    headline->setObjectName(QStringLiteral("restore-unreachable"));
    headline->setAlignment(Qt::AlignHCenter);
    layout->addWidget(headline);

    _detail = new CorvaneLabel({}, CorvaneTextStyle::Secondary, column);
    _detail->setObjectName(QStringLiteral("restore-detail"));
    _detail->setAlignment(Qt::AlignHCenter);
    _detail->setWordWrap(true);
    layout->addWidget(_detail);
    layout->addSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *retry = new CorvaneButton(QStringLiteral("Try again"), CorvaneButtonKind::Primary, column);
    retry->setObjectName(QStringLiteral("restore-retry"));
    auto *signIn = new CorvaneButton(QStringLiteral("Sign in again"), CorvaneButtonKind::Secondary,
                                     column);
    signIn->setObjectName(QStringLiteral("restore-signin"));
    buttons->addWidget(retry);
    buttons->addWidget(signIn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(2);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(3);

    connect(retry, &CorvaneButton::clicked, this, [this] {
        if (_session)
            _session->restore();
    });
    connect(signIn, &CorvaneButton::clicked, this, [this] {
        if (_session)
            _session->discardSaved();
    });
}

void UnreachableView::rebuild()
{
    _detail->setText(_session ? _session->unreachable().value_or(QString()) : QString());
}

// ---- NetworkApp

NetworkApp::NetworkApp(state::SessionController *session, QWidget *parent)
    : QWidget(parent)
    , _session(session)
    , _navigation(new state::Navigation(this))
{
    setObjectName(QStringLiteral("network-app"));
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);

    auto *busy = new CorvaneEmpty(QStringLiteral("Signing in…"), true);
    busy->setObjectName(QStringLiteral("restoring"));
    _busy = new CorvaneScaffold(busy);
    _busy->setObjectName(QStringLiteral("restoring-view"));
    _stack->addWidget(_busy);
    // Until the root is shown and the restore has started, the busy view stands. The unreachable
    // view is made when first needed: most runs never show it, and its labels' sizes cost the
    // first frame.
}

NetworkApp::~NetworkApp()
{
    if (_session)
        disconnect(_session, nullptr, this, nullptr);
}

CorvaneApp *NetworkApp::createRoot(state::SessionController *session, QWidget *parent)
{
    auto *root = new NetworkApp(session);
    // From the outside in: the update layer, then the menu bar around the screen.
    state::Navigation *navigation = root->navigation();
    auto wrap = [root, session, navigation](QWidget *route) -> QWidget * {
        auto *framed = new QWidget;
        framed->setObjectName(QStringLiteral("menu-frame"));
        // Sheets, dialogs and menus open inside the frame, so the update layer covers them too.
        CorvaneRoute::setOverlayHost(framed);
        auto *layout = new QVBoxLayout(framed);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(route ? route : new QWidget);
        // The first frame has no use for the menu bar, and making one loads the style's standard
        // icons and with them every image-format plug-in: it follows right after that frame.
        connect(root, &NetworkApp::firstFrameShown, framed, [framed, layout, session, navigation] {
            layout->setMenuBar(new NetworkMenuBar(session, navigation, framed));
        });
        return new update::UpdateHost(framed);
    };
    return new CorvaneApp(root, QStringLiteral("Corvane Network"),
                          CorvaneThemeData{CorvaneLook::Native}, wrap, parent);
}

QWidget *NetworkApp::screen() const
{
    return _stack->currentWidget();
}

void NetworkApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(_started, true))
        return;
    // The first paint of any widget of this window starts its first frame; what is posted then
    // runs once that frame is painted and flushed.
    qApp->installEventFilter(this);
    if (!_session)
        return;
    connect(_session, &state::SessionController::changed, this, &NetworkApp::onSessionChanged);
    restore();
    choose(); // in dev mode nothing is restored and no one notifies
}

bool NetworkApp::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window()) {
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, &NetworkApp::firstFrameShown);
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> NetworkApp::restore()
{
    QPointer<state::SessionController> session = _session;
    try {
        co_await session->restore();
    } catch (...) {
        // restore() reports its outcome in the controller's fields; nothing reaches here.
    }
}

void NetworkApp::onSessionChanged()
{
    const bool signedIn = _session && _session->portal();
    if (_wasSignedIn && !signedIn)
        _navigation->reset(); // the next session starts on the mosaic
    _wasSignedIn = signedIn;
    choose();
}

void NetworkApp::choose()
{
    if (!_session)
        return;
    if (_session->restoring()) {
        show(_busy);
    } else if (_session->portal()) {
        if (!_shell || _shell->portal() != _session->portal())
            _shell = new Shell(_session, _navigation);
        show(_shell);
    } else if (!_session->unreachable()) {
        // A new sign-in screen each time it comes back, with fresh fields.
        if (!_login || screen() != _login)
            _login = new LoginScreen(_session);
        show(_login);
    } else {
        if (!_unreachable) {
            _unreachable = new UnreachableView(_session);
            _unreachableScreen = new CorvaneScaffold(_unreachable);
            _unreachableScreen->setObjectName(QStringLiteral("unreachable-view"));
        }
        _unreachable->rebuild();
        show(_unreachableScreen);
    }
}

void NetworkApp::show(QWidget *screen)
{
    QWidget *previous = this->screen();
    const bool announced = std::exchange(_announced, true);
    if (screen == previous && announced)
        return;
    if (_stack->indexOf(screen) < 0)
        _stack->addWidget(screen);
    // An overlay belongs to the screen that opened it: none outlives it (a channel sheet must not
    // stay over the sign-in screen, or over the next session).
    if (screen != previous)
        CorvaneRoute::closeAll(window());
    _stack->setCurrentWidget(screen);
    emit screenChanged(screen);
    // Sign-in screens and shells live only while shown.
    if (qobject_cast<LoginScreen *>(previous) || qobject_cast<Shell *>(previous)) {
        _stack->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
    // Hiding the previous screen may have moved the focus; the sign-in screen has its own rule.
    if (auto *login = qobject_cast<LoginScreen *>(screen))
        login->focusFirst();
}

} // namespace corvane::ui
