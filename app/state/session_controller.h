#pragma once

#include "api/care_api.h"
#include "api/endpoint.h"
#include "state/portal.h"
#include "state/session_store.h"

#include "identity_sign_in.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace corvane::state {

class Portal;

// Builds the care client of one sign-in attempt, restore attempt or session.
using CareApiFactory = std::function<std::unique_ptr<api::CareApi>(const api::Endpoint &,
                                                                   std::function<void()> onExpired)>;

// What the root shows, derived from the fields.
enum class SessionState { Restoring, SignedIn, Unreachable, SignedOut };

// Owns the signed-in state: signs in (identity service, or a development identity), proves the
// token opens the care service, keeps the session in the keychain, restores it at the next start,
// notices expiry from any care call, and signs out. While signed in it owns exactly one Portal
// with the session's care client.
class SessionController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLogoutTimeout{3000};
    static constexpr std::chrono::milliseconds kKeychainTimeout{3000};

    // `identity` is absent in dev mode.
    SessionController(CareApiFactory createApi, std::optional<identity::IdentitySignIn> identity,
                      KeychainSessionStore store, QObject *parent = nullptr);
    ~SessionController() override;

    QCoro::Task<> restore();
    // Both fail with an ApiError whose message the sign-in screen shows.
    QCoro::Task<> signIn(QString username, QString password, QString code);
    QCoro::Task<> devSignIn(QString text);
    QCoro::Task<> signOut();
    QCoro::Task<> discardSaved();

    Portal *portal() const { return _portal; }
    const QString &username() const { return _username; }
    bool restoring() const { return _restoring; }
    const std::optional<QString> &unreachable() const { return _unreachable; }
    bool identitySession() const { return _identitySession; }
    const std::optional<QString> &notice() const { return _notice; }
    SessionState state() const;

    const api::Endpoint &endpoint() const { return _endpoint; }
    void setEndpoint(api::Endpoint endpoint) { _endpoint = std::move(endpoint); }
    // Bound on the identity sign-out during signOut(); tests shorten it.
    std::chrono::milliseconds logoutTimeout() const { return _logoutTimeout; }
    void setLogoutTimeout(std::chrono::milliseconds timeout) { _logoutTimeout = timeout; }
    // Bound on clearing the saved session during sign-out, expiry and discard; tests shorten it.
    std::chrono::milliseconds keychainTimeout() const { return _keychainTimeout; }
    void setKeychainTimeout(std::chrono::milliseconds timeout) { _keychainTimeout = timeout; }

    static QString signInNotAvailableText();
    static QString identityUnavailableText();
    static QString secondFactorRequiredText();
    static QString restrictedText();
    static QString noAccessText();
    static QString devSignInOnlyLocalText();
    static QString devIdentityUnusableText();
    static QString sessionEndedText();
    static QString signInCancelledText();
    static QString signInBusyText();

signals:
    void changed(); // after every change the screens show

private:
    // Starts a sign-in or restore attempt and holds the "in progress" flag for it. The flag goes
    // back however the attempt ends (a result, a refusal, an exception anywhere, the coroutine
    // destroyed), unless the attempt was made void meanwhile: then it is no longer this one's.
    class AttemptHold {
    public:
        explicit AttemptHold(SessionController *controller);
        ~AttemptHold();
        AttemptHold(const AttemptHold &) = delete;
        AttemptHold &operator=(const AttemptHold &) = delete;

        int attempt() const { return _attempt; }
        void release(); // before the outcome is announced

    private:
        QPointer<SessionController> _controller;
        int _attempt;
    };

    std::unique_ptr<api::CareApi> _newApi();
    void _open(std::unique_ptr<api::CareApi> api, std::optional<QString> token);
    void _expired();
    QCoro::Task<> _close();
    bool _devMode() const { return _endpoint.isLoopback(); }
    void _voidAttempt();
    static bool _isCurrent(const QPointer<SessionController> &self, int attempt);
    void notify() { emit changed(); }

    CareApiFactory _createApi;
    api::Endpoint _endpoint;
    KeychainSessionStore _store;
    std::chrono::milliseconds _logoutTimeout = kLogoutTimeout;
    std::chrono::milliseconds _keychainTimeout = kKeychainTimeout;
    std::optional<identity::IdentitySignIn> _identity;

    QPointer<Portal> _portal;
    std::optional<QString> _token; // the open session's token, for the identity sign-out
    QString _username;
    bool _restoring = false;
    std::optional<QString> _unreachable;
    bool _identitySession = false;
    std::optional<QString> _notice;

    bool _attempting = false; // a sign-in or restore is running; only one at a time
    int _attempt = 0;         // the current attempt; sign-out and discard make a running one void
};

} // namespace corvane::state
