/*
 * Tests the way an update gets installed, from the fetched archive to the swapped app. One group
 * of tests drives Installer and the functions around it: find the running bundle, judge its
 * folder, download, unpack, check and hand off. The other runs the generated helper script itself
 * under /bin/sh. The two meet at the script's argument list, which the hand-off test spells out
 * and runHelper repeats in the same order. In the table-driven tests an empty expected message
 * means success. Folders sit under one test home: the app in Applications, the installer's files
 * in update, with staging and previous inside it.
 */
#include "tst_update.h"

#include "helper_script.h"
#include "installer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace corvane::update;
using nlohmann::json;

namespace {

// Bundles made here carry this id, and the good rows of checkBundle pass only while it equals the
// id in AppIdentity::current().
const QString kBundleId = QStringLiteral("com.corvane.corvane-network");

// A file that cannot be opened reads as empty, so a check with contains() fails on a missing file,
// and runHelper can return an empty log when the script had nowhere to write one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. QFile creates the file but not its folders, so callers make the
// folder first.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

// Describes an honest release: size and digest come from the bytes given. A test that wants a
// mismatch alters what the store serves and leaves this alone. The default build 11 also shows up
// in the download's file name, corvane-network-11.zip.
Release releaseFor(const QByteArray &archive, const QString &url, qint64 build = 11)
{
    Release r;
    r.version = QStringLiteral("1.0.1");
    r.build = build;
    r.zipUrl = url;
    r.zipSha256 = sha256Hex(archive);
    r.zipSize = archive.size();
    return r;
}

// Gives the helper a process id whose process has already ended, so its wait for the old app is
// over at once. Waiting for the end also reaps the child; a zombie would still count as an
// existing process.
qint64 finishedPid()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"), {});
    p.waitForStarted();
    // Has to be read before waitForFinished(): QProcess reports 0 once the process has ended.
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// Exit codes the tests expect: 0 after a swap, 1 after going back to the previous app, 2 when the
// app did not quit in time.
struct HelperRun {
    int exitCode;
    QString log;
};

// Runs the script to its end and returns its exit code and log. The arguments are the process to
// wait for, the current bundle, the new bundle, the place for the previous one, the open tool and
// the log, in the order handOff passes them. The folder pathPrefix goes first on PATH, so a
// command the script calls by its bare name is found there before the system's own.
HelperRun runHelper(const QByteArray &script, const QString &dir, qint64 pid, const QString &cur,
                    const QString &next, const QString &open, const QString &log,
                    const QString &pathPrefix = {})
{
    const QString path = dir + QStringLiteral("/helper.sh");
    writeFile(path, script);
    QProcess sh;
    // The parent of the update folder is the test home, which is where helperSwapsBundles looks
    // for a file named "pwned".
    sh.setWorkingDirectory(QFileInfo(dir).path()); // where a stray `touch` would land
    if (!pathPrefix.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), pathPrefix + u':' + env.value(QStringLiteral("PATH")));
        sh.setProcessEnvironment(env);
    }
    sh.start(QStringLiteral("/bin/sh"),
             {path, QString::number(pid), cur, next, dir + QStringLiteral("/previous"), open, log});
    // Well above QProcess's default of 30 s, because the time-out test lets the script go through
    // all its polls.
    sh.waitForFinished(120000);
    return {sh.exitCode(), QString::fromUtf8(readFile(log))};
}

} // namespace

// The bundle is the path up to the last folder ending in .app that is directly followed by
// Contents, with something more below that. Paths that miss one of these conditions give no
// bundle.
void tst_Update::appPath_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("bundle");
    QTest::newRow("in Applications")
        << "/Applications/Corvane Network.app/Contents/MacOS/Corvane Network"
        << "/Applications/Corvane Network.app";
    // Outer.app and Inner.app both fit the rule here; the inner one is the bundle the executable
    // belongs to.
    QTest::newRow("last .app wins") << "/a/Outer.app/Contents/Inner.app/Contents/MacOS/x"
                                    << "/a/Outer.app/Contents/Inner.app";
    QTest::newRow("no .app") << "/usr/local/bin/corvane" << QString();
    QTest::newRow("not followed by Contents") << "/a/X.app/MacOS/x" << QString();
    QTest::newRow("Contents is the end") << "/a/X.app/Contents" << QString();
    QTest::newRow("ends in .app") << "/a/X.app" << QString();
    QTest::newRow("empty") << QString() << QString();
}

