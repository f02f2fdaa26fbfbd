/*
 * Shows a conversation with an assistant and keeps it in step with the state of an AiController.
 * The controller's changed signal leads to flush(), at once when the list of messages is another
 * one and otherwise when a frame timer runs out; flush() refreshes the page and scrolls to its
 * end. updateContent() copies the controller's state into the widgets, starters and bubbles first,
 * then the visible stack page and what is enabled. A ChatBubble is handed the whole message each
 * time and works out the new part from lengths it has kept. Questions from the field, the button
 * and the starter chips go through send(). Without a portal there is no controller, and the page
 * shows no conversation.
 */
#include "ui/assistant/ai_page.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_chip.h"
#include "controls/corvane_label.h"
#include "controls/corvane_selectable_text.h"
#include "controls/corvane_spinner.h"
#include "controls/corvane_text_field.h"
#include "state/ai_controller.h"
#include "state/portal.h"
#include "theme/corvane_style.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "ui/common/cached_height.h"
#include "ui/common/flow_layout.h"
#include "ui/common/page_frame.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace corvane::ui {

using state::ChatMessage;

namespace {

constexpr int kSectionGap = 12;
constexpr int kBubbleGap = 10;
constexpr int kBubbleRadius = 12;
constexpr int kStarterGap = 8;
constexpr int kHintSize = 11;
constexpr int kAnswerSpinnerRadius = 7;
constexpr int kBoxStretch = 1000; // the box grows to its own maximum before the empty side does
constexpr qsizetype kSegmentChars = 2000; // an answer's text is shown in parts of about this size
const QMargins kBubblePadding(12, 9, 12, 9);
const QMargins kPrivacyPadding(14, 10, 14, 10);

// The widget must not have a layout yet, since Qt refuses a second one; rebuildStarters() deletes
// the old layout before it calls this again.
QVBoxLayout *column(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The area takes ownership of `content` and has no parent itself until the caller puts it in a
// layout or stack.
QScrollArea *scroller(QWidget *content, const QString &key)
{
    auto *area = new QScrollArea;
    area->setObjectName(key);
    area->setWidget(content);
    // The content follows the viewport's width, so long text wraps instead of needing the
    // horizontal bar that is switched off below.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the content's background filling on.
    content->setAutoFillBackground(false);
    CorvaneStyle::polishScrollBars(area);
    return area;
}

// The privacy notice's panel, on the selection colour of the current appearance.
class NoticePanel : public Panel {
public:
    using Panel::Panel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The colour is looked up at each paint, so after a change of appearance a repaint is
        // enough to bring the panel up to date.
        setColor(CorvaneTheme::of(this).selectionFill); // unchanged: no repaint
        Panel::paintEvent(event);
    }
};

} // namespace

// ---- ChatBubble

class ChatBubble::Box : public QWidget {
public:
    Box(bool fromUser, QWidget *parent)
        : QWidget(parent)
        , _fromUser(fromUser)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CorvanePalette &p = CorvaneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_fromUser) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(p.accent);
        } else {
            painter.setPen(QPen(p.separator, 1));
            painter.setBrush(p.panelBackground);
        }
        // A one pixel pen is centred on its path, so the half pixel inset keeps the outline inside
        // the widget and on whole pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBubbleRadius,
                                kBubbleRadius);
    }

private:
    bool _fromUser;
};

ChatBubble::ChatBubble(bool fromUser, QWidget *parent)
    : QWidget(parent)
    , _fromUser(fromUser)
    , _box(new Box(fromUser, this))
    , _toolsLayout(new QVBoxLayout)
    , _textLayout(new QVBoxLayout)
    , _spinner(new CorvaneSpinner(kAnswerSpinnerRadius))
    , _error(new CorvaneLabel({}, CorvaneTextStyle::Body))
    , _copy(new CorvaneButton(QStringLiteral("Copy"), CorvaneButtonKind::Plain))
{
    // The box takes the width its content needs, up to 640; the rest of the row stays empty.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Expanding against a stretch of 1 gives the box nearly the whole row until its maximum width
    // stops it. The stretch stands before the box for a question and after it for an answer, which
    // pushes them to opposite sides.
    _box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (fromUser)
        row->addStretch(1);
    row->addWidget(_box, kBoxStretch);
    if (!fromUser)
        row->addStretch(1);

    // From top to bottom: lookup hints, text segments, spinner, error, Copy. Hints and segments
    // have layouts of their own, so new ones can be appended without disturbing what stands below
    // them.
    auto *inside = new QVBoxLayout(_box);
    inside->setContentsMargins(kBubblePadding);
    inside->setSpacing(6);
    _toolsLayout->setContentsMargins(0, 0, 0, 0);
    _toolsLayout->setSpacing(2);
    inside->addLayout(_toolsLayout);
    _textLayout->setContentsMargins(0, 0, 0, 0);
    _textLayout->setSpacing(0);
    inside->addLayout(_textLayout);
    inside->addWidget(_spinner, 0, Qt::AlignLeft);
    _error->setWordWrap(true);
    _error->setTone(CorvaneTone::Danger);
    inside->addWidget(_error);
    _copy->setCompact(true);
    _copy->setToolTip(QStringLiteral("Copy the whole answer as plain text"));
    inside->addWidget(_copy, 0, Qt::AlignRight);
    // These three stay hidden until setMessage() finds a reason to show them.
    _spinner->hide();
    _error->hide();
    _copy->hide();
    connect(_copy, &QAbstractButton::clicked, this, &ChatBubble::copyRequested);
}

