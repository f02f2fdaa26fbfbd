// The form in which typed text and searched names are compared: what a person types matches a
// name whatever its letter case and accents.
#pragma once

#include <QString>

namespace corvane::state {

// Lower case, accents and surrounding spaces taken off: "  Télé " gives "tele".
QString foldForSearch(const QString &text);

} // namespace corvane::state
