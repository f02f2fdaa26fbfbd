// The development server's own rules, checked through real gRPC calls on 127.0.0.1.
#include "corvane/care/v1/care.grpc.pb.h"
#include "corvane/identity/v1/identity.grpc.pb.h"
#include "dev_server.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace corvane::devserver;
namespace care = corvane::care::v1;
namespace identity = corvane::identity::v1;

namespace {

const std::string kOwner = devToken("Nell Ostrand", "network-owner", "demo-b");

std::string readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A client context with a token and a safety deadline, so a broken server fails the test instead of hanging it.
std::unique_ptr<grpc::ClientContext> context(const std::string &token = kOwner)
{
    auto ctx = std::make_unique<grpc::ClientContext>();
    if (!token.empty())
        ctx->AddMetadata("authorization", "Bearer " + token);
    ctx->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
    return ctx;
}

std::string serialized(const PortalData &data)
{
    std::string out;
    for (const auto &channel : data.channels)
        out += channel.SerializeAsString();
    for (const auto &bundle : data.bundles)
        out += bundle.SerializeAsString();
    for (const auto &ticket : data.tickets)
        out += ticket.SerializeAsString();
    return out + data.configuration.SerializeAsString();
}

} // namespace

class tst_DevServer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void staleWriteIsRefusedAndChangesNothing_data();
    void staleWriteIsRefusedAndChangesNothing();
    void badRequestGetsAStatus_data();
    void badRequestGetsAStatus();
    void writeReachesEveryOpenWatch();
    void largeVersionsTravelUnchanged();
    void restartKeepsPortAndData();
    void faultsAndUpdateHintsReachTheClient();
    void askStreamsChunksWithAConversation();
    void watchEndsAsTold_data();
    void watchEndsAsTold();
    void programPrintsItsAddressAndTakesFlags();
    void identityTokensOpenCareUntilSignedOut();
    void identityRefusals_data();
    void identityRefusals();

private:
    std::unique_ptr<DevServer> _server;
    std::unique_ptr<care::PortalService::Stub> _stub;
};

void tst_DevServer::init()
{
    DevServerOptions options;
    options.port = 0;
    options.now = 1'700'000'000;
    options.askChunkDelayMs = 0;
    _server = std::make_unique<DevServer>(options);
    _server->start();
    _stub = care::PortalService::NewStub(
        grpc::CreateChannel(_server->address(), grpc::InsecureChannelCredentials()));
}

void tst_DevServer::cleanup()
{
    _stub.reset();
    _server.reset();
}

void tst_DevServer::staleWriteIsRefusedAndChangesNothing_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("SetChannelNumbers") << 0;
    QTest::newRow("ResetChannelNumbers") << 1;
    QTest::newRow("SetServiceName") << 2;
    QTest::newRow("SetChannelActive") << 3;
    QTest::newRow("CommentTicket") << 4;
    QTest::newRow("ConfirmTicket") << 5;
}

void tst_DevServer::staleWriteIsRefusedAndChangesNothing()
{
    QFETCH(int, which);
    const PortalData before = _server->data();
    const care::Bundle &bundle = before.bundles.at(1);
    grpc::Status status;
    care::Bundle bundleReply;
    care::Configuration configReply;
    care::Ticket ticketReply;
    switch (which) {
    case 0: {
        care::SetChannelNumbersRequest request;
        request.set_bundle_id(bundle.id());
        request.set_expected_version(bundle.version() - 1);
        status = _stub->SetChannelNumbers(context().get(), request, &bundleReply);
        break;
    }
    case 1: {
        care::ResetChannelNumbersRequest request;
        request.set_bundle_id(bundle.id());
        request.set_expected_version(bundle.version() + 1);
        status = _stub->ResetChannelNumbers(context().get(), request, &bundleReply);
        break;
    }
    case 2: {
        care::SetServiceNameRequest request;
        request.set_service_name("Changed");
        request.set_expected_version(before.configuration.version() - 1);
        status = _stub->SetServiceName(context().get(), request, &configReply);
        break;
    }
    case 3: {
        care::SetChannelActiveRequest request;
        request.set_channel_id(before.channels.at(5).id());
        request.set_active(true);
        request.set_expected_version(before.configuration.published_version());
        status = _stub->SetChannelActive(context().get(), request, &configReply);
        break;
    }
    case 4: {
        care::CommentTicketRequest request;
        request.set_id("T-1001");
        request.set_text("Any news?");
        request.set_expected_version(before.tickets.at(0).version() - 1);
        status = _stub->CommentTicket(context().get(), request, &ticketReply);
        break;
    }
    case 5: {
        care::ConfirmTicketRequest request;
        request.set_id("T-1005");
        request.set_confirmed(true);
        request.set_expected_version(0);
        status = _stub->ConfirmTicket(context().get(), request, &ticketReply);
        break;
    }
    }
    QCOMPARE(status.error_code(), grpc::StatusCode::ABORTED);
    QVERIFY(status.error_message().find("Reload and try again.") != std::string::npos);
    QVERIFY(serialized(_server->data()) == serialized(before));
}

