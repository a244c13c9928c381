// Telling listeners: which operation each event type calls with which record
// of the new state, the coalesced state-changed call of the listener loop,
// job events, and failures that stay contained.
#include "cam_client/project/dispatcher.h"

#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/captured_log.h"

namespace kolvo::cam_client {
namespace dispatcher_test {

using json = nlohmann::ordered_json;

// Each call is kept as one text, the operation's name and its argument in brackets, so a whole
// conversation compares as a list of strings. The vector has no lock: the tests read it after the
// dispatch call has returned, or after the loop's thread was joined.
class Recorder : public ProjectListener {
 public:
  std::vector<std::string> calls;
  void on_state_changed(const ProjectStateDto& s) override { add("state", std::to_string(s.project.revision)); }
  void on_setup_changed(const ProjectStateDto&) override { add("setup"); }
  void on_persistence_changed(const ProjectStateDto&) override { add("persistence"); }
  void on_clients_changed(const ProjectStateDto&) override { add("clients"); }
  void on_part_imported(const PartStateDto& p) override { add("part_imported", p.part.id); }
  void on_part_changed(const PartStateDto& p) override { add("part_changed", p.part.id); }
  void on_part_deleted(const std::string& id) override { add("part_deleted", id); }
  void on_operation_created(const OperationDto& o) override { add("operation_created", o.id); }
  void on_operation_changed(const OperationDto& o) override { add("operation_changed", o.id); }
  void on_operation_deleted(const std::string& id) override { add("operation_deleted", id); }
  void on_operation_order_changed(const std::vector<OperationDto>& o) override {
    // Just the length is kept, so order(2) shows that both operations of small_state were handed
    // over, not which came first.
    add("order", std::to_string(o.size()));
  }
  void on_group_created(const GroupDto& g) override { add("group_created", g.id); }
  void on_group_changed(const GroupDto& g) override { add("group_changed", g.id); }
  void on_group_deleted(const std::string& id) override { add("group_deleted", id); }
  void on_undo_state_changed(const UndoStateDto& u) override { add("undo", u.can_undo ? "can" : "cannot"); }
  void on_tool_preset_changed(const ToolPresetDto& p) override { add("preset", p.id); }
  void on_job_started(const JobDto& j) override { add("job_started", j.id); }
  void on_job_progress(const JobDto& j) override { add("job_progress", j.id); }
  void on_job_failed(const JobDto& j) override { add("job_failed", j.id); }

