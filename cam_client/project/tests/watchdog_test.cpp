// The watchdog's arming rules and one reconcile pass over a replica core with
// no threads, its reads given as plain functions; and the core's adoptions.
#include "cam_client/project/watchdog.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "cam_client/project/replica.h"
#include "tests/support/captured_log.h"

namespace kolvo::cam_client {
namespace watchdog_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The number of operations tells where a state came from: the bench starts with one, its
// operations read gives two and its full read gives three. Their ids run from op0.
ProjectStateDto state_at(std::int64_t revision, std::size_t operations = 1) {
  ProjectStateDto state;
  state.project.id = "p1";
  state.project.revision = revision;
  for (std::size_t n = 0; n < operations; ++n) {
    OperationDto operation;
    operation.id = "op" + std::to_string(n);
    state.operations.push_back(std::move(operation));
  }
  return state;
}

// A replica core and a watchdog joined by hand, with server as the revision the pretended server
// stands at. The read functions keep a pointer to the bench, so it must stay where it was built.
// Replica and server both start at 12, in sync.
struct Bench {
  std::shared_ptr<ReplicaCore> core = std::make_shared<ReplicaCore>();
  std::shared_ptr<ReconcileWatchdog> watchdog = std::make_shared<ReconcileWatchdog>();
  std::int64_t server = 12;
  int state_fetches = 0;
  bool probe_fails = false;
  bool fetch_fails = false;
  std::chrono::milliseconds fetch_takes{0};

