// The care client against the development server's real gRPC services on this machine.
#include "fakes/wait.h"
#include "fakes/test_certificates.h"

#include "api/api_error.h"
#include "api/channels.h"
#include "api/endpoint.h"
#include "api/grpc_care_api.h"

#include "app_identity.h"
#include "dev_server.h"

#include <QTest>
#include <QThread>

#include <grpcpp/support/status.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace api = corvane::api;
namespace care = corvane::care::v1;
namespace devserver = corvane::devserver;
using api::ApiError;
using api::Endpoint;
using api::GrpcCareApi;

namespace {

// Plain ASCII, so it can travel as a gRPC header value, unlike the token in
// unsendableTokenNeverLeaves. Client uses it unless a test passes another one.
const QString kDevToken = QStringLiteral("dev:Nell Ostrand:network-owner@demo-b");

// A plaintext development server on a free port of 127.0.0.1.
struct Server {
    // Declared before port because the constructor fills port from start(). A Server listens from
    // the end of its constructor until it goes out of scope, and
    // unreachableServerReadsAsCannotReach relies on that.
    devserver::DevServer server;
    int port = 0;

    explicit Server(devserver::DevServerOptions options = plain())
        : server(std::move(options))
    {
        // With port 0 in the options the real number is known only from what start() returns, so
        // endpoints must be built from this member and not from the options.
        port = server.start();
    }
    static devserver::DevServerOptions plain()
    {
        devserver::DevServerOptions options;
        options.port = 0;
        // watchDeliversEventsInOrder takes the first three events of a stream to be the ones it
        // pushed, so no event of the server's own may come before them.
        options.watchFirstEventMs = -1;
        return options;
    }
    Endpoint endpoint() const
    {
        return {QStringLiteral("127.0.0.1"), port, QStringLiteral("unused")};
    }
};

// A client whose expiry callback just counts. The callback holds this, so a Client must stay where
// it was built and must not be copied or moved. expired is declared before api, so it is destroyed
// after it and the counter is still there for a callback that comes while api goes away.
struct Client {
    int expired = 0;
    GrpcCareApi api;
    Client(const Endpoint &endpoint, std::optional<QString> token = kDevToken,
           const QByteArray &ca = "unused")
        : api(ca, endpoint, [this] { ++expired; })
    {
        // Set after construction, through the same call a running session would use. With nullopt
        // the client has no token at all, and its calls go out without an authorization header.
        api.setToken(std::move(token));
    }
};

// Runs a task to its end and turns a thrown ApiError into a value, so that a test can look at code
// and message. Success gives nullopt and the result is dropped. Other exceptions pass through and
// fail the test. A task can be awaited once and cannot be copied, hence the parameter by value and
// the std::move at the call sites.
template<typename T>
std::optional<ApiError> failureOf(QCoro::Task<T> task)
{
    try {
        corvane::testing::wait(std::move(task));
    } catch (const ApiError &error) {
        return error;
    }
    return std::nullopt;
}

// Makes one read of a stream into a plain task that failureOf can take. The pointer is passed by
// value, so the coroutine's frame keeps the stream alive until the read has ended.
QCoro::Task<> drain(api::StreamPtr<care::PortalEvent> stream)
{
    co_await stream->next();
}

} // namespace

// Qt Test runs each private slot as a test of its own and calls the slot with the matching _data
// name first to get its rows. everyOperationFillsItsRequestImpl stands outside the slots, so it
// runs only through its wrapper. The tests that need a server start their own, so recorded calls
// and faults do not carry over from one to the next.
class tst_Api : public QObject {
    Q_OBJECT

    void everyOperationFillsItsRequestImpl();

private slots:
    void isLoopback_data();
    void isLoopback();
    void errorFromStatus_data();
    void errorFromStatus();
    void errorFromOtherFailures();
    void secondFactorRequired_data();
    void secondFactorRequired();

    void tlsAcceptsTheServerNameReachedByAddress();
    void tlsRefusesWrongAuthorityOrName_data();
    void tlsRefusesWrongAuthorityOrName();
    void loopbackCareEndpointNeverUsesTls();
    void emptyCertificateAuthorityIsRefused();
    void unreachableServerReadsAsCannotReach();

