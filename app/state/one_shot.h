/*
 * Lets one coroutine sleep until other code calls complete(), which resumes it at once on the
 * caller's stack.
 */
#pragma once

#include <coroutine>
#include <utility>

namespace corvane::state {

// A signal that one coroutine waits for and anyone completes, once per reset().
class OneShot {
public:
    class Awaiter {
    public:
        explicit Awaiter(OneShot &shot)
            : _shot(shot)
        {}
        // A completion that came first is kept: the coroutine goes on without suspending.
        bool await_ready() const noexcept { return _shot._done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { _shot._waiter = waiter; }
        void await_resume() const noexcept {}

    private:
        OneShot &_shot;
    };

    Awaiter wait() { return Awaiter(*this); }
    bool done() const { return _done; }
    void reset() { _done = false; }
    void complete()
    {
        if (_done)
            return;
        _done = true;
        // Taken out before resuming, since the resumed coroutine may reset() and wait() again
        // inside this call.
        if (auto waiter = std::exchange(_waiter, {}))
            waiter.resume();
    }

private:
    bool _done = false;
    std::coroutine_handle<> _waiter;
};

} // namespace corvane::state