// Appends an empty label that becomes the growing one. Its name comes from the bubble's,
// "ai-message-7" giving "ai-text-7", so setMessage() has to name the bubble before it sets any
// text. Segments of one bubble share the name.
CorvaneSelectableText *ChatBubble::addSegment()
{
    auto *segment = new CachedHeight<CorvaneSelectableText>;
    if (_fromUser)
        segment->setRole(CorvaneRole::OnAccent);
    segment->setObjectName(
        objectName().replace(QStringLiteral("ai-message-"), QStringLiteral("ai-text-")));
    _textLayout->addWidget(segment);
    _segments.append(segment);
    return segment;
}

namespace {

// What the user has selected in a label, to put back after its text grew.
struct Selection {
    // A negative start means that nothing is selected.
    qsizetype start = -1;
    qsizetype length = 0;

    static Selection of(const CorvaneSelectableText *label)
    {
        const int start = label->selectionStart();
        return start >= 0 ? Selection{start, label->selectedText().size()} : Selection{};
    }
    // Gives 0 without a selection, so that setText() can take the larger of this and a cut without
    // moving the cut.
    qsizetype end() const { return start >= 0 ? start + length : 0; }
    void restore(CorvaneSelectableText *label) const
    {
        if (start >= 0 && length > 0)
            label->setSelection(int(start), int(length));
    }
};

// Where a segment of `text` (longer than kSegmentChars) can end: after a line break past half
// the limit, else after a sentence or, in a run without either, a space past the limit. A run
// without spaces (Chinese or Japanese text, a long link) ends where a line may break, else
// between two characters as the reader sees them: never inside a surrogate pair or a grapheme.
// Never at the very end of `text`: what ends it may still be arriving.
qsizetype segmentEnd(QStringView text)
{
    // With a limit of 2000, a line break counts from 1000 up to 3999, and a sentence end or space
    // from 2000 up to 3999. The first kind found wins even when a later kind lies nearer: a break
    // at 3900 beats a sentence end at 2001.
    const qsizetype half = kSegmentChars / 2;
    const qsizetype most = 2 * kSegmentChars;
    const qsizetype lineBreak = text.indexOf(u'\n', half);
    // The break itself stays in the finished part, as do the full stop and space below, so no
    // character is lost between two parts: a break at 1200 gives 1201.
    if (lineBreak >= 0 && lineBreak < most)
        return lineBreak + 1;
    const qsizetype sentence = text.indexOf(u". ", kSegmentChars);
    if (sentence >= 0 && sentence < most)
        return sentence + 2;
    const qsizetype space = text.indexOf(u' ', kSegmentChars);
    if (space >= 0 && space < most)
        return space + 1;
    // Only a window is looked at, so a part costs the same however long the run is.
    const QStringView window = text.left(most + 1);
    for (const auto type : {QTextBoundaryFinder::Line, QTextBoundaryFinder::Grapheme}) {
        QTextBoundaryFinder finder(type, window.data(), window.size());
        finder.setPosition(kSegmentChars);
        // toNextBoundary() gives -1 when there is none, which the check on `at` rejects. A
        // boundary at the window's end is rejected too, since it only marks where the window was
        // cut off.
        const qsizetype at = finder.isAtBoundary() ? kSegmentChars : finder.toNextBoundary();
        if (at > 0 && at < window.size())
            return at;
    }
    // Reads the character at the limit, which is why `text` must be longer than kSegmentChars. A
    // low surrogate there belongs to the character before it, so the cut moves one further.
    return text.at(kSegmentChars).isLowSurrogate() ? kSegmentChars + 1 : kSegmentChars;
}

} // namespace

