// The session controller and the saved-session store against the development server's real care
// and identity services (TLS, with a certificate authority made for this run). Only the keychain
// is in memory: this machine has none.
#include "fakes/fake_keychain.h"
#include "fakes/test_certificates.h"
#include "fakes/wait.h"

#include "api/api_error.h"
#include "api/grpc_care_api.h"
#include "state/portal.h"
#include "state/session_controller.h"
#include "state/session_store.h"

#include "dev_server.h"
#include "grpc_identity_transport.h"
#include "identity_sign_in.h"
#include "update_channel.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace std::chrono_literals;
namespace api = corvane::api;
namespace state = corvane::state;
using corvane::devserver::Account;
using corvane::devserver::DevServer;
using corvane::devserver::DevServerOptions;
using corvane::devserver::Fault;
using corvane::identity::GrpcIdentityTransport;
using corvane::identity::IdentitySignIn;
using corvane::testing::FakeKeychain;
using corvane::testing::TestCertificates;
using corvane::testing::wait;
using corvane::update::UpdateChannel;
using state::KeychainSessionStore;
using state::SavedSession;
using state::SessionController;
using state::SessionState;

// Drives SessionController through sign-in, restore, sign-out and token expiry, and checks each
// step from three sides: what the controller reports, which calls the server recorded and what the
// keychain holds. The server starts once and serves the whole run, while the keychain and the
// controller are made anew for each test, so a test sets its faults and saved entry first and then
// starts the controller's task. The tasks are coroutines that begin at once; a test either waits
// for one immediately or keeps it pending to act in the middle of it. The metatype declaration
// lets the restore table have a SessionState column.
Q_DECLARE_METATYPE(corvane::state::SessionState)

namespace {

// Shared by the accounts the tests sign in with; the wrong-password row uses the same text with
// one space added.
const QString kPassword = QStringLiteral("corvane-dev");
const QString kAccount = QStringLiteral("Corvane Network");
const QString kKey = QStringLiteral("session.v1");
const api::Endpoint kOperatorCare{QStringLiteral("care.corvane.test"), 9600,
                                  QStringLiteral("care.corvane.test")};

// Runs a task that may fail and hands back its ApiError.
QCoro::Task<std::optional<api::ApiError>> failureOf(QCoro::Task<> task)
{
    std::optional<api::ApiError> failure;
    try {
        // The task is already running when it gets here, since QCoro tasks start when they are
        // called. An exception that is not an ApiError is not caught and passes on to the awaiting
        // side, which is why the factory's runtime_error needs whatOf instead.
        co_await std::move(task);
    } catch (const api::ApiError &error) {
        failure = error;
    }
    co_return failure;
}

// Waits for the task to finish. An empty result means success, so tests write QVERIFY(!run(...))
// for a step that must work.
std::optional<api::ApiError> run(QCoro::Task<> task)
{
    return wait(failureOf(std::move(task)));
}

// What a task that fails with any exception says (empty: it did not fail).
QCoro::Task<QString> whatOf(QCoro::Task<> task)
{
    QString what;
    try {
        co_await std::move(task);
    } catch (const std::exception &failure) {
        // Keeps only the text, so a caller can compare the message but not the exception's type.
        what = QString::fromUtf8(failure.what());
    }
    co_return what;
}

// Gives 0 when the call succeeds and the error code otherwise. The request is under way before
// this returns, so several can be started in a row before the first is awaited.
QCoro::Task<int> overviewCode(api::CareApi *api)
{
    int code = 0;
    try {
        co_await api->getOverview();
    } catch (const api::ApiError &error) {
        code = error.code;
    }
    co_return code;
}

Account account(const char *username)
{
    for (const Account &a : corvane::devserver::defaultAccounts()) {
        if (a.username == username)
            return a;
    }
    // An unknown name gives a default Account, not a failure, so a misspelt user name shows up
    // only later, when a token is issued for it.
    return {};
}

} // namespace

