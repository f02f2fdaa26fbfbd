/*
 * Drives an Updater and the screens of UpdateHost through whole update stories and compares what
 * the user would see. A test typically makes an updater, publishes a release, builds a Screen and
 * then waits for a check or hands over server signals; an offer appears on the update-card, a
 * required update on the update-required layer that blocks the app. Work started by a click or a
 * signal gives the test no task to wait for, so the QTRY macros run the event loop until the
 * expected state is reached. The last tests turn to the data folder and to the application-wide
 * updater with its menu.
 */
#include "tst_update.h"

#include "update_channel.h"
#include "update_host.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

using namespace corvane::update;
using nlohmann::json;

namespace {

// Looks up in two steps because the card and the blocking screen use the same names for their
// parts: update-now exists in both, and a search from the root could return either. Null when the
// container or the part is missing.
QWidget *part(QWidget *root, const char *container, const char *key)
{
    QWidget *box = root->findChild<QWidget *>(QLatin1String(container));
    return box ? box->findChild<QWidget *>(QLatin1String(key)) : nullptr;
}

// Empty for a missing, hidden or non-label widget, so comparing with a non-empty text also proves
// that the label can be seen.
QString textOf(QWidget *w)
{
    auto *label = qobject_cast<QLabel *>(w);
    return label && label->isVisible() ? label->text() : QString();
}

// A missing widget counts as not shown. A negated check therefore also holds for a name that does
// not exist, so keep the names in step with the screens.
bool shown(QWidget *w)
{
    return w && w->isVisible();
}

bool enabled(QWidget *w)
{
    return w && w->isVisible() && w->isEnabled();
}

// QVERIFY returns from this helper only: after a failure the test is marked failed, but its next
// lines still run.
void click(QWidget *w)
{
    QVERIFY(enabled(w));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The screens under test above a plain button that plays the app. content is declared before host
// because members are initialised in that order and host's constructor takes the pointer. Tests
// declare the updater before the Screen, so the host that was given the updater is destroyed
// first.
struct Screen {
    explicit Screen(Updater *updater)
        : content(new QPushButton(QStringLiteral("content")))
        , host(content, nullptr, updater)
    {
        content->setObjectName(QStringLiteral("content"));
        host.resize(1000, 700);
        // Until the window is shown isVisible() is false for all its parts, and shown(), enabled()
        // and textOf() would find nothing.
        host.show();
    }
    QWidget *card(const char *key) { return part(&host, "update-card", key); }
    QWidget *blocking(const char *key) { return part(&host, "update-required", key); }
    bool cardShown() { return shown(host.findChild<QWidget *>(QStringLiteral("update-card"))); }
    bool blocked() { return shown(host.findChild<QWidget *>(QStringLiteral("update-required"))); }
    QPushButton *content;
    UpdateHost host;
};

} // namespace

void tst_Update::userCheckWhenCurrentShowsUpToDate()
{
    auto updater = makeUpdater();
    // The store offers build 10, the very build that is running, so there is nothing to install; a
    // check the user asked for must still give an answer.
    publish(1, 10);
    Screen screen(updater.get());
    QVERIFY(!screen.cardShown());
    wait(updater->checkNow());
    QVERIFY(screen.cardShown());
    QCOMPARE(textOf(screen.card("update-info")),
             QStringLiteral("Corvane Network is up to date (Version 1.0.0 Beta (10))."));
    QVERIFY(!shown(screen.card("update-later")));
    click(screen.card("update-ok"));
    QVERIFY(!screen.cardShown());
    // OK clears the message in the updater itself, so a later refresh of the card does not bring
    // it back.
    QCOMPARE(updater->info(), std::nullopt);
}

void tst_Update::failedBackgroundCheckShowsNothing()
{
    // Nothing is routed at this path, so the store answers 404 and the check fails.
    auto updater = makeUpdater(QStringLiteral("/missing.json"));
    Screen screen(updater.get());
    // The launch check swallows its failure: the phase returns to Idle and no error is kept, so
    // the card has nothing to show.
    wait(updater->checkAtLaunch());
    QCOMPARE(updater->phase(), UpdatePhase::Idle);
    QCOMPARE(updater->error(), std::nullopt);
    QVERIFY(!screen.cardShown());

    wait(updater->checkNow()); // the same failure, asked for, is shown
    QCOMPARE(textOf(screen.card("update-error")), QStringLiteral("The update store answered 404."));
}

void tst_Update::laterHidesOfferUntilUserCheck()
{
    auto updater = makeUpdater();
    publish(1, 11, QStringLiteral("Faster start."));
    Screen screen(updater.get());
    // A launch check is silent only about failures; a release it finds does bring up the card.
    wait(updater->checkAtLaunch());
    QVERIFY(screen.cardShown());
    QCOMPARE(textOf(screen.card("update-title")),
             QStringLiteral("Corvane Network 1.0.1 is available"));
    QVERIFY(screen.host.findChild<QWidget *>(QStringLiteral("update-card"))
                ->findChildren<QLabel *>()
                .size()
            > 0);
    QVERIFY(!shown(screen.card("update-location")));
    QVERIFY(enabled(screen.card("update-now")));
    // The primary button is filled with the accent colour.
    QWidget *now = screen.card("update-now");
    // Samples the fill 4 pixels in from the left edge at half height. Text or a border reaching
    // that pixel would break the comparison though the colour is right.
    QCOMPARE(now->grab().toImage().pixelColor(4, now->height() / 2), QColor::fromRgba(0xFF0A84FF));

    // Later silences build 11 for background checks only: the next launch check keeps the card
    // hidden, while checkNow() shows the same offer again.
    click(screen.card("update-later"));
    QVERIFY(!screen.cardShown());
    wait(updater->checkAtLaunch()); // a background check for the same release
    QVERIFY(!screen.cardShown());
    wait(updater->checkNow());
    QVERIFY(screen.cardShown());
    click(screen.card("update-later"));
    // Build 12 is not the one put off, so the launch check may offer it. The archive still holds
    // build 11, which does not matter here because nothing is downloaded.
    publish(2, 12);
    wait(updater->checkAtLaunch()); // a newer release is offered again
    QVERIFY(screen.cardShown());
    QCOMPARE(textOf(screen.card("update-title")),
             QStringLiteral("Corvane Network 1.0.2 is available"));
}

void tst_Update::locationProblemDisablesUpdate()
{
    // macOS mounts disk images under /Volumes, so this is an app opened straight from its image.
    // The path need not exist.
    auto updater = makeUpdater(QStringLiteral("/manifest.json"), [](Updater::Options &o) {
        o.executable = QStringLiteral(
            "/Volumes/Corvane Network/Corvane Network.app/Contents/MacOS/Corvane Network");
    });
    publish(1, 11);
    Screen screen(updater.get());
    wait(updater->checkNow());
    const QString move = QStringLiteral(
        "Move Corvane Network to Applications first, then open it from there.");
    QCOMPARE(textOf(screen.card("update-location")), move);
    QCOMPARE(screen.card("update-location")->palette().color(QPalette::WindowText),
             QColor::fromRgba(0xFFFF453A));
    // Checked in two parts, since !enabled() would also hold for a hidden or missing button. Here
    // it must be visible and disabled.
    QVERIFY(shown(screen.card("update-now")));
    QVERIFY(!screen.card("update-now")->isEnabled());

    ServerSignals hints;
    // The server's minimum of 11 is above the running build 10, so the optional offer becomes a
    // required update: the blocking screen takes the card's place and repeats the location
    // problem.
    hints.minimumBuild = 11;
    updater->noteSignals(hints);
    // noteSignals() starts a check of its own; the texts below are final only once it has ended.
    QTRY_VERIFY(!updater->checking());
    QVERIFY(screen.blocked());
    QVERIFY(!screen.cardShown());
    QCOMPARE(textOf(screen.blocking("update-location")), move);
    QVERIFY(!screen.blocking("update-now")->isEnabled());
    QCOMPARE(textOf(screen.blocking("update-reason")),
             QStringLiteral("The server requires build 11 or newer (this is build 10)."));
}

void tst_Update::locationProbedOncePerCheck()
{
    auto updater = makeUpdater();
    publish(1, 11);
    Screen screen(updater.get());
    wait(updater->checkNow());
    QVERIFY(enabled(screen.card("update-now")));

    // The app's folder goes away: refreshes of the screens (one per downloaded chunk) do not
    // probe again; the next check does.
    QVERIFY(QDir(_home->path() + QStringLiteral("/Applications")).removeRecursively());
    // Emitted by hand, as this signal is what the screens refresh on; no download is needed to
    // imitate its chunks.
    for (int i = 0; i < 3; ++i)
        emit updater->changed();
    QVERIFY(!shown(screen.card("update-location")));
    QVERIFY(enabled(screen.card("update-now")));

    // A folder that is gone gives the same advice as an app in the wrong place, and the button
    // goes from enabled to disabled.
    wait(updater->checkNow());
    QCOMPARE(textOf(screen.card("update-location")),
             QStringLiteral(
                 "Move Corvane Network to Applications first, then open it from there."));
    QVERIFY(!screen.card("update-now")->isEnabled());
}

void tst_Update::keysPressOnlyEnabledButtons_data()
{
    // The key travels through the table as an int and is cast back to Qt::Key where it is pressed.
    // Return is the key of the main block, Enter usually that of the number pad.
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void tst_Update::keysPressOnlyEnabledButtons()
{
    QFETCH(int, key);
    // Outside Applications the update cannot run: "Update now" is shown disabled.
    auto updater = makeUpdater(QStringLiteral("/manifest.json"), [](Updater::Options &o) {
        o.executable = QStringLiteral(
            "/Volumes/Corvane Network/Corvane Network.app/Contents/MacOS/Corvane Network");
    });
    publish(1, 11);
    Screen screen(updater.get());
    wait(updater->checkNow());
    QWidget *now = screen.card("update-now");
    QVERIFY(shown(now) && !now->isEnabled());
    // The event goes straight to the disabled button, focus or not. A key event that a widget
    // ignores passes on to its parents, so the Idle phase and the open card show that nothing
    // further up acted on it either.
    QTest::keyClick(now, Qt::Key(key));
    QCOMPARE(updater->phase(), UpdatePhase::Idle);
    QVERIFY(screen.cardShown());

    QWidget *later = screen.card("update-later");
    QVERIFY(enabled(later));
    // Focus is given as if by the Tab key, the case in which the ring matters. The pixel compared
    // next lies on the top edge, one row down at half width.
    later->setFocus(Qt::TabFocusReason);
    // Keyboard focus shows as an accent ring in place of the border.
    QCOMPARE(later->grab().toImage().pixelColor(later->width() / 2, 1),
             QColor::fromRgba(0xFF0A84FF));
    // The same key does press an enabled button, which proves that the silence of "Update now"
    // came from its being disabled and not from a key without effect.
    QTest::keyClick(later, Qt::Key(key));
    QVERIFY(!screen.cardShown());
}

void tst_Update::refusalBlocksUntilReleaseFound()
{
    auto updater = makeUpdater();
    // A manifest without this application's entry: the check succeeds and finds nothing.
    _store->setRoute(QStringLiteral("/manifest.json"),
                     {200, ManifestParts::signedManifest(ManifestParts::payload(1, json::object()),
                                                         *_key)});
    Screen screen(updater.get());
    int contentClicks = 0;
    QObject::connect(screen.content, &QPushButton::clicked, [&] { ++contentClicks; });

    ServerSignals hints;
    hints.refusal = QStringLiteral("Please update");
    updater->noteSignals(hints);
    // The block is up at once, before the check that the refusal starts has had time to answer.
    QVERIFY(screen.blocked());
    QTRY_VERIFY(!updater->checking());
    // One refusal leads to exactly one request for the manifest.
    QCOMPARE(_store->hits(QStringLiteral("/manifest.json")), 1);

    QCOMPARE(textOf(screen.blocking("update-reason")), QStringLiteral("Please update"));
    QVERIFY(screen.host.findChild<QWidget *>(QStringLiteral("update-required"))
                ->findChildren<QLabel *>()
                .size()
            > 3);
    // The title and the explanations are looked for by their text among all visible labels, so
    // their order and object names do not matter.
    QStringList texts;
    for (QLabel *l : screen.host.findChild<QWidget *>(QStringLiteral("update-required"))
                         ->findChildren<QLabel *>())
        if (l->isVisible())
            texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Update required")));
    QVERIFY(texts.contains(
        QStringLiteral("Corvane Network Version 1.0.0 Beta (10) can no longer be used.")));
    QVERIFY(texts.contains(QStringLiteral("Looking for the new version…")));
    // With no release known there is nothing to install: "Update now" is visible but disabled,
    // while looking again and quitting remain possible.
    QVERIFY(shown(screen.blocking("update-now")));
    QVERIFY(!screen.blocking("update-now")->isEnabled());
    QVERIFY(enabled(screen.blocking("update-retry")));
    QVERIFY(enabled(screen.blocking("update-quit")));

    // The app below takes no input while blocked.
    QVERIFY(!screen.content->isEnabled());
    QTest::mouseClick(&screen.host, Qt::LeftButton, {}, QPoint(10, 10));
    // Qt gives no focus to a disabled widget, so the content cannot draw the keyboard away from
    // the blocking screen.
    screen.content->setFocus();
    QVERIFY(!screen.content->hasFocus());
    QCOMPARE(contentClicks, 0);

    // Replaces the empty manifest with one that has an entry, under a higher sequence number, so
    // that Retry now finds build 11.
    publish(2, 11, QStringLiteral("Sync fixed."));
    click(screen.blocking("update-retry"));
    QTRY_VERIFY(!updater->checking());
    // Finding the release does not lift the block. It only enables "Update now" and takes Retry
    // away, which has no more use.
    QVERIFY(screen.blocked());
    QVERIFY(enabled(screen.blocking("update-now")));
    QVERIFY(!shown(screen.blocking("update-retry")));
    // Without this the texts gathered before the retry would stay in the list, and the last check,
    // that "Looking for the new version…" is gone, would fail.
    texts.clear();
    for (QLabel *l : screen.host.findChild<QWidget *>(QStringLiteral("update-required"))
                         ->findChildren<QLabel *>())
        if (l->isVisible())
            texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Corvane Network 1.0.1")));
    QVERIFY(texts.contains(QStringLiteral("Sync fixed.")));
    QVERIFY(!texts.contains(QStringLiteral("Looking for the new version…")));

    // Ends in the quit callback of makeUpdater(), which only counts.
    click(screen.blocking("update-quit"));
    QCOMPARE(_quits, 1);
}

void tst_Update::refusalWithUnreachableStoreShowsError()
{
    auto updater = makeUpdater(QStringLiteral("/missing.json"));
    Screen screen(updater.get());
    ServerSignals hints;
    // An empty refusal is still a refusal: the app is blocked, and a general sentence stands in
    // for the server's missing reason.
    hints.refusal = QString();
    updater->noteSignals(hints);
    QTRY_VERIFY(!updater->checking());
    QCOMPARE(textOf(screen.blocking("update-reason")),
             QStringLiteral("The server refused this version."));
    // Nobody pressed a button for this check, yet its failure is shown, unlike that of a launch
    // check: a blocked user has to know why no update is on offer.
    QCOMPARE(textOf(screen.blocking("update-error")),
             QStringLiteral("The update store answered 404."));
    QStringList texts;
    for (QLabel *l : screen.host.findChild<QWidget *>(QStringLiteral("update-required"))
                         ->findChildren<QLabel *>())
        if (l->isVisible())
            texts << l->text();
    QVERIFY(texts.contains(
        QStringLiteral("The new version is not available from the update store yet.")));
}

void tst_Update::installRunsToHandOffAndQuits()
{
    auto updater = makeUpdater(QStringLiteral("/manifest.json"), [this](Updater::Options &o) {
        // The recording shell takes the place of the real one; its file sh.args, awaited below, is
        // the trace that the helper was started.
        o.tools.shell = _tools->recordingShell();
    });
    publish(1, 11);
    Screen screen(updater.get());
    wait(updater->checkNow());

    // Connected only after the check has ended, so the first text in the list belongs to the
    // install and must be 0%.
    QStringList progress;
    bool buttonsDuringWork = false;
    QObject::connect(updater.get(), &Updater::changed, [&] {
        progress << updateProgressText(updater->phase(), updater->progress());
        // Remembers whether either button was visible at any signal during the work; a look at the
        // end alone would miss a short flicker.
        if (updater->phase() != UpdatePhase::Idle)
            buttonsDuringWork = buttonsDuringWork || shown(screen.card("update-now"))
                                || shown(screen.card("update-later"));
    });
    click(screen.card("update-now"));
    QTRY_COMPARE(_quits, 1);
    QCOMPARE(progress.first(), QStringLiteral("Downloading… 0%"));
    QVERIFY(progress.contains(QStringLiteral("Downloading… 100%")));
    // indexOf() gives -1 for a missing text. As 100% is known to be in the list, being greater
    // also proves that the checking step was shown, and after the download.
    QVERIFY(progress.indexOf(QStringLiteral("Checking the update…"))
            > progress.indexOf(QStringLiteral("Downloading… 100%")));
    QCOMPARE(progress.last(), QStringLiteral("Restarting…"));
    QVERIFY(!buttonsDuringWork);
    // With a quit that only counts, the app outlives the hand-off. The phase must stay at
    // Installing, so that the screens do not offer the update again while the helper waits to take
    // over.
    QCOMPARE(updater->phase(), UpdatePhase::Installing);
    // The helper is a process of its own and may write its file after the quit was counted, so
    // this waits as well.
    QTRY_VERIFY(QFile::exists(_tools->dir() + QStringLiteral("/sh.args")));
    // The file name carries the build, 11. The archive and the unpacked app must both still be
    // there after the hand-off.
    QVERIFY(QFile::exists(updater->directory() + QStringLiteral("/corvane-network-11.zip")));
    QVERIFY(QFile::exists(updater->directory()
                          + QStringLiteral("/staging/Corvane Network.app/Contents/Info.plist")));
}

void tst_Update::downloadCanBeCancelled()
{
    auto updater = makeUpdater();
    publish(1, 11);
    // Set after publish(), which routes the same address itself and would undo the slow mode.
    // Trickling leaves time to cancel in the middle.
    _store->setRoute(QStringLiteral("/archive.zip"), {200, _archive, HttpsStore::Mode::Trickle});
    Screen screen(updater.get());
    wait(updater->checkNow());

    // An optional update: the card offers Cancel under the progress; Cancel returns to the offer.
    click(screen.card("update-now"));
    // Waits for the first bytes, so that Cancel meets a running download. The progress is optional
    // and counts as 0 while unset.
    QTRY_VERIFY(updater->progress().value_or(0) > 0);
    QVERIFY(!shown(screen.card("update-now")));
    click(screen.card("update-cancel"));
    QTRY_COMPARE(updater->phase(), UpdatePhase::Idle);
    // Cancelling is the user's choice and leaves no error behind.
    QCOMPARE(updater->error(), std::nullopt);
    QVERIFY(enabled(screen.card("update-now")));
    QVERIFY(!shown(screen.card("update-cancel")));

    // A required update: Quit stays within reach during the download, beside Cancel.
    ServerSignals hints;
    // A minimum of 11 against the running build 10 turns the same release into a required one.
    hints.minimumBuild = 11;
    updater->noteSignals(hints);
    QTRY_VERIFY(!updater->checking());
    QVERIFY(screen.blocked());
    click(screen.blocking("update-now"));
    QTRY_VERIFY(updater->progress().value_or(0) > 0);
    QVERIFY(!shown(screen.blocking("update-now")));
    // Quit reaches the callback even in mid-download. As it only counts here, the download goes on
    // and can still be cancelled in the next step.
    click(screen.blocking("update-quit"));
    QCOMPARE(_quits, 1);
    click(screen.blocking("update-cancel"));
    QTRY_COMPARE(updater->phase(), UpdatePhase::Idle);
    QVERIFY(enabled(screen.blocking("update-now")));
    QVERIFY(!shown(screen.blocking("update-cancel")));
}

void tst_Update::failedInstallReturnsToOffer()
{
    auto updater = makeUpdater();
    publish(1, 11);
    _tools->failWith(QStringLiteral("codesign"), "code object is not signed at all\n");
    Screen screen(updater.get());
    wait(updater->checkNow());
    // The second round proves that a failure leaves the offer usable and that the archive is
    // fetched anew: the store has counted 1 request after the first attempt and 2 after the
    // second.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        click(screen.card("update-now"));
        QTRY_COMPARE(updater->phase(), UpdatePhase::Idle);
        QCOMPARE(textOf(screen.card("update-error")),
                 QStringLiteral(
                     "The update failed its signature check: code object is not signed at all"));
        QCOMPARE(textOf(screen.card("update-title")),
                 QStringLiteral("Corvane Network 1.0.1 is available"));
        QVERIFY(enabled(screen.card("update-now")));
        QCOMPARE(_store->hits(QStringLiteral("/archive.zip")), attempt);
    }
    QCOMPARE(_quits, 0);
}

void tst_Update::helperThatCannotStartKeepsAppOpen()
{
    auto updater = makeUpdater(QStringLiteral("/manifest.json"), [](Updater::Options &o) {
        // No such program exists, so the download and the checks succeed and only the start of the
        // helper fails.
        o.tools.shell = QStringLiteral("/nonexistent/sh");
    });
    publish(1, 11);
    wait(updater->checkNow());
    wait(updater->installNow());
    QCOMPARE(updater->phase(), UpdatePhase::Idle);
    // Only the beginning is compared, and the actual text is printed on failure, since what
    // follows it is left open.
    QVERIFY2(updater->error().value_or(QString()).startsWith(
                 QStringLiteral("The update failed: the update helper could not be started")),
             qPrintable(updater->error().value_or(QString())));
    // Quitting without a running helper would close the app with nobody left to swap the bundles,
    // so it must stay open and keep its offer.
    QCOMPARE(_quits, 0);
    QCOMPARE(updater->decision().need, UpdateNeed::Optional);
}

void tst_Update::withoutSelfInstallSaysHowToGetIt()
{
    // Where the app cannot replace itself (Linux): the offer and the blocking screen tell the
    // user what to install, no button offers what cannot work, and nothing is probed or fetched.
    auto updater = makeUpdater(QStringLiteral("/manifest.json"), [](Updater::Options &o) {
        // Set explicitly, so that the Linux behaviour is tested on every platform; the path beside
        // it is no app bundle either.
        o.canInstall = false;
        o.executable = QStringLiteral("/usr/bin/corvane-network");
    });
    publish(1, 11);
    Screen screen(updater.get());
    wait(updater->checkNow());
    QCOMPARE(textOf(screen.card("update-title")),
             QStringLiteral("Corvane Network 1.0.1 is available"));
    QCOMPARE(textOf(screen.card("update-how")),
             QStringLiteral("This copy cannot update itself. To get version 1.0.1, install it from "
                            "where you installed Corvane Network: your system's software manager "
                            "or your administrator."));
    // The location advice is missing too: moving the app would not help where it cannot replace
    // itself.
    QVERIFY(!shown(screen.card("update-now")));
    QVERIFY(!shown(screen.card("update-location")));
    QVERIFY(enabled(screen.card("update-later")));

    wait(updater->installNow()); // not reachable from the screens; refused all the same
    QVERIFY(updater->error().value_or(QString()).startsWith(QStringLiteral("This copy cannot")));
    QCOMPARE(_store->hits(QStringLiteral("/archive.zip")), 0);
    // Drops the error of the refused install, so that it does not carry over into the second half.
    updater->clearInfoAndError();

    ServerSignals hints;
    hints.minimumBuild = 11;
    updater->noteSignals(hints);
    QTRY_VERIFY(!updater->checking());
    QVERIFY(screen.blocked());
    // The blocking screen names the build as well as the version, since the server's demand is
    // stated as a build number.
    QCOMPARE(textOf(screen.blocking("update-how")),
             QStringLiteral("Install Corvane Network 1.0.1 (build 11) or newer from where you "
                            "installed it: your system's software manager or your administrator. "
                            "Then open it again."));
    QVERIFY(!shown(screen.blocking("update-now")));
    QVERIFY(!shown(screen.blocking("update-retry")));
    QVERIFY(enabled(screen.blocking("update-quit")));
    // Takes in the hidden labels of both screens too, so no text written for macOS can wait there
    // unseen.
    const QList<QLabel *> labels = screen.host.findChildren<QLabel *>();
    for (QLabel *label : labels)
        QVERIFY2(!label->text().contains(QStringLiteral("Mac")), qPrintable(label->text()));
}

void tst_Update::updateFolderFollowsPlatform()
{
    // qgetenv() gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The guard relies on the difference to put back exactly what was there, and it runs
    // even when a failed QCOMPARE leaves the test early.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        if (savedData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    });
    const QString home = qEnvironmentVariable("HOME");
#ifdef Q_OS_MACOS
    QCOMPARE(updateDirFor(AppIdentity::current()),
             home
                 + QStringLiteral(
                     "/Library/Application Support/com.corvane.corvane-network/update"));
#else
    // An absolute path is taken as the base, and the app's identifier and "update" are appended to
    // it.
    qputenv("XDG_DATA_HOME", "/srv/data");
    QCOMPARE(updateDirFor(AppIdentity::current()),
             QStringLiteral("/srv/data/com.corvane.corvane-network/update"));
    qputenv("XDG_DATA_HOME", "relative/data"); // not absolute: ignored, as XDG says
    QCOMPARE(updateDirFor(AppIdentity::current()),
             home + QStringLiteral("/.local/share/com.corvane.corvane-network/update"));
    // Unset falls back to .local/share in the home folder, the same result as for the relative
    // path above.
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(updateDirFor(AppIdentity::current()),
             home + QStringLiteral("/.local/share/com.corvane.corvane-network/update"));
    QVERIFY(!canReplaceItself());
#endif
}

void tst_Update::noUpdaterNoLayerNoMenu()
{
    // Without an application-wide updater the host must behave as a plain frame: no card, no
    // blocking layer, and the content fills it entirely.
    QVERIFY(!Updater::current());
    QVERIFY(updateMenuItems().isEmpty());
    auto *content = new QLabel(QStringLiteral("content"));
    UpdateHost bare(content);
    bare.resize(800, 600);
    bare.show();
    QVERIFY(!bare.findChild<QWidget *>(QStringLiteral("update-card")));
    QVERIFY(!bare.findChild<QWidget *>(QStringLiteral("update-required")));
    QCOMPARE(content->geometry(), bare.rect());

    // Filled in by hand because install() builds the updater from the options itself. Tools, quit
    // and canInstall keep their defaults, which is enough as build 10 leaves nothing to install.
    Updater::Options options;
    options.manifestAddress = _store->url(QStringLiteral("/manifest.json"));
    options.directory = _home->path() + QStringLiteral("/update");
    options.verifier = ManifestVerifier({{QStringLiteral("apps-1"), _key->publicKeyBase64()}});
    options.transport.tlsForTests = clientConfiguration(*_certs);
    publish(1, 10);
    Updater *installed = Updater::install(std::move(options));
    QCOMPARE(Updater::current(), installed);
    // Installing also registers the updater as receiver of the server signals; deleting it below
    // must undo both.
    QVERIFY(UpdateChannel::hasReceiver());
    // Attached before the event loop has run, so the first change made by the launch check cannot
    // be missed.
    QSignalSpy changed(installed, &Updater::changed);
    QVERIFY(!installed->checking()); // the launch check starts once the event loop runs ...
    QTRY_VERIFY(!changed.isEmpty()); // ... and then at once
    // The launch check has to be over before the menu starts a check of its own.
    QTRY_VERIFY(!installed->checking());

    const auto items = updateMenuItems();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].text, QStringLiteral("Version 1.0.0 Beta (10)"));
    // The version line is for reading only: disabled and without an action, so a menu must not
    // call it.
    QVERIFY(!items[0].enabled);
    QVERIFY(!items[0].action);
    QCOMPARE(items[1].text, QStringLiteral("Check for Updates…"));
    QVERIFY(items[1].enabled);
    // Called as the menu would call it. The action hands back nothing to wait for, so the answer
    // is polled.
    items[1].action();
    QTRY_COMPARE(installed->info().value_or(QString()),
                 QStringLiteral("Corvane Network is up to date (Version 1.0.0 Beta (10))."));

    // The test holds the only plain pointer to it here and deletes it, after which the app is back
    // in the state checked at the start.
    delete installed;
    QVERIFY(!Updater::current());
    QVERIFY(!UpdateChannel::hasReceiver());
    QVERIFY(updateMenuItems().isEmpty());
}
