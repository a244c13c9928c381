// The project replica against the stand-in over a real socket: events in
// revision order through a forced gap and a cut socket, random edit scripts
// with drops, repeats and cuts ending equal to the application's state, the
// waits and their time-out, created ids, and closing (twice, from a
// listener, with a writer waiting) with every thread gone afterwards.
#include "cam_client/project/replica.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "cam_client/project/writes.h"
#include "cam_client/tests/edit_script.h"
#include "cam_client/tests/stand_in_fixture.h"
#include "tests/support/captured_log.h"

namespace kolvo::cam_client {
namespace replica_test {

using namespace std::chrono_literals;
using testing::eventually;
using testing::ModelEvent;
using testing::numbered_operation;
using testing::ProjectModel;
using testing::start_stand_in;
using json = nlohmann::ordered_json;

// Used wherever a test does not need subscription limits of its own.
ReplicaTuning quick() { return ReplicaTuning{testing::quick_tuning()}; }

// What the listeners were told, in order, as short texts.
class Recorder : public ProjectListener {
 public:
  void on_state_changed(const ProjectStateDto& state) override { add("state " + std::to_string(state.project.revision)); }
  void on_operation_created(const OperationDto& operation) override { add("created " + operation.id); }
  void on_setup_changed(const ProjectStateDto& state) override { add("setup " + std::to_string(state.project.revision)); }
  void on_part_changed(const PartStateDto& part) override { add("part " + part.part.id); }
  void on_persistence_changed(const ProjectStateDto&) override { add("saved"); }

  std::vector<std::string> seen() const {
    // The listener calls arrive on another thread than the test's, so reads and writes share this
    // lock. The copy handed out can be walked without holding it.
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
  }
  // The revisions of the state-changed calls, in order.
  std::vector<std::int64_t> state_revisions() const {
    // The text after the six characters of "state " is the number: "state 8" gives 8. Works on a
    // copy of the list, so calls that arrive meanwhile are not seen.
    std::vector<std::int64_t> out;
    for (const std::string& text : seen())
      if (text.starts_with("state ")) out.push_back(std::stoll(text.substr(6)));
    return out;
  }