 private:
  // The default "-" marks a call that has no argument to show. An id that is passed but empty
  // gives "()" instead, so the two cases stay apart: setup(-) against part_deleted().
  void add(std::string what, const std::string& arg = "-") { calls.push_back(what + "(" + arg + ")"); }
};

// The ids are what the case table looks up: parts a and b, operations 12 and op, group g. The
// operation "12" is there for an event that gives its id as the number 12. Any other id is unknown
// to this state.
ProjectStateDto small_state(std::int64_t revision = 5) {
  ProjectStateDto state;
  state.project.id = "p1";
  state.project.revision = revision;
  for (const char* id : {"a", "b"}) {
    PartStateDto part;
    part.part.id = id;
    state.parts.push_back(std::move(part));
  }
  for (const char* id : {"12", "op"}) {
    OperationDto operation;
    operation.id = id;
    state.operations.push_back(std::move(operation));
  }
  GroupDto group;
  group.id = "g";
  state.groups.push_back(std::move(group));
  return state;
}

// The default revision 6 is one above the default 5 of small_state, as for the next event of the
// stream. The payload text goes through json::parse, which throws on malformed text, so a typing
// error in a case fails the test.
ProjectEventFrame event(std::string type, const char* data, std::int64_t revision = 6) {
  return ProjectEventFrame{std::nullopt, std::move(type), std::string("p1"), revision, json::parse(data)};
}

TEST(ProjectDispatch, EachTypeCallsItsOperationWithTheNewRecords) {
  struct Case {
    const char* type;
    const char* data;
    std::vector<std::string> calls;
    // The expected result of the dispatch, which says whether the event owes the listeners a
    // state-changed call. Undo and tool preset events owe none.
    bool state_change = true;
  };
  // An id that the state does not hold ("gone", "nope", "x") gives no call, yet the event still
  // counts as a state change. Path modifier changes are told once per part: a, b, a, x gives a and
  // b. Operation property changes are told per entry, so op twice gives two calls. A deletion
  // passes the id on from the payload without a lookup, and a missing one arrives as an empty
  // string.
  const Case cases[] = {
      {"project.setup.changed", "{}", {"setup(-)"}},
      {"project.persistence.changed", "{}", {"persistence(-)"}},
      {"project.closed", "{}", {"clients(-)"}},
      {"part.imported", R"({"part_id":"b"})", {"part_imported(b)"}},
      {"part.imported", R"({"part_id":"gone"})", {}},
      {"path.renamed", R"({"part_id":"a"})", {"part_changed(a)"}},
      {"paths.modifiers.changed", R"({"changes":[{"part_id":"a"},{"part_id":"b"},{"part_id":"a"},{"part_id":"x"}]})",
       {"part_changed(a)", "part_changed(b)"}},
      {"paths.modifiers.changed", R"({"changes":{"part_id":"a"}})", {}},
      {"part.deleted", "{}", {"part_deleted()"}},
      {"operation.created", R"({"operation":{"id":"op"}})", {"operation_created(op)"}},
      {"operation.renamed", R"({"operation_id":12})", {"operation_changed(12)"}},
      {"operations.properties.changed", R"({"changes":[{"operation_id":"op"},{"operation_id":"op"}]})",
       {"operation_changed(op)", "operation_changed(op)"}},
      {"operation.deleted", R"({"operation_id":"op"})", {"operation_deleted(op)"}},
      {"operation_order.changed", "{}", {"order(2)"}},
      {"group.created", R"({"group":{"id":"nope"}})", {}},
      {"group.properties.changed", R"({"group_id":"g"})", {"group_changed(g)"}},
      {"group.deleted", R"({"group_id":"g"})", {"group_deleted(g)"}},
      {"operation.surface.changed", R"({"operation_id":"op"})", {}},
      {"project.undo.state.changed", R"({"state":{}})", {"undo(cannot)"}, false},
      {"project.undo.state.changed", R"({"state":{"can_undo":"yes"}})", {}, false},
      {"project.undo.state.changed", "[]", {}, false},
      {"project.tool_preset.changed", R"({"preset":{"id":"tp1","tool_id":"t1"}})", {"preset(tp1)"}, false},
  };
  const ProjectStateDto state = small_state();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.data);
    // A new dispatcher and recorder per case, so that no call of an earlier row is counted in a
    // later one.
    ProjectDispatcher dispatcher("p1");
    auto recorder = std::make_shared<Recorder>();
    dispatcher.add_listener(recorder);
    EXPECT_EQ(dispatch_project_event(dispatcher, state, event(c.type, c.data)), c.state_change);
    EXPECT_EQ(recorder->calls, c.calls);
  }
}

TEST(ProjectDispatch, UnparsablePayloadsAndFailingListenersAreLogged) {
  test_support::CapturedLog log(log::LevelFilter::warn);
  ProjectDispatcher dispatcher("p1");  // no listener: still decoded
  EXPECT_FALSE(dispatch_project_event(dispatcher, small_state(),
                                      event("project.undo.state.changed", R"({"state":{"can_undo":"yes"}})")));
  EXPECT_TRUE(log.contains("dropping unparsable UndoStateDto on project p1: "));

  // The override may be private, since the dispatcher calls it through the base class. It throws
  // an int, which a handler for std::exception alone would let through.
  class Thrower : public ProjectListener {
    void on_setup_changed(const ProjectStateDto&) override { throw 42; }
  };
  auto first = std::make_shared<Recorder>();
  auto third = std::make_shared<Recorder>();
  dispatcher.add_listener(first);
  // The thrower stands between two recorders: the first shows the normal call, the third that the
  // round goes on after the exception.
  dispatcher.add_listener(std::make_shared<Thrower>());
  dispatcher.add_listener(third);
  EXPECT_TRUE(dispatch_project_event(dispatcher, small_state(), event("project.setup.changed", "{}")));
  EXPECT_EQ(first->calls, std::vector<std::string>{"setup(-)"});
  EXPECT_EQ(third->calls, std::vector<std::string>{"setup(-)"});
  EXPECT_TRUE(log.contains("project listener panicked on p1"));
}