// Fixture whose private slots Qt Test runs in the order declared; a slot ending in _data fills the
// table for the slot of the same name. The helpers above the slots are not tests.
class tst_Session : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SessionController> makeController(bool withIdentity, api::Endpoint endpoint);

    std::optional<QString> saved() const;
    void save(const SavedSession &session);
    QString savedToken() const;

    QString bearerOf(const char *method, size_t index = 0) const;
    QCoro::Task<> attempt(const QString &kind);

    // Supplies both ends of the TLS connection: the server gets its certificate and key, the
    // client channels get the authority's PEM.
    TestCertificates _certs;
    // One server for the whole run. Its faults and recorded calls outlast a test unless init
    // clears them; issued tokens are not reset there.
    std::unique_ptr<DevServer> _server;
    // Owned through the QObject parent but deleted by hand in cleanup, so that each test gets an
    // empty keychain with its counters at zero.
    FakeKeychain *_keychain = nullptr;
    std::unique_ptr<SessionController> _controller;
    // Endpoints the controller passed to the care-client factory, in order. They are the only
    // trace of the address it chose, because the factory connects to the development server
    // regardless.
    std::vector<api::Endpoint> _endpoints;
    int _factoryFailures = 0; // the care-client factory throws this many more times

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // --- saved-session store -------------------------------------------------------------------

    void storeWritesCompactJsonInMemberOrder();
    void storeKeepsQuotesAndLettersThroughWriteAndRead();
    void storeReads_data();
    void storeReads();
    void storeSwallowsStorageFailures_data();
    void storeSwallowsStorageFailures();
    void clearOnAnEmptyKeychainCompletes();

    // --- sign-in ------------------------------------------------------------------------------

    void signInOpensTheSessionAndSavesIt();
    void signInFails_data();
    void signInFails();
    void signInNeedsTheIdentityService();
    void signInRunsOnceAndALateResultChangesNothing();
    void controllerGoneWhileSigningIn();
    void anAttemptThatThrowsLetsTheNextOneRun_data();
    void anAttemptThatThrowsLetsTheNextOneRun();

    // --- development sign-in -------------------------------------------------------------------

    void devSignIn_data();
    void devSignIn();

    // --- restore ------------------------------------------------------------------------------

    void restore_data();
    void restore();
    void tryAgainAfterUnreachableOpensTheSession();
    void signInAgainDiscardsTheSavedSession();
    void devModeRestoresNothing();

    // --- sign-out and expiry ------------------------------------------------------------------

    void signOut_data();
    void signOut();
    void aKeychainThatCannotAnswerHoldsNoSession();
    void expiryFromSeveralCallsClosesTheSessionOnce();
};

// Builds a controller wired to the running server, so the server must have been started: its ports
// are read here. Without identity the optional stays empty and signIn has no identity service to
// use.
std::unique_ptr<SessionController> tst_Session::makeController(bool withIdentity,
                                                               api::Endpoint endpoint)
{
    auto identityChannel = UpdateChannel::createSecure("127.0.0.1", _server->identityPort(),
                                                       "identity.corvane.test",
                                                       _certs.caPem.toStdString());
    std::optional<IdentitySignIn> identity;
    if (withIdentity)
        identity = IdentitySignIn(std::make_shared<GrpcIdentityTransport>(identityChannel));
    // Captures the fixture, so the controller must not outlive it. The inner endpoint parameter
    // hides the outer one: what gets recorded is the endpoint the controller hands over at that
    // moment, not the one makeController received.
    auto factory = [this](const api::Endpoint &endpoint, std::function<void()> onExpired) {
        // Recorded before the possible throw, so an attempt that fails in the factory leaves its
        // endpoint here too.
        _endpoints.push_back(endpoint);
        if (_factoryFailures > 0) {
            --_factoryFailures;
            throw std::runtime_error("no channel");
        }
        // Every endpoint leads to the development server here; the controller cannot tell.
        auto channel = UpdateChannel::createSecure("127.0.0.1", _server->port(), "localhost",
                                                   _certs.caPem.toStdString());
        // The explicit interface pointer fixes the lambda's return type. The onExpired callback
        // goes to the care client, giving it a way to tell the controller that the session has
        // expired.
        return std::unique_ptr<api::CareApi>(
            std::make_unique<api::GrpcCareApi>(channel, std::move(onExpired)));
    };
    auto controller = std::make_unique<SessionController>(factory, identity, KeychainSessionStore());
    controller->setEndpoint(std::move(endpoint));
    return controller;
}

// Reads the fake directly, past the store, so it works even when the plug-in is unregistered or
// failing. No entry gives nullopt, which differs from an entry holding empty text.
std::optional<QString> tst_Session::saved() const
{
    return _keychain->value(kAccount, kKey);
}

// Plants an entry in the store's own encoding without going through a store write, so a test can
// start from a session saved earlier.
void tst_Session::save(const SavedSession &session)
{
    _keychain->setValue(kAccount, kKey, KeychainSessionStore::encode(session));
}

// A missing or undecodable entry falls through both value_or steps and gives the token of a
// default SavedSession, so callers first make sure something is saved.
QString tst_Session::savedToken() const
{
    return KeychainSessionStore::decode(saved().value_or(QString())).value_or(SavedSession{}).token;
}

// Gives the authorization header of the index-th recorded call. An index past the end gives an
// empty string, so two missing calls would compare equal; check that the calls exist before
// comparing two bearers.
QString tst_Session::bearerOf(const char *method, size_t index) const
{
    const auto calls = _server->calls(method);
    return index < calls.size() ? QString::fromStdString(calls[index].header("authorization"))
                                : QString();
}