// value_or() turns "no bundle" into an empty string, which is how the table writes it.
void tst_Update::appPath()
{
    QFETCH(QString, executable);
    QFETCH(QString, bundle);
    QCOMPARE(appPathFromExecutable(executable).value_or(QString()), bundle);
}

// An empty problem means the app may update itself where it is. The other rows expect the full
// sentence shown to the user, so a change of wording has to be made here too.
void tst_Update::locationProblem_data()
{
    QTest::addColumn<QString>("bundle"); // "@" stands for the test's home folder; empty: no bundle
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("linkPlanted"); // the probe's name is a link to a file elsewhere
    const QString move = QStringLiteral(
        "Move Corvane Network to Applications first, then open it from there.");
    QTest::newRow("no bundle") << QString()
                               << "This copy of Corvane Network is not running from an app bundle, "
                                  "so it cannot update itself."
                               << false;
    QTest::newRow("writable folder") << "@/Applications/Corvane Network.app" << QString() << false;
    QTest::newRow("probe name is a link")
        << "@/Applications/Corvane Network.app" << QString() << true;
    QTest::newRow("disk image") << "/Volumes/Corvane Network/Corvane Network.app" << move << false;
    QTest::newRow("translocated") << "@/AppTranslocation/1234/d/Corvane Network.app" << move
                                  << false;
    // Nothing here creates the folder "missing", so the probe file cannot be made and the answer
    // is the same advice to move the app.
    QTest::newRow("folder refuses the probe") << "@/missing/Corvane Network.app" << move << false;
}

void tst_Update::locationProblem()
{
    QFETCH(QString, bundle);
    QFETCH(QString, problem);
    QFETCH(bool, linkPlanted);
    // Qt calls the _data method before init() runs for a row, so the rows carry "@" and the real
    // home path goes in here.
    bundle.replace(u'@', _home->path());
    const QString elsewhere = _home->path() + QStringLiteral("/elsewhere.txt");
    if (linkPlanted) {
        writeFile(elsewhere, "keep");
        // The link takes the exact name the probe will use, which ends in this process's id. A
        // probe that opened the name and followed the link would change elsewhere.txt.
        QVERIFY(QFile::link(elsewhere, _home->path()
                                           + QStringLiteral("/Applications/.corvane-update-probe-")
                                           + QString::number(QCoreApplication::applicationPid())));
    }
    const auto found = installLocationProblem(bundle.isEmpty() ? std::nullopt
                                                               : std::optional<QString>(bundle));
    QCOMPARE(found.value_or(QString()), problem);
    // No plain file may be left in Applications, hidden ones included, so both the probe and a
    // planted link must be gone. The app itself is a folder and does not show up in this listing.
    QCOMPARE(QDir(_home->path() + QStringLiteral("/Applications"))
                 .entryList(QDir::Hidden | QDir::Files | QDir::System),
             QStringList());
    if (linkPlanted)
        QCOMPARE(readFile(elsewhere), QByteArray("keep")); // the probe never wrote through it
}

// The kind column selects what download() spoils. Texts with %1 and %2 are completed there, since
// the sizes depend on the archive.
void tst_Update::download_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("exact size and digest") << "exact" << QString();
    QTest::newRow("one byte more") << "more"
                                   << "The download is larger than announced; it was stopped.";
    QTest::newRow("one byte less") << "less"
                                   << "The download is incomplete (%1 of %2 bytes).";
    QTest::newRow("wrong digest") << "digest"
                                  << "The download does not match its checksum; it was discarded.";
    QTest::newRow("status 404") << "404"
                                << "The update server answered 404.";
    QTest::newRow("plain http") << "http"
                                << "The update address is not a secure web address.";
    QTest::newRow("redirect to the archive") << "redirect"
                                             << "The update server answered 301.";
    QTest::newRow("no address") << "garbage"
                                << "The update address is not a secure web address.";
    QTest::newRow("no head in time") << "stall"
                                     << "The update server did not answer in time.";
}

