/*
 * Carries an update from its announcement to the point where the running app can be replaced. The
 * steps build on each other: download() yields the path of an archive whose size and SHA-256 match
 * the release, unpack() turns that into the path of a single bundle, check() compares that bundle
 * with the running app and the release, and handOff() starts the detached script that swaps the
 * bundles. They share one update folder, which holds the archive, the staging folder, the script
 * and its log. The free functions work out where the app lives and whether its folder allows a
 * swap.
 */
#include "installer.h"

#include "helper_script.h"
#include "update_timing.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace corvane::update {

using namespace std::chrono_literals;

namespace {

QString moveText()
{
    return QStringLiteral("Move %1 to Applications first, then open it from there.")
        .arg(AppIdentity::current().displayName);
}

// mkpath() also succeeds when the folder already exists, so this can be called before each use.
void ensureDir(const QString &path)
{
    if (!QDir().mkpath(path))
        throw UpdateException(QStringLiteral("The update folder %1 cannot be created.").arg(path));
}

} // namespace

// Searches from the end, so the innermost bundle wins. "/A/X.app/Contents/MacOS/X" splits into "",
// "A", "X.app", "Contents", "MacOS", "X"; the match is at index 2, and joining the first three
// parts gives "/A/X.app".
std::optional<QString> appPathFromExecutable(const QString &executable)
{
    const QStringList parts = executable.split(u'/');
    qsizetype a = -1;
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        if (parts[i].endsWith(QStringLiteral(".app"))) {
            a = i;
            break;
        }
    }
    // Only the last ".app" part is considered: it must be followed by "Contents" and at least one
    // more part, or the answer is none, even if an outer bundle would fit.
    if (a < 0 || a + 2 >= parts.size() || parts[a + 1] != QStringLiteral("Contents"))
        return std::nullopt;
    return parts.mid(0, a + 1).join(u'/');
}

std::optional<QString> installLocationProblem(const std::optional<QString> &appPath)
{
    if (!appPath) {
        return QStringLiteral(
                   "This copy of %1 is not running from an app bundle, so it cannot update itself.")
            .arg(AppIdentity::current().displayName);
    }
    // Mounted disk images appear under /Volumes, and macOS runs quarantined apps from a read-only
    // AppTranslocation path; in both cases a swap there would not update the user's real copy.
    if (appPath->startsWith(QStringLiteral("/Volumes/"))
        || appPath->contains(QStringLiteral("/AppTranslocation/")))
        return moveText();
    // The folder around the bundle is tested, not the bundle, because the swap creates and renames
    // entries in that folder.
    const QString folder = QFileInfo(*appPath).path();
    const QByteArray probe = QFile::encodeName(
        folder + QStringLiteral("/.corvane-update-probe-")
        + QString::number(QCoreApplication::applicationPid()));
    // A file of our own, created new: whatever already has the name (a leftover, a link planted
    // there) is removed as a name, never opened, so no write lands anywhere else.
    ::unlink(probe.constData());
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return moveText();
    // Three separate statements, so that the descriptor is closed and the probe removed even when
    // the write fails; joined with && the later calls would be skipped.
    const bool written = ::write(fd, "x", 1) == 1;
    const bool closed = ::close(fd) == 0;
    const bool removed = ::unlink(probe.constData()) == 0;
    if (!written || !closed || !removed)
        return moveText();
    return std::nullopt;
}

QString updateDirFor(const AppIdentity &identity)
{
    const QString home = qEnvironmentVariable("HOME");
#if defined(Q_OS_MACOS)
    return home + QStringLiteral("/Library/Application Support/") + identity.bundleId
           + QStringLiteral("/update");
#else
    // The XDG base directories: the data home, when set to an absolute path, else its default.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as empty text and fails this test just as a relative path does, so
    // both take the default.
    if (!dataHome.startsWith(u'/'))
        dataHome = home + QStringLiteral("/.local/share");
    return dataHome + u'/' + identity.bundleId + QStringLiteral("/update");
#endif
}

bool canReplaceItself()
{
#if defined(Q_OS_MACOS)
    return true;
#else
    return false; // no bundle to swap: the system's software installs new versions
#endif
}

Installer::Installer(const AppIdentity &identity, QString directory, MacTools tools,
                     HttpTransport transport)
    : _identity(identity)
    , _directory(std::move(directory))
    , _tools(std::move(tools))
    , _transport(std::move(transport))
{}

QString Installer::firstLine(const QByteArray &output)
{
    // Trimmed before the cut, so that leading blank lines do not give an empty message:
    // "\n\nfailed\nmore" yields "failed". Empty output yields empty text.
    QString text = QString::fromUtf8(output).trimmed(); // invalid bytes become U+FFFD
    const qsizetype lf = text.indexOf(u'\n');
    return lf < 0 ? text : text.left(lf);
}

