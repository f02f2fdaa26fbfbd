#include "state/heap_trim.h"

#include <QCoreApplication>
#include <QTimer>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace corvane::state {

namespace {

constexpr int kTrimDelayMs = 1000;

bool trimPending = false;

} // namespace

void trimHeapSoon()
{
#if defined(__GLIBC__) && __has_include(<malloc.h>)
    if (trimPending || !QCoreApplication::instance())
        return;
    trimPending = true;
    QTimer::singleShot(kTrimDelayMs, QCoreApplication::instance(), [] {
        trimPending = false;
        malloc_trim(0);
    });
#endif
}

void tuneHeap()
{
#if defined(__GLIBC__) && __has_include(<malloc.h>)
    // gRPC's threads would each get a malloc arena of their own (measured: 1-2 MiB more at 2,000
    // channels for no gain; their allocations are few and small). Set before any channel exists.
    mallopt(M_ARENA_MAX, 2);
    // Not a fixed mmap threshold: mapping every picture and tile drawing on its own gave back
    // 1-2 MiB more but made a scroll frame 0.3-0.5 ms slower (bench_mosaic); trimHeapSoon
    // returns most of the same pages.
#endif
}

} // namespace corvane::state
