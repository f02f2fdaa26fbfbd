/*
 * Runs the assistant's conversation and keeps count of the questions left today. ask() appends the
 * question and an empty answer, then reads the stream chunk by chunk while apply() folds each
 * chunk into the last message, and finally has the allowance read again. Coroutines may resume
 * after the conversation was dropped or the object disposed, so they check alive() and a tag taken
 * at their start before writing. _streamTag covers the answer being streamed, _allowanceTag the
 * count that load() and refreshAllowance() share.
 */
#include "state/ai_controller.h"

#include <algorithm>

namespace corvane::state {

using api::ApiError;

AiController::AiController(CareApi *api, QObject *parent)
    : QObject(parent)
    , _api(api)
{}

QCoro::Task<> AiController::load()
{
    const int tag = ++_allowanceTag;
    QPointer<AiController> self(this);
    try {
        auto reply = co_await _api->getAssistant();
        if (!alive(self))
            co_return;
        _assistant = reply;
        // The settings are stored regardless, but the count only if no later read has begun: when
        // load() holds tag 1 and an answer's refresh takes tag 2, load()'s late reply leaves the
        // count alone.
        if (tag == _allowanceTag)
            _questionsLeft = std::max(0, reply->questions_left_today());
        _error.reset();
    } catch (const std::exception &failure) {
        if (!alive(self))
            co_return;
        _error = ApiError::from(failure).message;
    }
    emit changed();
}

QCoro::Task<> AiController::ask(QString text)
{
    const QString question = text.trimmed();
    if (question.isEmpty() || !canAsk())
        co_return;

    // Chunks of any other stream (one abandoned but still arriving) are dropped by this tag.
    const int tag = ++_streamTag;
    ChatMessage asked;
    asked.id = _nextId++;
    asked.fromUser = true;
    asked.text = question;
    _messages.push_back(std::move(asked));
    ChatMessage answer;
    answer.id = _nextId++;
    _messages.push_back(std::move(answer));
    _busy = true;
    emit changed();

    QPointer<AiController> self(this);
    QString conversationId = _conversationId;
    auto stream = _api->ask(conversationId, question);
    _stream = stream;
    QString failure;
    try {
        for (;;) {
            auto next = stream->next();
            std::optional<Shared<care::AskChunk>> chunk = co_await next;
            // This must come before apply(): newConversation() empties _messages, and back() on an
            // empty vector is undefined.
            if (!alive(self) || tag != _streamTag)
                co_return; // abandoned: the answer stays as it was
            if (!chunk)
                break;
            apply(**chunk);
            emit changed();
        }
    } catch (const std::exception &error) {
        if (!alive(self) || tag != _streamTag)
            co_return;
        failure = ApiError::from(error).message;
    }

    // Still this answer: _busy kept further questions out, and a new conversation would have
    // changed the tag.
    ChatMessage &built = _messages.back();
    if (!failure.isEmpty())
        built.error = failure;
    built.done = true;
    // True for a broken stream as well as for an error that arrived inside a chunk.
    const bool answerFailed = !built.error.isEmpty();
    _busy = false;
    _stream.reset();
    emit changed();
    co_await refreshAllowance(answerFailed);
}

void AiController::apply(const care::AskChunk &chunk)
{
    ChatMessage &answer = _messages.back();
    if (!chunk.conversation_id().empty())
        _conversationId = QString::fromStdString(chunk.conversation_id());
    if (!chunk.tool().empty())
        answer.tools.append(QString::fromStdString(chunk.tool()));
    if (!chunk.text().empty())
        answer.text.append(QString::fromStdString(chunk.text()));
    if (!chunk.error().empty())
        answer.error = QString::fromStdString(chunk.error());
    if (chunk.done())
        answer.done = true;
}

QCoro::Task<> AiController::refreshAllowance(bool answerFailed)
{
    const int tag = ++_allowanceTag;
    QPointer<AiController> self(this);
    try {
        auto reply = co_await _api->getAssistant();
        if (!alive(self) || tag != _allowanceTag)
            co_return;
        _questionsLeft = std::max(0, reply->questions_left_today());
    } catch (const std::exception &) {
        // The service could not say: count this answer ourselves, unless it failed.
        if (!alive(self) || tag != _allowanceTag)
            co_return;
        // With 3 left, a completed answer makes it 2 and a failed one leaves 3; an unknown count
        // stays unknown.
        if (_questionsLeft && !answerFailed)
            _questionsLeft = std::max(0, *_questionsLeft - 1);
    }
    emit changed();
}

void AiController::stopStream()
{
    // Raised before cancel(), so that the ask() woken by the cancellation finds its tag outdated
    // and leaves without recording an error.
    ++_streamTag;
    if (auto stream = std::exchange(_stream, nullptr))
        stream->cancel();
}

void AiController::newConversation()
{
    stopStream();
    _messages.clear();
    _conversationId.clear();
    _busy = false;
    emit changed();
}

void AiController::dispose()
{
    _disposed = true;
    stopStream();
}

} // namespace corvane::state
