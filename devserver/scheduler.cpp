/*
 * Runs delayed tasks on one worker thread from a map keyed by due time and then sequence number,
 * so tasks due together run in the order they were added.
 */
#include "scheduler.h"

#include <vector>

namespace corvane::devserver {

Scheduler::Scheduler()
    : _thread([this] { run(); })
{}

// Tasks still waiting are dropped, while one already running is finished before join() returns.
Scheduler::~Scheduler()
{
    {
        std::lock_guard lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    _thread.join();
}

void Scheduler::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    {
        std::lock_guard lock(_mutex);
        // The minimum time is already past, so the worker takes such a task without waiting.
        const auto due = _draining ? Clock::time_point::min() : Clock::now() + delay;
        _tasks.emplace(std::make_pair(due, _sequence++), std::move(task));
    }
    _wake.notify_all();
}

void Scheduler::drain()
{
    // Moved out first so the tasks run on the caller's thread without the mutex, which lets them
    // call after().
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(_mutex);
        _draining = true;
        for (auto &entry : _tasks)
            now.push_back(std::move(entry.second));
        _tasks.clear();
    }
    for (auto &task : now)
        task();
}

void Scheduler::resume()
{
    std::lock_guard lock(_mutex);
    _draining = false;
}

void Scheduler::run()
{
    std::unique_lock lock(_mutex);
    while (!_quit) {
        if (_tasks.empty()) {
            _wake.wait(lock);
            continue;
        }
        const auto due = _tasks.begin()->first.first;
        if (due > Clock::now()) {
            _wake.wait_until(lock, due);
            continue;
        }
        auto task = std::move(_tasks.begin()->second);
        _tasks.erase(_tasks.begin());
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace corvane::devserver
