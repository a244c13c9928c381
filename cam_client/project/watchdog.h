// Repairing a project's replica from the REST API. The watchdog checks the
// replica whenever the project's events have been quiet for one reconcile
// interval (every applied event moves the check one interval on): it probes
// the server's revision and fetches the whole state only when the replica is
// behind, or refreshes only the operations when an event asked for it
// (`recheck_soon`). A gap in the events or an event the replica cannot apply
// runs a pass at once, on the replica thread. Each check logs one line with
// its duration ("reconcile[mode] …", at warning level from 150 ms on).
//
// The watchdog reaches the replica only through `ReconcileTarget`, held
// weakly, and its lock guards only the deadline and the stop flag: no fetch,
// adoption or log line runs under it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cam_client/records/project_state.h"
#include "cam_client/rest/calls.h"

namespace kolvo::cam_client {

inline constexpr std::string_view kWatchdogTarget = "quorvane_client::project::watchdog";

// The replica as the watchdog sees it.
class ReconcileTarget {
 public:
  virtual ~ReconcileTarget() = default;
  // The current state: one more reference, nothing copied.
  virtual std::shared_ptr<const ProjectStateDto> snapshot() const = 0;
  // Adopted only when strictly newer than the current state.
  virtual bool adopt_snapshot(ProjectStateDto state) = 0;
  // Adopted only when fetched at exactly the current revision.
  virtual bool adopt_operations(std::vector<OperationDto> operations, std::int64_t revision) = 0;
  virtual bool is_closed() const = 0;
};

struct ReconcileWatchdog {
  std::string project_id;
  // Absent: never armed (a pass still runs when the replica asks for one).
  std::optional<std::chrono::nanoseconds> interval;
  std::weak_ptr<ReconcileTarget> target;
  std::function<CamResult<ProjectStateDto>()> fetch_state;
  std::function<CamResult<ProjectOperations>()> fetch_operations;
  std::function<CamResult<std::int64_t>()> probe_revision;  // may be empty

  std::mutex lock;
  std::condition_variable changed;
  std::optional<std::chrono::steady_clock::time_point> deadline;  // guarded by lock
  bool stop = false;                                              // guarded by lock
  std::atomic<bool> recheck_soon{false};
};

// The deadline becomes now + delay (a sum beyond the clock is no deadline,
// as if never due); nothing when the delay or the interval is absent.
void rearm_watchdog(ReconcileWatchdog& watchdog, std::optional<std::chrono::nanoseconds> delay);
// Likewise, but an earlier deadline already set stays.
void rearm_no_later(ReconcileWatchdog& watchdog, std::optional<std::chrono::nanoseconds> delay);
// One pass on the calling thread: the probe, then the full fetch when the
// replica is behind (or the probe failed, or there is none, or an operations
// refresh is owed).
void reconcile_now(ReconcileWatchdog& watchdog, ReconcileTarget& target);
// One operations refresh on the calling thread.
void refresh_operations(ReconcileWatchdog& watchdog, ReconcileTarget& target);
// The reconcile thread's body: a cycle at each deadline, until stopped.
void run_watchdog_loop(ReconcileWatchdog& watchdog);
// Sets stop and wakes the thread; a cycle under way completes first.
void stop_watchdog(ReconcileWatchdog& watchdog);

}  // namespace kolvo::cam_client
