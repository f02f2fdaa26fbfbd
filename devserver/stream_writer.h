#pragma once

#include <grpcpp/support/server_callback.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace corvane::devserver {

// A server stream that any thread may write to or end. Messages queue while a write is in flight
// (gRPC allows one at a time); ending waits for that write. It keeps itself alive until gRPC is
// done with it, so holders keep a shared or weak pointer and never a plain one.
template<typename Message>
class StreamWriter
    : public grpc::ServerWriteReactor<Message>
    , public std::enable_shared_from_this<StreamWriter<Message>> {
public:
    static std::shared_ptr<StreamWriter> create()
    {
        std::shared_ptr<StreamWriter> stream(new StreamWriter);
        stream->_self = stream;
        return stream;
    }

    void setOnDone(std::function<void(StreamWriter *)> onDone) { _onDone = std::move(onDone); }
    // Called on a gRPC thread when the client cancels the call.
    void setOnCancel(std::function<void()> onCancel) { _onCancel = std::move(onCancel); }

    void push(const Message &message)
    {
        {
            std::lock_guard lock(_mutex);
            if (_ended)
                return;
            _queue.push_back(message);
            if (_writing)
                return;
            _writing = true;
            _current = std::move(_queue.front());
            _queue.pop_front();
        }
        // Outside the lock: gRPC may run a reaction inline.
        this->StartWrite(&_current);
    }

    // Ends the stream once, after the messages already queued; later calls and pushes are ignored.
    void end(const grpc::Status &status)
    {
        {
            std::lock_guard lock(_mutex);
            if (_ended)
                return;
            _ended = true;
            if (_writing) {
                _pendingFinish = status;
                return;
            }
        }
        this->Finish(status);
    }

    bool ended() const
    {
        std::lock_guard lock(_mutex);
        return _ended;
    }

    void OnWriteDone(bool ok) override
    {
        std::optional<grpc::Status> finish;
        bool next = false;
        {
            std::lock_guard lock(_mutex);
            _writing = false;
            if (!ok && !_ended) {
                _ended = true;
                _queue.clear();
                finish = grpc::Status(grpc::StatusCode::CANCELLED, "The stream was closed.");
            } else if (!ok) {
                _queue.clear();
                finish = std::move(_pendingFinish);
                _pendingFinish.reset();
            } else if (!_queue.empty()) {
                _writing = next = true;
                _current = std::move(_queue.front());
                _queue.pop_front();
            } else if (_pendingFinish) {
                finish = std::move(_pendingFinish);
                _pendingFinish.reset();
            }
        }
        if (next)
            this->StartWrite(&_current);
        else if (finish)
            this->Finish(*finish);
    }

    void OnCancel() override
    {
        if (_onCancel)
            _onCancel();
        {
            std::lock_guard lock(_mutex);
            _queue.clear(); // nobody reads them any more
        }
        end(grpc::Status::CANCELLED);
    }

    void OnDone() override
    {
        auto keep = std::move(_self); // the last owner may be this very line
        if (_onDone)
            _onDone(this);
    }

private:
    StreamWriter() = default;

    mutable std::mutex _mutex;
    std::deque<Message> _queue;
    Message _current;
    bool _writing = false;
    bool _ended = false;
    std::optional<grpc::Status> _pendingFinish;
    std::function<void(StreamWriter *)> _onDone;
    std::function<void()> _onCancel;
    std::shared_ptr<StreamWriter> _self;
};

} // namespace corvane::devserver
