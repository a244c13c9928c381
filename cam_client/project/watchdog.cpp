/*
 * Keeps a project's replica in step with the server by timed checks and by passes run on request.
 * The loop sleeps until the shared deadline, clears it, and then runs either an operations refresh
 * or a reconcile pass, both of which may set the next deadline. The rearm and stop functions
 * change the shared fields under the lock and wake the loop, which then looks at them again. An
 * operations refresh that is still owed is carried from one cycle to the next in `recheck_soon`,
 * and a refresh that finds the replica behind goes on to a full pass.
 */
#include "cam_client/project/watchdog.h"

#include <algorithm>

#include "base/log.h"

namespace kolvo::cam_client {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A negative delay counts as zero, so it is due at once. The delay is compared with the time left
// on the clock before the addition, because the sum itself could overflow: with 10 s left, 10 s is
// accepted and 11 s gives no deadline.
std::optional<Clock::time_point> later_by(std::chrono::nanoseconds delay) {
  const Clock::time_point now = Clock::now();
  delay = std::max(delay, std::chrono::nanoseconds::zero());
  if (delay > Clock::time_point::max() - now) return std::nullopt;
  return now + std::chrono::duration_cast<Clock::duration>(delay);
}

// Whole milliseconds since `start`, 0 when the clock went back.
std::int64_t millis_since(Clock::time_point start) {
  const auto span = Clock::now() - start;
  if (span < Clock::duration::zero()) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
}

// A pass of 149 ms logs "reconcile[full] p1 fetch 149ms, 12 ops, adopted (rev 7)" at info level;
// at 150 ms it becomes a warning with "SLOW:" before "fetch".
void reconcile_line(const ReconcileWatchdog& watchdog, std::string_view mode, std::int64_t millis,
                    std::size_t operations, bool adopted, std::int64_t revision) {
  const std::string rest = std::to_string(millis) + "ms, " + std::to_string(operations) + " ops, " +
                           (adopted ? "adopted" : "in-sync") + " (rev " + std::to_string(revision) + ")";
  const std::string head = "reconcile[" + std::string(mode) + "] " + watchdog.project_id;
  if (millis < 150)
    log::info(kWatchdogTarget, head + " fetch " + rest);
  else
    log::warn(kWatchdogTarget, head + " SLOW: fetch " + rest);
}

}  // namespace

void rearm_watchdog(ReconcileWatchdog& watchdog, std::optional<std::chrono::nanoseconds> delay) {
  if (!delay || !watchdog.interval) return;
  {
    std::lock_guard<std::mutex> hold(watchdog.lock);
    watchdog.deadline = later_by(*delay);
  }
  watchdog.changed.notify_all();
}

void rearm_no_later(ReconcileWatchdog& watchdog, std::optional<std::chrono::nanoseconds> delay) {
  if (!delay || !watchdog.interval) return;
  {
    std::lock_guard<std::mutex> hold(watchdog.lock);
    const std::optional<Clock::time_point> due = later_by(*delay);
    // With a deadline 5 s away, a delay of 2 s brings it forward and one of 8 s changes nothing. A
    // delay beyond the clock leaves the old deadline, whereas `rearm_watchdog` would clear it.
    if (due && (!watchdog.deadline || *due < *watchdog.deadline)) watchdog.deadline = due;
  }
  watchdog.changed.notify_all();
}

void stop_watchdog(ReconcileWatchdog& watchdog) {
  {
    std::lock_guard<std::mutex> hold(watchdog.lock);
    // Set under the lock so that the loop cannot check the flag, miss the change and then go to
    // sleep past the notification.
    watchdog.stop = true;
  }
  watchdog.changed.notify_all();
}