// The release promises one archive, and each kind changes either the bytes served or the address
// asked. Afterwards the test looks at the message, the progress reports and the files left on
// disk.
void tst_Update::download()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // A big body arrives in many chunks.
    QByteArray archive = _archive.repeated(40);
    // Built from the untouched archive before any change to the served bytes, so size and digest
    // stay those of the promised file.
    Release release = releaseFor(archive, _store->url(QStringLiteral("/dl")));
    QByteArray served = archive;
    HttpsStore::Mode mode = HttpsStore::Mode::Normal;
    if (kind == QStringLiteral("more"))
        served.append('x');
    if (kind == QStringLiteral("less"))
        served.chop(1);
    // Flips the lowest bit of one byte. The length stays right, so the size check passes and the
    // digest has to catch it.
    if (kind == QStringLiteral("digest"))
        served[100] = char(served[100] ^ 1);
    if (kind == QStringLiteral("404"))
        release.zipUrl = _store->url(QStringLiteral("/nothing"));
    if (kind == QStringLiteral("http"))
        release.zipUrl = QStringLiteral("http://127.0.0.1/a.zip");
    // The redirect leads to a good archive on the same store, so following it would succeed. The
    // count of hits on /dl below shows that it was not followed.
    if (kind == QStringLiteral("redirect")) {
        release.zipUrl = _store->url(QStringLiteral("/moved"));
        _store->setRoute(QStringLiteral("/moved"), {301,
                                                    {},
                                                    HttpsStore::Mode::Normal,
                                                    _store->url(QStringLiteral("/dl")).toUtf8()});
    }
    if (kind == QStringLiteral("garbage"))
        release.zipUrl = QStringLiteral("https:// /a b");
    if (kind == QStringLiteral("stall"))
        mode = HttpsStore::Mode::StallHead;
    // Applies to the row that is one byte short: received is the full size less one, announced is
    // the full size.
    if (message.contains(QStringLiteral("%1")))
        message = message.arg(archive.size() - 1).arg(archive.size());
    _store->setRoute(QStringLiteral("/dl"), {200, served, mode});

    const QString dir = _home->path() + QStringLiteral("/update");
    // The client configuration makes the installer accept the certificate of the local store.
    // Tests that fetch nothing leave it out.
    Installer installer(AppIdentity::current(), dir, _tools->tools(),
                        {clientConfiguration(*_certs)});
    const QString archivePath = dir + QStringLiteral("/corvane-network-11.zip");
    QDir().mkpath(dir);
    // Stands for an interrupted earlier download. Appending to it would make the result 9 bytes
    // too long and spoil its start, so the installer has to begin the file afresh.
    writeFile(dir + QStringLiteral("/corvane-network-11.zip.part"), "left over");

    QList<qint64> progress;
    QString result;
    // A failing QCOMPARE returns from this lambda alone: the failure is recorded, but the transfer
    // runs on.
    const Installer::Progress onProgress = [&](qint64 received, qint64 total) {
        QCOMPARE(total, release.zipSize);
        progress.append(received);
    };
    // The inner coroutine stores the path and failureOf turns an error into its text. The lambda
    // object lives until the end of this statement and the coroutine reaches its captures through
    // it, so the task must be finished when failureOf returns.
    const QString failure = failureOf(
        [&]() -> QCoro::Task<> { result = co_await installer.download(release, onProgress); }());
    QCOMPARE(failure, message);
    if (message.isEmpty()) {
        QCOMPARE(result, archivePath);
        QCOMPARE(readFile(archivePath), archive);
        // More than one report shows that the body was handled in pieces; the reports must not go
        // backwards and must end at the full size.
        QVERIFY(progress.size() > 1);
        QCOMPARE(progress.last(), archive.size());
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(!QFile::exists(archivePath + QStringLiteral(".part")));
    } else {
        // The final name appears only after a good download, so a file with that name can be taken
        // as complete and checked. Progress must not pass the announced size even when the server
        // sends more.
        QVERIFY(!QFile::exists(archivePath));
        QVERIFY(progress.isEmpty() || progress.last() <= release.zipSize);
    }
    // All bytes have arrived but are wrong, so the partial file is deleted as well.
    if (kind == QStringLiteral("digest"))
        QVERIFY(!QFile::exists(archivePath + QStringLiteral(".part")));
    if (kind == QStringLiteral("redirect"))
        QCOMPARE(_store->hits(QStringLiteral("/dl")), 0);
    // The surplus must not reach the disk: the partial file is as long as the last reported count.
    // With no report at all, value() is asked for index -1 and returns 0, which matches an empty
    // or absent file.
    if (kind == QStringLiteral("more"))
        QCOMPARE(QFileInfo(archivePath + QStringLiteral(".part")).size(),
                 progress.value(progress.size() - 1, 0));
}