    void tokenIsReadAtCallTime();
    void unsendableTokenNeverLeaves();
    void sixExpiredCallsReportSixTimes();
    void closedClientCallsNothingBack();
    void errorInsideWatchIsAnApiErrorAndNoExpiry();
    void watchDeliversEventsInOrder();
    void streamsNobodyHoldsEndOnTheirOwnThread();
    void repliesResumeOnTheGuiThread();
    void clientsUseSeparateChannels();
    void everyOperationFillsItsRequest();
    void largeVersionsTravelUnchanged();
};

void tst_Api::isLoopback_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loopback");
    for (const char *host : {"localhost", "127.0.0.1", "::1", "[::1]"})
        QTest::newRow(host) << QString::fromLatin1(host) << true;
    for (const char *host : {"LOCALHOST", "Localhost", "127.0.0.2", "127.1", "0.0.0.0",
                             "::", "localhost.", " localhost", "care.example.com", ""})
        QTest::newRow(host) << QString::fromLatin1(host) << false;
}

void tst_Api::isLoopback()
{
    QFETCH(QString, host);
    QTEST((Endpoint{host, 9600, QString()}.isLoopback()), "loopback");
}

void tst_Api::errorFromStatus_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");
    // Code 14 is put into a sentence, with the code's name in the brackets when the peer sent no
    // text. The other codes show the peer's text as it is, or just the name of the code.
    QTest::newRow("14 without message")
        << 14 << QString() << QStringLiteral("Cannot reach the server (UNAVAILABLE).");
    QTest::newRow("14 with message")
        << 14 << QStringLiteral("connection refused")
        << QStringLiteral("Cannot reach the server (connection refused).");
    QTest::newRow("7 with message")
        << 7 << QStringLiteral("No access.") << QStringLiteral("No access.");
    QTest::newRow("7 without message") << 7 << QString() << QStringLiteral("PERMISSION_DENIED");
    QTest::newRow("4 without message") << 4 << QString() << QStringLiteral("DEADLINE_EXCEEDED");
    QTest::newRow("16 without message") << 16 << QString() << QStringLiteral("UNAUTHENTICATED");
    QTest::newRow("0") << 0 << QString() << QStringLiteral("OK");
    // The number and the text part ways here: the error keeps code 42, while the message falls
    // back to UNKNOWN because no name exists for that number.
    QTest::newRow("unknown number") << 42 << QString() << QStringLiteral("UNKNOWN");
}

void tst_Api::errorFromStatus()
{
    QFETCH(int, code);
    QFETCH(QString, detail);
    // The status as gRPC keeps it after a peer sent `code`: the number as it came, in the
    // StatusCode member that comes first (no StatusCode(42) of our own, which is undefined).
    grpc::Status status(grpc::StatusCode::UNKNOWN, detail.toStdString());
    std::memcpy(reinterpret_cast<grpc::StatusCode *>(&status), &code, sizeof code);
    const ApiError error = ApiError::from(status);
    QCOMPARE(error.code, code);
    QTEST(error.message, "message");
}

void tst_Api::errorFromOtherFailures()
{
    const ApiError known(10, QStringLiteral("Changed by someone else."));
    // The cast picks the overload for std::exception, as a general catch block would. The ApiError
    // inside must still be recognised at run time, so that 10 stays Aborted and does not turn into
    // Unknown.
    const ApiError same = ApiError::from(static_cast<const std::exception &>(known));
    QCOMPARE(same.code, int(ApiError::Aborted));
    QCOMPARE(same.message, known.message);

    // A foreign exception has no status code, so it becomes Unknown and its what() text becomes
    // the message.
    const ApiError other = ApiError::from(std::runtime_error("reply could not be read"));
    QCOMPARE(other.code, int(ApiError::Unknown));
    QCOMPARE(other.message, QStringLiteral("reply could not be read"));
}

void tst_Api::secondFactorRequired_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("required");
    // Both conditions must hold: code 16 and the phrase "second factor" somewhere in the text, in
    // any letter case. The last two rows break one condition each, so neither is enough alone.
    QTest::newRow("exact") << 16 << QStringLiteral("second factor required") << true;
    QTest::newRow("any case") << 16 << QStringLiteral("Enter your SECOND Factor code") << true;
    QTest::newRow("other code") << 7 << QStringLiteral("second factor required") << false;
    QTest::newRow("other text") << 16 << QStringLiteral("wrong password") << false;
}

