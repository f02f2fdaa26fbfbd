// The words and tones of a channel's or the connection's health, shared by the mosaic, the
// channel sheet and the connection page.
#pragma once

#include "api/records.h"
#include "theme/corvane_palette.h"

#include <QString>

namespace corvane::ui {

// "Working", "Having problems", "Off air"; anything else "Not known".
QString healthWord(care::Health health);
// success, warning, danger; anything else neutral.
CorvaneTone healthTone(care::Health health);

} // namespace corvane::ui
