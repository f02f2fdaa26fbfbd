#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace corvane::ui {

// Opens a web address in the user's browser with the platform's opener ("open" on macOS,
// xdg-open elsewhere), started directly without a shell, input or terminal. Completes when the
// opener has finished; its result is ignored. Only http and https addresses are handed on: the
// opener would otherwise start whatever program a file path or another scheme names.
QCoro::Task<> openInBrowser(QString url);

// Whether openInBrowser hands `url` to the opener.
bool isBrowserUrl(const QString &url);

} // namespace corvane::ui