void tst_Api::secondFactorRequired()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QTEST(ApiError(code, message).isSecondFactorRequired(), "required");
}

namespace {

// A TLS care server on 127.0.0.2: not one of the loopback names, so clients use TLS.
devserver::DevServerOptions tlsOptions(const corvane::testing::TestCertificates &certs)
{
    devserver::DevServerOptions options = Server::plain();
    options.host = "127.0.0.2";
    options.tlsCert = certs.cert().toStdString();
    options.tlsKey = certs.key().toStdString();
    return options;
}

} // namespace

void tst_Api::tlsAcceptsTheServerNameReachedByAddress()
{
    const auto certs = corvane::testing::TestCertificates::make(
        {QStringLiteral("care.corvane.test")});
    QVERIFY(!certs.caPem.isEmpty());
    Server tls(tlsOptions(certs));
    // The address dialled and the name checked differ. The certificate is issued for
    // care.corvane.test only, so the handshake succeeds only when the client verifies against the
    // endpoint's third field and not against 127.0.0.2.
    Client client({QStringLiteral("127.0.0.2"), tls.port, QStringLiteral("care.corvane.test")},
                  kDevToken, certs.caPem);
    const auto overview = corvane::testing::wait(client.api.getOverview());
    QVERIFY(!overview->tenant_name().empty());
}

void tst_Api::tlsRefusesWrongAuthorityOrName_data()
{
    QTest::addColumn<bool>("otherAuthority");
    QTest::addColumn<QString>("serverName");
    // Each row changes one thing: the first has the right name but trusts another authority, the
    // second trusts the right authority but expects a name the certificate does not carry.
    QTest::newRow("another authority") << true << QStringLiteral("care.corvane.test");
    QTest::newRow("another name") << false << QStringLiteral("elsewhere.corvane.test");
}

void tst_Api::tlsRefusesWrongAuthorityOrName()
{
    QFETCH(bool, otherAuthority);
    QFETCH(QString, serverName);
    const auto certs = corvane::testing::TestCertificates::make(
        {QStringLiteral("care.corvane.test")});
    // Made for the same name as certs, so that the signing authority is the only difference
    // between the two.
    const auto stranger = corvane::testing::TestCertificates::make(
        {QStringLiteral("care.corvane.test")});
    // An empty authority is refused for its own reason, see emptyCertificateAuthorityIsRefused,
    // and a failure would then say nothing about the certificate check.
    QVERIFY(!certs.caPem.isEmpty() && !stranger.caPem.isEmpty());
    Server tls(tlsOptions(certs));
    Client client({QStringLiteral("127.0.0.2"), tls.port, serverName}, kDevToken,
                  otherAuthority ? stranger.caPem : certs.caPem);
    const auto error = failureOf(client.api.getOverview());
    QVERIFY(error);
    // A refused handshake arrives as Unavailable, the same code as a server that is not there.
    // Callers cannot tell the two apart by code.
    QCOMPARE(error->code, int(ApiError::Unavailable));
    QVERIFY2(error->message.startsWith(QLatin1String("Cannot reach the server (")),
             qPrintable(error->message));
    // The server recorded no call, so neither the request nor the token was handed over before the
    // certificate was turned down.
    QVERIFY(tls.server.calls().empty());
}

void tst_Api::loopbackCareEndpointNeverUsesTls()
{
    const auto certs = corvane::testing::TestCertificates::make({QStringLiteral("localhost")});
    QVERIFY(!certs.caPem.isEmpty());
    Server plain;
    // The client gets a usable authority although the server speaks plaintext. The call can
    // succeed only if the loopback host decides and the authority is ignored.
    Client client(plain.endpoint(), kDevToken, certs.caPem);
    QVERIFY(corvane::testing::wait(client.api.getOverview()));

    auto options = tlsOptions(certs);
    options.host = "127.0.0.1";
    Server tls(options);
    // The reverse case: certificate, name and authority all fit localhost, so a client that used
    // TLS would get through. The failure shows that it spoke plaintext.
    Client toTls({QStringLiteral("localhost"), tls.port, QStringLiteral("localhost")}, kDevToken,
                 certs.caPem);
    const auto error = failureOf(toTls.api.getOverview()); // plaintext meets a TLS server
    QVERIFY(error);
    QCOMPARE(error->code, int(ApiError::Unavailable));
}

