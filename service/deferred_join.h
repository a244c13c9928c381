// Threads whose join must wait: a thread cannot join itself, so when the last
// owner of a worker lets go of it on that worker (a connection's handle
// dropped in its own callback, a lane dropped by its own task), the thread is
// parked here and joined at shut-down.
//
// Each parked thread keeps a log name and a way to learn that its body ended,
// so the shut-down join is bounded: one not ended by then is named, never
// joined blindly nor destroyed while joinable (the parked list is never
// destroyed).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kolvo::service {

// For all parked threads together, at exit.
inline constexpr std::chrono::milliseconds kDeferredJoinLimit{10'000};

// True when the body ended by `deadline` (its join then returns at once).
using EndWait = std::function<bool(std::chrono::steady_clock::time_point deadline)>;

// Joins now from another thread; from `thread` itself parks it for
// `join_deferred_threads` under its log name, noting its end as it finishes.
void join_or_defer(std::thread& thread);

// Without waiting: for an ending thread whose end the caller may not wait
// for. `ended` tells when its body has ended.
void park_for_join(std::thread thread, std::string name, EndWait ended);

// For a thread nobody joins before shut-down (a reconnect loop, an event
// dispatch) that ends when what it serves stops. Its end is noted as the body
// returns (a body's exception is logged there), so the shut-down join stays
// bounded. Throws std::system_error, as std::thread does, when it cannot
// start.
void start_parked_thread(std::string name, std::move_only_function<void()> body);

// Joins every parked thread whose body ends within `limit` (in all); returns
// the names of the rest, still parked and running. At shut-down, after the
// lanes and connections closed; a parked thread's own call leaves it parked.
std::vector<std::string> join_deferred_threads(std::chrono::milliseconds limit = kDeferredJoinLimit);

// Parked and not yet joined (tests).
std::size_t parked_thread_count();

}  // namespace kolvo::service
