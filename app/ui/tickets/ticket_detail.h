// One ticket in full beside the tickets table: its state, what it is about, its history, how it
// was resolved, the confirmation of a resolved ticket and a note to the operator. One detail
// shows one ticket; choosing another ticket makes a new detail.
#pragma once

#include <QPointer>
#include <QWidget>

class CorvaneBadge;
class CorvaneBanner;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneLabel;
class CorvaneTextField;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace corvane::state {
class Portal;
class TicketDetailController;
} // namespace corvane::state

namespace corvane::ui {

class Panel;
class SectionTitle;
class TicketEventRow;

class TicketDetail : public QWidget {
    Q_OBJECT
public:
    // Starts loading the ticket at once.
    TicketDetail(state::Portal *portal, const QString &ticketId, QWidget *parent = nullptr);
    ~TicketDetail() override;

    QString ticketId() const;
    state::TicketDetailController *controller() const { return _controller; }

private:
    void buildPlaceholders();
    void buildHead(QVBoxLayout *column);
    void buildHistory(QVBoxLayout *column);
    void buildConfirm(QVBoxLayout *column);
    void buildNote(QVBoxLayout *column);
    void buildScroll(QWidget *content);
    void rebuild();
    void rebuildEvents();

    state::TicketDetailController *_controller;

    QStackedWidget *_stack;
    CorvaneEmpty *_loading;
    QWidget *_failed;
    CorvaneBanner *_loadError;
    QScrollArea *_scroll;
    CorvaneLabel *_id;
    CorvaneBadge *_state;
    CorvaneLabel *_title;
    CorvaneLabel *_source;
    CorvaneLabel *_description;
    CorvaneBanner *_waiting;
    SectionTitle *_resolutionTitle;
    Panel *_resolution;
    CorvaneLabel *_resolutionText;
    CorvaneLabel *_noEvents;
    QVBoxLayout *_eventsLayout;
    QList<TicketEventRow *> _events;
    QWidget *_confirm;
    CorvaneButton *_yes;
    CorvaneButton *_no;
    QWidget *_noteSection;
    CorvaneTextField *_note;
    CorvaneButton *_send;
    CorvaneBanner *_error;
};

} // namespace corvane::ui
