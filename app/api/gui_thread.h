#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace corvane::api {

// An object living on the calling thread; work posted to it runs on that thread's event loop.
// gRPC completes calls on its own threads, and this is how results get back.
inline QObject *threadContext()
{
    static thread_local QObject *context = new QObject; // lives as long as the thread's loop
    return context;
}

template<typename F>
void postTo(QObject *context, F &&work)
{
    QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
}

} // namespace corvane::api