void tst_Update::tricklingDownloadStopsAtItsDeadline()
{
    // A byte every 50 ms never trips the 6 s wait for the next chunk; the whole transfer's
    // deadline (a 5 s floor, a tenth of it here) ends it all the same.
    const QByteArray archive(4000, 'z'); // 200 s at this pace
    _store->setRoute(QStringLiteral("/slow"), {200, archive, HttpsStore::Mode::Trickle});
    const Release release = releaseFor(archive, _store->url(QStringLiteral("/slow")));
    Installer installer(AppIdentity::current(), _home->path() + QStringLiteral("/update"),
                        _tools->tools(), {clientConfiguration(*_certs)});
    // At 1 MiB/s the 4000 bytes would need about 4 ms, so the 5 s floor decides, and a tenth of it
    // leaves 0.5 s.
    installer.setPace({std::chrono::seconds(5), 1024 * 1024});
    // With the default pace, 10 MiB at 32 KiB/s would take 320 s. That is below the floor of 10
    // minutes, so the floor applies, giving 60 s after the division by ten.
    QCOMPARE(Installer::downloadDeadline(10 * 1024 * 1024, {}), std::chrono::minutes(10) / 10);
    // Far above the floor, the size decides: 2^36 bytes at 2^15 bytes a second are 2^21 seconds.
    // The qint64 cast is needed because the product does not fit in an int.
    QCOMPARE(Installer::downloadDeadline(qint64(64) * 1024 * 1024 * 1024, {}),
             std::chrono::milliseconds(std::chrono::seconds(2 * 1024 * 1024))
                 / 10); // 64 GiB at 32 KiB/s
    QElapsedTimer clock;
    clock.start();
    const QString failure = failureOf(installer.download(release, {}));
    QCOMPARE(failure,
             QStringLiteral("The update server is sending too slowly; the transfer was stopped."));
    // The bound lies below the 6 s chunk wait and far below the 200 s the body needs, so neither
    // of those can have ended the transfer.
    QVERIFY2(clock.elapsed() < 5000, QByteArray::number(clock.elapsed()).constData());
}

// Apps are counted at the top level of the unpacked archive, by a folder name ending in .app.
void tst_Update::unpackNeedsExactlyOneApp_data()
{
    QTest::addColumn<QStringList>("bundles"); // bundle folders inside the archive
    QTest::addColumn<QByteArray>("dittoError");
    QTest::addColumn<QString>("message");
    QTest::newRow("one app") << QStringList{QStringLiteral("Corvane Network.app")} << QByteArray()
                             << QString();
    // The test builds "docs" with makeBundle too, so it has an Info.plist inside; without the .app
    // ending it still does not count as an app.
    QTest::newRow("one app beside a file folder")
        << QStringList{QStringLiteral("Corvane Network.app"), QStringLiteral("docs")}
        << QByteArray() << QString();
    QTest::newRow("two apps") << QStringList{QStringLiteral("Corvane Network.app"),
                                             QStringLiteral("Other.app")}
                              << QByteArray() << "The update does not contain exactly one app.";
    QTest::newRow("app inside a folder")
        << QStringList{QStringLiteral("folder/Corvane Network.app")} << QByteArray()
        << "The update does not contain exactly one app.";
    // Two lines go to stderr, and just the first may reach the user's message.
    QTest::newRow("ditto fails")
        << QStringList{QStringLiteral("Corvane Network.app")}
        << QByteArray("ditto: Couldn't read PKZip signature\nsecond line")
        << "The update could not be unpacked: ditto: Couldn't read PKZip signature";
}

