#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace corvane::devserver {

// Runs delayed work (slow replies, stream timers) on one thread, so no gRPC thread ever sleeps.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;

    void after(std::chrono::milliseconds delay, std::function<void()> task);

    // Runs everything that is waiting now and every task added until resume(): a stopping server
    // must answer its delayed calls instead of waiting for them.
    void drain();
    void resume();

private:
    void run();

    using Clock = std::chrono::steady_clock;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::multimap<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> _tasks;
    std::uint64_t _sequence = 0;
    bool _draining = false;
    bool _quit = false;
    std::thread _thread;
};

} // namespace corvane::devserver
