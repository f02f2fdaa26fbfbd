#pragma once

namespace corvane::state {

// The C library keeps memory that the program has freed, for its next allocations; after a burst
// of short-lived pictures and replies (a full load, a scroll through the mosaic) that is several
// MiB held for nothing. Asks for the free pages to be given back to the system, at most once a
// second and never inside the caller's turn of the event loop. Does nothing where the C library
// cannot trim.
void trimHeapSoon();

// Sets up the C library's allocator where it can (two arenas). Called once at start-up, before
// any gRPC thread exists.
void tuneHeap();

} // namespace corvane::state
