#pragma once

#include "app_identity.h"
#include "http_stream.h"
#include "mac_tools.h"
#include "manifest.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace corvane::update {

// The bundle that holds the executable ("/A/X.app/Contents/MacOS/X" -> "/A/X.app"), or none.
std::optional<QString> appPathFromExecutable(const QString &executable);
// None when the bundle can be replaced in place; otherwise the sentence that says why not.
std::optional<QString> installLocationProblem(const std::optional<QString> &appPath);
// HOME + "/Library/Application Support/" + bundle id + "/update".
QString updateDirFor(const AppIdentity &identity);

// Turns a release into a new bundle in place of the running one: download, unpack, check,
// then hand over to the helper script. Every failure is an UpdateException for the user.
class Installer {
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;

    Installer(const AppIdentity &identity, QString directory, MacTools tools = MacTools::system(),
              HttpTransport transport = {});

    QString previousDir() const { return _directory + QStringLiteral("/previous"); }
    QString stagingDir() const { return _directory + QStringLiteral("/staging"); }

    QCoro::Task<QString> download(Release release, Progress progress);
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
};

} // namespace corvane::update
