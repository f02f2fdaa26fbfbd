/*
 * Tests how the highest manifest sequence number is kept on disk and how update signals travel
 * from a gRPC server to the updater. The storage tests read the file directly, even while other
 * processes write it or are killed. The signal tests run a loopback service whose reply carries an
 * announced build and a refusal, which UpdateChannel passes to the one registered receiver.
 * Signals arise on gRPC's threads but arrive through the Qt event loop, so tests must let it run
 * before they look. The last tests count manifest downloads to see which signals start a check.
 */
#include "tst_update.h"

#include "app_identity.h"
#include "seq_store.h"
#include "update_channel.h"

#include "corvane/care/v1/care.grpc.pb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace corvane::update;
using nlohmann::json;

namespace {

// Returns an empty array both for a file that cannot be opened and for an empty one. The callers
// compare with a full text or pattern, so either case fails there.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from the function it stands in, so a failed open ends this helper and not the
// test that called it.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Answers GetOverview with an announced build and a refusal, and remembers the call's tag.
class RefusingPortal final : public corvane::care::v1::PortalService::Service {
public:
    grpc::Status GetOverview(grpc::ServerContext *context,
                             const corvane::care::v1::GetOverviewRequest *,
                             corvane::care::v1::Overview *) override
    {
        {
            // The handler runs on one of gRPC's threads while the test reads the values from its
            // own, so both sides take the lock.
            std::lock_guard lock(mutex);
            const auto &metadata = context->client_metadata();
            const auto it = metadata.find("x-corvane-app");
            // The metadata values are views into the call's memory, without a terminating zero.
            // They are copied by pointer and length, because the context does not outlive the
            // call.
            tag = it == metadata.end() ? std::nullopt
                                       : std::optional<std::string>(
                                           std::string(it->second.data(), it->second.size()));
            const auto agent = metadata.find("user-agent");
            userAgent = agent == metadata.end()
                            ? std::string()
                            : std::string(agent->second.data(), agent->second.size());
        }
        // This goes out with the headers, while the status below follows in the trailers, so one
        // call delivers its two signals by different routes.
        context->AddInitialMetadata("x-corvane-app-latest", "1.0.1+11");
        return {grpc::StatusCode::FAILED_PRECONDITION, "app-update-required: Please update"};
    }
    // An empty optional means that the call had no such header, which differs from a header with
    // an empty value.
    std::optional<std::string> lastTag()
    {
        std::lock_guard lock(mutex);
        return tag;
    }
    std::string lastUserAgent()
    {
        std::lock_guard lock(mutex);
        return userAgent;
    }

private:
    std::mutex mutex;
    std::optional<std::string> tag;
    std::string userAgent;
};

// Collects what UpdateChannel delivers. The list is not locked, so it relies on deliveries
// arriving on the thread that reads it.
class SignalRecorder
    : public QObject
    , public UpdateSignalReceiver {
public:
    // Unregisters itself, so the channel does not keep a pointer to a destroyed recorder even when
    // a test returns early.
    ~SignalRecorder() override { UpdateChannel::clearReceiver(this); }
    void noteSignals(const ServerSignals &hints) override { received.append(hints); }
    QList<ServerSignals> received;
};

struct TestServer {
    // Declared before the server, and therefore destroyed after it, because the server holds only
    // a pointer to the service.
    RefusingPortal service;
    std::unique_ptr<grpc::Server> server;
    int port = 0;
    TestServer()
    {
        grpc::ServerBuilder builder;
        // Port 0 asks the system for a free port. gRPC writes the chosen number to port during
        // BuildAndStart(), so it is not known before that.
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
    }
    // Shutdown() waits for running calls to finish, so no handler is still using the service when
    // the members are destroyed.
    ~TestServer() { server->Shutdown(); }
    // Makes one blocking call through UpdateChannel::create, the code under test. The event loop
    // stands still meanwhile, so signals from the call reach a receiver only once the test
    // processes events.
    grpc::Status call()
    {
        auto channel = UpdateChannel::create("127.0.0.1", port, grpc::InsecureChannelCredentials());
        auto stub = corvane::care::v1::PortalService::NewStub(channel);
        grpc::ClientContext context;
        corvane::care::v1::Overview overview;
        return stub->GetOverview(&context, {}, &overview);
    }
};

} // namespace