void ChatBubble::setText(const QString &text)
{
    // Only the length is compared, which is enough because text is appended and never rewritten.
    // The length starts at -1, so a first empty text gets past this and returns below without
    // making a label.
    if (text.size() == _textLength)
        return;
    _textLength = text.size();
    if (text.isEmpty())
        return;
    // Only the last segment grows; the others are final, so a long answer costs its new part.
    // Growing and finalising text keep what the user has selected in it.
    QStringView tail = QStringView(text).mid(_frozenLength);
    CorvaneSelectableText *last = _segments.isEmpty() ? addSegment() : _segments.last();
    // Read before any setText(), because the labels' text is replaced below and the selection has
    // to be put back by hand.
    Selection selection = Selection::of(last);
    // Each round finishes one label and opens the next. A tail of 3000 characters whose only break
    // is a sentence end at 2100 is cut at 2102: that much goes into the finished label and
    // _frozenLength, and the remaining 898 end the loop.
    for (qsizetype end; tail.size() > kSegmentChars && (end = segmentEnd(tail)) > 0;) {
        // Also true without a selection, as -1 lies before any cut; the cut then stays where it is
        // and restoring does nothing.
        const bool selectedHere = selection.start < end;
        // A selection from 2050 to 2350 moves a cut at 2102 to 2350.
        if (selectedHere) // a label holds a selection whole: the cut moves after it
            end = std::max(end, std::min(selection.end(), tail.size()));
        last->setText(tail.left(end).toString());
        if (selectedHere) {
            selection.restore(last);
            selection = {};
        } else {
            // Positions count from the start of the label: a selection at 2200 stands at 98 once
            // 2102 characters are cut off.
            selection.start -= end; // it goes on in the next part
        }
        // Keeps _frozenLength equal to the text held by all labels but the last; the next call
        // starts its tail there.
        _frozenLength += end;
        tail = tail.mid(end);
        last = addSegment();
    }
    // A copy of its own, so that the controller goes on appending to a string no label shares.
    last->setText(tail.toString());
    selection.restore(last);
}

// The cuts keep every character, so the parts are joined without a separator.
QString ChatBubble::text() const
{
    QString all;
    for (const CorvaneSelectableText *segment : _segments)
        all += segment->text();
    return all;
}

// Null until the first text has arrived.
CorvaneSelectableText *ChatBubble::textLabel() const
{
    return _segments.isEmpty() ? nullptr : _segments.last();
}

// Takes the message in full and can be called again as it grows. Hints, like text, are only added,
// and an error or the end of the answer changes what is visible.
void ChatBubble::setMessage(const ChatMessage &message)
{
    const QString id = QString::number(message.id);
    // Runs on the first call only. It comes before setText(), because addSegment() derives its
    // name from this one.
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("ai-message-") + id);
        _error->setObjectName(QStringLiteral("ai-error-") + id);
        _copy->setObjectName(QStringLiteral("ai-copy-") + id);
        setAccessibleName(_fromUser ? QStringLiteral("Question") : QStringLiteral("Answer"));
    }
    // Starts behind the hints already shown: with two labels and three tools, only the third gets
    // a label.
    for (qsizetype i = _tools.size(); i < message.tools.size(); ++i) {
        auto *hint = new CorvaneLabel(message.tools[i] + QStringLiteral("…"),
                                      CorvaneTextStyle::Caption);
        QFont font = CorvaneText::body();
        font.setPixelSize(kHintSize);
        font.setItalic(true);
        hint->setFont(font);
        hint->setObjectName(QStringLiteral("ai-tool"));
        _toolsLayout->addWidget(hint);
        _tools.append(hint);
    }
    setText(message.text);
    fitWidth(message);
    // An answer spins only while nothing at all has come of it: the first text, an error or the
    // end stops the spinner. Copy waits for the end, so a partial answer does not offer it.
    _spinner->setVisible(!_fromUser && message.text.isEmpty() && !message.done
                         && message.error.isEmpty());
    _error->setText(message.error);
    _error->setVisible(!message.error.isEmpty());
    _copy->setVisible(!_fromUser && message.done && !message.text.isEmpty());
}