QCoro::Task<QString> Installer::download(Release release, Progress progress)
{
    const QUrl url(release.zipUrl, QUrl::StrictMode);
    // Checked before anything is created on disk; plain http, or an address without a host, ends
    // here.
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        throw UpdateException(QStringLiteral("The update address is not a secure web address."));

    ensureDir(_directory);
    const QString archive
        = QStringLiteral("%1/%2-%3.zip").arg(_directory, _identity.appId).arg(release.build);
    // The data stays under the .part name until size and checksum agree, so the .zip name is only
    // given to a verified download. A .part left by a failure is removed when the same build is
    // downloaded again.
    const QString partial = archive + QStringLiteral(".part");
    QFile::remove(partial);

    const HttpTimeouts timeouts{UpdateTiming::scaled(15s), UpdateTiming::scaled(30s),
                                UpdateTiming::scaled(60s),
                                downloadDeadline(release.zipSize, _pace)};
    HttpStream stream(url, timeouts, QStringLiteral("server"), _transport);
    // Covers a cancel() that came before the stream existed: the flag is passed on, and the first
    // wait inside open() throws.
    if (_cancelled)
        stream.cancel();
    _stream = &stream;
    // The stream is a local, so the pointer must be cleared on every way out, exceptions included.
    // Declared after the stream, the guard runs before the stream is destroyed.
    const auto forget = qScopeGuard([this] { _stream = nullptr; });
    const int status = co_await stream.open();
    if (status != 200)
        throw UpdateException(QStringLiteral("The update server answered %1.").arg(status));

    qint64 total = 0;
    {
        // The block closes the file before it is read back for the checksum.
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw UpdateException(
                QStringLiteral("The update cannot be saved (%1).").arg(file.errorString()));
        for (;;) {
            const std::optional<QByteArray> chunk = co_await stream.next();
            if (!chunk)
                break;
            total += chunk->size();
            // Tested before the write, so the file never grows beyond the announced size, whatever
            // the server sends.
            if (total > release.zipSize)
                throw UpdateException(
                    QStringLiteral("The download is larger than announced; it was stopped."));
            if (file.write(*chunk) != chunk->size())
                throw UpdateException(
                    QStringLiteral("The update cannot be saved (%1).").arg(file.errorString()));
            if (progress)
                progress(total, release.zipSize);
        }
        // QFile buffers writes, so a full disk may only show up when the buffer is flushed.
        if (!file.flush())
            throw UpdateException(
                QStringLiteral("The update cannot be saved (%1).").arg(file.errorString()));
    }
    if (total != release.zipSize) {
        throw UpdateException(QStringLiteral("The download is incomplete (%1 of %2 bytes).")
                                  .arg(total)
                                  .arg(release.zipSize));
    }

    // Hashes the file as read back from disk rather than the chunks as they arrived, so damage
    // done while saving is caught too.
    QFile file(partial);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw UpdateException(
            QStringLiteral("The update cannot be read back (%1).").arg(file.errorString()));
    file.close();
    // toHex() gives lower-case digits and the comparison is exact, so the release's checksum must
    // be in lower case as well.
    if (QString::fromLatin1(hash.result().toHex()) != release.zipSha256) {
        QFile::remove(partial);
        throw UpdateException(
            QStringLiteral("The download does not match its checksum; it was discarded."));
    }
    // QFile::rename() does not overwrite an existing file, so an archive from an earlier download
    // has to go first.
    QFile::remove(archive);
    if (!QFile::rename(partial, archive))
        throw UpdateException(QStringLiteral("The update cannot be saved as %1.").arg(archive));
    co_return archive;
}

std::chrono::milliseconds Installer::downloadDeadline(qint64 size, const Pace &pace)
{
    // Whole seconds at the minimum rate, turned into milliseconds. With the default pace, 100 MiB
    // is 104857600 / 32768 = 3200 s, or 3200000 ms, which exceeds the 10 minute floor; 10 MiB
    // gives 320 s, so the floor applies. A rate of zero or less leaves only the floor, and avoids
    // a division by zero.
    const qint64 perSize = pace.minBytesPerSecond > 0 ? size / pace.minBytesPerSecond * 1000 : 0;
    return UpdateTiming::scaled(std::max(pace.floor, std::chrono::milliseconds(perSize)));
}

void Installer::cancel()
{
    // Kept as a flag as well, because there may be no stream yet. Only download() looks at it;
    // unpack(), check() and handOff() run to their end.
    _cancelled = true;
    if (_stream)
        _stream->cancel();
}