void tst_Update::seqStoreNeverGoesDown()
{
    // Neither folder level is created by the test, so accept() has to make the path itself.
    const QString dir = _home->path() + QStringLiteral("/update/deeper");
    const SeqStore store(dir);
    QCOMPARE(store.highest(), 0);
    store.accept(42);
    QCOMPARE(readFile(store.filePath()), QByteArray("{\"seq\":42}"));
    // The trailing wildcard and the Hidden flag also catch temporary files that add a suffix to
    // the real name.
    QCOMPARE(QDir(dir).entryList({QStringLiteral("seq.json*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("seq.json")}); // no temporary file is left behind
    // A lower or equal number is ignored without an error, and the stored 42 stays.
    store.accept(41);
    store.accept(42);
    QCOMPARE(store.highest(), 42);

    // A fraction, a text, a cut-off object and an array. None is taken as a number, and each reads
    // as 0, the same as having no file.
    for (const QByteArray &bad : {QByteArray("{\"seq\":43.0}"), QByteArray("{\"seq\":\"43\"}"),
                                  QByteArray("{\"seq\":"), QByteArray("[43]")}) {
        writeFile(store.filePath(), bad);
        QCOMPARE(store.highest(), 0);
    }
    // A half-written temporary file from an earlier run changes nothing.
    writeFile(store.filePath(), "{\"seq\":42}");
    writeFile(store.filePath() + QStringLiteral(".tmp"), "{\"se");
    QCOMPARE(store.highest(), 42);
    // Storing must also succeed while the leftover temporary file is in the way.
    store.accept(43);
    QCOMPARE(readFile(store.filePath()), QByteArray("{\"seq\":43}"));
}

// Starts a separate writer process on the same folder four times and kills it in the middle of its
// work. After each kill the file must hold one complete number, higher than after the round
// before.
void tst_Update::seqStoreSurvivesKillDuringWrite()
{
    const QString dir = _home->path() + QStringLiteral("/update");
    // The exact text that the store writes, with a positive number and no leading zeros. An empty
    // or cut-off file cannot match.
    static const QRegularExpression whole(QStringLiteral("^\\{\"seq\":[1-9][0-9]*\\}$"));
    qint64 last = 0;
    for (int round = 1; round <= 4; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(CORVANE_SEQ_WRITER), {dir});
        QVERIFY(writer.waitForStarted());
        // Let it write a different number of times each round, then kill it wherever it is.
        int batches = 0;
        // Round 1 waits for at least one "written" and round 4 for at least four, so the kills
        // land at different points. The loop also ends if nothing arrives within 30 seconds.
        while (batches < round && writer.waitForReadyRead(30000))
            batches += int(writer.readAll().count("written"));
        writer.kill();
        writer.waitForFinished();
        const QString text = QString::fromLatin1(readFile(dir + QStringLiteral("/seq.json")));
        QVERIFY2(whole.match(text).hasMatch(), qPrintable(text));
        const qint64 highest = SeqStore(dir).highest();
        // Strictly greater, so each new writer has to carry on from the stored number and not
        // start again.
        QVERIFY(highest > last);
        last = highest;
    }
}

void tst_Update::seqStoreTwoWritersKeepItWhole()
{
    // Two instances of the app storing at once: every read finds a whole number, never a lower
    // one than before, and never an empty file.
    const QString dir = _home->path() + QStringLiteral("/update");
    QDir().mkpath(dir);
    static const QRegularExpression whole(QStringLiteral("^\\{\"seq\":[1-9][0-9]*\\}$"));
    QProcess first;
    QProcess second;
    for (QProcess *writer : {&first, &second}) {
        writer->start(QStringLiteral(CORVANE_SEQ_WRITER), {dir});
        QVERIFY(writer->waitForStarted());
    }
    qint64 last = 0;
    int batches = 0;
    while (batches < 40) {
        // Until one of the writers has stored its first number there is no file, and that is not
        // an error.
        if (QFile::exists(dir + QStringLiteral("/seq.json"))) {
            const QByteArray text = readFile(dir + QStringLiteral("/seq.json"));
            QVERIFY2(whole.match(QString::fromLatin1(text)).hasMatch(), text.constData());
            // This reads the file a second time and may see a newer number than text holds. That
            // does no harm, as text is checked only for its form.
            const qint64 now = SeqStore(dir).highest();
            QVERIFY(now >= last);
            last = now;
        }
        for (QProcess *writer : {&first, &second}) {
            // With a timeout of 0 this takes in any output that is ready without blocking, so the
            // loop goes on reading the file while both processes write.
            writer->waitForReadyRead(0);
            batches += int(writer->readAll().count("written"));
        }
    }
    for (QProcess *writer : {&first, &second}) {
        writer->kill();
        writer->waitForFinished();
    }
    // Without this the test could pass without ever having read a number from the file.
    QVERIFY(last > 0);
}

// Publishes 42, then 41, then 42 again with another build. The lower number must be refused
// without touching the earlier result, while an equal one is accepted.
void tst_Update::rollbackIsRefused()
{
    auto updater = makeUpdater();
    publish(42, 11);
    wait(updater->checkNow());
    QCOMPARE(updater->error(), std::nullopt);
    QCOMPARE(SeqStore(updater->directory()).highest(), 42);

    publish(41, 12);
    wait(updater->checkNow());
    QCOMPARE(updater->error().value_or(QString()),
             QStringLiteral(
                 "The update manifest is older than one already seen (41 < 42); it was refused."));
    QCOMPARE(updater->decision().release->build, 11); // the earlier decision stays

    // The same number with new content is no step back: the error is cleared, the decision moves
    // to build 12 and the stored number remains 42.
    publish(42, 12);
    wait(updater->checkNow());
    QCOMPARE(updater->error(), std::nullopt);
    QCOMPARE(updater->decision().release->build, 12);
    QCOMPARE(SeqStore(updater->directory()).highest(), 42);
}

// The manifest is correctly signed and numbered 5, but its entry cannot be read because the size
// is 0. The number may be stored only after the entry has been read, so the store must still
// report 0.
void tst_Update::malformedEntryDoesNotStoreSeq()
{
    auto updater = makeUpdater();
    publish(5, 11, QStringLiteral("x"), json{{"latest", {{"zip_size", 0}}}});
    wait(updater->checkNow());
    QCOMPARE(updater->error().value_or(QString()),
             QStringLiteral("The release has no valid size."));
    QCOMPARE(SeqStore(updater->directory()).highest(), 0);
    QVERIFY(!updater->entry());
}

// Each value is either absent or a text, and an empty text is not the same as absent. Values that
// cannot be read give no signal instead of an error.
void tst_Update::fromMetadata_data()
{
    QTest::addColumn<QVariant>("latest");
    QTest::addColumn<QVariant>("minimum");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QVariant>("message");
    QTest::addColumn<int>("latestBuild");  // -1: none
    QTest::addColumn<int>("minimumBuild"); // -1: none
    QTest::addColumn<QVariant>("refusal"); // null: none

    const QVariant absent;
    const auto s = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    QTest::newRow("nothing") << absent << absent << absent << absent << -1 << -1 << absent;
    QTest::newRow("latest 1.0.1+11")
        << s("1.0.1+11") << absent << absent << absent << 11 << -1 << absent;
    QTest::newRow("latest padded")
        << s("  1.0.1+11\t") << absent << absent << absent << 11 << -1 << absent;
    // The build is what follows the last plus, so this gives 12 and not 1.
    QTest::newRow("latest last plus")
        << s("1.0+1+12") << absent << absent << absent << 12 << -1 << absent;
    QTest::newRow("latest 11") << s("11") << absent << absent << absent << -1 << -1 << absent;
    // The plus alone is not enough: there must be a version in front of it.
    QTest::newRow("latest +11") << s("+11") << absent << absent << absent << -1 << -1 << absent;
    QTest::newRow("latest 1.0+b") << s("1.0+b") << absent << absent << absent << -1 << -1 << absent;
    QTest::newRow("latest 1.0+") << s("1.0+") << absent << absent << absent << -1 << -1 << absent;
    // Twenty digits do not fit in 64 bits. The value is dropped, not cut down or wrapped round.
    QTest::newRow("latest too big")
        << s("1.0+99999999999999999999") << absent << absent << absent << -1 << -1 << absent;
    QTest::newRow("minimum 12") << absent << s(" 12 ") << absent << absent << -1 << 12 << absent;
    QTest::newRow("minimum 12.0") << absent << s("12.0") << absent << absent << -1 << -1 << absent;
    QTest::newRow("minimum empty") << absent << s("") << absent << absent << -1 << -1 << absent;
    // The colon arrives as %3A, so the text has to be decoded before the prefix is compared.
    QTest::newRow("refusal percent-encoded")
        << absent << absent << s("9") << s("app-update-required%3A%20Please%20update") << -1 << -1
        << s("Please update");
    QTest::newRow("refusal padded")
        << absent << absent << s("9") << s("  app-update-required:  Soon.  ") << -1 << -1
        << s("Soon.");
    QTest::newRow("refusal empty")
        << absent << absent << s("9") << s("app-update-required:") << -1 << -1 << s("");
    QTest::newRow("refusal utf-8") << absent << absent << s("9")
                                   << s("app-update-required: %C3%9Cber") << -1 << -1 << s("Über");
    // A lone percent sign is not a valid escape. The message is then used as it came instead of
    // being lost.
    QTest::newRow("bad encoding kept raw")
        << absent << absent << s("9") << s("app-update-required: 100%") << -1 << -1 << s("100%");
    QTest::newRow("other precondition")
        << absent << absent << s("9") << s("tenant-suspended: x") << -1 << -1 << absent;
    QTest::newRow("status 9 without message")
        << absent << absent << s("9") << absent << -1 << -1 << absent;
    // The prefix counts only together with status 9, so another status with the same text is no
    // refusal.
    QTest::newRow("status 14 with prefix")
        << absent << absent << s("14") << s("app-update-required: x") << -1 << -1 << absent;
    // The status is compared as text: "09" is not "9", although both are the number nine.
    QTest::newRow("status 09") << absent << absent << s("09") << s("app-update-required: x") << -1
                               << -1 << absent;
    QTest::newRow("all three") << s("1.0.2+12") << s("11") << s("9") << s("app-update-required: Go")
                               << 12 << 11 << s("Go");
}

void tst_Update::fromMetadata()
{
    QFETCH(QVariant, latest);
    QFETCH(QVariant, minimum);
    QFETCH(QVariant, status);
    QFETCH(QVariant, message);
    QFETCH(int, latestBuild);
    QFETCH(int, minimumBuild);
    QFETCH(QVariant, refusal);

    QHash<QString, QString> metadata;
    // Leaves out null values, so an absent header is really missing from the table while an empty
    // one is present.
    const auto put = [&](const char *key, const QVariant &value) {
        if (!value.isNull())
            metadata.insert(QString::fromLatin1(key), value.toString());
    };
    put("x-corvane-app-latest", latest);
    put("x-corvane-app-minimum", minimum);
    put("grpc-status", status);
    put("grpc-message", message);
    const ServerSignals hints = ServerSignals::fromMetadata(metadata);
    QCOMPARE(hints.latestBuild.value_or(-1), latestBuild);
    QCOMPARE(hints.minimumBuild.value_or(-1), minimumBuild);
    // Presence is compared before the text, since an empty refusal is still a refusal.
    QCOMPARE(hints.refusal.has_value(), !refusal.isNull());
    if (!refusal.isNull())
        QCOMPARE(*hints.refusal, refusal.toString());
}

void tst_Update::grpcCallCarriesTagAndDeliversSignals()
{
    TestServer server;
    SignalRecorder recorder;
    UpdateChannel::setReceiver(&recorder);
    const grpc::Status status = server.call();
    // Ends the registration before the event loop has run. What the call has already queued must
    // still reach the recorder, and the wait further down depends on that.
    UpdateChannel::setReceiver(nullptr);
    QCOMPARE(int(status.error_code()), 9);
    QCOMPARE(server.service.lastTag().value_or("<absent>"),
             std::string("corvane-network/1.0.0+10"));
    // Our product token comes first, naming the platform the app runs on; gRPC's follow.
    const QString agent = QString::fromStdString(server.service.lastUserAgent());
    QVERIFY2(agent.startsWith(QStringLiteral("Corvane Network 1.0.0 %1 grpc-c++/")
                                  .arg(AppIdentity::platformWord())),
             qPrintable(agent));
#ifdef Q_OS_LINUX
    QCOMPARE(AppIdentity::platformWord(), QStringLiteral("Linux"));
#endif

    // Headers and trailers each arrive on the GUI thread; together they carry both signals.
    QTRY_VERIFY(std::any_of(recorder.received.begin(), recorder.received.end(),
                            [](const ServerSignals &s) { return s.refusal.has_value(); }));
    std::optional<int> latest;
    std::optional<QString> refusal;
    // The two signals may come in separate objects, so the loop keeps the last value set for each
    // and does not let an empty field wipe out an earlier one.
    for (const ServerSignals &s : std::as_const(recorder.received)) {
        latest = s.latestBuild ? s.latestBuild : latest;
        refusal = s.refusal ? s.refusal : refusal;
    }
    QCOMPARE(latest.value_or(-1), 11);
    QCOMPARE(refusal.value_or(QString()), QStringLiteral("Please update"));
}

// With no receiver registered the call must leave out the tag and deliver nothing, although the
// server answers exactly as before.
void tst_Update::grpcCallWithoutReceiverIsUntagged()
{
    TestServer server;
    SignalRecorder recorder;
    UpdateChannel::setReceiver(nullptr);
    QCOMPARE(int(server.call().error_code()), 9);
    QCOMPARE(server.service.lastTag().value_or("<absent>"), std::string("<absent>"));
    // Gives a wrongly queued signal the chance to arrive. Without this the list would be empty in
    // any case and the check would prove nothing.
    QCoreApplication::processEvents();
    QVERIFY(recorder.received.isEmpty());
}

void tst_Update::receiverLeavingDuringCallsIsSafe()
{
    // Replies keep arriving on gRPC's threads while receivers come and go on this one (as the
    // updater does at shutdown): each hears signals while registered and nothing after it left.
    TestServer server;
    auto channel = UpdateChannel::create("127.0.0.1", server.port,
                                         grpc::InsecureChannelCredentials());
    auto stub = corvane::care::v1::PortalService::NewStub(channel);
    std::atomic<bool> stop = false;
    std::thread caller([&] {
        while (!stop) {
            // A ClientContext serves a single call, so each pass needs a new one.
            grpc::ClientContext context;
            corvane::care::v1::Overview overview;
            stub->GetOverview(&context, {}, &overview);
        }
    });
    // Also runs when a check below returns early. Destroying a std::thread that has not been
    // joined ends the program, and the thread uses stop and stub by reference, so it must finish
    // before they go.
    const auto joined = qScopeGuard([&] {
        stop = true;
        caller.join();
        UpdateChannel::setReceiver(nullptr);
    });
    for (int round = 0; round < 20; ++round) {
        auto recorder = std::make_unique<SignalRecorder>();
        UpdateChannel::setReceiver(recorder.get());
        // Waits until a signal has really arrived, which shows that calls are under way when the
        // recorder is destroyed next.
        QTRY_VERIFY(!recorder->received.isEmpty());
        recorder.reset(); // leaves while calls are in flight
        QVERIFY(!UpdateChannel::hasReceiver());
        QCoreApplication::processEvents(); // anything still queued for it is gone with it
    }
}

void tst_Update::oneBackgroundCheckPerAnnouncedBuild()
{
    auto updater = makeUpdater();
    publish(1, 11);
    // Sends one announcement and waits for any check it started, so the download counts compared
    // afterwards are final.
    const auto announce = [&](int build) {
        ServerSignals hints;
        hints.latestBuild = build;
        updater->noteSignals(hints);
        QTRY_VERIFY(!updater->checking());
    };
    announce(11);
    QCOMPARE(_store->hits(QStringLiteral("/manifest.json")), 1);
    QCOMPARE(updater->decision().need, UpdateNeed::Optional);
    // Build 11 has been looked up already, so the count stays at 1.
    announce(11);
    QCOMPARE(_store->hits(QStringLiteral("/manifest.json")), 1);
    // Build 12 is new and leads to a second download, even though the published manifest still
    // offers 11.
    announce(12);
    QCOMPARE(_store->hits(QStringLiteral("/manifest.json")), 2);
    // 10 is the running build and 9 is older, so neither is worth a check.
    announce(10);
    announce(9);
    QCOMPARE(_store->hits(QStringLiteral("/manifest.json")), 2);

    // While the update is mandatory, the first refusal checks once even without a newer build.
    ServerSignals refusal;
    refusal.refusal = QStringLiteral("Please update");
    updater->noteSignals(refusal);
    QTRY_VERIFY(!updater->checking());
    // The manifest still has no minimum, so the refusal alone turns the optional update into a
    // mandatory one.
    QCOMPARE(updater->decision().need, UpdateNeed::Mandatory);
    QCOMPARE(_store->hits(QStringLiteral("/manifest.json")), 3);
    // Repeating the same refusal must not download again, or each refused call would cause another
    // check.
    updater->noteSignals(refusal);
    QTRY_VERIFY(!updater->checking());
    QCOMPARE(_store->hits(QStringLiteral("/manifest.json")), 3);
}

// A build announced while a check is running must not be lost, because the manifest being fetched
// may be older than the announcement. It is noted at once and leads to a second download.
void tst_Update::buildAnnouncedDuringCheckIsChecked()
{
    auto updater = makeUpdater();
    publish(1, 11);
    // The result is kept but not waited for, so the check is still running when the signal
    // arrives.
    auto running = updater->checkNow();
    QVERIFY(updater->checking());
    ServerSignals hints;
    hints.latestBuild = 12;
    updater->noteSignals(hints);
    QVERIFY(updater->lookedUp().contains(12));
    QTRY_COMPARE(_store->hits(QStringLiteral("/manifest.json")), 2);
    // Lets the second check finish before the updater is destroyed at the end of the test.
    QTRY_VERIFY(!updater->checking());
}
