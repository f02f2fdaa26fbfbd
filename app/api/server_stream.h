#pragma once

#include "api/api_error.h"
#include "api/records.h"

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace corvane::api {

// A server stream as the GUI thread sees it: messages in order, then an end or an ApiError.
//   while (auto event = co_await stream->next()) { ... }   // throws ApiError on failure
// The producer (the gRPC reactor, or a test) feeds it on the GUI thread.
template<typename T>
class ServerStream : public std::enable_shared_from_this<ServerStream<T>> {
public:
    explicit ServerStream(std::function<void()> cancel = {})
        : _cancel(std::move(cancel))
    {}

    class NextAwaiter {
    public:
        explicit NextAwaiter(std::shared_ptr<ServerStream> stream)
            : _stream(std::move(stream))
        {}
        bool await_ready() const noexcept { return _stream->ready(); }
        void await_suspend(std::coroutine_handle<> waiter) { _stream->_waiter = waiter; }
        std::optional<Shared<T>> await_resume() { return _stream->take(); }

    private:
        std::shared_ptr<ServerStream> _stream; // keeps the stream alive while awaited
    };

    // The next message; nullopt once the stream has ended; throws the ApiError it failed with.
    NextAwaiter next() { return NextAwaiter(this->shared_from_this()); }

    // Ends the call on the wire; a pending next() then fails with CANCELLED.
    void cancel()
    {
        if (_cancel && !_ended)
            _cancel();
    }

    bool ended() const { return _ended && _queue.empty(); }

    // Producer side.
    void push(Shared<T> message)
    {
        if (_ended)
            return;
        _queue.push_back(std::move(message));
        wake();
    }
    void finish(std::optional<ApiError> error = std::nullopt)
    {
        if (_ended)
            return;
        _ended = true;
        _error = std::move(error);
        wake();
    }

private:
    bool ready() const { return !_queue.empty() || _ended; }

    std::optional<Shared<T>> take()
    {
        if (!_queue.empty()) {
            Shared<T> message = std::move(_queue.front());
            _queue.pop_front();
            return message;
        }
        if (_error)
            throw *_error;
        return std::nullopt;
    }

    void wake()
    {
        if (auto waiter = std::exchange(_waiter, {}))
            waiter.resume();
    }

    std::function<void()> _cancel;
    std::deque<Shared<T>> _queue;
    std::optional<ApiError> _error;
    bool _ended = false;
    std::coroutine_handle<> _waiter;
};

template<typename T>
using StreamPtr = std::shared_ptr<ServerStream<T>>;

} // namespace corvane::api