// Starts one of the three ways into a session and hands back the controller's own task. Any kind
// other than the two named ones means sign-in.
QCoro::Task<> tst_Session::attempt(const QString &kind)
{
    if (kind == QLatin1String("restore"))
        return _controller->restore();
    if (kind == QLatin1String("dev sign-in"))
        return _controller->devSignIn(QStringLiteral("Dana Dev:network-owner@demo-b"));
    return _controller->signIn(QStringLiteral("nell"), kPassword, QString());
}

void tst_Session::initTestCase()
{
    _certs = TestCertificates::make({QStringLiteral("identity.corvane.test")});
    QVERIFY(!_certs.caPem.isEmpty());
    DevServerOptions options;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The real numbers
    // come from port() and identityPort() once the server has started.
    options.port = 0;
    options.identityPort = 0;
    options.tlsCert = _certs.path("server.crt").toStdString();
    options.tlsKey = _certs.path("server.key").toStdString();
    _server = std::make_unique<DevServer>(options);
    _server->start();
}

void tst_Session::init()
{
    // Faults and recorded calls live in the shared server; left over from the previous test they
    // would break this one's expectations and call counts.
    _server->clearFaults();
    _server->clearCalls();
    _endpoints.clear();
    _factoryFailures = 0;
    // The keychain is installed before the controller is made, so the controller's store never
    // meets the previous test's deleted keychain.
    _keychain = new FakeKeychain(this);
    _keychain->install();
    _controller = makeController(true, kOperatorCare);
}

void tst_Session::cleanup()
{
    // The controller goes first, so it is no longer there to use the keychain when that is
    // deleted.
    _controller.reset();
    delete _keychain;
    _keychain = nullptr;
}

void tst_Session::cleanupTestCase()
{
    // Also ends the Logout call that the signOut test leaves without an answer, as that one is
    // held until the server stops.
    _server.reset();
}

void tst_Session::storeWritesCompactJsonInMemberOrder()
{
    const KeychainSessionStore store;
    wait(store.write({QStringLiteral("nell"), QStringLiteral("t-1"), true}));
    // Compares the exact text: a change in member order or added white space fails here, even
    // though the entry would still decode.
    QCOMPARE(saved().value_or(QString()),
             QStringLiteral("{\"username\":\"nell\",\"token\":\"t-1\",\"identity\":true}"));
    QVERIFY(_keychain->lastItem);
    // The address of the entry is part of the saved format. Changing the account, the key or an
    // option could leave sessions saved earlier out of reach.
    QVERIFY(*_keychain->lastItem == KeychainSessionStore::item());
    QCOMPARE(_keychain->lastItem->account, kAccount);
    QCOMPARE(_keychain->lastItem->key, kKey);
    QCOMPARE(_keychain->lastItem->accessibility, QStringLiteral("unlocked"));
    QVERIFY(!_keychain->lastItem->synchronizable && !_keychain->lastItem->useSecureEnclave
            && !_keychain->lastItem->useDataProtectionKeychain);
}

void tst_Session::storeKeepsQuotesAndLettersThroughWriteAndRead()
{
    // Mixes what JSON must escape (quotes, backslashes, a line break) with letters outside ASCII,
    // which must survive as they are.
    const SavedSession session{QStringLiteral("Zoë \"Z\" O'Nëil\\"), QStringLiteral("a\"b\\c\nd€"),
                               false};
    const KeychainSessionStore store;
    wait(store.write(session));
    QVERIFY(saved().value_or(QString()).startsWith(
        QStringLiteral("{\"username\":\"Zoë \\\"Z\\\" O'Nëil\\\\\",")));
    const auto back = wait(store.read());
    QVERIFY(back && *back == session);
}

// Rules for reading an entry: username and token must both be there, and a token of the wrong type
// makes the entry unusable. The identity member is optional and counts as false unless it is a
// JSON true.
void tst_Session::storeReads_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("identity");
    QTest::newRow("identity true")
        << "{\"username\":\"u\",\"token\":\"t\",\"identity\":true}" << true << true;
    QTest::newRow("no identity member") << "{\"username\":\"u\",\"token\":\"t\"}" << true << false;
    // The string "true" is not a boolean, so the session is still found but not as an identity
    // session.
    QTest::newRow("identity a string")
        << "{\"username\":\"u\",\"token\":\"t\",\"identity\":\"true\"}" << true << false;
    QTest::newRow("token a number")
        << "{\"username\":\"u\",\"token\":5,\"identity\":true}" << false << false;
    QTest::newRow("no username") << "{\"token\":\"t\"}" << false << false;
    QTest::newRow("an array") << "[\"u\",\"t\"]" << false << false;
    QTest::newRow("not JSON") << "session of nell" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void tst_Session::storeReads()
{
    QFETCH(QString, entry);
    QFETCH(bool, found);
    QFETCH(bool, identity);
    _keychain->setValue(kAccount, kKey, entry);
    const auto session = wait(KeychainSessionStore().read());
    QCOMPARE(session.has_value(), found);
    // The identity column has no meaning in rows where nothing is found, so it is compared only
    // here.
    if (found) {
        QCOMPARE(session->username, QStringLiteral("u"));
        QCOMPARE(session->identity, identity);
    }
    QCOMPARE(saved(), std::optional<QString>(entry)); // a damaged entry stays until cleared
}

