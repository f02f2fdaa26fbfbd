#include "state/session_controller.h"

#include "api/api_error.h"
#include "state/portal.h"

#include "bearer_token.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace corvane::state {

using api::ApiError;
using identity::IdentitySignIn;

namespace {

// Wakes the bounded wait below as soon as `work` is through.
QCoro::Task<> finishThenWake(QCoro::Task<> work, QPointer<QTimer> bound)
{
    co_await std::move(work);
    if (bound)
        bound->start(0);
}

// Waits for `work` no longer than `bound`. Work still running afterwards finishes on its own;
// its outcome is ignored either way (neither the sign-out nor the store ever fails).
QCoro::Task<> within(QCoro::Task<> work, std::chrono::milliseconds bound)
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->start(bound);
    finishThenWake(std::move(work), timer); // not awaited: the timer is
    co_await timer;
    timer->deleteLater();
}

ApiError failureOf(const std::exception &failure)
{
    return ApiError::from(failure);
}

} // namespace

SessionController::SessionController(CareApiFactory createApi,
                                     std::optional<IdentitySignIn> identity,
                                     KeychainSessionStore store, QObject *parent)
    : QObject(parent)
    , _createApi(std::move(createApi))
    , _endpoint(api::careEndpoint())
    , _store(store)
    , _identity(std::move(identity))
{}

SessionController::~SessionController()
{
    if (_portal)
        _portal->dispose(); // the portal itself is our child and goes with us
}

QString SessionController::signInNotAvailableText()
{
    return QStringLiteral("Sign-in is not available.");
}

QString SessionController::identityUnavailableText()
{
    return QStringLiteral("Cannot reach the sign-in service. Try again in a moment.");
}

QString SessionController::secondFactorRequiredText()
{
    return QStringLiteral("second factor required");
}

QString SessionController::restrictedText()
{
    return QStringLiteral("Finish your first sign-in in Keyward (new password and second factor), "
                          "then sign in here.");
}

QString SessionController::noAccessText()
{
    return QStringLiteral(
        "Your account has no access to this app yet. Ask the person who looks after your account.");
}

QString SessionController::devSignInOnlyLocalText()
{
    return QStringLiteral("Dev sign-in is only available against a server on this computer.");
}

QString SessionController::devIdentityUnusableText()
{
    return QStringLiteral("A development identity can hold only letters without accents, digits, "
                          "spaces and punctuation.");
}

QString SessionController::sessionEndedText()
{
    return QStringLiteral("Your session ended. Sign in again.");
}

QString SessionController::signInCancelledText()
{
    return QStringLiteral("Sign-in was cancelled.");
}

QString SessionController::signInBusyText()
{
    return QStringLiteral("A sign-in is already in progress.");
}

SessionState SessionController::state() const
{
    if (_restoring)
        return SessionState::Restoring;
    if (_portal)
        return SessionState::SignedIn;
    if (_unreachable)
        return SessionState::Unreachable;
    return SessionState::SignedOut;
}

std::unique_ptr<api::CareApi> SessionController::_newApi()
{
    QPointer<SessionController> self(this);
    return _createApi(_endpoint, [self] {
        if (self)
            self->_expired();
    });
}

void SessionController::_voidAttempt()
{
    // Whatever sign-in or restore is still running finds its attempt gone and changes nothing.
    ++_attempt;
    _attempting = false;
    _restoring = false;
}

SessionController::AttemptHold::AttemptHold(SessionController *controller)
    : _controller(controller)
    , _attempt(++controller->_attempt)
{
    controller->_attempting = true;
}

SessionController::AttemptHold::~AttemptHold()
{
    release();
}

void SessionController::AttemptHold::release()
{
    if (!_isCurrent(_controller, _attempt))
        return; // made void: the flag is no longer this attempt's
    _controller->_attempting = false;
    _controller->_restoring = false;
}

