#include "state/heap_trim.h"

#include <QCoreApplication>
#include <QTimer>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace corvane::state {

namespace {

constexpr int kTrimDelayMs = 1000;
// Blocks from this size on are mapped on their own: a tile's picture (about 130 KiB) and the
// decoded stills are, the many small records are not.
constexpr int kMapThreshold = 64 * 1024;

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
    // A fixed threshold: left alone, glibc raises it to the size of every mapped block freed, and
    // from then on the pictures come from the heap, whose freed pages it keeps.
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
#endif
}

} // namespace corvane::state