void tst_Api::emptyCertificateAuthorityIsRefused()
{
    // The host is a remote one, so the authority matters, and one of only white space counts as
    // empty. gRPC falls back to its default root certificates when it is given none, so passing a
    // blank authority on would widen what the client accepts.
    QVERIFY_THROWS_EXCEPTION(ApiError,
                             api::createCareChannel({QStringLiteral("care.example.com"), 9600,
                                                     QStringLiteral("care.example.com")},
                                                    QByteArray(" \n")));
    QVERIFY(!api::loadPilotCa().isEmpty()); // the shipped authority is there
}

void tst_Api::unreachableServerReadsAsCannotReach()
{
    int port = 0;
    {
        // Borrows a port number that was free a moment ago. The inner scope ends the server, so
        // nothing listens there when the client dials.
        Server gone;
        port = gone.port;
    }
    Client client({QStringLiteral("127.0.0.1"), port, QString()});
    const auto error = failureOf(client.api.getConfiguration());
    QVERIFY(error);
    QCOMPARE(error->code, int(ApiError::Unavailable));
    QVERIFY(error->message.startsWith(QLatin1String("Cannot reach the server (")));
    QVERIFY(error->message.endsWith(QLatin1String(").")));
    // Only a refused session counts as expired; an unreachable server must not sign the user out.
    QCOMPARE(client.expired, 0);
}

void tst_Api::tokenIsReadAtCallTime()
{
    Server server;
    Client client(server.endpoint(), std::nullopt);
    const auto refused = failureOf(client.api.getOverview());
    QVERIFY(refused);
    QCOMPARE(refused->code, int(ApiError::Unauthenticated));
    QCOMPARE(client.expired, 0); // no token: only the call fails
    // The call did reach the server, but without the header. This differs from
    // unsendableTokenNeverLeaves, where no call is made.
    QVERIFY(server.server.calls("GetOverview").at(0).header("authorization").empty());

    // Same client, no new channel: the second call carries the token, so it is looked up for each
    // call and not fixed when the client is built.
    client.api.setToken(kDevToken);
    QVERIFY(corvane::testing::wait(client.api.getOverview()));
    QCOMPARE(QString::fromStdString(
                 server.server.calls("GetOverview").at(1).header("authorization")),
             QStringLiteral("Bearer ") + kDevToken);
}

void tst_Api::unsendableTokenNeverLeaves()
{
    Server server;
    // The letter ë is outside ASCII, and gRPC allows only printable ASCII in a text header value.
    // The client therefore fails the call itself, with the code a server would use for a missing
    // session.
    Client client(server.endpoint(), QStringLiteral("dev:Zoë:network-owner@demo-b"));
    const auto refused = failureOf(client.api.getOverview());
    QVERIFY(refused);
    QCOMPARE(refused->code, int(ApiError::Unauthenticated));
    // Opening the stream does not throw. The refusal comes out of the first next(), so callers
    // handle it in the same place as any later stream error.
    auto stream = client.api.watch();
    const auto ended = failureOf(drain(stream));
    QVERIFY(ended && ended->code == ApiError::Unauthenticated);
    QVERIFY(server.server.calls().empty());
    // No server has refused a session here, so the expiry callback stays silent although the code
    // is Unauthenticated.
    QCOMPARE(client.expired, 0);
}

void tst_Api::closedClientCallsNothingBack()
{
    Server server;
    server.server.setFault("GetOverview", {16, "Session over.", 200});
    Client client(server.endpoint());
    auto pending = client.api.getOverview();
    // close() must meet a call that is under way. Waiting until the server has recorded it rules
    // out closing before the request was sent.
    QTRY_COMPARE(server.server.calls("GetOverview").size(), size_t(1));
    client.api.close(); // the session is over; its late 16 must not end the next one
    // Closing silences the expiry callback but does not abandon the caller: the pending task still
    // ends, with an error, so no coroutine is left waiting.
    const auto error = failureOf(std::move(pending));
    QVERIFY(error && error->code == ApiError::Unauthenticated);
    QCOMPARE(client.expired, 0);
}