 private:
  void add(std::string text) {
    std::lock_guard<std::mutex> hold(lock_);
    seen_.push_back(std::move(text));
  }
  mutable std::mutex lock_;
  std::vector<std::string> seen_;
};

ProjectStateDto server_state(const testing::StandInFixture& f) {
  CamResult<ProjectStateDto> state = fetch_project_state(*f.client, f.project);
  EXPECT_TRUE(state) << (state ? "" : state.error().text());
  return state ? *state : ProjectStateDto{};
}

TEST(ProjectReplica, AForcedGapIsReconciledAndListenersSeeRevisionOrder) {
  auto f = start_stand_in(Duration{1, 0});
  ASSERT_TRUE(f);
  test_support::CapturedLog log(log::LevelFilter::warn);
  auto opened = ProjectReplica::open(f->client, f->project, quick());
  // The text after << is evaluated only when the assertion fails, so error() is not called on a
  // successful result. The same holds for the other assertions of this form.
  ASSERT_TRUE(opened) << opened.error().text();
  ProjectReplica& replica = *opened;
  auto recorder = std::make_shared<Recorder>();
  replica.add_listener(recorder);
  // Holding the events until all seven edits are made puts the server at revision 8 before the
  // replica hears of the first one. The gap and what the reconcile finds then do not depend on
  // timing.
  f->stand_in->hold_events(true);
  for (int n = 1; n <= 7; ++n) {  // revisions 2 to 8, the fifth dropped
    // The project starts at revision 1, so operation n makes revision n + 1. Dropping at n = 4
    // loses revision 5: the replica stands at 4 and is handed 6, the two numbers in the expected
    // log line.
    if (n == 4) f->stand_in->drop_events(1);
    ASSERT_TRUE(f->stand_in->add_operation(f->project, numbered_operation(n)));
  }
  f->stand_in->hold_events(false);
  ASSERT_TRUE(replica.wait_for_revision(8)) << "the reconcile never came";
  EXPECT_TRUE(log.contains("gap in event stream for project " + f->project + ": have rev 4, got 6 (operation.created), reconciling"));
  EXPECT_EQ(*replica.snapshot(), server_state(*f));
  // The wait above follows the replica's state, while the listeners are told on a thread of their
  // own and may lag behind it. Hence the polling.
  ASSERT_TRUE(eventually([&] {
    const auto revisions = recorder->state_revisions();
    return !revisions.empty() && revisions.back() == 8;
  }));
  // Three events applied (2 to 4), then the adopted state: the created
  // operations in order, each state-changed call newer than the one before.
  const auto seen = recorder->seen();
  std::vector<std::string> created;
  for (const std::string& text : seen)
    if (text.starts_with("created ")) created.push_back(text);
  // op4 to op7 reach the replica inside the adopted state, and an adoption makes no created calls.
  EXPECT_EQ(created, (std::vector<std::string>{"created op1", "created op2", "created op3"}));
  const auto revisions = recorder->state_revisions();
  for (std::size_t at = 1; at < revisions.size(); ++at) EXPECT_LT(revisions[at - 1], revisions[at]);
  // At most the states 2, 3, 4 and 8. There may be fewer, since changes that wait together in the
  // queue share one call.
  EXPECT_LE(revisions.size(), 4u);
  EXPECT_TRUE(replica.close());
}

TEST(ProjectReplica, ACutSocketResyncsAndAppliesReplaysOnce) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  auto opened = ProjectReplica::open(f->client, f->project, quick());
  ASSERT_TRUE(opened) << opened.error().text();
  ProjectReplica& replica = *opened;
  auto recorder = std::make_shared<Recorder>();
  replica.add_listener(recorder);
  ASSERT_TRUE(f->stand_in->add_operation(f->project, numbered_operation(1)));
  ASSERT_TRUE(replica.wait_for_revision(2));
  // The event of revision 3 is sent twice. The second copy must not tell the listener of op2
  // again, which the exact list at the end checks.
  f->stand_in->repeat_events(1);
  ASSERT_TRUE(f->stand_in->add_operation(f->project, numbered_operation(2)));
  ASSERT_TRUE(replica.wait_for_revision(3));
  f->stand_in->abort_event_streams();
  // The old stream has to be gone before the next edits, or op3 could still travel over it and the
  // resync would have less to bring back.
  ASSERT_TRUE(eventually([&] { return f->stand_in->open_event_streams() == 0; }));
  for (int n = 3; n <= 5; ++n) ASSERT_TRUE(f->stand_in->add_operation(f->project, numbered_operation(n)));
  ASSERT_TRUE(replica.wait_for_revision(6));
  EXPECT_EQ(*replica.snapshot(), server_state(*f));
  // op1 made revision 2 and op2 revision 3, so 3 is the last revision the replica had applied when
  // the socket was cut, and the one it must resync from.
  const auto sent = f->stand_in->event_stream_frames();
  EXPECT_NE(std::find(sent.begin(), sent.end(),
                      R"({"type":"resync","project_id":")" + f->project + R"(","since_revision":3})"),
            sent.end());
  // The listener hears other kinds of change too (the resync among them), so
  // wait for the creations themselves: a count of every line could be reached
  // before the last creation has been told.
  const auto created_names = [&] {
    std::vector<std::string> created;
    for (const std::string& text : recorder->seen())
      if (text.starts_with("created ")) created.push_back(text.substr(8));
    return created;
  };
  // At least five rather than exactly five: with a creation told twice the wait still ends, and
  // the comparison below then shows the list.
  ASSERT_TRUE(eventually([&] { return created_names().size() >= 5; }));
  EXPECT_EQ(created_names(), (std::vector<std::string>{"op1", "op2", "op3", "op4", "op5"}));
  EXPECT_TRUE(replica.close());
}

// Random edits by a user of the application, with the project's writes
// between them, while the stream drops, repeats and cuts: every write's wait
// returns and the replica ends equal to the application's state.
TEST(ProjectReplica, RandomScriptsEndEqualToTheApplication) {
  // The seed fixes both the edits and the faults drawn, and the trace names it, so a failing
  // script can be run again.
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto f = start_stand_in(Duration{1, 0});
    ASSERT_TRUE(f);
    auto opened = ProjectReplica::open(f->client, f->project, quick());
    ASSERT_TRUE(opened) << opened.error().text();
    ProjectReplica& replica = *opened;
    testing::EditScript script(seed);
    // The faults and the choice of writes have a generator of their own. Their draws are not taken
    // from the one given to the edit script.
    std::mt19937 random(seed * 7919);
    // A draw from 0 to 99 below percent: chance(8) holds for 0 to 7, eight draws in a hundred.
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    // On for seeds 2 and 4, off for 1 and 3, so both settings get two scripts.
    f->stand_in->announce_after_answer(seed % 2 == 0);
    for (int step = 0; step < 40; ++step) {
      if (chance(8)) f->stand_in->drop_events(1);
      if (chance(8)) f->stand_in->repeat_events(1);
      if (chance(4)) f->stand_in->abort_event_streams();
      // The faults are drawn before this choice, so a drop, repeat or cut can also hit the event
      // that one of these writes waits for.
      if (chance(15)) {
        // One of the project's own writes, waiting for its revision.
        const json state = f->stand_in->project(f->project);
        CamResult<void> written;
        if (chance(50)) {
          written = save_project(replica, "/jobs/lid-" + std::to_string(step) + ".qvp");
        } else if (!state["parts"].empty() && !state["parts"][0]["paths"].empty()) {
          // Needs a first part with at least one path, which a script may not have made yet or may
          // have removed; the setup write below takes over in that case.
          const json& part = state["parts"][0];
          PathModifierDto modifier;
          // The step is part of the value, so writes of different steps differ: step 10 gives
          // 16.0.
          modifier.diameter = 6.0 + step;
          written = apply_path_modifiers(replica, {{part["id"].get<std::string>(),
                                                    part["paths"][0]["id"].get<std::string>(), {modifier}}});
        } else {
          // This call returns just the revision the server gave the write, so the wait is made
          // here by hand. A refused write passes its error on instead of waiting.
          CamResult<std::int64_t> revision =
              put_setup_section(replica.client(), f->project, "safe-z", json{{"safe_z", 10.0 + step}});
          written = revision ? replica.wait_for_revision(*revision) : CamResult<void>(cam_fail(revision.error()));
        }
        ASSERT_TRUE(written) << "step " << step << ": " << written.error().text();
        continue;
      }
      // An empty result means that no edit was made, so each script step must succeed on the model
      // as it stands.
      ASSERT_TRUE(f->stand_in->edit(f->project, [&](ProjectModel& model) { return script.edit(model); }));
    }
    // When the last events were dropped, no later event follows to reveal the gap. The replica has
    // to find the missing revisions by itself for this wait to end.
    const std::int64_t last = f->stand_in->events(f->project).back().revision;
    ASSERT_TRUE(replica.wait_for_revision(last)) << "stuck at " << replica.snapshot()->project.revision;
    EXPECT_EQ(*replica.snapshot(), server_state(*f));
    EXPECT_TRUE(replica.close());
  }
}

