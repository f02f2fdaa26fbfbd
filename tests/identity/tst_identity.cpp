// The identity sign-in client against the development server's identity service over real TLS,
// with a certificate authority made for this run.
#include "fakes/test_certificates.h"
#include "fakes/wait.h"

#include "corvane/care/v1/care.grpc.pb.h"
#include "dev_server.h"
#include "grpc_identity_transport.h"
#include "identity_channel.h"
#include "identity_sign_in.h"
#include "update_channel.h"

#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;
using corvane::devserver::DevServer;
using corvane::devserver::DevServerOptions;
using corvane::devserver::Fault;
using corvane::identity::GrpcIdentityTransport;
using corvane::identity::IdentityOk;
using corvane::identity::IdentityRefused;
using corvane::identity::IdentityRestricted;
using corvane::identity::IdentityResult;
using corvane::identity::IdentitySignIn;
using corvane::identity::IdentityUnavailable;
using corvane::testing::TestCertificates;
using corvane::testing::wait;
using corvane::update::UpdateChannel;

namespace {

// The name put on the server certificate in initTestCase() and the one client() expects by
// default; the two have to agree for a connection to succeed.
const QString kServerName = QStringLiteral("identity.corvane.test");
const QString kPassword = QStringLiteral("corvane-dev");

// The table is indexed by the variant's position, so its order has to follow the alternatives of
// IdentityResult, and a new alternative needs a name here before it can be looked up.
QString kindOf(const IdentityResult &result)
{
    static const char *names[] = {"ok", "refused", "restricted", "unavailable"};
    return QString::fromLatin1(names[result.index()]);
}

// Listening without a port number lets the system choose an unused one, which the caller then uses
// as an address where no service answers.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when `probe` goes
}

// `client` is taken by value so that it lives in the coroutine's frame; a reference to the
// caller's temporary could dangle once the coroutine is suspended. The same holds for the locals
// passed to login(). The result is the thread on which the coroutine resumed.
QCoro::Task<QThread *> threadAfterLogin(IdentitySignIn client)
{
    const QString user = QStringLiteral("nell");
    const QString noCode;
    co_await client.login(user, kPassword, noCode);
    co_return QThread::currentThread();
}

} // namespace

// The tests share one server and one set of certificates, made in initTestCase(). Qt Test calls
// init() before each data row as well as each plain test, which clears injected faults and
// recorded calls, so the call counts below concern one row only.
class tst_Identity : public QObject {
    Q_OBJECT

private:
    IdentitySignIn client(std::chrono::milliseconds deadline = GrpcIdentityTransport::kDeadline,
                          const QByteArray &caPem = {}, const QString &serverName = kServerName,
                          int port = 0) const
    {
        auto channel
            = UpdateChannel::createSecure("127.0.0.1", port ? port : _server->identityPort(),
                                          serverName.toStdString(),
                                          (caPem.isEmpty() ? _certs.caPem : caPem).toStdString());
        return IdentitySignIn(std::make_shared<GrpcIdentityTransport>(channel, deadline));
    }

    // The care service's answer to GetOverview with `token`.
    int overviewStatus(const std::string &token) const;

    // Owns the temporary directory with the certificate and key files, which
    // unsendableTokenIsRefused() reads again for a second server, so it has to last for the whole
    // run.
    TestCertificates _certs;
    std::unique_ptr<DevServer> _server;

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void login_data();
    void login();
    void restrictedAccountIsSignedOutAtOnce_data();
    void restrictedAccountIsSignedOutAtOnce();
    void unsendableTokenIsRefused_data();
    void unsendableTokenIsRefused();
    void deadlineGivesUnavailable();
    void unreachableServiceGivesUnavailable_data();
    void unreachableServiceGivesUnavailable();
    void logoutCompletesQuietly_data();
    void logoutCompletesQuietly();
    void resultArrivesOnTheCallersThread();
    void identityChannelIsMadeWithoutConnecting();
};

// Tells whether a token still works by using it. The call blocks for at most 5 seconds and returns
// the bare gRPC status code: 0 when the token is accepted, 16 (UNAUTHENTICATED) when it is not.
// "localhost" is valid as the name here because the certificate script adds it to each
// certificate.
int tst_Identity::overviewStatus(const std::string &token) const
{
    auto channel = UpdateChannel::createSecure("127.0.0.1", _server->port(), "localhost",
                                               _certs.caPem.toStdString());
    auto stub = corvane::care::v1::PortalService::NewStub(channel);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + 5s);
    // gRPC requires metadata keys in lower case. The value must be sendable too, so only tokens
    // that already travelled in a header are passed in.
    context.AddMetadata("authorization", "Bearer " + token);
    corvane::care::v1::GetOverviewRequest request;
    corvane::care::v1::Overview reply;
    return int(stub->GetOverview(&context, request, &reply).error_code());
}

