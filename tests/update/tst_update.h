/*
 * Declares the fixture of the updater tests, the set-up they share and a helper that turns a
 * coroutine's failure into text. Qt Test calls the private slots by itself: initTestCase() once,
 * init() and cleanup() around each test and each of its data rows, and a slot ending in _data
 * ahead of the test of the same name, to fill its table. A test publishes a release, makes an
 * updater against the store and runs its tasks to their end with wait().
 */
#pragma once

#include "fakes/wait.h"
#include "test_store.h"
#include "updater.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

#include <exception>
#include <functional>
#include <memory>

// Inside coroutines: QVERIFY/QCOMPARE `return`, which a coroutine cannot.
#define CO_VERIFY(cond) \
    do { \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__)) \
            co_return; \
    } while (false)

using corvane::testing::wait;

// Qt Test takes an argument-less private slot for a test, so the helpers and the shared state stay
// outside that section.
class tst_Update : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // manifest, signature and decision
    void verifySteps_data();
    void verifySteps();
    void appEntryFields_data();
    void appEntryFields();
    void decideRules_data();
    void decideRules();
    void strictBase64_data();
    void strictBase64();
    void manifestSizeLimit_data();
    void manifestSizeLimit();
    void manifestTransportFailures_data();
    void manifestTransportFailures();

    // sequence store and signals
    void seqStoreNeverGoesDown();
    void seqStoreSurvivesKillDuringWrite();
    void seqStoreTwoWritersKeepItWhole();
    void rollbackIsRefused();
    void malformedEntryDoesNotStoreSeq();
    void fromMetadata_data();
    void fromMetadata();
    void grpcCallCarriesTagAndDeliversSignals();
    void grpcCallWithoutReceiverIsUntagged();
    void receiverLeavingDuringCallsIsSafe();
    void oneBackgroundCheckPerAnnouncedBuild();
    void buildAnnouncedDuringCheckIsChecked();

    // installer and helper
    void appPath_data();
    void appPath();
    void locationProblem_data();
    void locationProblem();
    void download_data();
    void download();
    void tricklingDownloadStopsAtItsDeadline();
    void unpackNeedsExactlyOneApp_data();
    void unpackNeedsExactlyOneApp();
    void checkBundle_data();
    void checkBundle();
    void bundlePropertiesAgreeWithIdentity();
    void handOffStartsHelperWithItsArguments();
    void helperSwapsBundles_data();
    void helperSwapsBundles();
    void helperRestoresWhenCopyFails();
    void helperRestoresOnlyWhatItMoved();
    void helperTimesOutWithoutTouching();

    // updater and screens
    void userCheckWhenCurrentShowsUpToDate();
    void failedBackgroundCheckShowsNothing();
    void laterHidesOfferUntilUserCheck();
    void locationProblemDisablesUpdate();
    void locationProbedOncePerCheck();
    void keysPressOnlyEnabledButtons_data();
    void keysPressOnlyEnabledButtons();
    void refusalBlocksUntilReleaseFound();
    void refusalWithUnreachableStoreShowsError();
    void installRunsToHandOffAndQuits();
    void downloadCanBeCancelled();
    void failedInstallReturnsToOffer();
    void helperThatCannotStartKeepsAppOpen();
    void withoutSelfInstallSaysHowToGetIt();
    void updateFolderFollowsPlatform();
    void noUpdaterNoLayerNoMenu();

public:
    // An updater against the test store, with stand-in tools and a writable fake bundle.
    std::unique_ptr<corvane::update::Updater> makeUpdater(
        const QString &manifestPath = QStringLiteral("/manifest.json"),
        const std::function<void(corvane::update::Updater::Options &)> &adjust = {});
    // extra is merged over this app's entry in the manifest, so a test can add, change or drop
    // single fields and still get a valid signature.
    void publish(qint64 seq, qint64 build, const QString &notes = QStringLiteral("Faster start."),
                 nlohmann::json extra = nlohmann::json::object());
    // The installed app lies in an Applications folder inside the temporary home, so a test can
    // delete it without touching the real one. Needs _home, which exists only from init() to
    // cleanup().
    QString bundleDir() const
    {
        return _home->path() + QStringLiteral("/Applications/Corvane Network.app");
    }

    // Members are destroyed in reverse order, so the store ends before the certificates it was
    // built from.
    std::unique_ptr<corvane::testing::TestCertificates> _certs;
    std::unique_ptr<HttpsStore> _store;
    std::unique_ptr<TestSigningKey> _key;
    std::unique_ptr<StandInTools> _tools;
    std::unique_ptr<QTemporaryDir> _home;
    QByteArray _archive;
    // Raised by the quit callback from makeUpdater(), which keeps a pointer to this object.
    int _quits = 0;
};

// Runs a task to its end; its failure's message, "other: ..." for a failure of no known kind,
// or the empty text.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    // UpdateFailure is caught first, so its message comes without the prefix. Something thrown
    // that is no std::exception either passes on to the caller.
    try {
        wait(std::move(task));
    } catch (const corvane::update::UpdateFailure &e) {
        return e.message;
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return {};
}