void tst_Update::unpackNeedsExactlyOneApp()
{
    QFETCH(QStringList, bundles);
    QFETCH(QByteArray, dittoError);
    QFETCH(QString, message);
    QTemporaryDir contents;
    for (const QString &b : bundles)
        makeBundle(contents.filePath(b), kBundleId, QStringLiteral("11"));
    const QString dir = _home->path() + QStringLiteral("/update");
    // If this folder survived, the row with one app would find two and fail.
    QDir().mkpath(dir + QStringLiteral("/staging/stale.app")); // emptied before each unpack
    const QString archive = dir + QStringLiteral("/a.zip");
    writeFile(archive, makeArchive(contents.path()));
    if (!dittoError.isEmpty())
        _tools->failWith(QStringLiteral("ditto"), dittoError);

    Installer installer(AppIdentity::current(), dir, _tools->tools());
    QString bundle;
    const QString failure = failureOf(
        [&]() -> QCoro::Task<> { bundle = co_await installer.unpack(archive); }());
    QCOMPARE(failure, message);
    if (message.isEmpty())
        QCOMPARE(bundle, dir + QStringLiteral("/staging/Corvane Network.app"));
}

// The id in the bundle, the id in the manifest entry and the id of the running app must all agree,
// and the bundle's version must be the announced build, 11 in every row.
void tst_Update::checkBundle_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("version"); // "-": no CFBundleVersion
    QTest::addColumn<QString>("entryBundleId");
    QTest::addColumn<QByteArray>("codesignError");
    QTest::addColumn<QString>("message");
    QTest::newRow("build 11") << kBundleId << "11" << kBundleId << QByteArray() << QString();
    // Space around the number is ignored, but the next row shows that 11.0 does not pass for 11.
    QTest::newRow("build 11 and a space")
        << kBundleId << "11 " << kBundleId << QByteArray() << QString();
    QTest::newRow("build 11.0") << kBundleId << "11.0" << kBundleId << QByteArray()
                                << "The update is build 11.0, not the announced build 11.";
    QTest::newRow("build 12") << kBundleId << "12" << kBundleId << QByteArray()
                              << "The update is build 12, not the announced build 11.";
    QTest::newRow("another app")
        << "com.other.app"
        << "11" << kBundleId << QByteArray()
        << "The update is for another app (com.other.app), not com.corvane.corvane-network.";
    QTest::newRow("entry names another app")
        << kBundleId << "11"
        << "com.other.app" << QByteArray()
        << "The update is for another app (com.corvane.corvane-network), not "
           "com.corvane.corvane-network.";
    QTest::newRow("no version") << kBundleId << "-" << kBundleId << QByteArray()
                                << "The update has no CFBundleVersion.";
    // The tool's text is trimmed and cut to its first line before it goes into the message.
    QTest::newRow("bad signature")
        << kBundleId << "11" << kBundleId
        << QByteArray("  a sealed resource is missing or invalid\nfile: x\n")
        << "The update failed its signature check: a sealed resource is missing or invalid";
    // The byte 0xFF cannot occur in UTF-8, so decoding puts U+FFFD in its place, which is EF BF BD
    // when encoded.
    QTest::newRow("signature text not utf-8")
        << kBundleId << "11" << kBundleId << QByteArray("bad \xff byte")
        << QString::fromUtf8("The update failed its signature check: bad \xEF\xBF\xBD byte");
}