void tst_Identity::initTestCase()
{
    _certs = TestCertificates::make({kServerName});
    // When the script fails, make() returns an empty `caPem`. Failing here makes Qt Test skip all
    // the tests, which could not connect anyway.
    QVERIFY(!_certs.caPem.isEmpty());
    DevServerOptions options;
    // Port 0 lets the system choose, so parallel runs do not collide. The real numbers are known
    // only after start() and are read back with port() and identityPort().
    options.port = 0;
    options.identityPort = 0;
    options.tlsCert = _certs.path("server.crt").toStdString();
    options.tlsKey = _certs.path("server.key").toStdString();
    _server = std::make_unique<DevServer>(options);
    _server->start();
    QVERIFY(_server->identityPort() > 0);
}

void tst_Identity::init()
{
    _server->clearFaults();
    _server->clearCalls();
}

// Stops the server while the certificate directory and the Qt application still exist.
void tst_Identity::cleanupTestCase()
{
    _server.reset();
}

// Rows with fault code 0 rely on the development server's own accounts; the others replace its
// answer with a gRPC status and text. `message` and `secondFactor` are compared only when the
// result is a refusal, so their values in the "ok" and "unavailable" rows have no effect.
void tst_Identity::login_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("faultCode"); // injected on Login; 0: none
    QTest::addColumn<QString>("faultMessage");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("secondFactor");

    QTest::newRow("plain account") << "nell"
                                   << "" << 0 << ""
                                   << "ok"
                                   << "" << false;
    QTest::newRow("code given") << "otto"
                                << "123456" << 0 << ""
                                << "ok"
                                << "" << false;
    QTest::newRow("code asked") << "otto"
                                << "" << 0 << ""
                                << "refused"
                                << "A second factor code is required." << true;
    QTest::newRow("wrong code") << "otto"
                                << "654321" << 0 << ""
                                << "refused"
                                << "The second factor code is not correct." << true;
    QTest::newRow("unknown user") << "nobody"
                                  << "" << 0 << ""
                                  << "refused"
                                  << "The user name or password is not correct." << false;
    // Together with the next row this pins the rule for asking for a code: status 16 whose text
    // contains "second factor" in any mix of case.
    QTest::newRow("16, upper case") << "nell"
                                    << "" << 16 << "SECOND FACTOR needed"
                                    << "refused"
                                    << "SECOND FACTOR needed" << true;
    QTest::newRow("16, mixed case") << "nell"
                                    << "" << 16 << "Enter your Second Factor"
                                    << "refused"
                                    << "Enter your Second Factor" << true;
    // The same words under status 7 (PERMISSION_DENIED) must not ask for a code: the text alone is
    // not enough.
    QTest::newRow("7 mentions it") << "nell"
                                   << "" << 7 << "second factor required"
                                   << "refused"
                                   << "second factor required" << false;
    // With no text from the service, the name of the status stands in as the message, so the user
    // does not get an empty one. Without the words, status 16 is a plain refusal.
    QTest::newRow("bare 16") << "nell"
                             << "" << 16 << ""
                             << "refused"
                             << "UNAUTHENTICATED" << false;
    QTest::newRow("bare 13") << "nell"
                             << "" << 13 << ""
                             << "refused"
                             << "INTERNAL" << false;
    // Status 14 (UNAVAILABLE) and, in the next row, 4 (DEADLINE_EXCEEDED) say nothing about the
    // account, so they count as an unreachable service and not as a refusal. Compare 13 above,
    // which is a refusal.
    QTest::newRow("14") << "nell"
                        << "" << 14 << "maintenance"
                        << "unavailable"
                        << "" << false;
    QTest::newRow("4") << "nell"
                       << "" << 4 << ""
                       << "unavailable"
                       << "" << false;
}

