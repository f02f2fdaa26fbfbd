#include "ui/common/open_in_browser.h"

#include <QProcess>
#include <QUrl>

#include <qcoro/qcoroprocess.h>

namespace corvane::ui {

namespace {

QString opener()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("/usr/bin/open");
#else
    return QStringLiteral("xdg-open");
#endif
}

} // namespace

bool isBrowserUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
           && (scheme == u"http" || scheme == u"https");
}

QCoro::Task<> openInBrowser(QString url)
{
    if (!isBrowserUrl(url))
        co_return;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The address is the opener's only argument; no shell sees it.
    process.start(opener(), {QUrl(url, QUrl::StrictMode).toString(QUrl::FullyEncoded)});
    // The awaitable wrapper is a named local: see the coroutine rules.
    auto awaitable = qCoro(process);
    const bool started = co_await awaitable.waitForStarted();
    if (!started)
        co_return;
    co_await awaitable.waitForFinished(-1);
}

} // namespace corvane::ui
