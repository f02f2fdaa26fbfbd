/*
 * Takes an update from the manifest to the hand-off to the installer. A check downloads the
 * manifest, has it verified and compares its sequence number with the highest one seen.
 * _recompute() then combines its entry with the hints from service replies into one decision, and
 * changed() tells the screens to redraw. Checks and installs are coroutines that give up control
 * at each co_await, so both test a QPointer to the updater before touching members again. The
 * phase keeps them apart: an install starts only from Idle, and no check starts while one is
 * downloading, verifying or installing.
 */
#include "updater.h"

#include "installer.h"
#include "seq_store.h"
#include "update_timing.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <stdexcept>

#ifndef CORVANE_UPDATE_STORE_URL
// Applies only when the build does not define an address of its own.
#define CORVANE_UPDATE_STORE_URL "https://localhost:9700/corvane-network/manifest.json"
#endif

namespace corvane::update {

using namespace std::chrono_literals;

namespace {
QPointer<Updater> installedUpdater;
constexpr qsizetype kManifestLimit = 1024 * 1024;
} // namespace

Updater::Updater(Options options, QObject *parent)
    : QObject(parent)
    , _options(std::move(options))
{
    if (!_options.quit) {
        _options.quit = [] {
            // Queued, so the application exits from the event loop after the calling code, such as
            // the end of installNow(), has unwound.
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        };
    }
}

Updater::~Updater()
{
    // Before anything of this object goes: from here on no gRPC thread posts to it.
    UpdateChannel::clearReceiver(this);
    // A later install() may have put another updater in this place, and that one must stay
    // registered.
    if (installedUpdater == this)
        installedUpdater = nullptr;
}

Updater *Updater::install()
{
    return install(Options{});
}

// Needs an existing application object, which becomes the owner. The pointer and the receiver are
// set before the launch check is scheduled, so the updater is already reachable when it runs.
Updater *Updater::install(Options options)
{
    auto *updater = new Updater(std::move(options), qApp);
    installedUpdater = updater;
    UpdateChannel::setReceiver(updater);
    // Not awaited: it catches its own failures. Started from the event loop, so that setting up
    // HTTPS (tens of milliseconds) does not hold back the caller.
    if (updater->_options.checkAtLaunch)
        QTimer::singleShot(0, updater, [updater] { updater->checkAtLaunch(); });
    return updater;
}

Updater *Updater::current()
{
    return installedUpdater.data();
}

QString Updater::defaultManifestAddress()
{
    return QStringLiteral(CORVANE_UPDATE_STORE_URL);
}

QString Updater::updateDirForCurrent()
{
    return updateDirFor(AppIdentity::current());
}

QString Updater::runningExecutable()
{
    // applicationFilePath() needs an application object, so without one the path is empty.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString Updater::manualInstallText(const Release &release) const
{
    return QStringLiteral("This copy cannot update itself. To get version %1, install it from "
                          "where you installed %2: your system's software manager or your "
                          "administrator.")
        .arg(release.version, _options.identity.displayName);
}

QString Updater::manualInstallRequiredText() const
{
    const auto &release = _decision.release;
    if (release) {
        return QStringLiteral("Install %1 %2 (build %3) or newer from where you installed it: "
                              "your system's software manager or your administrator. Then open "
                              "it again.")
            .arg(_options.identity.displayName, release->version)
            .arg(release->build);
    }
    return QStringLiteral("Install a newer version of %1 from where you installed it: your "
                          "system's software manager or your administrator. Then open it again.")
        .arg(_options.identity.displayName);
}

std::optional<QString> Updater::locationProblem() const
{
    if (!_options.canInstall)
        return std::nullopt; // nothing is ever installed here, so nothing is probed
    // The probe writes beside the app: once per check, not on every refresh of the screens.
    if (!_locationProblem)
        _locationProblem = installLocationProblem(appPathFromExecutable(_options.executable));
    return *_locationProblem;
}

QCoro::Task<> Updater::checkAtLaunch()
{
    return _checkManifest(false);
}

QCoro::Task<> Updater::checkNow()
{
    return _checkManifest(true);
}

// Hides the offer without forgetting it. It returns when the release changes or when the user asks
// for a check.
void Updater::later()
{
    _dismissed = true;
    emit changed();
}

void Updater::clearInfoAndError()
{
    _info.reset();
    _error.reset();
    emit changed();
}

void Updater::quit()
{
    _options.quit();
}

// A missing phase leaves the current one, but progress is always replaced, so any call without it
// clears the percentage. Error and info change only when given or cleared. Passing an empty error
// together with clearError removes the old one, which lets installNow() end success and failure
// with the same call.
void Updater::_set(const SetArgs &args)
{
    if (args.phase)
        _phase = *args.phase;
    _progress = args.progress;
    if (args.error || args.clearError)
        _error = args.error;
    if (args.info || args.clearInfo)
        _info = args.info;
    emit changed();
}

// Has to run after any change to the entry or the two service hints. It does not emit changed();
// the callers do.
void Updater::_recompute()
{
    const auto buildOf = [](const UpdateDecision &d) -> std::optional<qint64> {
        return d.release ? std::optional<qint64>(d.release->build) : std::nullopt;
    };
    const auto before = buildOf(_decision);
    _decision = decide(_entry, _serverMinimum, _serverRefusal);
    // After "Later" on build 120, a recompute that still finds 120 stays quiet, while 121 is
    // offered.
    if (buildOf(_decision) != before)
        _dismissed = false; // a different release is offered again even after "Later"
}

// The address is taken by value because the coroutine outlives the calling expression. After the
// first co_await no member is used, so this function needs no guard of its own.
QCoro::Task<QString> Updater::_httpGet(QString address)
{
    const QUrl url(address);
    if (url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        throw UpdateException(QStringLiteral("The update address is not a secure web address."));
    const HttpTimeouts timeouts{UpdateTiming::scaled(10s), UpdateTiming::scaled(15s),
                                UpdateTiming::scaled(15s)};
    HttpStream stream(url, timeouts, QStringLiteral("store"), _options.transport);
    const int status = co_await stream.open();
    if (status != 200)
        throw UpdateException(QStringLiteral("The update store answered %1.").arg(status));
    QByteArray body;
    for (;;) {
        const std::optional<QByteArray> chunk = co_await stream.next();
        if (!chunk)
            break;
        body.append(*chunk);
        // Checked after each chunk, so a long body is cut off early and the buffer exceeds the
        // limit by one chunk at most.
        if (body.size() > kManifestLimit)
            throw UpdateException(QStringLiteral("The update manifest is too large."));
    }
    // Decoding waits for the whole body, since a chunk may end inside a character. Stateless makes
    // an incomplete sequence at the end an error instead of keeping it for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::runtime_error("The update manifest is not valid UTF-8.");
    co_return text;
}

QCoro::Task<> Updater::_checkManifest(bool userInitiated)
{
    if (_checking || (_phase != UpdatePhase::Idle && _phase != UpdatePhase::Checking))
        co_return;
    // Set before the first co_await, so a second call during the download returns at the test
    // above.
    _checking = true;
    _locationProblem.reset(); // looked at again for this check (the app may have been moved)
    _set({.phase = UpdatePhase::Checking, .clearError = true, .clearInfo = true});

    QPointer<Updater> self(this);
    // The handlers only record the text. It is shown further down, after the test that this object
    // still exists.
    std::optional<QString> failure;
    try {
        const QString body = co_await _httpGet(_options.manifestAddress);
        if (!self)
            co_return;
        const Manifest manifest = co_await _options.verifier.verify(body);
        if (!self)
            co_return;
        const SeqStore store(_options.directory);
        const qint64 highest = store.highest();
        // An equal number is accepted, since the same manifest is fetched again and again. With 7
        // already seen, 6 is refused while 7 and 8 pass.
        if (manifest.seq < highest) {
            throw ManifestException(
                QStringLiteral(
                    "The update manifest is older than one already seen (%1 < %2); it was refused.")
                    .arg(manifest.seq)
                    .arg(highest));
        }
        // Read before the number is stored: if this throws, the stored number stays as it was.
        // Likewise, _entry changes only after accept() has succeeded, so a failed check keeps the
        // previous decision.
        std::optional<AppEntry> entry = manifest.appEntry();
        store.accept(manifest.seq);
        _entry = std::move(entry);
        _recompute();
        _set({.phase = UpdatePhase::Idle});
        if (userInitiated && _decision.need == UpdateNeed::None) {
            _set({.info = QStringLiteral("%1 is up to date (%2).")
                              .arg(_options.identity.displayName, _options.identity.label())});
        }
        if (userInitiated && _decision.need == UpdateNeed::Optional) {
            // Someone who asks for a check sees the offer again even after "Later".
            _dismissed = false;
            emit changed();
        }
    } catch (const UpdateFailure &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = QStringLiteral("Cannot check for updates: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failure) {
        // A failed background check stays silent unless the app is blocked, where the user needs
        // to know why no new version appears.
        if (userInitiated || _decision.need == UpdateNeed::Mandatory)
            _set({.phase = UpdatePhase::Idle, .error = failure});
        else
            _set({.phase = UpdatePhase::Idle, .clearError = true});
    }
    // Cleared before the repeat below, which would otherwise return at once. Several announcements
    // during one check lead to a single repeat.
    _checking = false;
    if (_checkAgain) {
        _checkAgain = false;
        _checkManifest(false); // a build was announced while this one ran
    }
}

void Updater::_startSignalCheck()
{
    if (_checking) {
        _checkAgain = true;
        return;
    }
    _checkManifest(false);
}

// Fields missing from a reply leave the earlier values in place. Replies arrive with every call,
// so only a real change recomputes and redraws.
void Updater::noteSignals(const ServerSignals &hints)
{
    if (hints.isEmpty())
        return;
    bool stored = false;
    if (hints.minimumBuild && std::optional<qint64>(*hints.minimumBuild) != _serverMinimum) {
        _serverMinimum = *hints.minimumBuild;
        stored = true;
    }
    if (hints.refusal && hints.refusal != _serverRefusal) {
        _serverRefusal = hints.refusal;
        stored = true;
    }
    if (stored) {
        _recompute();
        emit changed();
    }
    const qint64 b = _options.identity.build;
    if ((hints.latestBuild && *hints.latestBuild > b) || _decision.need == UpdateNeed::Mandatory) {
        // One check per announced build. If this is build 100 and replies announce 105, the first
        // starts a check under key 105 and the rest do nothing. A mandatory update without an
        // announced build uses the app's own number, 100.
        const qint64 key = hints.latestBuild ? qint64(*hints.latestBuild) : b;
        if (!_lookedUp.contains(key)) {
            _lookedUp.insert(key);
            _startSignalCheck();
        }
    }
}

QCoro::Task<> Updater::installNow()
{
    if (!_decision.release || !_entry) {
        _set(
            {.error = QStringLiteral("There is no newer version in the update store to install.")});
        co_return;
    }
    if (_phase != UpdatePhase::Idle)
        co_return;
    if (!_options.canInstall) {
        _set({.error = manualInstallText(*_decision.release)});
        co_return;
    }
    if (const auto problem = locationProblem()) {
        _set({.error = *problem});
        co_return;
    }
    Installer installer(_options.identity, _options.directory, _options.tools, _options.transport);
    installer.setPace(_options.pace);
    // Copies, because a service reply may change the decision during the download. The archive is
    // then still checked against the release it was fetched for.
    const Release release = *_decision.release;
    const AppEntry entry = *_entry;
    const QString currentBundle = appPathFromExecutable(_options.executable).value_or(QString());
    _set(
        {.phase = UpdatePhase::Downloading, .progress = 0.0, .clearError = true, .clearInfo = true});

    QPointer<Updater> self(this);
    // Points into this coroutine's frame so that cancelDownload() can reach the installer. It has
    // to be reset before the frame ends.
    _installer = &installer;
    std::optional<QString> failure;
    try {
        // A named callback: GCC 12 destroys a lambda temporary inside co_await twice.
        const Installer::Progress onProgress = [self](qint64 received, qint64 total) {
            if (!self)
                return;
            // An unknown total counts as 0. With 300 of 1200 bytes the value is 0.25, shown as
            // 25%.
            self->_progress = total > 0 ? double(received) / double(total) : 0.0;
            emit self->changed();
        };
        const QString archive = co_await installer.download(release, onProgress);
        if (!self)
            co_return;
        // From here on cancelDownload() has no effect, as it acts only in the Downloading phase.
        _set({.phase = UpdatePhase::Verifying});
        const QString bundle = co_await installer.unpack(archive);
        if (!self)
            co_return;
        co_await installer.check(bundle, entry, release);
        if (!self)
            co_return;
        _set({.phase = UpdatePhase::Installing});
        co_await installer.handOff(currentBundle, bundle);
        if (!self)
            co_return;
        _installer = nullptr;
        // The phase stays at Installing until the application exits, so no check or second install
        // can start in between.
        quit();
        co_return;
    } catch (const UpdateCancelled &) {
        failure.reset(); // the user's choice: back to the offer, nothing to report
    } catch (const UpdateFailure &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = QStringLiteral("The update failed: ") + QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Cleared before _set() emits changed(), so no listener can reach an installer that is about
    // to go.
    _installer = nullptr;
    _set({.phase = UpdatePhase::Idle, .error = failure, .clearError = true});
}

void Updater::cancelDownload()
{
    if (_phase == UpdatePhase::Downloading && _installer)
        _installer->cancel();
}

QString updateProgressText(UpdatePhase phase, std::optional<double> progress)
{
    switch (phase) {
    case UpdatePhase::Idle:
        return {};
    case UpdatePhase::Checking:
        return QStringLiteral("Checking…");
    case UpdatePhase::Downloading:
        // Only the %1 is replaced; the percent sign after it stays as text. A missing progress
        // reads as 0.
        return QStringLiteral("Downloading… %1%").arg(std::lround(progress.value_or(0.0) * 100));
    case UpdatePhase::Verifying:
        return QStringLiteral("Checking the update…");
    case UpdatePhase::Installing:
        return QStringLiteral("Restarting…");
    }
    return {};
}

QList<UpdateMenuItem> updateMenuItems()
{
    Updater *updater = Updater::current();
    if (!updater)
        return {};
    // A menu may keep these entries longer than the updater lives, in which case the action does
    // nothing.
    QPointer<Updater> guard(updater);
    return {
        UpdateMenuItem{updater->appIdentity().label(), false, {}},
        UpdateMenuItem{QStringLiteral("Check for Updates…"), true,
                       [guard] {
                           if (guard)
                               guard->checkNow();
                       }},
    };
}

} // namespace corvane::update