void tst_Session::storeSwallowsStorageFailures_data()
{
    QTest::addColumn<bool>("registered");
    QTest::newRow("storage fails") << true;
    QTest::newRow("no keychain plug-in") << false;
}

void tst_Session::storeSwallowsStorageFailures()
{
    QFETCH(bool, registered);
    // Saved before the keychain starts failing, so the last check can show that neither the write
    // nor the clear touched this entry.
    save({QStringLiteral("nell"), QStringLiteral("t"), true});
    _keychain->failing = true;
    // Registering null takes the plug-in away, so the store has nothing to talk to at all. The
    // next init installs a new keychain.
    if (!registered)
        state::KeychainChannel::registerPlugin(nullptr);
    const KeychainSessionStore store;
    wait(store.write({QStringLiteral("x"), QStringLiteral("y"), false}));
    // A failed read looks the same as an empty keychain: no session, no exception.
    QVERIFY(!wait(store.read()));
    wait(store.clear());
    QVERIFY(saved().has_value());
}

void tst_Session::clearOnAnEmptyKeychainCompletes()
{
    wait(KeychainSessionStore().clear());
    // The removal is requested even though there is nothing to remove, and that counts as success.
    QCOMPARE(_keychain->removes, 1);
    QVERIFY(!saved());
}

void tst_Session::signInOpensTheSessionAndSavesIt()
{
    QSignalSpy changed(_controller.get(), &SessionController::changed);
    // Spaces around the user name and the one-time code are trimmed before sending: "  otto "
    // arrives as otto and " 123456 " as 123456. The password is sent unchanged.
    QVERIFY(!run(
        _controller->signIn(QStringLiteral("  otto "), kPassword, QStringLiteral(" 123456 "))));

    QCOMPARE(_controller->state(), SessionState::SignedIn);
    QVERIFY(_controller->portal());
    QCOMPARE(_controller->username(), QStringLiteral("otto"));
    QVERIFY(_controller->identitySession());
    QVERIFY(!_controller->notice());
    QVERIFY(changed.count() >= 1);
    const auto login = _server->calls("Login");
    QCOMPARE(login.size(), size_t(1));
    const auto *request = login[0].requestAs<corvane::identity::v1::LoginRequest>();
    QCOMPARE(request->username(), std::string("otto"));
    QCOMPARE(request->totp(), std::string("123456"));
    QCOMPARE(request->password(), kPassword.toStdString());
    // Saved (on its own, right after) with the token that proved access; the access check used
    // the endpoint given.
    QTRY_VERIFY(saved());
    const auto session = KeychainSessionStore::decode(saved().value_or(QString()));
    QVERIFY(session && session->username == QLatin1String("otto") && session->identity);
    // Ties the saved token to the one used in the access check, so the entry cannot hold a token
    // that was never tried.
    QVERIFY(bearerOf("GetOverview") == QStringLiteral("Bearer ") + session->token);
    QVERIFY(!_endpoints.empty() && _endpoints.front() == kOperatorCare);
}

// The codes are gRPC status numbers: 7 permission denied, 9 failed precondition, 14 unavailable,
// 16 unauthenticated. The logouts column is 1 wherever Login had already issued a token before the
// sign-in failed, because such a token must not be left valid.
void tst_Session::signInFails_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("method"); // where a fault is injected; empty: none
    QTest::addColumn<int>("faultCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("logouts"); // sign-outs of a token that was issued

    // The added space makes the password wrong, which also shows that passwords are not trimmed.
    QTest::newRow("wrong password")
        << "nell"
        << "corvane-dev "
        << "" << 0 << 16 << "The user name or password is not correct." << 0;
    QTest::newRow("second factor")
        << "otto" << kPassword << "" << 0 << 16 << "second factor required" << 0;
    QTest::newRow("must change password")
        << "newbie" << kPassword << "" << 0 << 9 << SessionController::restrictedText() << 1;
    // The fault hits Login itself, so no token exists and there is nothing to sign out.
    QTest::newRow("identity unreachable") << "nell" << kPassword << "Login" << 14 << 14
                                          << SessionController::identityUnavailableText() << 0;
    QTest::newRow("no access, 7 from the care service")
        << "nell" << kPassword << "GetOverview" << 7 << 7 << SessionController::noAccessText() << 1;
    QTest::newRow("no-access account")
        << "outsider" << kPassword << "" << 0 << 7 << SessionController::noAccessText() << 1;
    // An unreachable care service ends a fresh sign-in and gives its token back, unlike restore,
    // which keeps the saved token for another try.
    QTest::newRow("care service unreachable") << "nell" << kPassword << "GetOverview" << 14 << 14
                                              << "Cannot reach the server (down)." << 1;
}