void refresh_operations(ReconcileWatchdog& watchdog, ReconcileTarget& target) {
  const Clock::time_point start = Clock::now();
  CamResult<ProjectOperations> fetched = watchdog.fetch_operations();
  if (!fetched) {
    log::debug(kWatchdogTarget,
               "operations reconcile fetch failed for " + watchdog.project_id + ": " + fetched.error().text());
    // The loop cleared the flag before calling, so it is set again here; otherwise the next cycle
    // would only reconcile and the refresh would be forgotten.
    watchdog.recheck_soon.store(true);
    rearm_no_later(watchdog, watchdog.interval);
    return;
  }
  const std::int64_t millis = millis_since(start);
  // Counted before the list is moved into the target, as the log line below still needs the
  // number.
  const std::size_t count = fetched->operations.size();
  const std::int64_t revision = fetched->revision;
  const bool adopted = target.adopt_operations(std::move(fetched->operations), revision);
  if (!adopted) watchdog.recheck_soon.store(true);
  reconcile_line(watchdog, "ops", millis, count, adopted, revision);
  if (!adopted && revision > target.snapshot()->project.revision) {
    // The replica is behind the server: operations of a later revision can
    // never be adopted, and refreshing them again would wait forever. The
    // whole state brings the replica up, operations included.
    reconcile_now(watchdog, target);
    return;
  }
  // The next check waits at least 2 s: an interval of 500 ms becomes 2 s, one of 30 s stays.
  if (watchdog.interval) rearm_no_later(watchdog, std::max<std::chrono::nanoseconds>(*watchdog.interval, 2s));
}

void reconcile_now(ReconcileWatchdog& watchdog, ReconcileTarget& target) {
  // With a refresh owed the probe is skipped, since an equal revision would end the pass with the
  // operations still stale. A failed probe does not end the pass either; it falls through to the
  // full fetch.
  if (watchdog.probe_revision && !watchdog.recheck_soon.load()) {
    CamResult<std::int64_t> server = watchdog.probe_revision();
    if (!server) {
      log::debug(kWatchdogTarget, "revision probe failed for " + watchdog.project_id + ": " + server.error().text());
    } else if (*server <= target.snapshot()->project.revision) {
      const std::shared_ptr<const ProjectStateDto> state = target.snapshot();
      reconcile_line(watchdog, "probe", 0, state->operations.size(), false, state->project.revision);
      return;
    }
  }
  // Taken before the fetch, so a request that arrives while the fetch runs sets the flag anew and
  // survives. A failed fetch or a refused state puts the taken flag back.
  const bool recheck = watchdog.recheck_soon.exchange(false);
  const Clock::time_point start = Clock::now();
  CamResult<ProjectStateDto> fetched = watchdog.fetch_state();
  if (!fetched) {
    log::debug(kWatchdogTarget, "reconcile fetch failed for " + watchdog.project_id + ": " + fetched.error().text());
    if (recheck) watchdog.recheck_soon.store(true);
    rearm_no_later(watchdog, watchdog.interval);
    return;
  }
  const std::int64_t millis = millis_since(start);
  const std::size_t count = fetched->operations.size();
  const std::int64_t revision = fetched->project.revision;
  const bool adopted = target.adopt_snapshot(std::move(*fetched));
  if (!adopted && recheck) watchdog.recheck_soon.store(true);
  reconcile_line(watchdog, "full", millis, count, adopted, revision);
  if (adopted) rearm_no_later(watchdog, watchdog.interval);
}

void run_watchdog_loop(ReconcileWatchdog& watchdog) {
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(watchdog.lock);
      // Every wake-up starts again from the top, which covers spurious wake-ups, a deadline moved
      // either way and a stop.
      for (;;) {
        if (watchdog.stop) return;
        if (!watchdog.deadline) {
          watchdog.changed.wait(hold);
          continue;
        }
        if (Clock::now() >= *watchdog.deadline) break;
        watchdog.changed.wait_until(hold, *watchdog.deadline);
      }
      // Cleared before the cycle, so a deadline set while the cycle runs is kept for the next
      // round.
      watchdog.deadline.reset();
    }
    // The strong reference lasts for one cycle only, so the loop does not keep the replica alive
    // while it sleeps. A target that is gone or closed does not end the loop, which waits on until
    // it is stopped.
    std::shared_ptr<ReconcileTarget> target = watchdog.target.lock();
    if (!target || target->is_closed()) continue;
    if (watchdog.recheck_soon.exchange(false))
      refresh_operations(watchdog, *target);
    else
      reconcile_now(watchdog, *target);
  }
}

}  // namespace kolvo::cam_client