void tst_DevServer::badRequestGetsAStatus_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("code");
    QTest::newRow("unknown bundle") << "numbers:bundle-99" << 5;
    QTest::newRow("number outside the range") << "numbers:outside" << 3;
    QTest::newRow("number used twice") << "numbers:twice" << 3;
    QTest::newRow("channel of another bundle") << "numbers:foreign" << 3;
    QTest::newRow("unknown channel") << "active:ch-999" << 5;
    QTest::newRow("must-carry turned off") << "active:ch-1" << 9;
    QTest::newRow("logo not a PNG") << "logo:text" << 3;
    QTest::newRow("logo too large") << "logo:large" << 3;
    QTest::newRow("unknown ticket") << "ticket:T-9" << 5;
    QTest::newRow("unknown ticket topic") << "create:topic" << 3;
    QTest::newRow("unknown period") << "activations:77" << 3;
    QTest::newRow("unknown still") << "still:nope" << 5;
    QTest::newRow("read-only account writes") << "viewer" << 7;
    QTest::newRow("no-access account") << "noaccess" << 7;
    QTest::newRow("no token") << "notoken" << 16;
    QTest::newRow("unknown token") << "badtoken" << 16;
}

void tst_DevServer::badRequestGetsAStatus()
{
    QFETCH(QString, call);
    QFETCH(int, code);
    const PortalData data = _server->data();
    const care::Bundle &first = data.bundles.at(0);
    const std::string what = call.section(u':', 0, 0).toStdString();
    const std::string arg = call.section(u':', 1).toStdString();
    grpc::Status status;
    care::Bundle bundle;
    care::Configuration configuration;
    if (what == "numbers") {
        care::SetChannelNumbersRequest request;
        request.set_bundle_id(arg == "bundle-99" ? arg : first.id());
        request.set_expected_version(first.version());
        auto *entry = request.add_numbers();
        entry->set_channel_id(arg == "foreign" ? data.bundles.at(1).id() + "x"
                                               : data.channels.at(0).id());
        entry->set_number(arg == "outside" ? first.range_end() + 1 : data.channels.at(1).number());
        if (arg == "foreign")
            entry->set_channel_id(data.channels.back().id());
        status = _stub->SetChannelNumbers(context().get(), request, &bundle);
    } else if (what == "active") {
        care::SetChannelActiveRequest request;
        request.set_channel_id(arg);
        request.set_expected_version(data.configuration.version());
        status = _stub->SetChannelActive(context().get(), request, &configuration);
    } else if (what == "logo") {
        care::SetLogoRequest request;
        std::string png = readFile(
            QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png"));
        if (arg == "text")
            request.set_png("not a picture");
        else
            request.set_png(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300 * 1024, 'x'));
        request.set_expected_version(data.configuration.version());
        status = _stub->SetLogo(context().get(), request, &configuration);
    } else if (what == "ticket") {
        care::GetTicketRequest request;
        request.set_id(arg);
        care::Ticket ticket;
        status = _stub->GetTicket(context().get(), request, &ticket);
    } else if (what == "create") {
        care::CreateTicketRequest request;
        request.set_topic(static_cast<care::TicketTopic>(42));
        request.set_subject("Other");
        care::Ticket ticket;
        status = _stub->CreateTicket(context().get(), request, &ticket);
    } else if (what == "activations") {
        care::GetActivationsRequest request;
        request.set_period(static_cast<care::ActivationsPeriod>(std::stoi(arg)));
        care::Activations activations;
        status = _stub->GetActivations(context().get(), request, &activations);
    } else if (what == "still") {
        care::GetStillRequest request;
        request.set_channel_id(arg);
        care::Still still;
        status = _stub->GetStill(context().get(), request, &still);
    } else if (what == "viewer") {
        care::SetServiceNameRequest request;
        request.set_service_name("Mine");
        request.set_expected_version(data.configuration.version());
        status = _stub->SetServiceName(context(devToken("Vera", "network-viewer", "demo-b")).get(),
                                       request, &configuration);
    } else {
        const std::string token = what == "noaccess"   ? devToken("Oskar", "no-access", "demo-b")
                                  : what == "badtoken" ? std::string("dev:nobody")
                                                       : std::string();
        care::Overview overview;
        status = _stub->GetOverview(context(token).get(), care::GetOverviewRequest(), &overview);
    }
    QCOMPARE(int(status.error_code()), code);
    QVERIFY(!status.error_message().empty());
    QVERIFY(serialized(_server->data()) == serialized(data));
}

