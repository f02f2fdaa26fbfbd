/*
 * Shows one ticket as a scrolling column and lets the user answer it. The widgets are built once
 * in the constructor; after that rebuild() copies the controller's ticket, note, error and busy
 * flag into them whenever the controller signals a change. Clicks and typing go the other way,
 * straight to the controller, and come back on screen through the same signal. A stack switches
 * between a loading page, a page for a failed load and the ticket itself, while the history rows
 * are kept and refilled instead of being made anew.
 */
#include "ui/tickets/ticket_detail.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_dot.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "state/app_link.h"
#include "state/portal.h"
#include "state/ticket_detail_controller.h"
#include "theme/corvane_style.h"
#include "ui/common/copy_link.h"
#include "ui/common/page_frame.h"
#include "ui/common/text_format.h"
#include "ui/tickets/ticket_text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kDot = 8;
constexpr int kDotGap = 8;
constexpr int kBadgeGap = 10;
constexpr int kButtonGap = 8;
constexpr int kColumnGap = 8;
constexpr int kResolutionPadding = 14;
const QString kSeparator = QStringLiteral("  ·  ");

// The label is returned without a parent; the caller has to put it into a layout or container that
// takes ownership. Its text can be selected with the mouse, so users can copy what was written.
CorvaneLabel *wrapping(CorvaneTextStyle style)
{
    auto *label = new CorvaneLabel({}, style);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// One entry of the history: who, when and to which state, then what was written.
class TicketEventRow : public QWidget {
public:
    explicit TicketEventRow(QWidget *parent = nullptr)
        : QWidget(parent)
        , _meta(new CorvaneLabel({}, CorvaneTextStyle::Caption))
        , _text(wrapping(CorvaneTextStyle::Body))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kDotGap);
        auto *dotColumn = new QVBoxLayout;
        // The top margin centres the dot on the caption line: with a hint height of 16 it is (16 -
        // 8) / 2 = 4. The stretch below keeps the dot there however many lines the text wraps to.
        dotColumn->setContentsMargins(0, (_meta->sizeHint().height() - kDot) / 2, 0, 0);
        dotColumn->addWidget(new CorvaneDot(kDot, CorvaneTone::Accent));
        dotColumn->addStretch(1);
        row->addLayout(dotColumn);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        texts->addWidget(_meta);
        texts->addWidget(_text);
        row->addLayout(texts, 1);
    }

    void setEvent(const care::TicketEvent &event)
    {
        QString meta = QString::fromStdString(event.author());
        // The time and the state are optional parts, each bringing its own separator, so a missing
        // one leaves no stray dot. An unset time is passed as a null pointer, not as the field's
        // default value.
        if (const auto at = tsTime(event.has_at() ? &event.at() : nullptr))
            meta += kSeparator + whenText(*at);
        // Without this test an event that carries no state would read "New", the fallback of
        // ticketStateLabel().
        if (event.state() != care::TICKET_STATE_UNSPECIFIED)
            meta += kSeparator + ticketStateLabel(event.state());
        _meta->setText(meta);
        _text->setText(QString::fromStdString(event.text()));
        // Hiding the empty label also removes its line and the spacing above it, leaving just the
        // caption.
        _text->setVisible(!event.text().empty());
        setAccessibleName(meta);
    }

private:
    CorvaneLabel *_meta;
    CorvaneLabel *_text;
};

// The initialiser list creates most widgets without a parent; they get one as the build methods
// add them to layouts, the stack or the scroll area. The build methods must run before the first
// rebuild(), which writes to all these widgets, including _resolution, which buildHistory()
// creates.
TicketDetail::TicketDetail(state::Portal *portal, const QString &ticketId, QWidget *parent)
    : QWidget(parent)
    , _controller(new state::TicketDetailController(portal, ticketId, this))
    , _stack(new QStackedWidget)
    , _loading(new CorvaneEmpty(QStringLiteral("Loading…"), true))
    , _failed(new QWidget)
    , _loadError(new CorvaneBanner({}, CorvaneTone::Danger))
    , _scroll(new QScrollArea)
    , _id(new CorvaneLabel({}, CorvaneTextStyle::Headline))
    , _state(new CorvaneBadge)
    , _title(wrapping(CorvaneTextStyle::BodySemibold))
    , _source(new CorvaneLabel({}, CorvaneTextStyle::Caption))
    , _description(wrapping(CorvaneTextStyle::Body))
    , _waiting(
          new CorvaneBanner(QStringLiteral("Corvane is waiting for your answer. Write it below."),
                            CorvaneTone::Warning))
    , _resolutionTitle(new SectionTitle(QStringLiteral("How it was resolved")))
    , _resolutionText(wrapping(CorvaneTextStyle::Body))
    , _noEvents(new CorvaneLabel(QStringLiteral("Nothing yet."), CorvaneTextStyle::Secondary))
    , _eventsLayout(new QVBoxLayout)
    , _confirm(new QWidget)
    , _yes(new CorvaneButton(QStringLiteral("Yes, it is fixed"), CorvaneButtonKind::Primary))
    , _no(new CorvaneButton(QStringLiteral("No, still a problem"), CorvaneButtonKind::Secondary))
    , _noteSection(new QWidget)
    , _note(new CorvaneTextField)
    , _send(new CorvaneButton(QStringLiteral("Send"), CorvaneButtonKind::Secondary))
    , _error(new CorvaneBanner({}, CorvaneTone::Danger))
{
    setObjectName(QStringLiteral("ticket-detail"));
    setAccessibleName(QStringLiteral("Ticket ") + ticketId);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);
    buildPlaceholders();

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(kColumnGap);
    buildHead(column);
    buildHistory(column);
    buildConfirm(column);
    buildNote(column);
    _error->setObjectName(QStringLiteral("td-error"));
    column->addWidget(_error);
    column->addStretch(1);
    buildScroll(content);

    // The connection comes before load(), so that a change signalled during that call is not
    // missed. The direct rebuild() in between puts the page into a state that matches the
    // controller before the load begins.
    connect(_controller, &state::TicketDetailController::changed, this, &TicketDetail::rebuild);
    rebuild();
    _controller->load();
}