// An event that asks for an operations refresh, then a dropped one: the
// refresh finds the server ahead, and the whole state brings the replica up
// (refreshing the operations again and again would never catch up).
TEST(ProjectReplica, ARefreshBehindTheServerFetchesTheWholeState) {
  auto f = start_stand_in(Duration{1, 0}, Duration{10, 0});
  ASSERT_TRUE(f);
  // Made before the replica opens, so the replica starts at revision 2. Disabling op1 makes 3 and
  // renaming it makes 4.
  ASSERT_TRUE(f->stand_in->add_operation(f->project, numbered_operation(1)));
  auto opened = ProjectReplica::open(f->client, f->project, quick());
  ASSERT_TRUE(opened) << opened.error().text();
  ASSERT_TRUE(f->stand_in->edit(f->project, [](ProjectModel& model) { return model.set_enabled("op1", false); }));
  ASSERT_TRUE(opened->wait_for_revision(3));
  // The rename's event is lost, so revision 4 can reach the replica only by being fetched.
  f->stand_in->drop_events(1);
  ASSERT_TRUE(f->stand_in->edit(f->project, [](ProjectModel& model) { return model.rename_operation("op1", "Outline"); }));
  ASSERT_TRUE(opened->wait_for_revision(4));
  EXPECT_EQ(*opened->snapshot(), server_state(*f));
  EXPECT_TRUE(opened->close());
}

