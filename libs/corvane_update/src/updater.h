#pragma once

#include "app_identity.h"
#include "http_stream.h"
#include "installer.h"
#include "mac_tools.h"
#include "manifest.h"
#include "update_channel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace corvane::update {

enum class UpdatePhase { Idle, Checking, Downloading, Verifying, Installing };

// Drives the self-update: checks, the decision, the installation and the texts to show.
// Lives for the whole process; notifies with changed() after every change.
class Updater
    : public QObject
    , public UpdateSignalReceiver {
    Q_OBJECT
public:
    struct Options {
        AppIdentity identity = AppIdentity::current();
        QString manifestAddress = defaultManifestAddress();
        ManifestVerifier verifier;
        QString directory = updateDirForCurrent();
        QString executable = runningExecutable();
        MacTools tools = MacTools::system();
        HttpTransport transport;              // tests only: a CA of their own
        Installer::Pace pace;                 // the download's overall deadline
        bool canInstall = canReplaceItself(); // false: tell about new versions, never install
        std::function<void()> quit;           // default: end the application with exit code 0
        // false: install() leaves checkAtLaunch() to the caller (start-up runs it once the
        // window's first frame is shown, so that setting up HTTPS does not hold that frame back)
        bool checkAtLaunch = true;
    };

    explicit Updater(Options options, QObject *parent = nullptr);
    ~Updater() override;

    // Creates the updater, makes it the current one (update layer, menu, UpdateChannel) and
    // starts the launch check without waiting.
    static Updater *install();
    static Updater *install(Options options);
    static Updater *current();

    static QString defaultManifestAddress();
    static QString updateDirForCurrent();
    static QString runningExecutable();

    const AppIdentity &appIdentity() const { return _options.identity; }
    const QString &manifestAddress() const { return _options.manifestAddress; }
    const QString &directory() const { return _options.directory; }
    const QString &executable() const { return _options.executable; }
    const UpdateDecision &decision() const { return _decision; }
    UpdatePhase phase() const { return _phase; }
    std::optional<double> progress() const { return _progress; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QString> &info() const { return _info; }
    bool dismissed() const { return _dismissed; }
    const std::optional<AppEntry> &entry() const { return _entry; }
    std::optional<qint64> serverMinimum() const { return _serverMinimum; }
    const std::optional<QString> &serverRefusal() const { return _serverRefusal; }
    const QSet<qint64> &lookedUp() const { return _lookedUp; }
    bool checking() const { return _checking; }
    std::optional<QString> locationProblem() const;
    // False where this copy cannot replace itself: the screens say how to get a new version.
    bool canInstall() const { return _options.canInstall; }
    // What the user does to get `release` where the app cannot install it itself.
    QString manualInstallText(const Release &release) const;
    QString manualInstallRequiredText() const;

    QCoro::Task<> checkAtLaunch();
    QCoro::Task<> checkNow();
    void later();
    void clearInfoAndError();
    QCoro::Task<> installNow();
    // Stops a running download; the updater returns to idle with nothing to report.
    void cancelDownload();
    void quit();
    void noteSignals(const ServerSignals &hints) override;

    // The manifest body; https only, time-outs, 1 MiB at most. Throws UpdateException.
    QCoro::Task<QString> _httpGet(QString address);

signals:
    void changed();

private:
    struct SetArgs {
        std::optional<UpdatePhase> phase;
        std::optional<double> progress;
        std::optional<QString> error;
        std::optional<QString> info;
        bool clearError = false;
        bool clearInfo = false;
    };
    void _set(const SetArgs &args);
    void _recompute();
    QCoro::Task<> _checkManifest(bool userInitiated);
    void _startSignalCheck();

    Options _options;
    UpdateDecision _decision;
    UpdatePhase _phase = UpdatePhase::Idle;
    std::optional<double> _progress;
    std::optional<QString> _error;
    std::optional<QString> _info;
    bool _dismissed = false;
    std::optional<AppEntry> _entry;
    std::optional<qint64> _serverMinimum;
    std::optional<QString> _serverRefusal;
    QSet<qint64> _lookedUp;
    bool _checking = false;
    bool _checkAgain = false;        // a build was announced while a check ran
    Installer *_installer = nullptr; // while an installation runs
    mutable std::optional<std::optional<QString>> _locationProblem; // per check; unset: not yet
};

// Progress text of a phase ("Downloading… 42%").
QString updateProgressText(UpdatePhase phase, std::optional<double> progress);

// Entries for the application menu, as plain data; the menu bar makes its own actions.
struct UpdateMenuItem {
    QString text;
    bool enabled = false;
    std::function<void()> action; // empty for a disabled entry
};
QList<UpdateMenuItem> updateMenuItems();

} // namespace corvane::update
