#include "state/ticket_detail_controller.h"

#include "api/api_error.h"
#include "state/portal.h"
#include "state/portal_follower.h"

#include <QTimer>

#include <algorithm>

namespace corvane::state {

using api::ApiError;

TicketDetailController::TicketDetailController(Portal *portal, QString ticketId, QObject *parent)
    : QObject(parent)
    , _portal(portal)
    , _ticketId(std::move(ticketId))
    , _follower(new PortalFollower(portal, PortalFollower::Tickets, this))
{
    connect(_follower, &PortalFollower::changed, this, [this](const PortalChange &change) {
        if (change.whole || change.tickets.contains(_ticketId))
            checkList();
    });
}

TicketDetailController::~TicketDetailController()
{
    dispose();
}

void TicketDetailController::take(api::Shared<care::Ticket> ticket)
{
    // A reply that is older than the ticket on screen (a slow load overtaken by a change or by a
    // newer load) is dropped.
    if (!ticket || (_ticket && ticket->version() < _ticket->version()))
        return;
    _seenVersion = std::max<qint64>(_seenVersion, ticket->version());
    _ticket = std::move(ticket);
}

QCoro::Task<> TicketDetailController::load()
{
    if (_disposed || !_portal)
        co_return;
    const int generation = ++_generation;
    _loading = true;
    emit changed();
    QPointer<TicketDetailController> self(this);
    const QString id = _ticketId;
    try {
        auto ticket = co_await _portal->api()->getTicket(id);
        if (!alive(self) || generation != _generation)
            co_return; // gone, disposed, or a newer load won
        take(std::move(ticket));
        _error.reset();
    } catch (const std::exception &failure) {
        if (!alive(self) || generation != _generation)
            co_return;
        _error = ApiError::from(failure).message;
    }
    _loading = false;
    emit changed();
    checkList();
}

void TicketDetailController::checkList()
{
    if (_disposed || !_portal || !_ticket || _reloadPending)
        return;
    const api::Shared<care::Ticket> listed = _portal->ticketById(_ticketId);
    const qint64 listedVersion = std::max<qint64>(listed ? listed->version() : -1, _listedWhileBusy);
    // Never while a change runs: its reply brings the version it caused. A higher version listed
    // meanwhile is remembered, and loaded once the reply is in if the reply is older.
    if (_busy) {
        _listedWhileBusy = listedVersion;
        return;
    }
    _listedWhileBusy = -1;
    // Only a newer version than any seen reloads.
    if (listedVersion <= _seenVersion)
        return;
    _seenVersion = listedVersion;
    _reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        _reloadPending = false;
        if (!_disposed)
            load();
    });
}

QCoro::Task<> TicketDetailController::run(Action action, QString text)
{
    if (_disposed || !_portal || !_ticket || _busy)
        co_return;
    _busy = true;
    _error.reset();
    emit changed();
    QPointer<TicketDetailController> self(this);
    const api::Shared<care::Ticket> ticket = _ticket;
    try {
        api::Shared<care::Ticket> reply;
        if (action == Action::Comment) {
            reply = co_await _portal->comment(ticket, text);
        } else {
            const bool confirmed = action == Action::Confirm;
            reply = co_await _portal->confirm(ticket, confirmed, text);
        }
        if (!alive(self))
            co_return;
        take(std::move(reply));
        _note.clear();
    } catch (const std::exception &failure) {
        if (!alive(self))
            co_return;
        _error = ApiError::from(failure).message; // the note stays for another try
    }
    _busy = false;
    emit changed();
    checkList();
}

QCoro::Task<> TicketDetailController::sendNote()
{
    const QString text = _note.trimmed();
    if (text.isEmpty())
        co_return;
    const Action action = Action::Comment;
    co_await run(action, text);
}

QCoro::Task<> TicketDetailController::confirm(bool confirmed)
{
    const QString text = _note.trimmed();
    const Action action = confirmed ? Action::Confirm : Action::Reject;
    co_await run(action, text);
}

} // namespace corvane::state