void tst_DevServer::writeReachesEveryOpenWatch()
{
    // Two watchers, each first told to load everything.
    std::unique_ptr<grpc::ClientContext> contexts[2] = {context(), context()};
    std::unique_ptr<grpc::ClientReader<care::PortalEvent>> readers[2];
    for (int i = 0; i < 2; ++i) {
        readers[i] = _stub->Watch(contexts[i].get(), care::WatchRequest());
        care::PortalEvent first;
        QVERIFY(readers[i]->Read(&first));
        QVERIFY(first.resync());
    }
    QTRY_COMPARE(_server->openWatchCount(), 2);

    care::SetServiceNameRequest request;
    request.set_service_name("  Northern Lights TV ");
    request.set_expected_version(_server->data().configuration.version());
    care::Configuration reply;
    QVERIFY(_stub->SetServiceName(context().get(), request, &reply).ok());
    QCOMPARE(reply.service_name(), std::string("Northern Lights TV"));
    QCOMPARE(reply.version(), request.expected_version() + 1);

    for (auto &reader : readers) {
        care::PortalEvent event;
        QVERIFY(reader->Read(&event));
        QVERIFY(event.has_configuration());
        QCOMPARE(event.configuration().version(), reply.version());
        QCOMPARE(event.configuration().service_name(), reply.service_name());
    }

    _server->dropWatches(grpc::StatusCode::UNAVAILABLE, "gone");
    for (auto &reader : readers) {
        care::PortalEvent event;
        QVERIFY(!reader->Read(&event));
        QCOMPARE(reader->Finish().error_code(), grpc::StatusCode::UNAVAILABLE);
    }
    QTRY_COMPARE(_server->openWatchCount(), 0);
}

void tst_DevServer::largeVersionsTravelUnchanged()
{
    care::Configuration configuration;
    QVERIFY(_stub->GetConfiguration(context().get(), care::GetConfigurationRequest(), &configuration)
                .ok());
    QCOMPARE(configuration.version(), std::int64_t(9007199254740993LL));
    QVERIFY(configuration.published_version() < configuration.version());

    care::SetChannelActiveRequest request;
    request.set_channel_id(_server->data().channels.at(5).id());
    request.set_active(true);
    request.set_expected_version(configuration.version());
    QVERIFY(_stub->SetChannelActive(context().get(), request, &configuration).ok());
    QCOMPARE(configuration.version(), std::int64_t(9007199254740994LL));
    QCOMPARE(configuration.inactive_channel_ids_size(), 0);
}