void tst_Session::signInFails()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, method);
    QFETCH(int, faultCode);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, logouts);
    // A fault holds a status code, a message and a delay. Rows without a method rely on the
    // account or password alone to fail.
    if (!method.isEmpty())
        _server->setFault(method.toStdString(), Fault{faultCode, "down", 0});

    const auto failure = run(_controller->signIn(username, password, QString()));

    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    QCOMPARE(failure->message, message);
    QCOMPARE(_controller->state(), SessionState::SignedOut);
    QVERIFY(!saved());
    // Stricter than finding no entry: a write followed by a removal would also leave the keychain
    // empty, but would count here.
    QCOMPARE(_keychain->writes, 0);
    QCOMPARE(_server->calls("Logout").size(), size_t(logouts));
    // The bearers are compared only when the access check took place, since bearerOf gives an
    // empty string for a missing call.
    if (logouts && !_server->calls("GetOverview").empty())
        QVERIFY(bearerOf("Logout") == bearerOf("GetOverview")); // the very token that was refused
}

void tst_Session::signInNeedsTheIdentityService()
{
    // Replaces the controller from init with one that has no identity service.
    _controller = makeController(false, kOperatorCare);
    const auto failure = run(_controller->signIn(QStringLiteral("nell"), kPassword, QString()));
    QVERIFY(failure);
    QCOMPARE(failure->code, int(api::ApiError::Unavailable));
    QCOMPARE(failure->message, QStringLiteral("Sign-in is not available."));
    // The refusal comes before any network traffic.
    QVERIFY(_server->calls().empty());
}

void tst_Session::signInRunsOnceAndALateResultChangesNothing()
{
    // Code 0 with a delay lets Login succeed, but late, leaving time for a second attempt and a
    // sign-out.
    _server->setFault("Login", Fault{0, "", 300});
    // Already running when it is stored; it is awaited only after the sign-out below.
    auto first = failureOf(_controller->signIn(QStringLiteral("nell"), kPassword, QString()));
    const auto second = run(_controller->signIn(QStringLiteral("nell"), kPassword, QString()));
    // The second attempt is turned away while the first is in progress; the single Login counted
    // at the end shows that it sent nothing.
    QVERIFY(second && second->code == api::ApiError::Aborted);

    // Signing out during a sign-in succeeds and makes the pending attempt stale, so its token must
    // not open a session when it arrives.
    QVERIFY(!run(_controller->signOut()));
    const auto late = wait(std::move(first));

    QVERIFY(late && late->code == api::ApiError::Cancelled);
    QCOMPARE(_controller->state(), SessionState::SignedOut);
    QVERIFY(!saved());
    QCOMPARE(_keychain->writes, 0);
    // The stale result is dropped before the access check, not after it.
    QVERIFY(_server->calls("GetOverview").empty());
    QCOMPARE(_server->calls("Login").size(), size_t(1));
    QCOMPARE(_server->calls("Logout").size(), size_t(1)); // the late token is signed out
}

void tst_Session::controllerGoneWhileSigningIn()
{
    _server->setFault("Login", Fault{0, "", 100});
    QSignalSpy changed(_controller.get(), &SessionController::changed);
    auto pending = failureOf(_controller->signIn(QStringLiteral("nell"), kPassword, QString()));
    // Destroys the controller while Login is still unanswered. The coroutine goes on without it
    // and so must not touch its members after resuming.
    _controller.reset();
    const auto failure = wait(std::move(pending));
    QVERIFY(failure && failure->code == api::ApiError::Cancelled);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!saved());
    // Compared without a retry, so the Logout for the late token must have reached the server by
    // the time the task ends, even with the controller gone.
    QCOMPARE(_server->calls("Logout").size(), size_t(1));
}

void tst_Session::anAttemptThatThrowsLetsTheNextOneRun_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("sign-in") << "sign-in";
    QTest::newRow("dev sign-in") << "dev sign-in";
    QTest::newRow("restore") << "restore";
}