void ChatBubble::fitWidth(const ChatMessage &message)
{
    if (_width >= kMaxWidth)
        return; // content only grows: the box is as wide as it gets
    // The widest line if none wrapped. Lines are measured one by one because a line break starts a
    // new line instead of adding width.
    const auto widest = [](const QFontMetrics &metrics, QStringView text) {
        int width = 0;
        for (const QStringView line : text.split(u'\n'))
            width = std::max(width, metrics.horizontalAdvance(line.toString()));
        return width;
    };
    // Only the lines that grew since the last time are measured.
    const qsizetype from = _measuredLength > 0
                               ? message.text.lastIndexOf(u'\n', _measuredLength - 1) + 1
                               : 0;
    // Set only after `from` was taken from the old length. With "ab⏎cd" measured and "ef" added,
    // the search back from index 4 finds the break at 2, so the whole line "cdef" is measured. A
    // length of 0 is kept out above because an index of -1 means the last character to Qt.
    _measuredLength = message.text.size();
    int width = std::max(_width, widest(QFontMetrics(corvaneFont(CorvaneTextStyle::Body)),
                                        QStringView(message.text).mid(from)));
    for (const CorvaneLabel *hint : std::as_const(_tools))
        width = std::max(width, hint->fontMetrics().horizontalAdvance(hint->text()));
    width = std::max(width, widest(_error->fontMetrics(), message.error));
    if (!_fromUser)
        width = std::max({width, _spinner->sizeHint().width(), _copy->sizeHint().width()});
    width = std::min(kMaxWidth, width + kBubblePadding.left() + kBubblePadding.right() + 2);
    if (width <= _width)
        return;
    _width = width;
    _box->setMaximumWidth(width);
}

QStringList ChatBubble::tools() const
{
    QStringList hints;
    for (const CorvaneLabel *hint : _tools)
        hints.append(hint->text());
    return hints;
}

// isVisible() asks for the parents as well, so this is empty as long as the bubble is not on
// screen; spinning() asks only for the spinner's own flag.
QString ChatBubble::error() const
{
    return _error->isVisible() ? _error->text() : QString();
}

bool ChatBubble::spinning() const
{
    return !_spinner->isHidden();
}

// ---- AiPage

AiPage::AiPage(state::Portal *portal, QWidget *parent)
    : SectionPage({QStringLiteral("Ask"), QStringLiteral("page-ai"), false, {}}, parent)
    , _newConversation(new CorvaneButton(QStringLiteral("New conversation")))
    , _privacyText(new CorvaneLabel({}, CorvaneTextStyle::Body))
    , _error(new CorvaneBanner({}, CorvaneTone::Danger))
    , _stack(new QStackedWidget)
    , _startersContent(new QWidget)
    , _conversationContent(new QWidget)
    , _bubblesLayout(column(_conversationContent, kBubbleGap))
    , _bubbles(_bubblesLayout)
    , _input(new CorvaneTextField)
    , _send(new CorvaneButton(QStringLiteral("Ask"), CorvaneButtonKind::Primary))
    , _left(new CorvaneLabel({}, CorvaneTextStyle::Caption))
{
    // The controller stays null without a portal, so code that can run in that case checks for it
    // first.
    if (portal)
        _controller = new state::AiController(portal->api(), this);

    auto *layout = column(content(), kSectionGap);
    setSubtitle(QStringLiteral("Ask questions about your own network in plain words."));
    _newConversation->setObjectName(QStringLiteral("ai-new"));
    setActions({_newConversation});

    _privacyText->setWordWrap(true);
    _privacy = new NoticePanel(_privacyText, kPrivacyPadding);
    _privacy->setObjectName(QStringLiteral("ai-privacy"));
    layout->addWidget(_privacy);
    _error->setObjectName(QStringLiteral("ai-error"));
    layout->addWidget(_error);
    buildConversation(layout);
    buildQuestionRow(layout);

    // Single shot: changed() starts it for a pending refresh, and it rests when nothing changes.
    _frame.setSingleShot(true);
    _frame.setInterval(kFrameMs);
    connect(&_frame, &QTimer::timeout, this, &AiPage::flush);
    connect(_newConversation, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            _controller->newConversation();
    });
    if (_controller) {
        // Connected after the widgets and the timer are set up, which changed() uses, and before
        // load(), so that no signal from loading is missed.
        connect(_controller, &state::AiController::changed, this, &AiPage::changed);
        _controller->load();
    }
    refresh();
}

