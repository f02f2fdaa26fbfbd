// The write behind the report form: one problem report sent as a ticket about a channel or the
// connection, then whether the service opened a new ticket or added the report to one already
// open.
#pragma once

#include "api/records.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane::state {

class Portal;

class ReportController : public QObject {
    Q_OBJECT
public:
    // `channel` for a channel report, none otherwise.
    ReportController(Portal *portal, care::TicketTopic topic, api::Shared<care::Channel> channel,
                     QObject *parent = nullptr);
    ~ReportController() override;

    // A newer record of the channel (its open ticket decides what "already open" means).
    void setChannel(api::Shared<care::Channel> channel) { _channel = std::move(channel); }

    care::TicketTopic topic() const { return _topic; }
    bool busy() const { return _busy; }
    // Why the last send failed; cleared by the next one.
    const std::optional<QString> &error() const { return _error; }
    // What became of the report once sent; nothing more is sent after it.
    const std::optional<QString> &done() const { return _done; }

    // Sends `subject` (the chosen problem) with the trimmed `text`; does nothing while a send
    // runs or once one succeeded.
    QCoro::Task<> send(QString subject, QString text);
    void dispose() { _disposed = true; } // late results change nothing after this

signals:
    void changed();

private:
    static bool alive(const QPointer<ReportController> &self) { return self && !self->_disposed; }
    // The open ticket the service would add this report to; empty when none is known.
    QString knownTicketId() const;
    static QString doneText(const QString &ticketId, const QString &knownId);

    QPointer<Portal> _portal;
    care::TicketTopic _topic;
    api::Shared<care::Channel> _channel;
    std::optional<QString> _error;
    std::optional<QString> _done;
    bool _busy = false;
    bool _disposed = false;
    int _generation = 0;
};

} // namespace corvane::state
