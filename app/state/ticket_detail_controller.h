// One ticket in full, for the ticket detail: the load by id, the reload when the live list shows a
// newer version, and the changes (a note, the confirmation of a resolved ticket), each sent with
// the version on screen.
#pragma once

#include "api/records.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane::state {

class Portal;
class PortalFollower;

class TicketDetailController : public QObject {
    Q_OBJECT
public:
    TicketDetailController(Portal *portal, QString ticketId, QObject *parent = nullptr);
    ~TicketDetailController() override;

    const QString &ticketId() const { return _ticketId; }
    // The full ticket last loaded or returned by a change; none before the first load.
    const api::Shared<care::Ticket> &ticket() const { return _ticket; }
    const std::optional<QString> &error() const { return _error; }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    // The highest version taken over so far; -1 at first. Only a higher one in the list reloads.
    qint64 seenVersion() const { return _seenVersion; }
    // The note being written; it survives reloads and is emptied after a successful change.
    const QString &note() const { return _note; }
    void setNote(const QString &note) { _note = note; } // the field's own text; nobody is told

    QCoro::Task<> load();
    // "Send": the trimmed note; nothing happens when it is empty.
    QCoro::Task<> sendNote();
    // "Yes, it is fixed" / "No, still a problem", with the trimmed note (may be empty).
    QCoro::Task<> confirm(bool confirmed);
    void dispose() { _disposed = true; } // late results change nothing after this

signals:
    void changed();

private:
    enum class Action { Comment, Confirm, Reject };
    QCoro::Task<> run(Action action, QString text);
    void checkList();
    void take(api::Shared<care::Ticket> ticket);
    static bool alive(const QPointer<TicketDetailController> &self)
    {
        return self && !self->_disposed;
    }

    QPointer<Portal> _portal;
    QString _ticketId;
    PortalFollower *_follower; // tells when this ticket or the whole list moved
    api::Shared<care::Ticket> _ticket;
    std::optional<QString> _error;
    QString _note;
    qint64 _seenVersion = -1;
    qint64 _listedWhileBusy = -1; // the highest version the list showed while a change ran
    bool _loading = false;
    bool _busy = false;
    bool _reloadPending = false;
    bool _disposed = false;
    int _generation = 0;
};

} // namespace corvane::state
