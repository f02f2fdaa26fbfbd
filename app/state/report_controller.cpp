/*
 * Sends one report through the portal and turns the answer into text to show. send() notes which
 * ticket is already open before it asks for one, and doneText() compares that id with the returned
 * one. Success fills _done, which blocks further sends; failure fills _error and leaves a retry
 * possible.
 */
#include "state/report_controller.h"

#include "api/api_error.h"
#include "state/portal.h"

namespace corvane::state {

namespace {

// An unspecified state counts as open here, so knownTicketId() rules it out separately.
bool isOpen(care::TicketState state)
{
    return state != care::TICKET_STATE_RESOLVED && state != care::TICKET_STATE_NOT_RESOLVED;
}

} // namespace

ReportController::ReportController(Portal *portal, care::TicketTopic topic,
                                   api::Shared<care::Channel> channel, QObject *parent)
    : QObject(parent)
    , _portal(portal)
    , _topic(topic)
    , _channel(std::move(channel))
{}

ReportController::~ReportController()
{
    dispose();
}

QString ReportController::knownTicketId() const
{
    if (_topic == care::TICKET_TOPIC_CHANNEL)
        return _channel ? QString::fromStdString(_channel->open_ticket_id()) : QString();
    // send() has tested _portal before this runs; the first match in list order wins.
    for (const auto &ticket : _portal->tickets()) {
        if (ticket->topic() == care::TICKET_TOPIC_CONNECTION
            && ticket->state() != care::TICKET_STATE_UNSPECIFIED && isOpen(ticket->state()))
            return QString::fromStdString(ticket->id());
    }
    return {};
}

QString ReportController::doneText(const QString &ticketId, const QString &knownId)
{
    // With "T1" known, a returned "T1" reads as added and "T2" as created; with none known, it
    // reads as created.
    if (!knownId.isEmpty() && ticketId == knownId)
        return QStringLiteral("A ticket is already open (") + ticketId
               + QStringLiteral("). Your report was added to it. You can follow it in Tickets.");
    return QStringLiteral("Ticket ") + ticketId
           + QStringLiteral(" created. You can follow it in Tickets.");
}

QCoro::Task<> ReportController::send(QString subject, QString text)
{
    if (_busy || _done || _disposed || !_portal)
        co_return;
    const int generation = ++_generation;
    _busy = true;
    _error.reset();
    emit changed();
    // Taken before the request, since afterwards the new ticket could be found here and pass for
    // an older one.
    const QString known = knownTicketId();
    const QString channelId = _channel ? QString::fromStdString(_channel->id()) : QString();
    const QString description = text.trimmed(); // named locals: see the coroutine rules
    const care::TicketTopic topic = _topic;
    QPointer<ReportController> self(this);
    try {
        const api::Shared<care::Ticket> ticket = co_await _portal->createTicket(topic, channelId,
                                                                                description,
                                                                                subject);
        // The controller may be destroyed during the wait, so self is tested before any member is
        // read.
        if (!alive(self) || generation != _generation)
            co_return;
        _done = doneText(QString::fromStdString(ticket->id()), known);
    } catch (const std::exception &failure) {
        if (!alive(self) || generation != _generation)
            co_return;
        _error = api::ApiError::from(failure).message;
    }
    _busy = false;
    emit changed();
}

} // namespace corvane::state
