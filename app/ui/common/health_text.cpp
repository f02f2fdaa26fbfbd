/*
 * Two plain switches turn a health value into the word and the tone that show it; both list the
 * same three values and leave the rest to a default, so an unlisted value reads "Not known" in a
 * neutral tone.
 */
#include "ui/common/health_text.h"

namespace corvane::ui {

QString healthWord(care::Health health)
{
    switch (health) {
    case care::HEALTH_OK:
        return QStringLiteral("Working");
    case care::HEALTH_DEGRADED:
        return QStringLiteral("Having problems");
    case care::HEALTH_OFF_AIR:
        return QStringLiteral("Off air");
    default:
        return QStringLiteral("Not known");
    }
}

CorvaneTone healthTone(care::Health health)
{
    switch (health) {
    case care::HEALTH_OK:
        return CorvaneTone::Success;
    case care::HEALTH_DEGRADED:
        return CorvaneTone::Warning;
    case care::HEALTH_OFF_AIR:
        return CorvaneTone::Danger;
    default:
        return CorvaneTone::Neutral;
    }
}

} // namespace corvane::ui
