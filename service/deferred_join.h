// Threads whose join has to wait: a thread cannot join itself, so when the last
// owner of a worker lets go of it on that very worker (a connection's handle
// dropped inside its own callback, a lane dropped by its own task), the thread
// is parked here and joined when the UI shuts down.
#pragma once

#include <thread>

namespace kolvo::service {

// Joins `thread` now when called from another thread; parks it for
// `join_deferred_threads` when called from `thread` itself.
void join_or_defer(std::thread& thread);

// Parks `thread` without waiting: for a thread that is ending but whose end
// the caller may not wait for.
void park_for_join(std::thread thread);

// Joins every parked thread (each has finished or is finishing its last work).
// Called once at UI shut-down, after the lanes and connections were closed.
void join_deferred_threads();

}  // namespace kolvo::service