void tst_Session::anAttemptThatThrowsLetsTheNextOneRun()
{
    QFETCH(QString, kind);
    // Development sign-in needs a server on this machine, while restore does nothing with one, so
    // only this row changes the endpoint.
    if (kind == QLatin1String("dev sign-in"))
        _controller->setEndpoint({QStringLiteral("127.0.0.1"), _server->port(), QString()});
    if (kind == QLatin1String("restore"))
        save({QStringLiteral("nell"), QString::fromStdString(_server->issueToken(account("nell"))),
              true});
    // Counts down to 0 in the first attempt, so the second one gets a working client.
    _factoryFailures = 1;

    const QString what = wait(whatOf(attempt(kind)));
    // Restore is exempt from the message check; for it only the resulting state counts. Its saved
    // entry must also survive the first attempt, because the second one signs in with it.
    QVERIFY(kind == QLatin1String("restore") || what == QLatin1String("no channel"));
    QCOMPARE(_controller->state(), SessionState::SignedOut);

    // Not "A sign-in is already in progress.": the failed attempt gave the flag back.
    QVERIFY(!run(attempt(kind)));
    QCOMPARE(_controller->state(), SessionState::SignedIn);
}

void tst_Session::devSignIn_data()
{
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<int>("faultCode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The spaces and the tab around the identity must be trimmed: the bearer checked below has
    // none of them.
    const QString dana = QStringLiteral("  Dana Dev:network-owner@demo-b \t");
    QTest::newRow("signs in") << true << dana << 0 << 0 << "";
    QTest::newRow("care refuses") << true << dana << 7 << 7 << "down";
    QTest::newRow("not a server on this machine")
        << false << dana << 0 << 7 << SessionController::devSignInOnlyLocalText();
    // No header can carry these: refused before any call, and the app keeps running.
    QTest::newRow("accented letter") << true << QStringLiteral("Zoë Dev:network-owner@demo-b") << 0
                                     << 3 << SessionController::devIdentityUnusableText();
    // The break sits inside the text, so trimming does not remove it and the identity is refused
    // with code 3, invalid argument.
    QTest::newRow("line break") << true << QStringLiteral("Dana\nDev:network-owner@demo-b") << 0
                                << 3 << SessionController::devIdentityUnusableText();
}

void tst_Session::devSignIn()
{
    QFETCH(bool, loopback);
    QFETCH(QString, identity);
    QFETCH(int, faultCode);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Otherwise the controller keeps kOperatorCare, and the attempt must be refused.
    if (loopback)
        _controller->setEndpoint({QStringLiteral("127.0.0.1"), _server->port(), QString()});
    if (faultCode)
        _server->setFault("GetOverview", Fault{faultCode, "down", 0});

    const auto failure = run(_controller->devSignIn(identity));

    QCOMPARE(failure ? failure->code : 0, code);
    QCOMPARE(failure ? failure->message : QString(), message);
    QCOMPARE(_controller->state(), code ? SessionState::SignedOut : SessionState::SignedIn);
    // Only rows that get past the local checks reach the server. The accented row is loopback with
    // code 3, so it takes the else branch and must have made no call.
    if (loopback && code != api::ApiError::InvalidArgument)
        QCOMPARE(bearerOf("GetOverview"),
                 QStringLiteral("Bearer dev:Dana Dev:network-owner@demo-b"));
    else
        QVERIFY(_server->calls().empty());
    QCOMPARE(_keychain->writes, 0); // development sessions are never kept
    QVERIFY(!_controller->identitySession());
    // Stays empty even after a successful development sign-in, as the name is not taken from the
    // identity text.
    QCOMPARE(_controller->username(), QString());
}

// The kept column separates two outcomes that both end signed out: an entry that is cleared and
// one that is left in place.
void tst_Session::restore_data()
{
    QTest::addColumn<QString>(
        "entry"); // "issued", "issued, no identity", "revoked", or the text itself
    QTest::addColumn<int>("faultCode"); // on GetOverview
    QTest::addColumn<SessionState>("state");
    QTest::addColumn<QString>("unreachable");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("username");

    QTest::newRow("nothing saved") << "" << 0 << SessionState::SignedOut << "" << false << "";
    QTest::newRow("accepted") << "issued" << 0 << SessionState::SignedIn << "" << true << "nell";
    QTest::newRow("accepted, not identity")
        << "issued, no identity" << 0 << SessionState::SignedIn << "" << true << "nell";
    // The care service refuses the token, so the entry is cleared, while the user name stays
    // available from the controller.
    QTest::newRow("expired token")
        << "revoked" << 0 << SessionState::SignedOut << "" << false << "nell";
    // Being unreachable says nothing about the token, so the entry is kept and the state is
    // Unreachable instead of SignedOut.
    QTest::newRow("care unreachable") << "issued" << 14 << SessionState::Unreachable
                                      << "Cannot reach the server (down)." << true << "nell";
    // The closing brace is missing, so the text is not JSON. It reads as no session and is left in
    // the keychain.
    QTest::newRow("damaged entry")
        << "{\"username\":\"nell\"" << 0 << SessionState::SignedOut << "" << true << "";
    // A token no header can carry counts as damaged: cleared, never sent.
    QTest::newRow("token with an accented letter")
        << "{\"username\":\"nell\",\"token\":\"idt.café\",\"identity\":true}" << 0
        << SessionState::SignedOut << "" << false << "";
    // The doubled backslash puts a JSON escape into the entry; the control character appears only
    // once the entry is decoded.
    QTest::newRow("token with a control character")
        << "{\"username\":\"nell\",\"token\":\"idt.\\u0001\",\"identity\":true}" << 0
        << SessionState::SignedOut << "" << false << "";
}

void tst_Session::restore()
{
    QFETCH(QString, entry);
    QFETCH(int, faultCode);
    QFETCH(SessionState, state);
    QFETCH(QString, unreachable);
    QFETCH(bool, kept);
    QFETCH(QString, username);
    const QString token = QString::fromStdString(_server->issueToken(account("nell")));
    if (entry == QLatin1String("revoked"))
        _server->revokeToken(token.toStdString());
    // Both issued variants and the revoked one are saved in the store's encoding; the ending "no
    // identity" turns the identity flag off. Any other non-empty text goes in as it is.
    if (entry.startsWith(QLatin1String("issued")) || entry == QLatin1String("revoked"))
        save({QStringLiteral("nell"), token, !entry.endsWith(QLatin1String("no identity"))});
    else if (!entry.isEmpty())
        _keychain->setValue(kAccount, kKey, entry);
    if (faultCode)
        _server->setFault("GetOverview", Fault{faultCode, "down", 0});
    QSignalSpy changed(_controller.get(), &SessionController::changed);

    wait(_controller->restore());

    QCOMPARE(_controller->state(), state);
    QVERIFY(!_controller->restoring());
    QCOMPARE(_controller->unreachable().value_or(QString()), unreachable);
    QCOMPARE(saved().has_value(), kept);
    QCOMPARE(_controller->username(), username);
    QVERIFY(!_controller->notice());
    // The saved flag counts only once the session is open: in the care-unreachable row the entry
    // says identity true, yet this must be false.
    QCOMPARE(_controller->identitySession(),
             state == SessionState::SignedIn && !entry.endsWith(QLatin1String("no identity")));
    QVERIFY(changed.count() >= 2); // restoring, then the outcome
}

void tst_Session::tryAgainAfterUnreachableOpensTheSession()
{
    save({QStringLiteral("nell"), QString::fromStdString(_server->issueToken(account("nell"))),
          true});
    _server->setFault("GetOverview", Fault{14, "down", 0});
    wait(_controller->restore());
    QCOMPARE(_controller->state(), SessionState::Unreachable);

    _server->clearFaults();
    // The same controller restores again from the entry that the first try kept; no new sign-in is
    // needed.
    wait(_controller->restore());
    QCOMPARE(_controller->state(), SessionState::SignedIn);
    QVERIFY(!_controller->unreachable());
}

void tst_Session::signInAgainDiscardsTheSavedSession()
{
    // The token need not be real, because the fault keeps the care service from accepting or
    // refusing it.
    save({QStringLiteral("nell"), QStringLiteral("whatever"), true});
    _server->setFault("GetOverview", Fault{14, "down", 0});
    wait(_controller->restore());
    QCOMPARE(_controller->state(), SessionState::Unreachable);

    // Unlike a failed restore, this removes the entry and leaves the Unreachable state, so the
    // user can sign in again.
    wait(_controller->discardSaved());
    QCOMPARE(_controller->state(), SessionState::SignedOut);
    QVERIFY(!_controller->unreachable());
    QVERIFY(!saved());
}

void tst_Session::devModeRestoresNothing()
{
    _controller->setEndpoint({QStringLiteral("localhost"), _server->port(), QString()});
    // The saved token is valid, so a restore that ignored the endpoint rule would sign in and fail
    // the test.
    save({QStringLiteral("nell"), QString::fromStdString(_server->issueToken(account("nell"))),
          true});
    wait(_controller->restore());
    QCOMPARE(_controller->state(), SessionState::SignedOut);
    // The keychain is not even read, which also means no unlock prompt.
    QCOMPARE(_keychain->reads, 0);
}

void tst_Session::signOut_data()
{
    QTest::addColumn<bool>("identityAccount"); // signed in through the identity service
    QTest::addColumn<bool>("identityAnswers");
    QTest::addColumn<int>("logouts");
    QTest::newRow("identity session") << true << true << 1;
    // Still one Logout: the request reaches the server, and only the answer never comes.
    QTest::newRow("identity never answers") << true << false << 1;
    // A session not opened through the identity service has no token to end there, so no Logout is
    // sent.
    QTest::newRow("restored, not identity") << false << true << 0;
}

void tst_Session::signOut()
{
    QFETCH(bool, identityAccount);
    QFETCH(bool, identityAnswers);
    QFETCH(int, logouts);
    if (identityAccount) {
        QVERIFY(!run(_controller->signIn(QStringLiteral("nell"), kPassword, QString())));
    } else {
        save({QStringLiteral("nell"), QString::fromStdString(_server->issueToken(account("nell"))),
              false});
        wait(_controller->restore());
    }
    QCOMPARE(_controller->state(), SessionState::SignedIn);
    // The sign-in may finish before its keychain write does, hence the retry.
    QTRY_VERIFY(saved());
    // Must be read before signing out, which clears the entry.
    const QString token = savedToken();
    QCOMPARE(_controller->logoutTimeout(), 3000ms);
    QCOMPARE(_controller->keychainTimeout(), 3000ms);
    if (!identityAnswers) {
        _server->setFault("Logout", Fault{0, "", 600000}); // answered only when the server stops
        // Shortens the wait from the 3000 ms default. Sign-out must then complete once this limit
        // has passed, without the server's answer.
        _controller->setLogoutTimeout(50ms);
    }
    // Turns null when the portal is deleted, without keeping it alive.
    QPointer<state::Portal> portal = _controller->portal();

    QVERIFY(!run(_controller->signOut()));

    QCOMPARE(_controller->state(), SessionState::SignedOut);
    QVERIFY(!_controller->notice());
    QVERIFY(!_controller->identitySession());
    QVERIFY(!saved());
    QTRY_VERIFY(!portal); // disposed and deleted
    // Retried because sign-out may finish before the server has recorded the request.
    QTRY_COMPARE(_server->calls("Logout").size(), size_t(logouts));
    if (logouts)
        QVERIFY(bearerOf("Logout") == QStringLiteral("Bearer ") + token);
}

void tst_Session::aKeychainThatCannotAnswerHoldsNoSession()
{
    // A locked keychain whose unlock prompt cannot show: nothing it is asked completes for now.
    _keychain->holding = true;
    // Sign-out would otherwise wait for the held keychain for up to the 3000 ms default.
    _controller->setKeychainTimeout(50ms);

    auto signingIn = failureOf(_controller->signIn(QStringLiteral("nell"), kPassword, QString()));
    QTRY_COMPARE(_controller->state(), SessionState::SignedIn);
    // The sign-in succeeds although its write is still held: saving must not delay opening the
    // session.
    QVERIFY(!wait(std::move(signingIn)));
    QVERIFY(!saved()); // still being written

    QVERIFY(!run(_controller->signOut())); // waits no longer than its bound
    QCOMPARE(_controller->state(), SessionState::SignedOut);

    // The keychain answers at last: the write lands, and the sign-out's clear after it.
    _keychain->answerHeld();
    QTRY_COMPARE(_keychain->removes, 1);
    // Order matters here: one write and one removal with nothing left means the removal came last.
    // The other way round, the entry would come back after the sign-out.
    QCOMPARE(_keychain->writes, 1);
    QVERIFY(!saved());
    QVERIFY(!wait(KeychainSessionStore().read()));
}

void tst_Session::expiryFromSeveralCallsClosesTheSessionOnce()
{
    QVERIFY(!run(_controller->signIn(QStringLiteral("nell"), kPassword, QString())));
    // Lets the portal finish its own loading first, so that its requests do not meet the revoked
    // token or add to what is counted below.
    QTRY_VERIFY(_controller->portal()->loaded());
    // A baseline, so that only removals caused by the expiry are counted.
    const int removesBefore = _keychain->removes;
    _server->revokeToken(savedToken().toStdString());
    // Created after the sign-in, so the changes from opening the session are not counted.
    QSignalSpy changed(_controller.get(), &SessionController::changed);

    api::CareApi *careApi = _controller->portal()->api();
    // All three requests start before the first wait, so they are under way together when the
    // refusals arrive.
    auto a = overviewCode(careApi);
    auto b = overviewCode(careApi);
    auto c = overviewCode(careApi);
    QCOMPARE(wait(std::move(a)), 16);
    QCOMPARE(wait(std::move(b)), 16);
    QCOMPARE(wait(std::move(c)), 16);

    QTRY_COMPARE(_controller->state(), SessionState::SignedOut);
    QTRY_VERIFY(!saved());
    // Three refused calls must lead to one removal and one change signal: the first report closes
    // the session and the later ones do nothing.
    QCOMPARE(_keychain->removes - removesBefore, 1);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(_controller->notice().value_or(QString()),
             QStringLiteral("Your session ended. Sign in again."));
    // The name outlives the session, as it does when a restore finds an expired token.
    QCOMPARE(_controller->username(), QStringLiteral("nell"));
    QVERIFY(!_controller->identitySession());
}

// Supplies main with an application object. The moc output is included below because the class
// with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(tst_Session)
#include "tst_session.moc"