void tst_Identity::login()
{
    QFETCH(QString, username);
    QFETCH(QString, code);
    QFETCH(int, faultCode);
    QFETCH(QString, faultMessage);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, secondFactor);
    if (faultCode)
        _server->setFault("Login", Fault{faultCode, faultMessage.toStdString(), 0});

    const IdentityResult result = wait(client().login(username, kPassword, code));

    QCOMPARE(kindOf(result), kind);
    // The kind was compared first, so a result of the wrong kind has already failed and these
    // branches cannot hide it by being skipped.
    if (const auto *ok = std::get_if<IdentityOk>(&result)) {
        QVERIFY(!ok->token.isEmpty());
        QCOMPARE(ok->idleTimeout, 1800s);
    }
    if (const auto *refused = std::get_if<IdentityRefused>(&result)) {
        QCOMPARE(refused->message, message);
        QCOMPARE(refused->secondFactorRequired, secondFactor);
    }
    const auto calls = _server->calls("Login");
    // One recorded call also shows that the client does not retry by itself, in the fault rows
    // too. A failed QCOMPARE leaves the function, so calls[0] is read only when it exists.
    QCOMPARE(calls.size(), size_t(1));
    QCOMPARE(calls[0].header("authorization"), std::string()); // no token on Login
    const auto *request = calls[0].requestAs<corvane::identity::v1::LoginRequest>();
    QVERIFY(request);
    // The user name and code must arrive unchanged; an empty code is sent as an empty field.
    QCOMPARE(QString::fromStdString(request->username()), username);
    QCOMPARE(QString::fromStdString(request->totp()), code);
    // Only a restricted account is signed out by login() itself; an ordinary sign-in has to leave
    // its token working.
    QVERIFY(_server->calls("Logout").empty());
}

// `logoutFault` is the status injected on Logout, with 0 for none. The last row checks that a
// failed sign-out does not change what login() reports.
void tst_Identity::restrictedAccountIsSignedOutAtOnce_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<int>("logoutFault");
    QTest::newRow("must change password") << "newbie" << 0;
    QTest::newRow("needs enrolment") << "enrol" << 0;
    QTest::newRow("sign-out fails") << "newbie" << 14;
}

void tst_Identity::restrictedAccountIsSignedOutAtOnce()
{
    QFETCH(QString, username);
    QFETCH(int, logoutFault);
    if (logoutFault)
        _server->setFault("Logout", Fault{logoutFault, "down", 0});

    // No separate logout() is called in this test, so the Logout recorded below can only come from
    // within login().
    const IdentityResult result = wait(client().login(username, kPassword, QString()));

    QVERIFY(std::holds_alternative<IdentityRestricted>(result));
    // Exactly one sign-out, carrying the token the service issued, before the result came.
    const auto logouts = _server->calls("Logout");
    QCOMPARE(logouts.size(), size_t(1));
    const std::string bearer = logouts[0].header("authorization");
    // "Bearer " is 7 characters long, so a size above 7 means that a token follows, and substr(7)
    // below cuts out exactly that token.
    QVERIFY(bearer.rfind("Bearer ", 0) == 0 && bearer.size() > 7);
    // The header carried the issued token: refused sign-outs leave it working, others end it.
    QCOMPARE(overviewStatus(bearer.substr(7)), logoutFault ? 0 : 16);
}

// The prefix becomes part of the issued token. An accented letter is encoded in UTF-8 as bytes
// outside ASCII and a line break is a control character; neither may appear in a text header
// value. The last row expects the restriction to be reported even though its token cannot be sent.
void tst_Identity::unsendableTokenIsRefused_data()
{
    QTest::addColumn<QString>("tokenPrefix");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("kind");
    QTest::newRow("accented letter") << "idté."
                                     << "nell"
                                     << "refused";
    QTest::newRow("line break") << "idt\n."
                                << "nell"
                                << "refused";
    QTest::newRow("restricted account") << "idté."
                                        << "newbie"
                                        << "restricted";
}

// Needs a server of its own because the token prefix is one of the options given at construction.
// The shared server keeps issuing ordinary tokens for the other tests.
void tst_Identity::unsendableTokenIsRefused()
{
    QFETCH(QString, tokenPrefix);
    QFETCH(QString, username);
    QFETCH(QString, kind);
    DevServerOptions options;
    options.port = 0;
    options.identityPort = 0;
    options.tlsCert = _certs.path("server.crt").toStdString();
    options.tlsKey = _certs.path("server.key").toStdString();
    options.tokenPrefix = tokenPrefix.toStdString();
    DevServer odd(options);
    odd.start();

    // gRPC aborts the process on such a header value: no call may carry the token, not even the
    // sign-out of a restricted account.
    const IdentityResult result = wait(
        client(GrpcIdentityTransport::kDeadline, {}, kServerName, odd.identityPort())
            .login(username, kPassword, QString()));

    QCOMPARE(kindOf(result), kind);
    if (const auto *refused = std::get_if<IdentityRefused>(&result))
        QCOMPARE(refused->message, IdentitySignIn::unusableTokenText());
    // The opposite of restrictedAccountIsSignedOutAtOnce(), which expects one sign-out. The calls
    // are read from `odd`, as the shared server saw none of this.
    QVERIFY(odd.calls("Logout").empty());
}