void tst_DevServer::restartKeepsPortAndData()
{
    const int port = _server->port();
    const PortalData data = _server->data();
    care::SetChannelNumbersRequest request;
    const care::Bundle &bundle = data.bundles.at(0);
    request.set_bundle_id(bundle.id());
    request.set_expected_version(bundle.version());
    std::vector<const care::Channel *> own;
    for (const auto &channel : data.channels)
        if (channel.bundle_id() == bundle.id())
            own.push_back(&channel);
    // Swap the first two channels' numbers.
    for (int i : {0, 1}) {
        auto *entry = request.add_numbers();
        entry->set_channel_id(own[i]->id());
        entry->set_number(own[1 - i]->number());
    }
    care::Bundle reply;
    QVERIFY(_stub->SetChannelNumbers(context().get(), request, &reply).ok());
    QVERIFY(reply.customised());
    QCOMPARE(reply.channels(0).id(), own[1]->id());

    _server->stop();
    care::Overview overview;
    QCOMPARE(_stub->GetOverview(context().get(), care::GetOverviewRequest(), &overview).error_code(),
             grpc::StatusCode::UNAVAILABLE);
    QCOMPARE(_server->start(), port);

    care::ListBundlesResponse bundles;
    auto ctx = context();
    ctx->set_wait_for_ready(true); // the channel saw the server go away and backs off
    QVERIFY(_stub->ListBundles(ctx.get(), care::ListBundlesRequest(), &bundles).ok());
    QCOMPARE(bundles.bundles(0).version(), reply.version());
    QCOMPARE(bundles.bundles(0).channels(0).id(), own[1]->id());
}

void tst_DevServer::faultsAndUpdateHintsReachTheClient()
{
    _server->setFault("GetOverview", {14, "Try later", 0});
    _server->setUpdateHints("1.0.1+11", "11");
    auto ctx = context();
    care::Overview overview;
    grpc::Status status = _stub->GetOverview(ctx.get(), care::GetOverviewRequest(), &overview);
    QCOMPARE(status.error_code(), grpc::StatusCode::UNAVAILABLE);
    QCOMPARE(status.error_message(), std::string("Try later"));
    std::multimap<grpc::string_ref, grpc::string_ref> hints = ctx->GetServerInitialMetadata();
    for (const auto &entry : ctx->GetServerTrailingMetadata())
        hints.insert(entry);
    QVERIFY(hints.count("x-corvane-app-latest") == 1);
    QCOMPARE(std::string(hints.find("x-corvane-app-minimum")->second.data(), 2), std::string("11"));

    _server->clearFaults();
    auto second = context();
    second->AddMetadata("x-corvane-app", "corvane-network/1.0.0+10");
    QVERIFY(_stub->GetOverview(second.get(), care::GetOverviewRequest(), &overview).ok());
    QVERIFY(overview.can_change());
    QCOMPARE(overview.person(), std::string("Nell Ostrand"));
    const auto calls = _server->calls("GetOverview");
    QCOMPARE(calls.back().header("x-corvane-app"), std::string("corvane-network/1.0.0+10"));
    QCOMPARE(calls.back().header("authorization"), "Bearer " + kOwner);
    QVERIFY(calls.back().header("user-agent").find("grpc-c++") != std::string::npos);

    _server->setRefuseBuild("Install version 1.0.1.");
    status = _stub->GetOverview(context().get(), care::GetOverviewRequest(), &overview);
    QCOMPARE(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
    QCOMPARE(status.error_message(), std::string("app-update-required: Install version 1.0.1."));
}

void tst_DevServer::askStreamsChunksWithAConversation()
{
    care::AskRequest request;
    request.set_question("Which channels are watched the least?");
    auto ctx = context();
    auto reader = _stub->Ask(ctx.get(), request);
    std::vector<care::AskChunk> chunks;
    care::AskChunk chunk;
    while (reader->Read(&chunk))
        chunks.push_back(chunk);
    QVERIFY(reader->Finish().ok());
    QVERIFY(chunks.size() > 3);
    QVERIFY(!chunks.front().conversation_id().empty());
    QVERIFY(chunks.back().done());
    QVERIFY(
        std::any_of(chunks.begin(), chunks.end(), [](const auto &c) { return !c.tool().empty(); }));
    for (const auto &c : chunks)
        QCOMPARE(c.conversation_id(), chunks.front().conversation_id());

    request.set_conversation_id(chunks.front().conversation_id());
    auto again = context();
    auto second = _stub->Ask(again.get(), request);
    QVERIFY(second->Read(&chunk));
    QCOMPARE(chunk.conversation_id(), request.conversation_id());
    while (second->Read(&chunk)) {
    }
    QVERIFY(second->Finish().ok());
}

void tst_DevServer::watchEndsAsTold_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("code");
    QTest::newRow("dropped after a while") << "drop" << 14;
    QTest::newRow("failed after a while") << "fail" << 7;
    QTest::newRow("fault") << "fault" << 14;
    QTest::newRow("no token") << "notoken" << 16;
}

