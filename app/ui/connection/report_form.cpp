/*
 * Shows a form for reporting a problem, and after sending a confirmation in its place. The form
 * owns only the current choice and the typed text; busy, error and done are read from the
 * controller. Both ways of changing, a new choice and the controller's changed signal, end in
 * rebuild(), which sets the widgets from that state. send() hands choice and text to the
 * controller and waits for nothing. openTickets() leaves the form through the host's callback and
 * then the navigation.
 */
#include "ui/connection/report_form.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_accessible.h"
#include "controls/corvane_clickable.h"
#include "controls/corvane_label.h"
#include "controls/corvane_paint.h"
#include "controls/corvane_text_field.h"
#include "state/navigation.h"
#include "state/report_controller.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kCircle = 16;
// The chosen ring is thick enough to leave only a 6-pixel hole in the 16-pixel circle, which makes
// it read as a filled radio button.
constexpr qreal kChosenRing = 5;
constexpr qreal kOtherRing = 1.5;
constexpr int kCircleGap = 8;
constexpr int kRowPadY = 3;
constexpr int kGap = 10;

} // namespace

// One choice: a circle (a thick accent ring when chosen) and its text. The whole row is the target.
class ReportChoice : public CorvaneClickable {
public:
    ReportChoice(const QString &text, QWidget *parent)
        : CorvaneClickable(parent)
    {
        setText(text);
        // One exclusive group: assistive technology reads radio buttons, and the arrow keys
        // move the choice among its siblings.
        setCheckable(true);
        // Qt applies this among buttons with the same parent, which is why buildChoices() puts the
        // rows of one form into a group widget of their own.
        setAutoExclusive(true);
        setActiveFocusPolicy(Qt::TabFocus);
        setObjectName(QStringLiteral("report-choice-") + text);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // Measured with the same font that paintEvent() draws with; a different one here would cut
        // the text or leave a gap. The height is the taller of circle and text line plus 3 pixels
        // above and below, so a 15-pixel line gives 16 + 6 = 22.
        const QFontMetrics metrics(CorvaneText::body());
        return {kCircle + kCircleGap + metrics.horizontalAdvance(text()) + 2,
                std::max(kCircle, metrics.height()) + 2 * kRowPadY};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CorvanePalette &palette = CorvaneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred vertically in whatever height the row gets: at 22 pixels the circle starts at y
        // = 3.
        const QRectF circle(0, (height() - kCircle) / 2.0, kCircle, kCircle);
        const qreal ring = isChecked() ? kChosenRing : kOtherRing;
        painter.setPen(QPen(isChecked() ? palette.accent : palette.separator, ring));
        painter.setBrush(palette.controlBackground);
        // The pen is centred on its path, so the path moves inwards by half the ring and the outer
        // edge stays at 16 pixels for both widths. With a ring of 5 the path runs from 2.5 to 13.5
        // and the line covers 0 to 5 and 11 to 16.
        painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        if (showsFocusRing())
            paintFocusRing(painter, circle.adjusted(-2, -2, 2, 2), kCircle / 2.0 + 2);
        painter.setFont(CorvaneText::body());
        painter.setPen(palette.label);
        painter.drawText(QRectF(kCircle + kCircleGap, 0, width() - kCircle - kCircleGap, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// The first entry is the one chosen when the form opens. The texts also identify the rows and are
// what send() passes on, so they must differ within a list. Every topic other than a channel gets
// the second list.
QStringList ReportForm::choicesFor(care::TicketTopic topic)
{
    if (topic == care::TICKET_TOPIC_CHANNEL)
        return {QStringLiteral("No picture"), QStringLiteral("Picture freezes or breaks up"),
                QStringLiteral("No sound"), QStringLiteral("Wrong programme"),
                QStringLiteral("Other")};
    return {QStringLiteral("No picture on any channel"),
            QStringLiteral("Some receivers are not working"), QStringLiteral("Other")};
}

ReportForm::ReportForm(state::Portal *portal, state::Navigation *navigation,
                       care::TicketTopic topic, api::Shared<care::Channel> channel,
                       std::function<void()> onOpenTickets, QWidget *parent)
    : QWidget(parent)
    , _controller(new state::ReportController(portal, topic, std::move(channel), this))
    , _navigation(navigation)
    , _onOpenTickets(std::move(onOpenTickets))
    , _form(new QWidget)
    , _text(new CorvaneTextField)
    , _errorBanner(new CorvaneBanner({}, CorvaneTone::Danger))
    , _send(new CorvaneButton(QStringLiteral("Send report"), CorvaneButtonKind::Primary))
    , _doneView(new QWidget)
    , _doneBanner(new CorvaneBanner({}, CorvaneTone::Success))
{
    setObjectName(QStringLiteral("report-form"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(_form);
    outer->addWidget(_doneView);
    outer->addStretch(1); // a taller host leaves the room below, not between the rows
    buildForm();
    buildDone();
    // Set after the rows are built and before the first rebuild(), which checks the matching row
    // and decides which of the two views is visible.
    _choice = choicesFor(topic).value(0);
    connect(_controller, &state::ReportController::changed, this, &ReportForm::rebuild);
    rebuild();
}

void ReportForm::buildForm()
{
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(kGap);
    form->addWidget(
        new CorvaneLabel(QStringLiteral("What is wrong?"), CorvaneTextStyle::BodySemibold));
    buildChoices(form, _controller->topic());
    _text->setObjectName(QStringLiteral("report-text"));
    _text->setPlaceholder(QStringLiteral("Tell us more (optional)"));
    _text->setMaxLines(5);
    _text->setMinLines(3);
    form->addWidget(_text);
    _errorBanner->setObjectName(QStringLiteral("report-error"));
    form->addWidget(_errorBanner);
    _send->setObjectName(QStringLiteral("report-send"));
    form->addWidget(_send, 0, Qt::AlignRight);
    connect(_send, &QAbstractButton::clicked, this, &ReportForm::send);
}

void ReportForm::buildChoices(QVBoxLayout *form, care::TicketTopic topic)
{
    // The rows' common parent, holding nothing else, so they exclude only each other.
    auto *group = new QWidget(_form);
    group->setObjectName(QStringLiteral("report-choices"));
    corvane::setAccessibleRole(group, QAccessible::Grouping); // before anyone asks
    group->setAccessibleName(QStringLiteral("What is wrong?"));
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QStringList choices = choicesFor(topic);
    for (const QString &choice : choices) {
        auto *row = new ReportChoice(choice, group);
        // However a row gets checked (click, keys, assistive technology), the form follows.
        connect(row, &QAbstractButton::toggled, this, [this, choice](bool on) {
            // A change of choice toggles two rows, the old one off and the new one on, and only
            // the second counts. The comparison with _choice ends the loop: when rebuild() checks
            // a row itself, the choice is already the same and choose() is not called again.
            if (on && choice != _choice)
                choose(choice);
        });
        rows->addWidget(row);
        _rows.append(row);
    }
    form->addWidget(group);
}

void ReportForm::buildDone()
{
    auto *done = new QVBoxLayout(_doneView);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(kGap);
    _doneBanner->setObjectName(QStringLiteral("report-done"));
    done->addWidget(_doneBanner);
    auto *open = new CorvaneButton(QStringLiteral("Open Tickets"), CorvaneButtonKind::Secondary);
    open->setObjectName(QStringLiteral("report-open-tickets"));
    done->addWidget(open, 0, Qt::AlignLeft);
    connect(open, &QAbstractButton::clicked, this, &ReportForm::openTickets);
}

bool ReportForm::isBusy() const
{
    return _controller->busy();
}

const std::optional<QString> &ReportForm::error() const
{
    return _controller->error();
}

const std::optional<QString> &ReportForm::done() const
{
    return _controller->done();
}

void ReportForm::setChannel(api::Shared<care::Channel> channel)
{
    _controller->setChannel(std::move(channel));
}

// _choice must be set before rebuild(): the row checked there emits toggled, and its handler would
// call back into this method if it still saw the old choice.
void ReportForm::choose(const QString &choice)
{
    _choice = choice;
    rebuild();
}

void ReportForm::rebuild()
{
    const std::optional<QString> &done = _controller->done();
    // Exactly one of the two views is visible, depending on whether the controller has a done
    // text.
    _form->setVisible(!done);
    _doneView->setVisible(done.has_value());
    if (done) {
        _doneBanner->setText(*done);
        // The hidden form is left as it was; a later rebuild() without a done text brings it up to
        // date.
        return;
    }
    const bool busy = _controller->busy();
    // The order of the rows does not matter. Qt ignores unchecking the checked button of an
    // exclusive group, and checking the chosen row unchecks the old one, so one row is checked at
    // the end either way.
    for (ReportChoice *row : std::as_const(_rows))
        row->setChecked(row->text() == _choice);
    _text->setEnabled(!busy);
    const std::optional<QString> &error = _controller->error();
    _errorBanner->setVisible(error.has_value());
    // Without an error the text is emptied too, so the hidden banner does not keep an old message.
    _errorBanner->setText(error.value_or(QString()));
    _send->setBusy(busy);
}

// The choice goes out as the text of its row, and the typed text as it stands, possibly empty. The
// form shows an outcome only when the controller's changed signal runs rebuild().
void ReportForm::send()
{
    _controller->send(_choice, _text->text());
}

void ReportForm::openTickets()
{
    // The host may close (and delete) this form in its callback.
    const QPointer<state::Navigation> navigation = _navigation;
    // Copied to the stack, because the member would be destroyed with the form while its own call
    // is still running. From the callback on only locals are used, and the QPointer turns null if
    // the navigation is deleted as well.
    const auto callback = _onOpenTickets;
    // Calling an empty std::function throws, so a host without a callback is passed over and the
    // navigation still happens.
    if (callback)
        callback();
    if (navigation)
        navigation->go(state::Section::Tickets);
}

} // namespace corvane::ui