void tst_Identity::deadlineGivesUnavailable()
{
    // Status 0 means that the delayed answer would be a success, so only the client's 100 ms
    // deadline can turn this into "unavailable".
    _server->setFault("Login", Fault{0, "", 2000}); // answers, but far too late
    const IdentityResult result = wait(client(100ms).login(QStringLiteral("nell"), kPassword, {}));
    QVERIFY(std::holds_alternative<IdentityUnavailable>(result));
}

// Each row breaks one thing about the connection and leaves the rest as it should be.
void tst_Identity::unreachableServiceGivesUnavailable_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("nothing listening") << "port";
    QTest::newRow("certificate of another authority") << "ca";
    QTest::newRow("certificate for another name") << "name";
}

void tst_Identity::unreachableServiceGivesUnavailable()
{
    QFETCH(QString, why);
    TestCertificates other;
    if (why == QLatin1String("ca")) {
        // A second run of the script gives a new authority with the same server name, so the name
        // matches and only the issuer is unknown to the server's certificate chain.
        other = TestCertificates::make({kServerName});
        QVERIFY(!other.caPem.isEmpty());
    }
    // The "ca" and "name" cases reach the running server and must fail in the TLS handshake;
    // "port" finds no listener. The 2 s deadline bounds the wait in all three.
    const IdentitySignIn signIn = why == QLatin1String("port")
                                      ? client(2s, {}, kServerName, freePort())
                                  : why == QLatin1String("ca")
                                      ? client(2s, other.caPem)
                                      : client(2s, {}, QStringLiteral("elsewhere.test"));
    const IdentityResult result = wait(signIn.login(QStringLiteral("nell"), kPassword, {}));
    QVERIFY(std::holds_alternative<IdentityUnavailable>(result));
}

// In the first row the server itself gets a token it did not issue, the second injects a refusal,
// and the third has no service at all. The caller must not notice any difference.
void tst_Identity::logoutCompletesQuietly_data()
{
    QTest::addColumn<int>("faultCode");
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("unknown token") << 0 << true;
    QTest::newRow("refused") << 16 << true;
    QTest::newRow("no service") << 0 << false;
}

void tst_Identity::logoutCompletesQuietly()
{
    QFETCH(int, faultCode);
    QFETCH(bool, serverUp);
    if (faultCode)
        _server->setFault("Logout", Fault{faultCode, "", 0});
    const IdentitySignIn signIn = serverUp ? client() : client(2s, {}, kServerName, freePort());

    wait(signIn.logout(QStringLiteral("stale-token"))); // must not throw

    // Without a service the request went to another port, so there is nothing recorded to check.
    // Otherwise exactly one Logout must have carried the token as given, even when it was refused.
    if (serverUp) {
        const auto logouts = _server->calls("Logout");
        QCOMPARE(logouts.size(), size_t(1));
        QVERIFY(logouts[0].header("authorization") == "Bearer stale-token");
    }
}

// Fails if the coroutine resumes on a gRPC thread instead of being brought back to the one that
// awaited it, where callers may touch their Qt objects.
void tst_Identity::resultArrivesOnTheCallersThread()
{
    QThread *thread = wait(threadAfterLogin(client()));
    QCOMPARE(thread, QThread::currentThread());
}

void tst_Identity::identityChannelIsMadeWithoutConnecting()
{
    QCOMPARE(corvane::identity::identityPort(), 9500);
    const auto channel = corvane::identity::createIdentityChannel(_certs.caPem);
    QVERIFY(channel);
    // GetState(false) only reads the state; passing true would itself start a connection. IDLE
    // therefore shows that making the channel did not begin to connect, and the test needs no
    // server on port 9500.
    QCOMPARE(channel->GetState(false), GRPC_CHANNEL_IDLE);
}

// Supplies main() with a Qt application, whose event loop the awaited calls need. The .moc include
// after it is required because a Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(tst_Identity)
#include "tst_identity.moc"
