#pragma once

#include "app_identity.h"
#include "http_stream.h"
#include "mac_tools.h"
#include "manifest.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace corvane::update {

// The bundle that holds the executable ("/A/X.app/Contents/MacOS/X" -> "/A/X.app"), or none.
std::optional<QString> appPathFromExecutable(const QString &executable);
// None when the bundle can be replaced in place; otherwise the sentence that says why not.
std::optional<QString> installLocationProblem(const std::optional<QString> &appPath);
// macOS: HOME + "/Library/Application Support/" + bundle id + "/update"; elsewhere the XDG data
// home (XDG_DATA_HOME, else HOME + "/.local/share") + "/" + bundle id + "/update".
QString updateDirFor(const AppIdentity &identity);
// Whether this platform's copy can download a release and swap itself (a macOS bundle); where
// it cannot, the updater only tells the user about new versions.
bool canReplaceItself();

// Turns a release into a new bundle in place of the running one: download, unpack, check,
// then hand over to the helper script. Every failure is an UpdateException for the user.
class Installer {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // The whole download must end within max(floor, size / minBytesPerSecond) (scaled by
    // UpdateTiming), however the server paces its bytes.
    struct Pace {
        std::chrono::milliseconds floor = std::chrono::minutes(10);
        qint64 minBytesPerSecond = 32 * 1024;
    };
    static std::chrono::milliseconds downloadDeadline(qint64 size, const Pace &pace);

    Installer(const AppIdentity &identity, QString directory, MacTools tools = MacTools::system(),
              HttpTransport transport = {});

    QString previousDir() const { return _directory + QStringLiteral("/previous"); }
    QString stagingDir() const { return _directory + QStringLiteral("/staging"); }

    // Throws UpdateCancelled after cancel().
    QCoro::Task<QString> download(Release release, Progress progress);
    // Stops a running download (or the next one to start).
    void cancel();
    void setPace(Pace pace) { _pace = pace; }
    QCoro::Task<QString> unpack(QString archive);
    QCoro::Task<> check(QString bundle, AppEntry entry, Release release);
    // Writes helper.sh and starts it detached; the application must quit afterwards.
    QCoro::Task<> handOff(QString currentBundle, QString newBundle);

    static QString firstLine(const QByteArray &output);

private:
    QCoro::Task<QString> plist(QString infoPlist, QString key);

    AppIdentity _identity;
    QString _directory;
    MacTools _tools;
    HttpTransport _transport;
    Pace _pace;
    HttpStream *_stream = nullptr; // while a download runs
    bool _cancelled = false;
};

} // namespace corvane::update