void AiPage::buildConversation(QVBoxLayout *layout)
{
    // Both pages live in one stack, and updateContent() picks the starters as long as there are no
    // messages.
    _starters = scroller(_startersContent, QStringLiteral("ai-starters"));
    _bubblesLayout->addStretch(1);
    _conversation = scroller(_conversationContent, QStringLiteral("ai-conversation"));
    _conversation->setAccessibleName(QStringLiteral("Conversation"));
    _stack->addWidget(_starters);
    _stack->addWidget(_conversation);
    layout->addWidget(_stack, 1);
    // Content that grew after a change is followed to its end.
    connect(_conversation->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int max) {
                // The scroll range grows only when the layout has run, which can be after
                // scrollToEnd() has already used the old maximum. Following the range here covers
                // that later growth.
                if (_stack->currentWidget() == _conversation)
                    _conversation->verticalScrollBar()->setValue(max);
            });
}

void AiPage::buildQuestionRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _input->setObjectName(QStringLiteral("ai-input"));
    _input->setPlaceholder(QStringLiteral("Ask a question"));
    row->addWidget(_input, 1);
    _send->setObjectName(QStringLiteral("ai-send"));
    row->addWidget(_send);
    layout->addLayout(row);
    _left->setObjectName(QStringLiteral("ai-left"));
    layout->addWidget(_left);
    // The field is disabled while no question can be asked and so loses the keyboard focus. The
    // flag lets updateContent() give it back, but only after a question sent from the keyboard.
    connect(_input, &CorvaneTextField::submitted, this, [this](const QString &text) {
        _refocus = true;
        send(text);
    });
    connect(_send, &QAbstractButton::clicked, this, [this] { send(_input->text()); });
}

// Disposed of here, while the page is still whole; Qt deletes child objects only later, in the
// base class's destructor.
AiPage::~AiPage()
{
    if (_controller)
        _controller->dispose();
}

// Connected only when there is a controller, so it needs no null check. A running timer is left
// alone: starting it anew for each chunk would put the refresh off for as long as chunks came
// faster than the frame interval.
void AiPage::changed()
{
    const auto &messages = _controller->messages();
    // The first id tells apart two conversations of the same length; 0 stands for an empty one.
    const int firstId = messages.empty() ? 0 : messages.front().id;
    if (qsizetype(messages.size()) != _shownCount || firstId != _shownFirstId) {
        flush(); // a question asked or the conversation forgotten shows at once
        return;
    }
    // Streamed chunks: at most one layout and one scroll per frame, whatever their number.
    if (!_frame.isActive())
        _frame.start();
}

void AiPage::flush()
{
    // This refresh covers whatever the timer was waiting for, so a direct call leaves no second
    // one behind.
    _frame.stop();
    ++_flushes;
    refresh();
    // After the refresh, which may have just switched the stack to the conversation.
    scrollToEnd();
}

// Copies from the controller's message and not from the labels, so the text is whole whatever its
// segments. An id that is no longer there leaves the clipboard as it was.
void AiPage::copyAnswer(int messageId)
{
    if (!_controller)
        return;
    for (const ChatMessage &message : _controller->messages()) {
        if (message.id == messageId)
            QGuiApplication::clipboard()->setText(message.text);
    }
}

void AiPage::send(const QString &text)
{
    // Checked here for all senders, as a click or Enter can come when asking is not possible; the
    // typed text then stays in the field.
    if (!_controller || !_controller->canAsk())
        return;
    // A starter chip's prompt also comes this way, so choosing one clears a half-typed question.
    _input->setText({});
    _controller->ask(text);
}

