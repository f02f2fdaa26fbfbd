// The assistant section: starter prompts, the conversation whose answers stream in, the question
// row and the day's allowance.
#pragma once

#include "ui/common/keyed_rows.h"
#include "ui/common/section_page.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class CorvaneBanner;
class CorvaneButton;
class CorvaneChip;
class CorvaneLabel;
class CorvaneSelectableText;
class CorvaneSpinner;
class CorvaneTextField;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace corvane::state {
class AiController;
class Portal;
struct ChatMessage;
} // namespace corvane::state

namespace corvane::ui {

class Panel;

// One message of the conversation: a question at the right on the accent colour, or an answer
// at the left with its lookup hints, its text (selectable), a spinner while nothing has arrived,
// its failure and a "Copy" action.
class ChatBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    ChatBubble(bool fromUser, QWidget *parent = nullptr);
    // Cheap when nothing changed: an answer only grows, so lengths tell what is new.
    void setMessage(const state::ChatMessage &message);
    // The text as shown (all its segments), and the segment that grows.
    QString text() const;
    CorvaneSelectableText *textLabel() const;
    QStringList tools() const;
    QString error() const;
    bool spinning() const;

signals:
    void copyRequested();

private:
    void setText(const QString &text);
    CorvaneSelectableText *addSegment();
    void fitWidth(const state::ChatMessage &message);

    class Box;
    bool _fromUser;
    Box *_box;
    QVBoxLayout *_toolsLayout;
    QList<CorvaneLabel *> _tools;
    QVBoxLayout *_textLayout;
    QList<CorvaneSelectableText *> _segments; // all but the last are final
    qsizetype _frozenLength = 0;              // characters in the final segments
    CorvaneSpinner *_spinner;
    CorvaneLabel *_error;
    CorvaneButton *_copy;
    qsizetype _textLength = -1;
    int _width = 0; // the box's width so far
    qsizetype _measuredLength = 0;
};

class AiPage : public SectionPage {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16; // changes reach the screen at most once per frame

    explicit AiPage(state::Portal *portal, QWidget *parent = nullptr);
    ~AiPage() override;

    state::AiController *controller() const { return _controller; }
    QScrollArea *conversation() const { return _conversation; }
    ChatBubble *bubble(int messageId) const { return _bubbles.row(QString::number(messageId)); }
    // How often the conversation was laid out and scrolled for a change (the benchmark reads it).
    int flushCount() const { return _flushes; }
    // Applies pending changes now instead of at the next frame.
    void flush();

protected:
    void updateContent() override;

private:
    void buildConversation(QVBoxLayout *layout);
    void buildQuestionRow(QVBoxLayout *layout);
    void changed();
    void rebuildStarters();
    void rebuildBubbles();
    void send(const QString &text);
    void copyAnswer(int messageId);
    void scrollToEnd();

    state::AiController *_controller = nullptr;
    CorvaneButton *_newConversation;
    Panel *_privacy;
    CorvaneLabel *_privacyText;
    CorvaneBanner *_error;
    QStackedWidget *_stack;
    QScrollArea *_starters;
    QWidget *_startersContent;
    QList<CorvaneChip *> _starterChips;
    QWidget *_conversationContent;
    QScrollArea *_conversation;
    QVBoxLayout *_bubblesLayout;
    KeyedRows<ChatBubble> _bubbles; // by message id
    CorvaneTextField *_input;
    CorvaneButton *_send;
    CorvaneLabel *_left;

    QTimer _frame;
    const void *_shownAssistant = nullptr;
    qsizetype _shownCount = -1;
    int _shownFirstId = 0;
    bool _refocus = false;
    int _flushes = 0;
};

} // namespace corvane::ui