void tst_Update::checkBundle()
{
    QFETCH(QString, identifier);
    QFETCH(QString, version);
    QFETCH(QString, entryBundleId);
    QFETCH(QByteArray, codesignError);
    QFETCH(QString, message);
    const QString bundle = _home->path() + QStringLiteral("/staging/Corvane Network.app");
    makeBundle(bundle, identifier, version);
    // makeBundle writes a version line each time, so the property list is replaced by one that
    // holds just the identifier.
    if (version == QStringLiteral("-"))
        writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                  "CFBundleIdentifier=" + identifier.toUtf8() + "\n");
    if (!codesignError.isEmpty())
        _tools->failWith(QStringLiteral("codesign"), codesignError);
    // Parsed from JSON like a real manifest entry, then given the row's bundle id. Build 11 comes
    // from here; the address is not fetched.
    AppEntry entry = AppEntry::fromJson(
        ManifestParts::entry(11, "zip", QStringLiteral("https://store.test/a.zip")));
    entry.bundleId = entryBundleId;
    Installer installer(AppIdentity::current(), _home->path() + QStringLiteral("/update"),
                        _tools->tools());
    QCOMPARE(failureOf(installer.check(bundle, entry, entry.latest)), message);
}

void tst_Update::handOffStartsHelperWithItsArguments()
{
    const QString dir = _home->path() + QStringLiteral("/update");
    MacTools tools = _tools->tools();
    // The recording shell takes the place of the real one and leaves its arguments in sh.args, so
    // the script is written and started but swaps nothing.
    tools.shell = _tools->recordingShell();
    Installer installer(AppIdentity::current(), dir, tools);
    QCOMPARE(failureOf(installer.handOff(bundleDir(),
                                         dir + QStringLiteral("/staging/Corvane Network.app"))),
             QString());

    const QString script = dir + QStringLiteral("/helper.sh");
    QCOMPARE(readFile(script), helperScript(tools));
    // The owner may read, write and run the script; no bit for group or others may be set, so
    // another account can neither read nor change it before the shell does.
    const QFile::Permissions mode = QFile(script).permissions();
    QVERIFY(mode.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(!(mode
              & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                 | QFile::WriteOther | QFile::ExeOther)));
    // The helper is a process of its own, so its output may come after handOff has returned. The
    // second wait covers the moment when the file exists but is not yet fully written.
    QTRY_VERIFY(QFile::exists(_tools->dir() + QStringLiteral("/sh.args")));
    QTRY_COMPARE(QString::fromUtf8(readFile(_tools->dir() + QStringLiteral("/sh.args")))
                     .split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{script, QString::number(QCoreApplication::applicationPid()),
                              bundleDir(), dir + QStringLiteral("/staging/Corvane Network.app"),
                              dir + QStringLiteral("/previous"), tools.open,
                              dir + QStringLiteral("/helper.log")}));
    // With the system's tools the script names them plainly.
    QVERIFY(helperScript().contains(
        "\n/usr/bin/ditto \"$NEW\" \"$STAGE\" || restore \"ditto failed\"\n"));
    QVERIFY(helperScript().startsWith("#!/bin/sh\n"));
    QVERIFY(helperScript().endsWith("echo \"== done\"\n"));
}

void tst_Update::helperSwapsBundles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("logWritable");
    QTest::newRow("plain") << "Corvane Network.app" << true;
    // Each piece would run touch or break the quoting if the script expanded a path without proper
    // quotes. There is no slash in it, so it remains a single folder name.
    QTest::newRow("shell text in the paths")
        << "Corvane $(touch pwned) `touch pwned` 'it''s' \"x\" ;touch pwned.app" << true;
    // The log is a convenience: the swap must succeed even when it cannot be written.
    QTest::newRow("log cannot be opened") << "Corvane Network.app" << false;
}

