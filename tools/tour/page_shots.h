// Pages shown on their own, each over a development server of its own as the tests build them:
// states the walk through the app does not reach (each kind of tile, a channel's sheet and report,
// a burst of events, the report form, resolved tickets, the assistant's starters).
#pragma once

#include <QString>

// Writes the pages' PNGs, named `<state>-<suffix>.png`, into `dir`; false if one failed.
bool tourPages(const QString &dir, const QString &suffix);
