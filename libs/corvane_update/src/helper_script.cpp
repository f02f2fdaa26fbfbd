/*
 * Builds the sh script that puts a new application bundle in place of the current one after the
 * app has quit. A fixed text gets two tool paths filled in; everything else reaches the script as
 * arguments. When run, it waits for the process to end, copies the new bundle beside the old one,
 * swaps them by two renames and opens the result. A failure before the first rename leaves the
 * current bundle where it was, and a failure of the second moves it back.
 */
#include "helper_script.h"

#include <QRegularExpression>

namespace corvane::update {
namespace {

// The copy of the new bundle sits next to the current one until the swap, so an interrupted
// copy never leaves the application's path empty; the swap is two renames in one folder.
const char kTemplate[] = R"SH(#!/bin/sh
# Corvane in-app update helper. See libs/corvane_update/src/helper_script.cpp.
PID="$1"; CUR="$2"; NEW="$3"; PREV="$4"; OPEN="${5:-/usr/bin/open}"; LOG="${6:-/dev/null}"
# A log that cannot be opened must not stop the update: carry on without one.
command exec >>"$LOG" 2>&1 || exec >/dev/null 2>&1
echo "== $(date) helper start pid=$PID cur=$CUR new=$NEW"
NAME=$(basename "$CUR")
DIR=$(dirname "$CUR")
STAGE="$DIR/.$NAME.update-new"
OLD="$DIR/.$NAME.update-old"

# 1. Wait for the app to quit (60 s at most); if it does not, change nothing.
i=0
while kill -0 "$PID" 2>/dev/null; do
  i=$((i + 1))
  if [ "$i" -gt 600 ]; then echo "app still running after 60 s; nothing changed"; exit 2; fi
  sleep 0.1
done

# 2. Copy the new app next to the current one; the current one stays in place meanwhile.
mkdir -p "$PREV" || { echo "cannot create $PREV"; "$OPEN" "$CUR"; exit 1; }
rm -rf "$STAGE" "$OLD"
if [ -e "$STAGE" ] || [ -e "$OLD" ]; then
  echo "cannot clear an earlier run's leftovers beside the app; nothing changed"
  "$OPEN" "$CUR"
  exit 1
fi

# Only what this run moved aside is ever put back.
MOVED=0
restore() {
  echo "restoring the previous app: $1"
  rm -rf "$STAGE"
  if [ "$MOVED" = 1 ]; then
    rm -rf "$CUR"
    mv "$OLD" "$CUR"
  fi
  "$OPEN" "$CUR"
  exit 1
}

@DITTO@ "$NEW" "$STAGE" || restore "ditto failed"
[ -f "$STAGE/Contents/Info.plist" ] || restore "the copy has no Info.plist"
@XATTR@ -dr com.apple.quarantine "$STAGE" 2>/dev/null

# 3. Swap: move the current app aside, then the copy into its place.
if ! mv "$CUR" "$OLD"; then
  echo "cannot move the current app; nothing changed"
  rm -rf "$STAGE" "$OLD" 2>/dev/null
  "$OPEN" "$CUR"
  exit 1
fi
MOVED=1
mv "$STAGE" "$CUR" || restore "cannot move the new app into place"

# 4. Keep the replaced app, clean up and start the new app.
rm -rf "$PREV/$NAME"
mv "$OLD" "$PREV/$NAME" || { echo "cannot keep the previous app in $PREV"; rm -rf "$PREV/$NAME" "$OLD"; }
rm -rf "$NEW"
echo "swapped; opening"
"$OPEN" "$CUR"
echo "== done"
)SH";

} // namespace

QString shellWord(const QString &text)
{
    // The pattern needs at least one character, so empty text is quoted as '' and still counts as
    // a word. A path such as /usr/bin/ditto matches and stays bare, while one with a space does
    // not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    // A single-quoted sh string cannot contain a single quote, so each one closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QByteArray helperScript(const MacTools &tools)
{
    QString text = QString::fromUtf8(kTemplate);
    // The markers stand unquoted in the template, so each replacement must bring its own quotes.
    text.replace(QStringLiteral("@DITTO@"), shellWord(tools.ditto));
    text.replace(QStringLiteral("@XATTR@"), shellWord(tools.xattr));
    return text.toUtf8();
}

} // namespace corvane::update
