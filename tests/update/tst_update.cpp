#include "tst_update.h"

#include "update_timing.h"

using namespace corvane::update;
using nlohmann::json;

void tst_Update::initTestCase()
{
    // Every network time-out of the updater shrinks to a tenth: 15 s become 1.5 s.
    UpdateTiming::setFactor(0.1);
    _certs = std::make_unique<corvane::testing::TestCertificates>(
        corvane::testing::TestCertificates::make({}));
    QVERIFY(!_certs->caPem.isEmpty());
    _store = std::make_unique<HttpsStore>(*_certs);
    _key = std::make_unique<TestSigningKey>();
    _tools = std::make_unique<StandInTools>();

    QTemporaryDir contents;
    // The archive holds build 11, one above the installed 10, whatever build publish() announces.
    makeBundle(contents.path() + QStringLiteral("/Corvane Network.app"),
               QStringLiteral("com.corvane.corvane-network"), QStringLiteral("11"));
    _archive = makeArchive(contents.path());
    QVERIFY(!_archive.isEmpty());
}

void tst_Update::init()
{
    _home = std::make_unique<QTemporaryDir>();
    makeBundle(bundleDir(), QStringLiteral("com.corvane.corvane-network"), QStringLiteral("10"));
    _store->clear();
    _tools->clearFailures();
    _quits = 0;
}

void tst_Update::cleanup()
{
    _home.reset();
}

std::unique_ptr<Updater> tst_Update::makeUpdater(
    const QString &manifestPath, const std::function<void(Updater::Options &)> &adjust)
{
    Updater::Options options;
    options.manifestAddress = _store->url(manifestPath);
    options.verifier = ManifestVerifier({{QStringLiteral("apps-1"), _key->publicKeyBase64()}});
    options.directory = _home->path() + QStringLiteral("/update");
    options.executable = bundleDir() + QStringLiteral("/Contents/MacOS/Corvane Network");
    options.tools = _tools->tools();
    options.transport.tlsForTests = clientConfiguration(*_certs);
    // Quitting is only counted, so the test process lives on and can compare _quits.
    options.quit = [this] { ++_quits; };
    options.canInstall = true; // the stand-in tools play the macOS part on every platform
    // Runs last, so a test can replace any option set above.
    if (adjust)
        adjust(options);
    return std::make_unique<Updater>(std::move(options));
}

void tst_Update::publish(qint64 seq, qint64 build, const QString &notes, json extra)
{
    json entry = ManifestParts::entry(build, _archive, _store->url(QStringLiteral("/archive.zip")),
                                      notes);
    // Merged before signing, so the signature covers it. As in any JSON merge patch, a null in
    // extra removes that field from the entry; the default empty object changes nothing.
    entry.merge_patch(extra);
    const json payload = ManifestParts::payload(seq, json{{"corvane-network", entry}});
    _store->setRoute(QStringLiteral("/manifest.json"),
                     {200, ManifestParts::signedManifest(payload, *_key)});
    _store->setRoute(QStringLiteral("/archive.zip"), {200, _archive});
}

QTEST_MAIN(tst_Update)