TEST(ProjectReplica, WaitsTimeOutWithTheRevisionsAndCloseWakesWaiters) {
  // The second value is the limit on waits, in seconds and nanoseconds: 250000000 ns is the 250ms
  // that the error text names.
  auto f = start_stand_in(std::nullopt, Duration{0, 250000000});
  ASSERT_TRUE(f);
  auto opened = ProjectReplica::open(f->client, f->project, quick());
  ASSERT_TRUE(opened) << opened.error().text();
  ProjectReplica& replica = *opened;
  // The replica opens at revision 1, so this wait and the one for -5 are met already and return
  // success without any event.
  EXPECT_TRUE(replica.wait_for_revision(1));
  EXPECT_TRUE(replica.wait_for_revision(-5));
  // With the events held the server takes the write, but the replica cannot hear of it and stays
  // at revision 1.
  f->stand_in->hold_events(true);
  // The setup write answers at once, whatever the replica's state.
  CamResult<std::int64_t> revision = put_setup_section(replica.client(), f->project, "safe-z", json{{"safe_z", 12.5}});
  ASSERT_TRUE(revision) << revision.error().text();
  EXPECT_EQ(*revision, 2);
  // Taken after the write was answered, so that just the wait itself is measured.
  const auto began = std::chrono::steady_clock::now();
  CamResult<void> late = replica.wait_for_revision(2);
  ASSERT_FALSE(late);
  EXPECT_GE(std::chrono::steady_clock::now() - began, 250ms);
  EXPECT_EQ(late.error().api_error().error->code, "replica_sync_timeout");
  EXPECT_EQ(late.error().text(), "replica_sync_timeout: replica reached revision 1 but the write expected 2 within 250ms");
  f->stand_in->hold_events(false);
  // A wait that timed out leaves the replica working: once the held event arrives, the same
  // revision is reached after all.
  EXPECT_TRUE(replica.wait_for_revision(2));
  EXPECT_EQ(replica.snapshot()->project.safe_z, 12.5);
  EXPECT_TRUE(replica.close());
}

// A time-out too long for the clock is no deadline: the wait does not fail
// at once, and ends when the project is closed.
TEST(ProjectReplica, ATimeOutBeyondTheClockWaitsUntilClosed) {
  // The largest count of seconds does not fit a clock that counts nanoseconds in 64 bits. Added to
  // the present time without a check, it could wrap round to a deadline in the past.
  auto f = start_stand_in(std::nullopt, Duration{std::numeric_limits<std::uint64_t>::max(), 0});
  ASSERT_TRUE(f);
  auto opened = ProjectReplica::open(f->client, f->project, quick());
  ASSERT_TRUE(opened) << opened.error().text();
  std::atomic<bool> ended{false};
  CamResult<void> waited;
  std::thread writer([&] {
    // No edit is made in this test, so revision 5 never comes and closing is what ends the wait.
    // The result is a plain variable, read after the join; the flag is atomic because the test
    // reads it while the thread runs.
    waited = opened->wait_for_created_revision(5);
    ended.store(true);
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(ended.load());
  // The close has to come before the join, which would otherwise wait for a thread that nothing
  // wakes.
  EXPECT_TRUE(opened->close());
  writer.join();
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().text(), "project " + f->project + " was closed");
}

TEST(ProjectReplica, CreatedIdsAreTakenOnceAfterTheirRevision) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  auto opened = ProjectReplica::open(f->client, f->project, quick());
  ASSERT_TRUE(opened) << opened.error().text();
  std::optional<ModelEvent> event =
      f->stand_in->edit(f->project, [](ProjectModel& model) { return model.create_group("g7", "Outlines", std::nullopt); });
  ASSERT_TRUE(event);
  ASSERT_TRUE(opened->wait_for_created_revision(event->revision));
  // Taking the id removes it, so the second call for the same revision finds nothing. The wait
  // above comes first, because the id is known only once the event has been applied.
  EXPECT_EQ(opened->take_created_entity(event->revision), "g7");
  EXPECT_EQ(opened->take_created_entity(event->revision), std::nullopt);
  EXPECT_EQ(opened->snapshot()->groups.size(), 1u);
  // A snapshot event is adopted whole, at any revision.
  ASSERT_TRUE(f->stand_in->send_snapshot(f->project));
  auto recorder = std::make_shared<Recorder>();
  opened->add_listener(recorder);
  ASSERT_TRUE(f->stand_in->send_snapshot(f->project));
  // No edit lies between the two snapshots, so this state-changed call comes at a revision the
  // replica already had.
  EXPECT_TRUE(eventually([&] { return !recorder->state_revisions().empty(); }));
  EXPECT_EQ(*opened->snapshot(), server_state(*f));
  EXPECT_TRUE(opened->close());
}