bool SessionController::_isCurrent(const QPointer<SessionController> &self, int attempt)
{
    return self && self->_attempt == attempt;
}

QCoro::Task<> SessionController::signIn(QString username, QString password, QString code)
{
    if (!_identity)
        throw ApiError(ApiError::Unavailable, signInNotAvailableText());
    if (_attempting)
        throw ApiError(ApiError::Aborted, signInBusyText());
    AttemptHold held(this);
    const int attempt = held.attempt();
    QPointer<SessionController> self(this);
    const IdentitySignIn identity = *_identity; // the frame keeps the client should we go
    const KeychainSessionStore store = _store;
    const QString name = username.trimmed();
    QString totp = code.trimmed();

    // Awaited calls get named locals only: temporaries inside a co_await expression are not safe
    // with every compiler we build with.
    const identity::IdentityResult result = co_await identity.login(name, std::move(password),
                                                                    std::move(totp));

    std::optional<ApiError> refusal;
    if (std::holds_alternative<identity::IdentityUnavailable>(result)) {
        refusal = ApiError(ApiError::Unavailable, identityUnavailableText());
    } else if (const auto *refused = std::get_if<identity::IdentityRefused>(&result)) {
        refusal = ApiError(ApiError::Unauthenticated, refused->secondFactorRequired
                                                          ? secondFactorRequiredText()
                                                          : refused->message);
    } else if (std::holds_alternative<identity::IdentityRestricted>(result)) {
        refusal = ApiError(ApiError::FailedPrecondition, restrictedText());
    }
    if (refusal) {
        if (!_isCurrent(self, attempt))
            throw ApiError(ApiError::Cancelled, signInCancelledText());
        held.release();
        throw *refusal;
    }
    const QString token = std::get<identity::IdentityOk>(result).token;
    if (!_isCurrent(self, attempt)) {
        co_await identity.logout(token); // signed out meanwhile: this session must not live on
        throw ApiError(ApiError::Cancelled, signInCancelledText());
    }

    // Prove that the token opens the care service before keeping anything.
    std::unique_ptr<api::CareApi> api = _newApi();
    api->setToken(token);
    std::optional<ApiError> failure;
    try {
        co_await api->getOverview();
    } catch (const std::exception &e) {
        failure = failureOf(e);
    }
    if (failure || !_isCurrent(self, attempt)) {
        api->close();
        co_await identity.logout(token);
        if (!_isCurrent(self, attempt))
            throw ApiError(ApiError::Cancelled, signInCancelledText());
        held.release();
        if (failure->code == ApiError::PermissionDenied)
            throw ApiError(ApiError::PermissionDenied, noAccessText());
        throw *failure;
    }

    // Not waited for: a keychain that cannot answer (locked, its prompt unable to show) must not
    // hold the session. The write finishes or fails on its own; the store keeps later reads and
    // clears behind it.
    SavedSession session{name, token, true};
    store.write(std::move(session));
    held.release();
    _username = name;
    _identitySession = true;
    _notice.reset();
    _open(std::move(api), token);
    notify();
}

QCoro::Task<> SessionController::devSignIn(QString text)
{
    if (!_devMode())
        throw ApiError(ApiError::PermissionDenied, devSignInOnlyLocalText());
    if (_attempting)
        throw ApiError(ApiError::Aborted, signInBusyText());
    // The development server reads the identity out of the text; the client does not.
    const QString token = QStringLiteral("dev:") + text.trimmed();
    if (!identity::isSendableToken(token))
        throw ApiError(ApiError::InvalidArgument, devIdentityUnusableText());
    AttemptHold held(this);
    const int attempt = held.attempt();
    QPointer<SessionController> self(this);

    std::unique_ptr<api::CareApi> api = _newApi();
    api->setToken(token);
    std::optional<ApiError> failure;
    try {
        co_await api->getOverview();
    } catch (const std::exception &e) {
        failure = failureOf(e);
    }
    if (failure || !_isCurrent(self, attempt)) {
        api->close();
        if (!_isCurrent(self, attempt))
            throw ApiError(ApiError::Cancelled, signInCancelledText());
        held.release();
        throw *failure;
    }
    held.release();
    _notice.reset();
    _open(std::move(api), token);
    notify();
}

