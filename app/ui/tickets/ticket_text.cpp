/*
 * Turns the fields of a ticket record into the words and colours shown to the user. The functions
 * keep no state and depend only on their argument; the full title builds on the short one, and
 * values without a case of their own fall back to a neutral wording.
 */
#include "ui/tickets/ticket_text.h"

namespace corvane::ui {

QString ticketStateLabel(care::TicketState state)
{
    switch (state) {
    case care::TICKET_STATE_ACKNOWLEDGED:
        return QStringLiteral("Received by Corvane");
    case care::TICKET_STATE_IN_PROGRESS:
        return QStringLiteral("In progress");
    case care::TICKET_STATE_WAITING_FOR_TENANT:
        return QStringLiteral("Waiting for you");
    case care::TICKET_STATE_RESOLVED:
        return QStringLiteral("Resolved");
    case care::TICKET_STATE_NOT_RESOLVED:
        return QStringLiteral("Not resolved");
    default:
        return QStringLiteral("New");
    }
}

// The default matches the one in ticketStateLabel(), so a state that reads "New" is also neutral
// in colour. A new state needs a case in both.
CorvaneTone ticketStateTone(care::TicketState state)
{
    switch (state) {
    case care::TICKET_STATE_ACKNOWLEDGED:
    case care::TICKET_STATE_IN_PROGRESS:
        return CorvaneTone::Accent;
    case care::TICKET_STATE_WAITING_FOR_TENANT:
        return CorvaneTone::Warning;
    case care::TICKET_STATE_RESOLVED:
        return CorvaneTone::Success;
    case care::TICKET_STATE_NOT_RESOLVED:
        return CorvaneTone::Danger;
    default:
        return CorvaneTone::Neutral;
    }
}

bool ticketClosed(const care::Ticket &ticket)
{
    return ticket.state() == care::TICKET_STATE_RESOLVED
           || ticket.state() == care::TICKET_STATE_NOT_RESOLVED;
}

QString ticketTitle(const care::Ticket &ticket)
{
    // A channel ticket without a name falls through to the subject, or to "Other" if that is empty
    // too. A number below 1 is left out, so number 0 with "Channel A" gives just "Channel A".
    if (ticket.topic() == care::TICKET_TOPIC_CHANNEL && !ticket.channel_name().empty()) {
        const QString name = QString::fromStdString(ticket.channel_name());
        return ticket.channel_number() >= 1 ? QString::number(ticket.channel_number()) + u' ' + name
                                            : name;
    }
    if (ticket.topic() == care::TICKET_TOPIC_CONNECTION)
        return QStringLiteral("Your connection");
    return ticket.subject().empty() ? QStringLiteral("Other")
                                    : QString::fromStdString(ticket.subject());
}

QString ticketFullTitle(const care::Ticket &ticket)
{
    const QString title = ticketTitle(ticket);
    const QString subject = QString::fromStdString(ticket.subject());
    // A ticket titled by its subject already (no channel name) does not repeat it.
    if (subject.isEmpty() || ticket.topic() == care::TICKET_TOPIC_OTHER || title == subject)
        return title;
    return title + QStringLiteral(": ") + subject;
}

QString ticketSourceText(const care::Ticket &ticket)
{
    return ticket.source() == care::TICKET_SOURCE_DOCTOR ? QStringLiteral("Corvane, automatic")
                                                         : QStringLiteral("You");
}

} // namespace corvane::ui
