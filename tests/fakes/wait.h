#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace corvane::testing {

namespace detail {

template<typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error,
                     bool &done, QEventLoop &loop)
{
    try {
        value = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr &error, bool &done,
                            QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

// Runs the event loop until `task` finishes; returns its value or rethrows its failure.
// (QCoro::waitFor never returns when the task throws.)
template<typename T>
T wait(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    detail::settle(std::move(task), value, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void wait(QCoro::Task<> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    detail::settle(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// The same for any awaitable, such as the next message of a stream.
template<typename Awaitable>
auto asTask(Awaitable awaitable) -> QCoro::Task<decltype(awaitable.await_resume())>
{
    co_return co_await awaitable;
}

template<typename Awaitable>
requires requires(Awaitable a)
{
    a.await_resume();
}
auto wait(Awaitable awaitable)
{
    return wait(asTask(std::move(awaitable)));
}

} // namespace corvane::testing