void tst_Update::helperSwapsBundles()
{
    QFETCH(QString, name);
    QFETCH(bool, logWritable);
    const QString dir = _home->path() + QStringLiteral("/update");
    const QString cur = _home->path() + QStringLiteral("/Applications/") + name;
    const QString next = dir + QStringLiteral("/staging/") + name;
    // The version numbers mark the bundles: after the swap, 11 must be in the app's place and 10
    // under previous.
    makeBundle(cur, kBundleId, QStringLiteral("10"));
    makeBundle(next, kBundleId, QStringLiteral("11"));
    QDir().mkpath(dir + QStringLiteral("/previous/") + name); // an older copy is replaced
    const QString log = logWritable ? dir + QStringLiteral("/helper.log")
                                    : dir + QStringLiteral("/no/such/folder/helper.log");

    const HelperRun run = runHelper(helperScript(_tools->tools()), dir, finishedPid(), cur, next,
                                    _tools->tools().open, log);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(readFile(cur + QStringLiteral("/Contents/Info.plist")).contains("CFBundleVersion=11"));
    QVERIFY(
        readFile(dir + QStringLiteral("/previous/") + name + QStringLiteral("/Contents/Info.plist"))
            .contains("CFBundleVersion=10"));
    QVERIFY(!QFile::exists(next));
    QCOMPARE(_tools->openCalls(), QStringList{cur});
    // No copy or old bundle is left beside the app (init() also put "Corvane Network.app" there).
    const QStringList left = QDir(_home->path() + QStringLiteral("/Applications"))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(left.contains(name));
    // The script's working names beside the app begin with a dot, such as ".Corvane
    // Network.app.update-old", so a hidden entry here would be a leftover.
    QCOMPARE(left.filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
    QVERIFY(!QFile::exists(_home->path() + QStringLiteral("/pwned")));
    if (logWritable) {
        QVERIFY(run.log.contains(QStringLiteral("helper start pid=")));
        QVERIFY(run.log.contains(QStringLiteral("swapped; opening\n")));
        QVERIFY(run.log.endsWith(QStringLiteral("== done\n")));
    }
}

void tst_Update::helperRestoresWhenCopyFails()
{
    const QString dir = _home->path() + QStringLiteral("/update");
    const QString cur = bundleDir();
    const QString next = dir + QStringLiteral("/staging/Corvane Network.app");
    const QString log = dir + QStringLiteral("/helper.log");

    // The new bundle has no Info.plist: the copy is refused, the current app stays and reopens.
    QDir().mkpath(next + QStringLiteral("/Contents"));
    // The process id is already finished, so the script goes straight past its wait to the copy.
    HelperRun run = runHelper(helperScript(_tools->tools()), dir, finishedPid(), cur, next,
                              _tools->tools().open, log);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(
        run.log.contains(QStringLiteral("restoring the previous app: the copy has no Info.plist")));
    QVERIFY(readFile(cur + QStringLiteral("/Contents/Info.plist")).contains("CFBundleVersion=10"));
    QCOMPARE(_tools->openCalls(), QStringList{cur});

    // ditto itself fails.
    _tools->clearFailures();
    makeBundle(next, kBundleId, QStringLiteral("11"));
    writeFile(_tools->dir() + QStringLiteral("/ditto-copy.fail"), "");
    run = runHelper(helperScript(_tools->tools()), dir, finishedPid(), cur, next,
                    _tools->tools().open, log);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.log.contains(QStringLiteral("restoring the previous app: ditto failed")));
    QVERIFY(readFile(cur + QStringLiteral("/Contents/Info.plist")).contains("CFBundleVersion=10"));
    // Neither a half-made copy nor a set-aside bundle may remain beside the app.
    QCOMPARE(QDir(_home->path() + QStringLiteral("/Applications"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Corvane Network.app")});
    QCOMPARE(_tools->openCalls(), QStringList{cur});
}

void tst_Update::helperRestoresOnlyWhatItMoved()
{
    const QString dir = _home->path() + QStringLiteral("/update");
    const QString cur = bundleDir();
    const QString next = dir + QStringLiteral("/staging/Corvane Network.app");
    // This is the name under which the script sets the running app aside. A restore that trusted
    // whatever lies there would put build 9 in place of build 10.
    const QString stale = _home->path()
                          + QStringLiteral("/Applications/.Corvane Network.app.update-old");
    makeBundle(next, kBundleId, QStringLiteral("11"));
    // A leftover of an earlier run that cannot be removed (owned by someone else, say): an "rm"
    // that leaves it alone stands in for that.
    makeBundle(stale, kBundleId, QStringLiteral("9"));
    QTemporaryDir bin;
    // Refuses as soon as one argument ends in .update-old and passes other calls on. It names
    // /bin/rm in full, since a bare rm would find this script again through PATH.
    writeFile(bin.path() + QStringLiteral("/rm"), R"SH(#!/bin/sh
for a in "$@"; do case "$a" in *.update-old) exit 1;; esac; done
exec /bin/rm "$@"
)SH");
    QFile::setPermissions(bin.path() + QStringLiteral("/rm"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The copy fails as well, so the script has to give up while the stale bundle is still there.
    writeFile(_tools->dir() + QStringLiteral("/ditto-copy.fail"), "");

    const HelperRun run = runHelper(helperScript(_tools->tools()), dir, finishedPid(), cur, next,
                                    _tools->tools().open, dir + QStringLiteral("/helper.log"),
                                    bin.path());
    QCOMPARE(run.exitCode, 1);
    // The running app was never moved, so nothing takes its place: the good app stays and opens.
    QVERIFY2(readFile(cur + QStringLiteral("/Contents/Info.plist")).contains("CFBundleVersion=10"),
             qPrintable(run.log));
    QCOMPARE(_tools->openCalls(), QStringList{cur});
}

void tst_Update::bundlePropertiesAgreeWithIdentity()
{
    // The installer compares the new bundle's CFBundleVersion with the announced build; the
    // running build must carry the same number in its own property list and its identity, or
    // an installed update would be offered again forever.
    const QString plist = QString::fromUtf8(readFile(QStringLiteral(CORVANE_INFO_PLIST)));
    // readFile gives an empty result for a missing file, so this check names the path instead of
    // leaving the comparisons below to fail without a clue.
    QVERIFY2(!plist.isEmpty(), CORVANE_INFO_PLIST);
    // Reads the string element that directly follows the key. A missing key gives an empty string,
    // which cannot equal the build number.
    const auto value = [&](const QString &key) {
        const QRegularExpression re(QStringLiteral("<key>%1</key>\\s*<string>([^<]*)</string>")
                                        .arg(QRegularExpression::escape(key)));
        return re.match(plist).captured(1);
    };
    const AppIdentity &identity = AppIdentity::current();
    QCOMPARE(value(QStringLiteral("CFBundleVersion")), QString::number(identity.build));
    QCOMPARE(value(QStringLiteral("CFBundleShortVersionString")), identity.version);
    QCOMPARE(value(QStringLiteral("CFBundleIdentifier")), identity.bundleId);
}

void tst_Update::helperTimesOutWithoutTouching()
{
    const QString dir = _home->path() + QStringLiteral("/update");
    const QString next = dir + QStringLiteral("/staging/Corvane Network.app");
    makeBundle(next, kBundleId, QStringLiteral("11"));
    // This test process stays alive; a "sleep" that returns at once makes the 600 polls quick.
    const HelperRun run = runHelper(helperScript(_tools->tools()), dir,
                                    QCoreApplication::applicationPid(), bundleDir(), next,
                                    _tools->tools().open, dir + QStringLiteral("/helper.log"),
                                    _tools->noSleepPath());
    // Code 2 sets this case apart from a restore, which ends with 1.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.log.contains(QStringLiteral("app still running after 60 s; nothing changed")));
    QVERIFY(readFile(bundleDir() + QStringLiteral("/Contents/Info.plist"))
                .contains("CFBundleVersion=10"));
    // The staged bundle stays where it was, no previous copy is made, and the app is not opened
    // again because it is still running.
    QVERIFY(QFile::exists(next + QStringLiteral("/Contents/Info.plist")));
    QVERIFY(!QFile::exists(dir + QStringLiteral("/previous")));
    QVERIFY(_tools->openCalls().isEmpty());
}
