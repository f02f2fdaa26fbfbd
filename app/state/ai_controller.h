// The assistant's state: its settings, the conversation and the answer that is streaming in.
#pragma once

#include "api/care_api.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane::state {

using api::CareApi;
using api::Shared;

// One entry of the conversation. An answer only grows while it streams (text and tools are
// appended to), so a view that has shown `text.size()` characters has shown all of them.
struct ChatMessage {
    int id = 0; // stable key within the controller's life
    bool fromUser = false;
    QString text;
    QStringList tools; // lookup hints, in order of arrival
    QString error;     // empty: none
    bool done = false;
};

class AiController : public QObject {
    Q_OBJECT
public:
    explicit AiController(CareApi *api, QObject *parent = nullptr);

    const Shared<care::Assistant> &assistant() const { return _assistant; }
    const std::optional<QString> &error() const { return _error; }
    // Oldest first, question and answer alternating. Read in place: an answer grows in it.
    const std::vector<ChatMessage> &messages() const { return _messages; }
    const QString &conversationId() const { return _conversationId; }
    bool busy() const { return _busy; }
    // Questions left today; none when no limit is known. Never below 0.
    const std::optional<int> &questionsLeft() const { return _questionsLeft; }
    bool canAsk() const { return !_busy && (!_questionsLeft || *_questionsLeft > 0); }

    QCoro::Task<> load();
    QCoro::Task<> ask(QString text);
    void newConversation();
    void dispose();

signals:
    void changed();

private:
    static bool alive(const QPointer<AiController> &self) { return self && !self->_disposed; }
    void apply(const care::AskChunk &chunk);
    QCoro::Task<> refreshAllowance(bool answerFailed);
    void stopStream();

    CareApi *_api;
    Shared<care::Assistant> _assistant;
    std::optional<QString> _error;
    std::vector<ChatMessage> _messages;
    QString _conversationId;
    bool _busy = false;
    std::optional<int> _questionsLeft;
    api::StreamPtr<care::AskChunk> _stream;
    int _streamTag = 0;    // raised for every question and every abandoned stream
    int _allowanceTag = 0; // raised for every allowance read; only the newest stores
    int _nextId = 1;
    bool _disposed = false;
};

} // namespace corvane::state
