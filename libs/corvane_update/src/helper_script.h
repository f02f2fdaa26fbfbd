#pragma once

#include "mac_tools.h"

#include <QByteArray>

namespace corvane::update {

// The helper that swaps the bundles once the application has quit. Its only inputs are its
// arguments (process id, current bundle, new bundle, folder for the previous bundle, the
// opener, the log), always used quoted, never spliced into its text. The tool paths are
// written in; with the system's tools they are the plain macOS paths.
QByteArray helperScript(const MacTools &tools = MacTools::system());

// A word for sh: as it is when it needs no quoting, else in single quotes.
QString shellWord(const QString &text);

} // namespace corvane::update