// _loading is added first and so becomes the stack's initial page. The stretch under the failure
// banner keeps it at the top instead of letting it fill the page.
void TicketDetail::buildPlaceholders()
{
    _loading->setObjectName(QStringLiteral("td-loading"));
    _stack->addWidget(_loading);
    auto *failed = new QVBoxLayout(_failed);
    failed->setContentsMargins(0, 0, 0, 0);
    _loadError->setObjectName(QStringLiteral("td-load-error"));
    failed->addWidget(_loadError);
    failed->addStretch(1);
    _stack->addWidget(_failed);
}

void TicketDetail::buildHead(QVBoxLayout *column)
{
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(kBadgeGap);
    _id->setObjectName(QStringLiteral("td-id"));
    _id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(_id, 0, Qt::AlignVCenter);
    _state->setObjectName(QStringLiteral("td-state"));
    head->addWidget(_state, 0, Qt::AlignVCenter);
    head->addStretch(1);
    const QString id = _controller->ticketId();
    // The lambda holds its own copy of the id and not this widget. The link is built at the time
    // of the click; for an id that yields no link the button is disabled below, and the lambda
    // would return an empty string.
    auto *copyLink = createCopyLinkButton(QStringLiteral("td-copy-link"), [id] {
        const auto link = state::AppLink::ticket(id);
        return link ? link->toString() : QString();
    });
    copyLink->setEnabled(state::AppLink::ticket(id).has_value());
    head->addWidget(copyLink, 0, Qt::AlignVCenter);
    column->addLayout(head);
    _title->setObjectName(QStringLiteral("td-title"));
    column->addWidget(_title);
    _source->setObjectName(QStringLiteral("td-source"));
    column->addWidget(_source);
    _description->setObjectName(QStringLiteral("td-description"));
    column->addWidget(_description);
    _waiting->setObjectName(QStringLiteral("td-waiting"));
    column->addWidget(_waiting);
}

void TicketDetail::buildHistory(QVBoxLayout *column)
{
    column->addWidget(_resolutionTitle);
    // The panel wraps the label that rebuild() fills, so title and panel are shown or hidden
    // together while the text is set on the label inside.
    _resolution = new Panel(_resolutionText, QMargins(kResolutionPadding, kResolutionPadding,
                                                      kResolutionPadding, kResolutionPadding));
    _resolution->setObjectName(QStringLiteral("td-resolution"));
    column->addWidget(_resolution);

    column->addWidget(new SectionTitle(QStringLiteral("What happened")));
    _noEvents->setObjectName(QStringLiteral("td-no-events"));
    column->addWidget(_noEvents);
    _eventsLayout->setContentsMargins(0, 0, 0, 0);
    _eventsLayout->setSpacing(10);
    column->addLayout(_eventsLayout);
}

// Question and buttons sit in one container, so rebuild() shows or hides them with a single call.
// Both buttons lead to the same controller method and differ only in the answer passed.
void TicketDetail::buildConfirm(QVBoxLayout *column)
{
    auto *confirm = new QVBoxLayout(_confirm);
    confirm->setContentsMargins(0, 0, 0, 0);
    confirm->setSpacing(0);
    confirm->addWidget(new SectionTitle(QStringLiteral("Is it fixed for you?")));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(kButtonGap);
    _yes->setObjectName(QStringLiteral("td-yes"));
    _no->setObjectName(QStringLiteral("td-no"));
    buttons->addWidget(_yes);
    buttons->addWidget(_no);
    buttons->addStretch(1);
    confirm->addLayout(buttons);
    column->addWidget(_confirm);
    connect(_yes, &QAbstractButton::clicked, this, [this] { _controller->confirm(true); });
    connect(_no, &QAbstractButton::clicked, this, [this] { _controller->confirm(false); });
}