void tst_Api::sixExpiredCallsReportSixTimes()
{
    Server server;
    Client client(server.endpoint(), QStringLiteral("not-a-session"));
    // A QCoro task starts running when it is created, so filling the vector sends the calls, and
    // the loop further down only collects their results.
    std::vector<QCoro::Task<api::Shared<care::Overview>>> calls;
    for (int i = 0; i < 6; ++i)
        calls.push_back(client.api.getOverview()); // all six in flight together
    int failures = 0;
    for (auto &call : calls)
        failures += failureOf(std::move(call)).has_value();
    QCOMPARE(failures, 6);
    // Reports are not merged: six refused calls give six callbacks. Whoever handles expiry has to
    // cope with repeats.
    QCOMPARE(client.expired, 6);
}

void tst_Api::errorInsideWatchIsAnApiErrorAndNoExpiry()
{
    Server server;
    server.server.setFault("Watch", {16, "Session over.", 0});
    Client client(server.endpoint());
    auto stream = client.api.watch();
    std::optional<ApiError> error;
    try {
        // The loop ends by an empty result at the stream's normal end, or by the exception. Only
        // the exception sets error, so a stream that closed quietly would fail the check after it.
        while (corvane::testing::wait(stream->next())) {
        }
    } catch (const ApiError &e) {
        error = e;
    }
    QVERIFY(error);
    QCOMPARE(error->code, int(ApiError::Unauthenticated));
    QCOMPARE(error->message, QStringLiteral("Session over."));
    // Code 16 with a token set raises the callback for an ordinary call, as in
    // sixExpiredCallsReportSixTimes, but not for a watch. Users of the stream have to look at the
    // error themselves.
    QCOMPARE(client.expired, 0);
}

void tst_Api::streamsNobodyHoldsEndOnTheirOwnThread()
{
    // Each stream's reactor is its last owner, and through the context the last owner of its
    // client's channel: all of it goes on this thread once gRPC is done with the call. A race,
    // so many rounds; before, a round could release a channel on one of gRPC's threads.
    Server server;
    server.server.setFault("Ask", {14, "down", 0});
    std::vector<std::weak_ptr<api::ServerStream<care::AskChunk>>> streams;
    for (int i = 0; i < 40; ++i) {
        // On the heap, so that the client can be destroyed in the middle of the round while its
        // call is still running.
        auto client = std::make_unique<Client>(server.endpoint());
        auto stream = client->api.ask(QStringLiteral("c"), QStringLiteral("q"));
        // A weak pointer watches the stream without owning it. A shared one here would keep all
        // streams alive and defeat the test.
        streams.push_back(stream);
        stream.reset();
        client.reset(); // closes the client: its channel lives on only in the call
    }
    QTRY_COMPARE(server.server.calls("Ask").size(), size_t(40));
    // QTRY_VERIFY keeps the event loop of this thread running while it waits. The streams are
    // released on this thread, so a blocking wait would never see them go.
    QTRY_VERIFY(std::all_of(streams.begin(), streams.end(),
                            [](const auto &stream) { return stream.expired(); }));
}

void tst_Api::watchDeliversEventsInOrder()
{
    Server server;
    Client client(server.endpoint());
    auto stream = client.api.watch();
    // The watch has to be open on the server before anything is pushed, otherwise the first events
    // could be sent with nobody listening.
    QTRY_COMPARE(server.server.openWatchCount(), 1);
    for (const char *id : {"one", "two", "three"}) {
        care::PortalEvent event;
        event.mutable_channel()->set_id(id);
        server.server.pushEvent(event);
    }
    QStringList ids;
    // All three events were pushed before the first next(), so none may be lost or overtake
    // another while nobody is reading.
    for (int i = 0; i < 3; ++i)
        ids << QString::fromStdString((*corvane::testing::wait(stream->next()))->channel().id());
    QCOMPARE(ids,
             QStringList({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));

    stream->cancel();
    // After cancel() a read throws and does not look like a normal end of the stream. A loop over
    // next() therefore needs a catch for its own cancellation too.
    QVERIFY_THROWS_EXCEPTION(ApiError, corvane::testing::wait(stream->next()));
    QTRY_COMPARE(server.server.openWatchCount(), 0);
}

void tst_Api::repliesResumeOnTheGuiThread()
{
    Server server;
    Client client(server.endpoint());
    QThread *resumedOn = nullptr;
    // The coroutine gets what it needs as parameters and captures nothing. Captures live in the
    // lambda object, not in the coroutine's frame, so they could be gone after the first
    // suspension.
    corvane::testing::wait([](GrpcCareApi &api, QThread *&thread) -> QCoro::Task<> {
        co_await api.getConfiguration();
        thread = QThread::currentThread();
    }(client.api, resumedOn));
    QCOMPARE(resumedOn, qApp->thread());
}

void tst_Api::clientsUseSeparateChannels()
{
    Server server;
    Client first(server.endpoint());
    Client second(server.endpoint());
    QVERIFY(corvane::testing::wait(first.api.getOverview()));
    first.api.close();
    // A closed client refuses new calls as well, so a new session needs a new client. The second
    // one, with the same address, goes on working, which a shared channel would not allow.
    QVERIFY(failureOf(first.api.getOverview()));
    QVERIFY(corvane::testing::wait(second.api.getOverview()));
}

void tst_Api::everyOperationFillsItsRequest()
{
    try {
        // An ApiError from one of the many waits would otherwise leave the slot as a bare
        // exception. Caught here, it is reported with its code and message.
        everyOperationFillsItsRequestImpl();
    } catch (const ApiError &error) {
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(error.code).arg(error.message)));
    }
}