void AiPage::scrollToEnd()
{
    if (_stack->currentWidget() != _conversation)
        return;
    QScrollBar *bar = _conversation->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void AiPage::updateContent()
{
    if (!_controller) {
        _newConversation->hide();
        _privacy->hide();
        _error->hide();
        _left->hide();
        return;
    }
    const state::AiController &c = *_controller;
    const auto &assistant = c.assistant();
    _privacy->setVisible(bool(assistant));
    if (assistant)
        _privacyText->setText(QString::fromStdString(assistant->privacy_notice()));
    _error->setText(c.error().value_or(QString()));
    _error->setVisible(c.error().has_value());
    _newConversation->setVisible(!c.messages().empty());

    // Before the enabling below, because new chips have to be in _starterChips for the loop to
    // reach them.
    rebuildStarters();
    rebuildBubbles();
    _stack->setCurrentWidget(c.messages().empty() ? _starters : _conversation);

    const bool canAsk = c.canAsk();
    _input->setEnabled(canAsk);
    // Stays enabled while busy to show its busy state; a click at that time still has to pass the
    // canAsk() check in send().
    _send->setEnabled(canAsk || c.busy());
    _send->setBusy(c.busy());
    for (CorvaneChip *chip : std::as_const(_starterChips))
        chip->setEnabled(canAsk);
    // Only after the field was enabled, as a disabled widget cannot take the focus. Clearing the
    // flag keeps later refreshes from pulling the focus back.
    if (canAsk && _refocus) {
        _refocus = false;
        _input->editor()->setFocus(Qt::OtherFocusReason);
    }

    // No value hides the line, while 0 is a real answer with a text of its own.
    const auto &left = c.questionsLeft();
    _left->setVisible(left.has_value());
    if (left) {
        _left->setText(*left == 0
                           ? QStringLiteral("You have used all of today's questions.")
                           : QStringLiteral("Questions left today: ") + QString::number(*left));
    }
}

void AiPage::rebuildStarters()
{
    const auto &assistant = _controller->assistant();
    // The address alone tells whether the starters are out of date; the remembered pointer is
    // never read through.
    if (assistant.get() == _shownAssistant)
        return;
    _shownAssistant = assistant.get();
    // Deleting a layout leaves its widgets alive, so they are deleted separately. Direct children
    // are enough, since chips go with the row that holds them.
    delete _startersContent->layout();
    qDeleteAll(_startersContent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // The chips are gone by now, and updateContent() walks this list.
    _starterChips.clear();
    auto *layout = column(_startersContent, kStarterGap);
    if (assistant && assistant->starters_size() > 0) {
        layout->addWidget(
            new CorvaneLabel(QStringLiteral("Try one of these"), CorvaneTextStyle::BodySemibold));
        // Groups in the order of their first appearance; prompts in the order received.
        QStringList groups;
        for (const auto &starter : assistant->starters()) {
            const QString group = QString::fromStdString(starter.group());
            if (!groups.contains(group))
                groups.append(group);
        }
        // Groups A, B, A in the list received give two captions, with the first and third prompt
        // under A.
        for (const QString &group : std::as_const(groups)) {
            auto *name = new CorvaneLabel(group, CorvaneTextStyle::Caption);
            QFont font = CorvaneText::body();
            font.setPixelSize(kHintSize);
            name->setFont(font);
            layout->addWidget(name);
            auto *chips = new QWidget;
            auto *flow = new FlowLayout(kStarterGap, kStarterGap, chips);
            for (const auto &starter : assistant->starters()) {
                if (QString::fromStdString(starter.group()) != group)
                    continue;
                const QString prompt = QString::fromStdString(starter.text());
                auto *chip = new CorvaneChip(prompt, CorvaneChipKind::Starter);
                // The number runs on across the groups, so each chip's name is different.
                chip->setObjectName(QStringLiteral("ai-starter-")
                                    + QString::number(_starterChips.size()));
                flow->addWidget(chip);
                _starterChips.append(chip);
                // The prompt is captured by value, because the assistant's message may be replaced
                // while the chip remains.
                connect(chip, &QAbstractButton::clicked, this, [this, prompt] { send(prompt); });
            }
            layout->addWidget(chips);
        }
    }
    layout->addStretch(1);
}

void AiPage::rebuildBubbles()
{
    const auto &messages = _controller->messages();
    const int firstId = messages.empty() ? 0 : messages.front().id;
    // The same test as in changed(); streamed text alone leaves the set of bubbles untouched.
    if (qsizetype(messages.size()) != _shownCount || firstId != _shownFirstId) {
        for (const ChatMessage &message : messages) {
            _bubbles.take(QString::number(message.id), [this, &message] {
                auto *bubble = new ChatBubble(message.fromUser);
                // The id is captured by value, since the reference to the message is good only
                // during this loop.
                connect(bubble, &ChatBubble::copyRequested, this,
                        [this, id = message.id] { copyAnswer(id); });
                return bubble;
            });
        }
        _bubbles.finish();
        // Recorded once the rows match the messages, so that changed() compares with what is on
        // screen.
        _shownCount = qsizetype(messages.size());
        _shownFirstId = firstId;
    }
    // Only what changed does any work: older messages compare equal by their lengths.
    const QList<ChatBubble *> bubbles = _bubbles.rows();
    // Rows and messages are paired by position, so the rows must be in the order of the messages;
    // the double bound guards against different counts.
    for (qsizetype i = 0; i < bubbles.size() && i < qsizetype(messages.size()); ++i)
        bubbles[i]->setMessage(messages[std::size_t(i)]);
}

} // namespace corvane::ui
