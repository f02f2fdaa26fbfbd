/*
 * Moves the window between sections and keeps the argument meant for the target page. The setters
 * here store first and emit changed() last, even when the values are the same as before, so slots
 * read the new state.
 */
#include "state/navigation.h"

namespace corvane::state {

void Navigation::go(Section section, std::optional<care::Health> health,
                    std::optional<QString> ticketId)
{
    _section = section;
    // Mosaic without a health clears the filter, while going to News leaves both the filter and a
    // stored ticket for a later visit.
    if (section == Section::Mosaic)
        _health = health;
    if (section == Section::Tickets)
        _ticketId = std::move(ticketId);
    emit changed();
}

void Navigation::reset()
{
    _section = Section::Mosaic;
    _health.reset();
    _ticketId.reset();
    emit changed();
}

void Navigation::clearHealth()
{
    _health.reset();
    emit changed();
}

QString Navigation::sectionName(Section section)
{
    switch (section) {
    case Section::Mosaic:
        return QStringLiteral("mosaic");
    case Section::Bundles:
        return QStringLiteral("bundles");
    case Section::Analytics:
        return QStringLiteral("analytics");
    case Section::Activations:
        return QStringLiteral("activations");
    case Section::News:
        return QStringLiteral("news");
    case Section::Ai:
        return QStringLiteral("ai");
    case Section::Status:
        return QStringLiteral("status");
    case Section::Tickets:
        return QStringLiteral("tickets");
    case Section::Configuration:
        return QStringLiteral("configuration");
    }
    return {};
}

} // namespace corvane::state