// Closes the replica from inside a listener call, on the very thread that delivers the calls. A
// close that waited for that thread to end would never return. The replica is borrowed and must
// live until the call is over, which the test waits for.
class Closer : public ProjectListener {
 public:
  explicit Closer(ProjectReplica* replica) : replica_(replica) {}
  void on_operation_created(const OperationDto&) override {
    closed_ = replica_->close();
    // Stored after closed_ is written, so a reader that sees true may read the result without a
    // lock.
    done_.store(true);
  }
  std::atomic<bool> done_{false};
  CamResult<void> closed_;

 private:
  ProjectReplica* replica_;
};

class Thrower : public ProjectListener {
 public:
  void on_operation_created(const OperationDto&) override { throw std::runtime_error("listener fault"); }
};

TEST(ProjectReplica, ClosingTwiceFromAListenerAndWithAWriterWaiting) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  const std::size_t threads = testing::thread_count();
  {
    auto opened = ProjectReplica::open(f->client, f->project, quick());
    ASSERT_TRUE(opened) << opened.error().text();
    CamResult<void> waited;
    // Revision 99 is never reached. The pause after this line gives the thread time to be waiting
    // when the close comes.
    std::thread writer([&] { waited = opened->wait_for_revision(99); });
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(opened->close());
    writer.join();
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().text(), "project " + f->project + " was closed");
    EXPECT_TRUE(opened->close());
    // Both closes report success, but the server must have been asked to close the project once.
    std::size_t releases = 0;
    for (const auto& request : f->stand_in->log())
      if (request.target == "/projects/" + f->project + ":close") ++releases;
    EXPECT_EQ(releases, 1u);
    EXPECT_TRUE(f->stand_in->project(f->project).is_null());
  }
  EXPECT_TRUE(eventually([&] { return testing::thread_count() == threads; }));

  CamResult<ProjectDto> second = create_project(*f->client, "Tray");
  ASSERT_TRUE(second);
  f->project = second->id;
  {
    test_support::CapturedLog log(log::LevelFilter::warn);
    auto opened = ProjectReplica::open(f->client, f->project, quick());
    ASSERT_TRUE(opened) << opened.error().text();
    auto before = std::make_shared<Recorder>();
    auto after = std::make_shared<Recorder>();
    auto closer = std::make_shared<Closer>(&*opened);
    opened->add_listener(before);
    opened->add_listener(std::make_shared<Thrower>());
    opened->add_listener(after);
    // Added last, so that the other listeners have been told of op1 before the replica is closed.
    opened->add_listener(closer);
    ASSERT_TRUE(f->stand_in->add_operation(f->project, numbered_operation(1)));
    ASSERT_TRUE(eventually([&] { return closer->done_.load(); }));
    EXPECT_TRUE(closer->closed_);
    // The run's state-changed call comes before the Stop that close queued.
    ASSERT_TRUE(eventually([&] { return after->seen().size() == 2; }));
    // Waiting for the later recorder is enough: this one was added earlier and is told first in
    // each round.
    EXPECT_EQ(before->seen(), (std::vector<std::string>{"created op1", "state 2"}));
    EXPECT_EQ(after->seen(), (std::vector<std::string>{"created op1", "state 2"}));
    EXPECT_TRUE(log.contains("project listener panicked on " + f->project));
  }
  EXPECT_TRUE(eventually([&] { return testing::thread_count() == threads; }));
}

TEST(ProjectReplica, OpenFailsCleanly) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  const std::size_t threads = testing::thread_count();
  // The subscription is refused: its error, nothing left running.
  SubscriptionTuning tuning;
  // One attempt of 100 ms, so that the missing acknowledgement is reported quickly.
  tuning.ack_timeout = 100ms;
  tuning.attempts = 1;
  auto unknown = ProjectReplica::open(f->client, "p404", ReplicaTuning{tuning});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "internal: the server did not acknowledge the subscription");
  // The fetch fails: the subscription is ended again.
  f->stand_in->script("GET", "/projects/" + f->project, {testing::http_answer(500, R"({"code":"boom","message":"no"})")});
  // The subscription is accepted here and the read of the state after it gets the scripted 500.
  // The error text is the answer's code and message joined, "boom: no".
  auto broken = ProjectReplica::open(f->client, f->project, quick());
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().text(), "boom: no");
  EXPECT_TRUE(eventually([&] {
    const auto sent = f->stand_in->event_stream_frames();
    return !sent.empty() && sent.back() == R"({"type":"unsubscribe","project_id":")" + f->project + "\"}";
  }));
  EXPECT_TRUE(eventually([&] { return testing::thread_count() == threads; }));
}

}  // namespace
}  // namespace kolvo::cam_client
