// The short form that reports a problem with one channel or with the connection as a ticket:
// what is wrong from a fixed list, an optional text, then whether a new ticket was opened or the
// report joined one that was already open.
#pragma once

#include "api/records.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CorvaneBanner;
class CorvaneButton;
class CorvaneTextField;
class QVBoxLayout;

namespace corvane::state {
class Navigation;
class Portal;
class ReportController;
} // namespace corvane::state

namespace corvane::ui {

class ReportChoice;

class ReportForm : public QWidget {
    Q_OBJECT
public:
    // `channel` for a channel report, none otherwise. `onOpenTickets` runs before the form sends
    // the window to the Tickets section (a host sheet closes itself there); both it and
    // `navigation` may be absent.
    ReportForm(state::Portal *portal, state::Navigation *navigation, care::TicketTopic topic,
               api::Shared<care::Channel> channel, std::function<void()> onOpenTickets = {},
               QWidget *parent = nullptr);

    // A newer record of the channel (its open ticket decides what "already open" means).
    void setChannel(api::Shared<care::Channel> channel);

    // The choices of a topic, in order; the first is chosen at first.
    static QStringList choicesFor(care::TicketTopic topic);

    QString choice() const { return _choice; }
    bool isBusy() const;
    const std::optional<QString> &error() const;
    const std::optional<QString> &done() const;
    state::ReportController *controller() const { return _controller; }

private:
    void buildChoices(QVBoxLayout *form, care::TicketTopic topic);
    void buildForm();
    void buildDone();
    void choose(const QString &choice);
    void rebuild();
    void send();
    void openTickets();

    state::ReportController *_controller;
    QPointer<state::Navigation> _navigation;
    std::function<void()> _onOpenTickets;

    QString _choice; // what the person picked: view state, sent as the ticket's subject

    QWidget *_form;
    QList<ReportChoice *> _rows;
    CorvaneTextField *_text;
    CorvaneBanner *_errorBanner;
    CorvaneButton *_send;
    QWidget *_doneView;
    CorvaneBanner *_doneBanner;
};

} // namespace corvane::ui
