// The words of tickets shared by the tickets table and the detail: state labels and tones, the
// title of a ticket and who opened it.
#pragma once

#include "api/records.h"
#include "theme/corvane_palette.h"

#include <QString>

namespace corvane::ui {

// "New", "Received by Corvane", "In progress", "Waiting for you", "Resolved", "Not resolved";
// an unknown state reads "New".
QString ticketStateLabel(care::TicketState state);
CorvaneTone ticketStateTone(care::TicketState state);
// Resolved or not resolved.
bool ticketClosed(const care::Ticket &ticket);
// "12 Channel A" for a channel, "Your connection" for the connection, else the subject or "Other".
QString ticketTitle(const care::Ticket &ticket);
// The title followed by ": " and the subject (a channel or connection ticket with a subject).
QString ticketFullTitle(const care::Ticket &ticket);
// "Corvane, automatic" for what the operator's monitoring opened, else "You".
QString ticketSourceText(const care::Ticket &ticket);

} // namespace corvane::ui