  explicit Bench(std::optional<std::chrono::nanoseconds> interval = 10s) {
    core->project_id = "p1";
    core->dispatcher = std::make_shared<ProjectDispatcher>("p1");
    core->watchdog = watchdog;
    core->state.snapshot = std::make_shared<const ProjectStateDto>(state_at(12));
    core->state.seen_revision = 12;
    watchdog->project_id = "p1";
    watchdog->interval = interval;
    watchdog->target = std::static_pointer_cast<ReconcileTarget>(core);
    watchdog->probe_revision = [this]() -> CamResult<std::int64_t> {
      if (probe_fails) return cam_fail(CamError::protocol("project p1 is not open on the server"));
      return server;
    };
    watchdog->fetch_state = [this]() -> CamResult<ProjectStateDto> {
      // Counted before the failure is decided, so a fetch that fails counts as well.
      ++state_fetches;
      std::this_thread::sleep_for(fetch_takes);
      if (fetch_fails) return cam_fail(CamError::protocol("the server answered with an empty body"));
      return state_at(server, 3);
    };
    watchdog->fetch_operations = [this]() -> CamResult<ProjectOperations> {
      return ProjectOperations{state_at(server, 2).operations, server};
    };
  }
  ~Bench() { core->closed.store(true); }  // nothing runs: no teardown to do
  // Seconds to the deadline, or -1 for none.
  double due_in() {
    std::lock_guard<std::mutex> hold(watchdog->lock);
    if (!watchdog->deadline) return -1;
    return std::chrono::duration<double>(*watchdog->deadline - Clock::now()).count();
  }
  std::optional<Clock::time_point> deadline() {
    std::lock_guard<std::mutex> hold(watchdog->lock);
    return watchdog->deadline;
  }
  // Whether `arm` set the deadline `delay` after a moment within the call
  // (read on either side of it, so that no stall of a busy machine counts).
  ::testing::AssertionResult arms(const std::function<void()>& arm, Clock::duration delay) {
    const Clock::time_point before = Clock::now();
    arm();
    const Clock::time_point after = Clock::now();
    const std::optional<Clock::time_point> due = deadline();
    if (!due) return ::testing::AssertionFailure() << "not armed";
    // The watchdog reads the clock somewhere between before and after. With a delay of 10 s and a
    // call from 100.0 to 100.3, any deadline from 110.0 to 110.3 passes.
    if (*due < before + delay || *due > after + delay)
      return ::testing::AssertionFailure() << "due " << std::chrono::duration<double>(*due - after).count()
                                           << " s after the call";
    return ::testing::AssertionSuccess();
  }
};

TEST(Watchdog, ArmingRules) {
  Bench idle(std::nullopt);
  rearm_watchdog(*idle.watchdog, 5s);
  rearm_no_later(*idle.watchdog, 5s);
  EXPECT_EQ(idle.due_in(), -1) << "no interval: never armed";

  Bench armed;
  // An empty delay leaves no deadline set, even though this bench has an interval.
  rearm_watchdog(*armed.watchdog, std::nullopt);
  EXPECT_EQ(armed.due_in(), -1);
  EXPECT_TRUE(armed.arms([&] { rearm_no_later(*armed.watchdog, 1s); }, 1s));
  const std::optional<Clock::time_point> first = armed.deadline();
  // The deadline stands about 1 s ahead, so asking for 5 s changes nothing. The plain rearm
  // further down does move it later.
  rearm_no_later(*armed.watchdog, 5s);
  EXPECT_EQ(armed.deadline(), first) << "an earlier deadline stays";
  EXPECT_TRUE(armed.arms([&] { rearm_watchdog(*armed.watchdog, 5s); }, 5s)) << "rearm replaces it";
  // Now plus the largest nanosecond count would overflow the clock, so the result must be no
  // deadline rather than one in the past.
  rearm_watchdog(*armed.watchdog, std::chrono::nanoseconds::max());
  EXPECT_EQ(armed.due_in(), -1) << "a sum beyond the clock is never due";
}

TEST(Watchdog, AReconcilePassProbesFirstAndFetchesOnlyWhenBehind) {
  {
    Bench in_sync;  // the server at the replica's revision, or below it
    // A server at 3 while the replica holds 12 is no reason to fetch: the replica is behind only
    // when the server's number is higher.
    for (std::int64_t server : {12, 3}) {
      in_sync.server = server;
      reconcile_now(*in_sync.watchdog, *in_sync.core);
    }
    EXPECT_EQ(in_sync.state_fetches, 0);
    EXPECT_EQ(in_sync.due_in(), -1) << "in sync: not armed again";
  }
  {
    Bench behind;
    behind.server = 14;
    CamResult<void> waited;
    // The thread may begin its wait before or after the adoption; it returns either way, since the
    // adopted 14 also satisfies a wait for 13.
    std::thread writer([&] { waited = behind.core->wait_for_revision(13); });
    EXPECT_TRUE(behind.arms([&] { reconcile_now(*behind.watchdog, *behind.core); }, 10s))
        << "adopted: due one interval on";
    writer.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(behind.state_fetches, 1);
    EXPECT_EQ(behind.core->snapshot()->project.revision, 14);
  }
  {
    Bench blind;  // a failed probe fetches all the same; a failed fetch re-arms
    // Without an answer from the probe the replica cannot be known to be in sync, so the state is
    // fetched anyway. When that fails too, the old snapshot at 12 stays and a new try is due after
    // the interval.
    blind.probe_fails = true;
    blind.fetch_fails = true;
    blind.watchdog->recheck_soon.store(false);
    EXPECT_TRUE(blind.arms([&] { reconcile_now(*blind.watchdog, *blind.core); }, 10s));
    EXPECT_EQ(blind.state_fetches, 1);
    EXPECT_EQ(blind.core->snapshot()->project.revision, 12);
  }
  {
    test_support::CapturedLog log(log::LevelFilter::warn);
    Bench slow;
    slow.server = 13;
    // Long enough to be logged as slow. The 3 ops in the line are those of the full read.
    slow.fetch_takes = 160ms;
    reconcile_now(*slow.watchdog, *slow.core);
    EXPECT_TRUE(log.contains("reconcile[full] p1 SLOW: fetch "));
    EXPECT_TRUE(log.contains("ms, 3 ops, adopted (rev 13)"));
  }
}

TEST(Watchdog, OperationsRefreshAdoptsOnlyAtTheReplicasRevision) {
  Bench at_revision;
  // The interval is shorter than 2 s, yet the next check is due in 2 s: a refresh does not arm the
  // watchdog any closer than that.
  at_revision.watchdog->interval = 500ms;
  EXPECT_TRUE(at_revision.arms([&] { refresh_operations(*at_revision.watchdog, *at_revision.core); }, 2s))
      << "at least 2 s on";
  EXPECT_EQ(at_revision.core->snapshot()->operations.size(), 2u);
  EXPECT_EQ(at_revision.core->snapshot()->project.revision, 12);
  EXPECT_FALSE(at_revision.watchdog->recheck_soon.load());

  Bench ahead;  // the replica ahead of what was fetched: not adopted, asked again
  // The operations belong to revision 11 and the replica stands at 12. Adopting them would put
  // older operations into a newer state, so the one operation stays and recheck_soon is set.
  ahead.server = 11;
  EXPECT_TRUE(ahead.arms([&] { refresh_operations(*ahead.watchdog, *ahead.core); }, 10s));
  EXPECT_EQ(ahead.core->snapshot()->operations.size(), 1u);
  EXPECT_TRUE(ahead.watchdog->recheck_soon.load());
}

TEST(ReplicaAdoption, OnlyNewerStatesAndOperationsOfTheSameRevision) {
  Bench bench;
  ReplicaCore& core = *bench.core;
  const auto before = core.snapshot();
  EXPECT_FALSE(core.adopt_snapshot(state_at(12, 5)));
  EXPECT_FALSE(core.adopt_snapshot(state_at(11, 5)));
  // Compares the pointers: a refused adoption leaves the very same snapshot object in place, not
  // an equal copy.
  EXPECT_EQ(core.snapshot(), before);
  // Refused on both sides of 12, since operations of another revision would not match the rest of
  // the state. The 0 given to state_at has no effect, as just its operations are used.
  EXPECT_FALSE(core.adopt_operations(state_at(0, 4).operations, 11));
  EXPECT_FALSE(core.adopt_operations(state_at(0, 4).operations, 13));
  EXPECT_TRUE(core.adopt_operations(state_at(0, 4).operations, 12));
  EXPECT_EQ(core.snapshot()->operations.size(), 4u);
  EXPECT_EQ(core.snapshot()->project.revision, 12);
  // A newer state may skip any number of revisions, here from 12 straight to 40.
  EXPECT_TRUE(core.adopt_snapshot(state_at(40, 2)));
  EXPECT_EQ(core.snapshot()->project.revision, 40);
  // The reference taken before still shows the old state, whole.
  EXPECT_EQ(before->project.revision, 12);
  // Adoption puts a new state in place of the old one and does not alter it, so a reader may keep
  // its reference while the replica moves on.
  EXPECT_EQ(before->operations.size(), 1u);
}

}  // namespace
}  // namespace kolvo::cam_client