void tst_DevServer::watchEndsAsTold()
{
    QFETCH(QString, setting);
    QFETCH(int, code);
    if (setting == QLatin1String("drop"))
        _server->setWatchDropAfter(30);
    else if (setting == QLatin1String("fail"))
        _server->setWatchFailAfter(30, 7);
    else if (setting == QLatin1String("fault"))
        _server->setFault("Watch", {14, "Not now", 0});
    _server->setWatchFirstEvent(-1);
    auto ctx = context(setting == QLatin1String("notoken") ? std::string() : kOwner);
    auto reader = _stub->Watch(ctx.get(), care::WatchRequest());
    care::PortalEvent event;
    QVERIFY(!reader->Read(&event));
    QCOMPARE(int(reader->Finish().error_code()), code);
}

void tst_DevServer::programPrintsItsAddressAndTakesFlags()
{
    QProcess program;
    program.start(QStringLiteral(CORVANE_DEVSERVER_PATH),
                  QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--channels"), QStringLiteral("60"),
                              QStringLiteral("--bundles"), QStringLiteral("5"),
                              QStringLiteral("--fail"),
                              QStringLiteral("GetConnection=UNAVAILABLE:Relay down"),
                              QStringLiteral("--update-minimum"), QStringLiteral("11"),
                              QStringLiteral("--ping-policy"), QStringLiteral("grpc-default")});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY(program.canReadLine());
    const QString first = QString::fromUtf8(program.readLine()).trimmed();
    QVERIFY2(first.startsWith(QLatin1String("listening on 127.0.0.1:")), qPrintable(first));
    auto stub = care::PortalService::NewStub(
        grpc::CreateChannel(first.mid(13).toStdString(), grpc::InsecureChannelCredentials()));

    care::Connection connection;
    const grpc::Status status = stub->GetConnection(context().get(), care::GetConnectionRequest(),
                                                    &connection);
    QCOMPARE(status.error_code(), grpc::StatusCode::UNAVAILABLE);
    QCOMPARE(status.error_message(), std::string("Relay down"));

    care::ListBundlesResponse bundles;
    QVERIFY(stub->ListBundles(context().get(), care::ListBundlesRequest(), &bundles).ok());
    QCOMPARE(bundles.bundles_size(), 5);
    int channels = 0;
    for (const auto &bundle : bundles.bundles()) {
        channels += bundle.channels_size();
        for (const auto &channel : bundle.channels())
            QVERIFY(channel.number() >= bundle.range_start()
                    && channel.number() <= bundle.range_end());
    }
    QCOMPARE(channels, 60);

    care::GetStillRequest request;
    request.set_channel_id("ch-3");
    care::Still still;
    QVERIFY(stub->GetStill(context().get(), request, &still).ok());
    const QImage picture = QImage::fromData(QByteArray::fromStdString(still.jpeg()), "JPG");
    QCOMPARE(picture.size(), QSize(320, 180));

    program.terminate();
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitCode(), 0);
}