void TicketDetail::buildNote(QVBoxLayout *column)
{
    auto *note = new QVBoxLayout(_noteSection);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(0);
    note->addWidget(new SectionTitle(QStringLiteral("Add a note")));
    _note->setObjectName(QStringLiteral("td-comment"));
    _note->setPlaceholder(QStringLiteral("Write to Corvane"));
    _note->setMaxLines(4);
    _note->setMinLines(2);
    _note->setAccessibleName(QStringLiteral("Add a note"));
    note->addWidget(_note);
    note->addSpacing(kButtonGap);
    _send->setObjectName(QStringLiteral("td-send"));
    note->addWidget(_send, 0, Qt::AlignRight);
    column->addWidget(_noteSection);
    // sendNote() takes no text, so the controller depends on having received each edit through
    // setNote() before the button is clicked.
    connect(_note, &CorvaneTextField::changed, this,
            [this](const QString &text) { _controller->setNote(text); });
    connect(_send, &QAbstractButton::clicked, this, [this] { _controller->sendNote(); });
}

void TicketDetail::buildScroll(QWidget *content)
{
    _scroll->setObjectName(QStringLiteral("td-scroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which makes long texts wrap; with the
    // horizontal bar off, they could not be reached by scrolling sideways.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(content);
    _scroll->viewport()->setAutoFillBackground(false);
    CorvaneStyle::polishScrollBars(_scroll);
    _stack->addWidget(_scroll);
}

TicketDetail::~TicketDetail()
{
    // This runs before the QWidget base deletes the child widgets, so they all still exist while
    // the controller shuts down.
    _controller->dispose();
}

QString TicketDetail::ticketId() const
{
    return _controller->ticketId();
}

void TicketDetail::rebuild()
{
    const auto &ticket = _controller->ticket();
    const auto &error = _controller->error();
    // Without a ticket, an error selects the failure page and its absence means loading. Once
    // there is a ticket, an error no longer replaces the page: it appears in the banner at the end
    // of the column, with the ticket still readable.
    if (!ticket) {
        _loadError->setText(error.value_or(QString()));
        _stack->setCurrentWidget(error ? _failed : static_cast<QWidget *>(_loading));
        return;
    }
    _stack->setCurrentWidget(_scroll);
    const care::Ticket &t = *ticket;
    const bool busy = _controller->busy();

    _id->setText(QString::fromStdString(t.id()));
    _state->setText(ticketStateLabel(t.state()));
    _state->setTone(ticketStateTone(t.state()));
    _state->setAccessibleName(ticketStateLabel(t.state()));
    _title->setText(ticketFullTitle(t));
    QString source = ticketSourceText(t);
    if (const auto opened = tsTime(t.has_opened_at() ? &t.opened_at() : nullptr))
        source += QStringLiteral(", opened ") + whenText(*opened);
    _source->setText(source);
    _description->setText(QString::fromStdString(t.description()));
    _description->setVisible(!t.description().empty());
    _waiting->setVisible(t.state() == care::TICKET_STATE_WAITING_FOR_TENANT);

    // Both conditions are needed: a resolution text on a ticket in another state stays hidden, and
    // a closed ticket without a text shows no empty panel.
    const bool resolution = ticketClosed(t) && !t.resolution().empty();
    _resolutionTitle->setVisible(resolution);
    _resolution->setVisible(resolution);
    _resolutionText->setText(QString::fromStdString(t.resolution()));

    rebuildEvents();

    // The two closed states differ here. A resolved ticket offers both the question and the note
    // field; one that is not resolved offers neither and can only be read.
    _confirm->setVisible(t.state() == care::TICKET_STATE_RESOLVED);
    _yes->setBusy(busy);
    _no->setBusy(busy);
    _noteSection->setVisible(t.state() != care::TICKET_STATE_NOT_RESOLVED);
    // The field passes its edits to the controller, so the texts normally agree and a field being
    // typed in is not rewritten by a rebuild.
    if (_note->text() != _controller->note())
        _note->setText(_controller->note()); // emptied after a successful change
    _note->setEnabled(!busy);
    _send->setBusy(busy);

    _error->setVisible(error.has_value());
    _error->setText(error.value_or(QString()));
}

// Needs a loaded ticket, which rebuild() ensures by returning early without one. With 2 rows and 4
// events, it appends td-event-2 and td-event-3, then fills all four rows, so edits to older events
// show too.
void TicketDetail::rebuildEvents()
{
    const auto &events = _controller->ticket()->events();
    // Rows are reused by position: a history only grows at its end.
    while (_events.size() < events.size()) {
        auto *row = new TicketEventRow;
        row->setObjectName(QStringLiteral("td-event-") + QString::number(_events.size()));
        _eventsLayout->addWidget(row);
        _events.append(row);
    }
    // Deleting a row also takes it out of the layout. Removing from the end keeps the numbers in
    // the object names equal to the positions.
    while (_events.size() > events.size())
        delete _events.takeLast();
    for (int i = 0; i < events.size(); ++i)
        _events[i]->setEvent(events[i]);
    _noEvents->setVisible(events.empty());
}

} // namespace corvane::ui