QCoro::Task<QString> Installer::unpack(QString archive)
{
    const QString staging = stagingDir();
    // Emptied first, or a bundle left by an earlier run would be counted together with the new one
    // below.
    QDir(staging).removeRecursively();
    ensureDir(staging);

    // Argument lists are built outside co_await: GCC mishandles braced lists inside it.
    const QStringList dittoArgs{QStringLiteral("-x"), QStringLiteral("-k"), archive, staging};
    const ToolResult ditto = co_await runTool(_tools.ditto, dittoArgs);
    // Also covers a tool that did not start: its exit code stays -1 and the start error takes the
    // place of its error output.
    if (ditto.exitCode != 0)
        throw UpdateException(QStringLiteral("The update could not be unpacked: ")
                              + firstLine(ditto.standardError));

    QStringList bundles;
    // Looks at the top level only. Hidden folders are included, so a second bundle with a dot name
    // still counts, while symbolic links are left out and cannot stand in for the app.
    const QFileInfoList entries = QDir(staging).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot
                                                              | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : entries) {
        if (info.filePath().endsWith(QStringLiteral(".app")))
            bundles.append(info.filePath());
    }
    if (bundles.size() != 1)
        throw UpdateException(QStringLiteral("The update does not contain exactly one app."));

    const QStringList xattrArgs{QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"),
                                bundles.first()};
    // The result is not examined, so a failure to remove the attribute does not stop the update.
    co_await runTool(_tools.xattr, xattrArgs);
    co_return bundles.first();
}

QCoro::Task<QString> Installer::plist(QString infoPlist, QString key)
{
    // The "-o -" pair sends the value to standard output; without it plutil would write to the
    // plist file itself. The trailing newline is trimmed below.
    const QStringList args{QStringLiteral("-extract"), key,
                           QStringLiteral("raw"),      QStringLiteral("-o"),
                           QStringLiteral("-"),        infoPlist};
    const ToolResult result = co_await runTool(_tools.plutil, args);
    if (result.exitCode != 0)
        throw UpdateException(QStringLiteral("The update has no %1.").arg(key));
    co_return QString::fromUtf8(result.standardOutput).trimmed();
}

// Throws at the first mismatch and returns nothing on success. The two plist comparisons come
// before the signature check, which has to read the whole bundle.
QCoro::Task<> Installer::check(QString bundle, AppEntry entry, Release release)
{
    const QString info = bundle + QStringLiteral("/Contents/Info.plist");
    // Keys as named locals, not temporaries inside the co_await (GCC 12 can destroy those twice).
    const QString identifierKey = QStringLiteral("CFBundleIdentifier");
    const QString versionKey = QStringLiteral("CFBundleVersion");
    const QString identifier = co_await plist(info, identifierKey);
    // The bundle's identifier must equal both the running app's and the manifest entry's, so an
    // entry for another app is refused even if its bundle matches that entry.
    if (identifier != _identity.bundleId || identifier != entry.bundleId) {
        throw UpdateException(QStringLiteral("The update is for another app (%1), not %2.")
                                  .arg(identifier, _identity.bundleId));
    }
    const QString build = co_await plist(info, versionKey);
    // Compared as text, so the plist must hold the plain decimal number: for build 10, neither
    // "010" nor "10.0" passes.
    if (build != QString::number(release.build)) {
        throw UpdateException(QStringLiteral("The update is build %1, not the announced build %2.")
                                  .arg(build)
                                  .arg(release.build));
    }
    // With --deep the nested code is verified too, not just the outer bundle.
    const QStringList codesignArgs{QStringLiteral("--verify"), QStringLiteral("--deep"),
                                   QStringLiteral("--strict"), bundle};
    const ToolResult codesign = co_await runTool(_tools.codesign, codesignArgs);
    if (codesign.exitCode != 0)
        throw UpdateException(QStringLiteral("The update failed its signature check: ")
                              + firstLine(codesign.standardError));
}

QCoro::Task<> Installer::handOff(QString currentBundle, QString newBundle)
{
    ensureDir(_directory);
    const QString script = _directory + QStringLiteral("/helper.sh");
    {
        // Removing the old script first means a new file is created instead of one being rewritten
        // in place. The block then closes it before chmod and the shell use it.
        QFile::remove(script);
        QFile file(script);
        const QByteArray text = helperScript(_tools);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(text) != text.size() || !file.flush())
            throw std::runtime_error(
                QStringLiteral("cannot write %1 (%2)").arg(script, file.errorString()).toStdString());
    }
    const QStringList chmodArgs{QStringLiteral("700"), script};
    co_await runTool(_tools.chmod, chmodArgs);

    // Detached: the helper outlives the application and its streams are not connected to it.
    QProcess helper;
    helper.setProgram(_tools.shell);
    // The order must match the script's positional parameters: after the script's own path come
    // PID, CUR, NEW, PREV, OPEN and LOG as $1 to $6.
    helper.setArguments({script, QString::number(QCoreApplication::applicationPid()), currentBundle,
                         newBundle, previousDir(), _tools.open,
                         _directory + QStringLiteral("/helper.log")});
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.setStandardErrorFile(QProcess::nullDevice());
    // Success means only that the shell was started. The script then waits up to 60 s for this
    // process to quit, and gives up without changes if it does not.
    if (!helper.startDetached()) {
        // Reported as "The update failed: ..."; the application stays open and usable.
        throw std::runtime_error(QStringLiteral("the update helper could not be started (%1)")
                                     .arg(helper.errorString())
                                     .toStdString());
    }
}

} // namespace corvane::update