void tst_DevServer::identityTokensOpenCareUntilSignedOut()
{
    const QString certs = QStringLiteral(CORVANE_TEST_CERTS_DIR);
    DevServerOptions options;
    options.port = 0;
    options.identityPort = 0;
    options.tlsCert = (certs + QStringLiteral("/server.crt")).toStdString();
    options.tlsKey = readFile(certs
                              + QStringLiteral("/server.key")); // a path and PEM text both work
    DevServer server(options);
    server.start();

    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = readFile(certs + QStringLiteral("/ca.crt"));
    grpc::ChannelArguments args;
    args.SetSslTargetNameOverride("identity.corvane.test");
    auto identityChannel = grpc::CreateCustomChannel("127.0.0.1:"
                                                         + std::to_string(server.identityPort()),
                                                     grpc::SslCredentials(ssl), args);
    auto auth = identity::AuthService::NewStub(identityChannel);
    auto care = care::PortalService::NewStub(
        grpc::CreateChannel("localhost:" + std::to_string(server.port()),
                            grpc::SslCredentials(ssl)));

    identity::LoginRequest login;
    login.set_username("nell");
    login.set_password("corvane-dev");
    identity::LoginResponse response;
    QVERIFY(auth->Login(context("").get(), login, &response).ok());
    QVERIFY(!response.token().empty());
    QVERIFY(!response.must_change_password());

    care::Overview overview;
    QVERIFY(care->GetOverview(context(response.token()).get(), care::GetOverviewRequest(), &overview)
                .ok());
    QCOMPARE(overview.person(), std::string("Nell Ostrand"));

    identity::LogoutResponse out;
    QVERIFY(auth->Logout(context(response.token()).get(), identity::LogoutRequest(), &out).ok());
    QCOMPARE(server.calls("Logout").back().header("authorization"), "Bearer " + response.token());
    const grpc::Status status = care->GetOverview(context(response.token()).get(),
                                                  care::GetOverviewRequest(), &overview);
    QCOMPARE(status.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    QCOMPARE(status.error_message(), std::string("Your session has expired. Sign in again."));
}

void tst_DevServer::identityRefusals_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("totp");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("contains");
    QTest::newRow("wrong password") << "nell"
                                    << "nope"
                                    << "" << 16 << "The user name or password is not correct.";
    QTest::newRow("unknown user") << "nobody"
                                  << "corvane-dev"
                                  << "" << 16 << "The user name or password is not correct.";
    QTest::newRow("second factor missing") << "otto"
                                           << "corvane-dev"
                                           << "" << 16 << "second factor";
    QTest::newRow("second factor wrong") << "otto"
                                         << "corvane-dev"
                                         << "000000" << 16 << "second factor";
    QTest::newRow("second factor right") << "otto"
                                         << "corvane-dev"
                                         << "123456" << 0 << "";
    QTest::newRow("must change password") << "newbie"
                                          << "corvane-dev"
                                          << "" << 0 << "must-change";
    QTest::newRow("needs enrolment") << "enrol"
                                     << "corvane-dev"
                                     << "" << 0 << "enrol";
}

void tst_DevServer::identityRefusals()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, totp);
    QFETCH(int, code);
    QFETCH(QString, contains);
    const QString certs = QStringLiteral(CORVANE_TEST_CERTS_DIR);
    DevServerOptions options;
    options.port = 0;
    options.identityPort = 0;
    options.tlsCert = (certs + QStringLiteral("/server.crt")).toStdString();
    options.tlsKey = (certs + QStringLiteral("/server.key")).toStdString();
    DevServer server(options);
    server.start();
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = readFile(certs + QStringLiteral("/ca.crt"));
    auto auth = identity::AuthService::NewStub(
        grpc::CreateChannel("localhost:" + std::to_string(server.identityPort()),
                            grpc::SslCredentials(ssl)));

    identity::LoginRequest request;
    request.set_username(username.toStdString());
    request.set_password(password.toStdString());
    request.set_totp(totp.toStdString());
    identity::LoginResponse response;
    const grpc::Status status = auth->Login(context("").get(), request, &response);
    QCOMPARE(int(status.error_code()), code);
    if (code != 0)
        QVERIFY2(QString::fromStdString(status.error_message())
                     .contains(contains, Qt::CaseInsensitive),
                 status.error_message().c_str());
    else if (contains == QLatin1String("must-change"))
        QVERIFY(response.must_change_password());
    else if (contains == QLatin1String("enrol"))
        QVERIFY(response.needs_enrolment());
    else
        QVERIFY(!response.token().empty());
}

QTEST_MAIN(tst_DevServer)
#include "tst_devserver.moc"