// The loop runs on a thread of its own; the queue is filled before it starts
// so that the runs are what the test says.
std::vector<std::string> run_loop(std::vector<DispatchMessage> messages) {
  // Each caller puts a stop() in its list; it lets the loop return, and the join below waits for
  // that.
  ProjectDispatcher dispatcher("p1");
  auto recorder = std::make_shared<Recorder>();
  dispatcher.add_listener(recorder);
  for (DispatchMessage& message : messages) dispatcher.push(std::move(message));
  std::thread loop([&] { dispatcher.run_listener_loop(); });
  loop.join();
  // The join comes before this read, so the recorder's vector is no longer written by the loop's
  // thread.
  return recorder->calls;
}

// The state carries the same revision as its event, so the number in a later state(n) tells which
// message's state the listeners were given.
DispatchMessage applied(const char* type, const char* data, std::int64_t revision) {
  return {DispatchMessage::Applied{std::make_shared<const ProjectStateDto>(small_state(revision)),
                                   event(type, data, revision)}};
}
DispatchMessage job(const char* type, const char* data) {
  return {DispatchMessage::Job{JobFrame{std::nullopt, type, std::nullopt, std::nullopt, json::parse(data)}}};
}
DispatchMessage stop() { return {DispatchMessage::Stop{}}; }

TEST(ProjectDispatch, OneStateChangedCallPerRunOfChanges) {
  {
    // Revisions 6 and 7 form one run and share state(7), the newer of the two. The job message
    // ends the run, so that call comes before job_started. The adopted state 9 makes no call of
    // its own kind; its state(9) is paid when the stop arrives.
    std::vector<DispatchMessage> messages;
    messages.push_back(applied("project.setup.changed", "{}", 6));
    messages.push_back(applied("part.deleted", R"({"part_id":"a"})", 7));
    messages.push_back(job("toolpath.job.started", R"({"job":{"id":"j1"}})"));
    messages.push_back({DispatchMessage::Adopted{std::make_shared<const ProjectStateDto>(small_state(9))}});
    messages.push_back(stop());
    EXPECT_EQ(run_loop(std::move(messages)),
              (std::vector<std::string>{"setup(-)", "part_deleted(a)", "state(7)", "job_started(j1)", "state(9)"}));
  }
  {
    // A change that owes no call, and a Stop that pays an owed one.
    std::vector<DispatchMessage> messages;
    // The undo event at 6 owes nothing, so the job follows it directly. The setup change at 7 owes
    // a call, and the undo event at 8 joins that run: its payload does not decode, but its state
    // is the newest, hence state(8).
    messages.push_back(applied("project.undo.state.changed", R"({"state":{"can_undo":true}})", 6));
    messages.push_back(job("toolpath.job.progress", R"({"job":{"id":"j1"}})"));
    messages.push_back(applied("project.setup.changed", "{}", 7));
    messages.push_back(applied("project.undo.state.changed", "{}", 8));
    messages.push_back(stop());
    messages.push_back(applied("project.setup.changed", "{}", 9));  // never delivered
    EXPECT_EQ(run_loop(std::move(messages)),
              (std::vector<std::string>{"undo(can)", "job_progress(j1)", "setup(-)", "state(8)"}));
  }
}

TEST(ProjectDispatch, JobEventsDecodeOrAreDropped) {
  test_support::CapturedLog log(log::LevelFilter::warn);
  std::vector<DispatchMessage> messages;
  // Null for progress and completed_at is accepted and the event is delivered.
  messages.push_back(job("toolpath.job.failed", R"({"job":{"id":"j2","progress":null,"completed_at":null}})"));
  // This payload has no job at all, and the next has a fraction where a whole revision is needed.
  // Both are dropped with a warning.
  messages.push_back(job("toolpath.job.failed", R"({})"));
  messages.push_back(job("toolpath.job.progress", R"({"job":{"id":"j3","revision_at_start":1.5}})"));
  // This type reaches no listener and is not logged as unparsable either, which is why the count
  // below is two and not three.
  messages.push_back(job("toolpath.job.queued", R"({"job":{"id":"j4"}})"));
  messages.push_back(stop());
  EXPECT_EQ(run_loop(std::move(messages)), std::vector<std::string>{"job_failed(j2)"});
  std::size_t dropped = 0;
  for (const std::string& line : log.lines())
    if (line.find("dropping unparsable job event toolpath.job.") != std::string::npos) ++dropped;
  EXPECT_EQ(dropped, 2u);
}

}  // namespace
}  // namespace kolvo::cam_client
