// Threads whose join has to wait: a thread cannot join itself, so when the last
// owner of a worker lets go of it on that very worker (a connection's handle
// dropped inside its own callback, a lane dropped by its own task), the thread
// is parked here and joined when the program shuts down.
//
// Each parked thread keeps a name for the log and a way to learn that its body
// has ended, so that the shut-down join is bounded: a thread that has not
// ended by then is named, never joined blindly and never destroyed while
// joinable (the parked list itself is never destroyed).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kolvo::service {

// How long the program's exit waits for the parked threads in all.
inline constexpr std::chrono::milliseconds kDeferredJoinLimit{10'000};

// Waits until the thread's body has ended or the time has come; true when it
// has ended (its join then returns at once).
using EndWait = std::function<bool(std::chrono::steady_clock::time_point deadline)>;

// Joins `thread` now when called from another thread; parks it for
// `join_deferred_threads` when called from `thread` itself, under the
// thread's log name, noting its end when the thread finishes.
void join_or_defer(std::thread& thread);

// Parks `thread` without waiting: for a thread that is ending but whose end
// the caller may not wait for. `ended` tells when its body has ended.
void park_for_join(std::thread thread, std::string name, EndWait ended);

// Starts `body` on a thread named `name` and parks it at once: for a thread
// nobody joins before shut-down (a reconnect loop, an event dispatch) that
// ends when what it serves stops. Its end is noted as the body returns (an
// exception from the body is logged there), so the shut-down join stays
// bounded. Throws std::system_error, as std::thread does, when the thread
// cannot start.
void start_parked_thread(std::string name, std::move_only_function<void()> body);

// Joins every parked thread whose body ends within `limit` (in all), and
// returns the names of those that did not: they stay parked, still running.
// Called at shut-down, after the lanes and connections were closed; a call
// from a parked thread leaves that thread parked.
std::vector<std::string> join_deferred_threads(std::chrono::milliseconds limit = kDeferredJoinLimit);

// Threads parked and not yet joined (tests).
std::size_t parked_thread_count();

}  // namespace kolvo::service