void tst_Api::everyOperationFillsItsRequestImpl()
{
    Server server;
    Client client(server.endpoint());
    auto &api = client.api;
    // A snapshot taken before any write, and bundle and ticket refer into it. Its versions hold
    // only until the first write to the same object; after that the version must come from a reply
    // or from fresh server data.
    const auto data = server.server.data();
    const QString channelId = QString::fromStdString(data.channels.at(1).id()); // not must-carry
    const QString bundleId = QString::fromStdString(data.bundles.at(0).id());
    // Takes the first ticket that is not yet closed, because the comment and the confirmation
    // below need one. The result is used without a check, so the demo data must contain such a
    // ticket.
    const auto &ticket = *std::find_if(data.tickets.begin(), data.tickets.end(),
                                       [](const care::Ticket &t) {
                                           return t.state() != care::TICKET_STATE_RESOLVED
                                                  && t.state() != care::TICKET_STATE_NOT_RESOLVED;
                                       });
    const QString ticketId = QString::fromStdString(ticket.id());

    // Gives the request of the newest call to a method, or null if there was none. It must be
    // asked after the wait for that call, since the next call to the same method takes its place.
    const auto last = [&](const char *method) {
        const auto calls = server.server.calls(method);
        return calls.empty() ? nullptr : calls.back().request;
    };

    // Reads: the requests carry what the table says, nothing more.
    corvane::testing::wait(api.listChannels());
    // Protobuf does not write plain fields that hold their default value, so a size of 0 proves in
    // one check that no field was filled.
    QCOMPARE(last("ListChannels")->ByteSizeLong(), size_t(0)); // bundleId ""
    corvane::testing::wait(api.listTickets());
    QCOMPARE(last("ListTickets")->ByteSizeLong(), size_t(0)); // openOnly false
    corvane::testing::wait(api.getOverview());
    corvane::testing::wait(api.listBundles());
    corvane::testing::wait(api.getConfiguration());
    corvane::testing::wait(api.getConnection());
    corvane::testing::wait(api.getLogo());
    corvane::testing::wait(api.getBenchmarks());
    QCOMPARE(last("GetBenchmarks")->ByteSizeLong(), size_t(0));
    corvane::testing::wait(api.getChannelValue());
    corvane::testing::wait(api.getWeeklySummary());
    QCOMPARE(last("GetWeeklySummary")->ByteSizeLong(), size_t(0)); // no weekStart
    corvane::testing::wait(api.getAssistant());

    corvane::testing::wait(api.getStill(channelId));
    QCOMPARE(dynamic_cast<const care::GetStillRequest &>(*last("GetStill")).channel_id(),
             channelId.toStdString());
    corvane::testing::wait(api.getTicket(ticketId));
    QCOMPARE(dynamic_cast<const care::GetTicketRequest &>(*last("GetTicket")).id(),
             ticketId.toStdString());
    corvane::testing::wait(api.getActivations(care::ACTIVATIONS_PERIOD_DAYS_90));
    QCOMPARE(dynamic_cast<const care::GetActivationsRequest &>(*last("GetActivations")).period(),
             care::ACTIVATIONS_PERIOD_DAYS_90);
    corvane::testing::wait(
        api.getAnalytics(care::ANALYTICS_PERIOD_WEEK, care::ANALYTICS_GROUP_CHANNEL, bundleId));
    const auto &analytics = dynamic_cast<const care::GetAnalyticsRequest &>(*last("GetAnalytics"));
    QCOMPARE(analytics.period(), care::ANALYTICS_PERIOD_WEEK);
    QCOMPARE(analytics.group(), care::ANALYTICS_GROUP_CHANNEL);
    QCOMPARE(analytics.bundle_id(), bundleId.toStdString());
    QCOMPARE(analytics.channel_id(), "");
    corvane::testing::wait(api.listNews(care::NEWS_PERIOD_WEEK, {QStringLiteral("carriage"),
                                                                 QStringLiteral("regulation")}));
    const auto &news = dynamic_cast<const care::ListNewsRequest &>(*last("ListNews"));
    QCOMPARE(news.period(), care::NEWS_PERIOD_WEEK);
    QCOMPARE(news.topics_size(), 2);
    QCOMPARE(news.topics(0), "carriage");
    QCOMPARE(news.topics(1), "regulation");
    QCOMPARE(news.query(), "");

    // Writes: every field as given, versions as given.
    const qint64 configVersion = data.configuration.version();
    const auto configuration = corvane::testing::wait(
        api.setChannelActive(channelId, false, configVersion));
    const auto &active = dynamic_cast<const care::SetChannelActiveRequest &>(
        *last("SetChannelActive"));
    QCOMPARE(active.channel_id(), channelId.toStdString());
    QCOMPARE(active.active(), false);
    QCOMPARE(active.expected_version(), configVersion);
    // Uses the version from the reply, not configVersion: the write before it may have moved the
    // configuration on, and a stale version is refused with Aborted.
    const auto renamed = corvane::testing::wait(
        api.setServiceName(QStringLiteral("Kanal Nord"), configuration->version()));
    QCOMPARE(dynamic_cast<const care::SetServiceNameRequest &>(*last("SetServiceName"))
                 .service_name(),
             "Kanal Nord");
    QCOMPARE(renamed->service_name(), "Kanal Nord");

    const auto &bundle = data.bundles.at(0);
    const auto inBundle = [&] {
        std::vector<care::Channel> list;
        for (const auto &c : data.channels)
            if (c.bundle_id() == bundle.id())
                list.push_back(c);
        return list;
    }();
    QVERIFY(inBundle.size() >= 2);
    // The two channels trade numbers: if the first had 5 and the second 8, the request says 8 for
    // the first and 5 for the second. No number is used twice and none is new, so the server has
    // no reason to refuse the set.
    api::ChannelNumbers swapped = {{QString::fromStdString(inBundle[1].id()), inBundle[0].number()},
                                   {QString::fromStdString(inBundle[0].id()), inBundle[1].number()}};
    const auto saved = corvane::testing::wait(
        api.setChannelNumbers(bundleId, swapped, bundle.version()));
    const auto &numbers = dynamic_cast<const care::SetChannelNumbersRequest &>(
        *last("SetChannelNumbers"));
    QCOMPARE(numbers.bundle_id(), bundleId.toStdString());
    QCOMPARE(numbers.numbers_size(), 2);
    QCOMPARE(numbers.numbers(0).channel_id(), inBundle[1].id()); // in the map's order
    QCOMPARE(numbers.numbers(0).number(), inBundle[0].number());
    QCOMPARE(numbers.expected_version(), bundle.version());
    QVERIFY(saved->version() > bundle.version());

    // Only the request counts here. Whether the server accepts an empty list or refuses it is left
    // open, so failureOf takes either outcome.
    failureOf(api.setChannelNumbers(bundleId, {}, saved->version()));
    QCOMPARE(dynamic_cast<const care::SetChannelNumbersRequest &>(*last("SetChannelNumbers"))
                 .numbers_size(),
             0);

    // The version is read afresh from the server, because the call before it may or may not have
    // changed the bundle.
    corvane::testing::wait(
        api.resetChannelNumbers(bundleId,
                                server.server.data().bundle(bundleId.toStdString())->version()));
    QCOMPARE(dynamic_cast<const care::ResetChannelNumbersRequest &>(*last("ResetChannelNumbers"))
                 .bundle_id(),
             bundleId.toStdString());

    const auto created = corvane::testing::wait(
        api.createTicket(care::TICKET_TOPIC_CHANNEL, channelId, QStringLiteral("Picture freezes."),
                         QStringLiteral("Frozen")));
    const auto &create = dynamic_cast<const care::CreateTicketRequest &>(*last("CreateTicket"));
    QCOMPARE(create.topic(), care::TICKET_TOPIC_CHANNEL);
    QCOMPARE(create.channel_id(), channelId.toStdString());
    QCOMPARE(create.description(), "Picture freezes.");
    QCOMPARE(create.subject(), "Frozen");

    // The snapshot's version still fits: creating a ticket added another one and nothing has
    // written to this one so far.
    const auto commented = corvane::testing::wait(
        api.commentTicket(ticketId, QStringLiteral("Still broken."), ticket.version()));
    const auto &comment = dynamic_cast<const care::CommentTicketRequest &>(*last("CommentTicket"));
    QCOMPARE(comment.id(), ticketId.toStdString());
    QCOMPARE(comment.text(), "Still broken.");
    QCOMPARE(comment.expected_version(), ticket.version());
    // The server may refuse a confirmation in the ticket's present state, which failureOf
    // tolerates. The fields are checked on the recorded request either way.
    failureOf(api.confirmTicket(ticketId, true, QStringLiteral("Works now."), commented->version()));
    const auto &confirm = dynamic_cast<const care::ConfirmTicketRequest &>(*last("ConfirmTicket"));
    QCOMPARE(confirm.confirmed(), true);
    QCOMPARE(confirm.text(), "Works now.");
    QCOMPARE(confirm.expected_version(), commented->version());
    Q_UNUSED(created);

    auto chunks = api.ask(QString(), QStringLiteral("How many homes?"));
    // Reads to the end of the answer, so the request has surely been recorded before last("Ask")
    // looks for it.
    while (corvane::testing::wait(chunks->next())) {
    }
    const auto &ask = dynamic_cast<const care::AskRequest &>(*last("Ask"));
    QCOMPARE(ask.question(), "How many homes?");
    QCOMPARE(ask.conversation_id(), "");

    // Every call names this app.
    for (const auto &call : server.server.calls()) {
        // Ours is the first product token and names the platform; gRPC's follow.
        const std::string agent = "Corvane Network 1.0.0 "
                                  + corvane::update::AppIdentity::platformWord().toStdString()
                                  + " ";
        // The space at the end of agent makes the platform word match as a whole, not as the
        // beginning of a longer one. The loop also covers the calls the server refused.
        QVERIFY2(call.header("user-agent").starts_with(agent),
                 (call.method + ": " + call.header("user-agent")).c_str());
        QCOMPARE(call.header("authorization"),
                 (QStringLiteral("Bearer ") + kDevToken).toStdString());
    }
}