QCoro::Task<> SessionController::restore()
{
    if (_devMode() || _attempting || _portal)
        co_return; // dev mode keeps nothing; a running attempt or an open session wins
    AttemptHold held(this);
    const int attempt = held.attempt();
    QPointer<SessionController> self(this);
    const KeychainSessionStore store = _store;
    _restoring = true;
    _unreachable.reset();
    notify();

    try {
        const std::optional<SavedSession> saved = co_await store.read();
        if (!_isCurrent(self, attempt))
            co_return;
        if (saved && !identity::isSendableToken(saved->token)) {
            // Damaged: no call can carry this token. Cleared, so the sign-in screen shows.
            co_await store.clear();
            if (!_isCurrent(self, attempt))
                co_return;
        } else if (saved) {
            _username = saved->username;
            std::unique_ptr<api::CareApi> api = _newApi();
            api->setToken(saved->token);
            std::optional<ApiError> failure;
            try {
                co_await api->getOverview();
            } catch (const std::exception &e) {
                failure = failureOf(e);
            }
            if (!_isCurrent(self, attempt)) {
                api->close();
                co_return;
            }
            if (!failure) {
                _identitySession = saved->identity;
                _open(std::move(api), saved->token);
            } else {
                api->close();
                if (failure->code == ApiError::Unauthenticated) {
                    co_await store
                        .clear(); // expired: the sign-in screen shows with the name filled in
                    if (!_isCurrent(self, attempt))
                        co_return;
                } else {
                    _unreachable = failure->message; // the saved session stays for "Try again"
                }
            }
        }
    } catch (...) {
        if (!_isCurrent(self, attempt))
            co_return;
    }
    held.release();
    notify();
}

QCoro::Task<> SessionController::signOut()
{
    _voidAttempt();
    const std::optional<QString> token = _portal ? _token : std::nullopt;
    QPointer<SessionController> self(this);
    if (_identitySession && token && _identity) {
        QCoro::Task<> logout = _identity->logout(*token);
        co_await within(std::move(logout), _logoutTimeout);
        if (!self)
            co_return;
    }
    _notice.reset();
    co_await _close();
}

QCoro::Task<> SessionController::discardSaved()
{
    _voidAttempt();
    _unreachable.reset();
    QPointer<SessionController> self(this);
    QCoro::Task<> clear = _store.clear();
    co_await within(std::move(clear), _keychainTimeout);
    if (self)
        notify();
}

void SessionController::_open(std::unique_ptr<api::CareApi> api, std::optional<QString> token)
{
    if (_portal) {
        // Never two sessions at once: a new one replaces whatever was still open.
        Portal *old = _portal.data();
        _portal = nullptr;
        old->dispose();
        old->deleteLater();
    }
    QPointer<SessionController> self(this);
    auto *portal = new Portal(
        std::move(api),
        [self] {
            if (self)
                self->_expired();
        },
        this);
    _portal = portal;
    _token = std::move(token);
    portal->start();
}

void SessionController::_expired()
{
    if (!_portal)
        return; // a later call of a session already closing
    _notice = sessionEndedText();
    _close(); // not awaited; it clears `portal` before its first wait
}

QCoro::Task<> SessionController::_close()
{
    QPointer<Portal> taken = _portal;
    _portal = nullptr;
    _token.reset();
    _identitySession = false;
    QPointer<SessionController> self(this);

    QCoro::Task<> clear = _store.clear();
    co_await within(std::move(clear), _keychainTimeout);
    if (self)
        notify();
    if (taken) {
        taken->dispose();
        taken->deleteLater();
    }
}

} // namespace corvane::state