void tst_Api::largeVersionsTravelUnchanged()
{
    Server server;
    Client client(server.endpoint());
    const auto configuration = corvane::testing::wait(client.api.getConfiguration());
    // 2^53 is 9007199254740992, and above it a double can no longer hold every whole number: 2^53
    // + 1 would be rounded to 2^53. A version this large shows up any detour through a double.
    QVERIFY(configuration->version() > (qint64(1) << 53));
    const qint64 sent = configuration->version();
    const auto changed = corvane::testing::wait(
        client.api.setServiceName(QStringLiteral("Exact"), sent));
    QCOMPARE(dynamic_cast<const care::SetServiceNameRequest &>(
                 *server.server.calls("SetServiceName").back().request)
                 .expected_version(),
             sent);
    // Exactly one more, also beyond 2^53. This leaves sent one behind the current version, which
    // the stale call below makes use of.
    QCOMPARE(changed->version(), sent + 1);

    // One below: a stale version is refused with 10 and nothing changes.
    const auto stale = failureOf(client.api.setServiceName(QStringLiteral("Stale"), sent));
    QVERIFY(stale);
    QCOMPARE(stale->code, int(ApiError::Aborted));
    QCOMPARE(server.server.data().configuration.service_name(), "Exact");
}

QTEST_MAIN(tst_Api)
#include "tst_api.moc"
