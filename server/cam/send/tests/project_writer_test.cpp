// The project writer and the operation queue against the stand-in CAM
// application over a real socket, with a real project replica: the request
// bodies byte for byte, what comes back as the replica shows it, the
// created-entity walks, the failures, and when the queue is sent.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/project/replica.h"
#include "cam_client/tests/stand_in_fixture.h"
#include "server/cam/send/project_writer.h"
#include "server/cam/send/records.h"

namespace kolvo::server {
namespace project_writer_test {

using json = nlohmann::ordered_json;
using cam_client::GroupDto;
using cam_client::OperationDto;
using cam_client::ProjectReplica;
using cam_client::testing::http_answer;
using cam_client::testing::ModelEvent;
using cam_client::testing::ProjectModel;

class ProjectWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = cam_client::testing::start_stand_in();
    ASSERT_TRUE(fixture_);
    cam_client::CamResult<ProjectReplica> replica = ProjectReplica::open(fixture_->client, fixture_->project);
    ASSERT_TRUE(replica) << replica.error().text();
    replica_ = std::make_unique<ProjectReplica>(std::move(*replica));
    writer_ = std::make_unique<ProjectWriter>(*replica_);
  }
  void TearDown() override {
    if (replica_) {
      EXPECT_TRUE(replica_->close());
    }
  }
  cam_client::testing::CamStandIn& cam() { return *fixture_->stand_in; }
  std::string path(const std::string& call) const { return "/projects/" + fixture_->project + call; }
  // The bodies the stand-in received for one call, in order.
  std::vector<std::string> bodies(const std::string& call) const {
    // The target must be equal to the whole path, so "/groups" does not pick up calls below it.
    // The log is never emptied here, and later checks therefore see the bodies of earlier steps
    // too.
    std::vector<std::string> out;
    for (const auto& request : fixture_->stand_in->log())
      if (request.method == "POST" && request.target == path(call)) out.push_back(request.body);
    return out;
  }
  // Read from the local replica, not from the application. A check on it right after a write
  // therefore also shows that the replica had caught up when the write returned.
  std::int64_t revision() const { return replica_->snapshot()->project.revision; }
  // The ids of a group's children as the replica holds them.
  std::vector<std::string> children(const std::string& group_id) const {
    // A group the replica does not know and a group without children both give an empty list.
    for (const GroupDto& group : replica_->snapshot()->groups)
      if (group.id == group_id) return group.child_ids;
    return {};
  }
  static NewOperation operation(std::string name, std::optional<std::string> parent = std::nullopt) {
    // Only type, name and parent are filled in; what the request makes of the fields left unset is
    // spelled out in the batch test.
    NewOperation op;
    op.type = "profile";
    op.name = std::move(name);
    op.parent_group_id = std::move(parent);
    return op;
  }

  std::unique_ptr<cam_client::testing::StandInFixture> fixture_;
  std::unique_ptr<ProjectReplica> replica_;
  std::unique_ptr<ProjectWriter> writer_;
};

TEST_F(ProjectWriterTest, GroupsAsTheReplicaShowsThem) {
  cam_client::CamResult<GroupDto> top = writer_->create_group("Cut", std::nullopt, json::object());
  ASSERT_TRUE(top) << top.error().text();
  cam_client::CamResult<GroupDto> inner =
      writer_->create_group("Inner", top->id, json{{"auto_optimize", true}, {"tool_preset_id", "tp1"}});
  ASSERT_TRUE(inner) << inner.error().text();
  // Absent values are left out of a group's body and not sent as null: the first call has neither
  // a parent nor properties, because an empty properties object is dropped as well.
  EXPECT_EQ(bodies("/groups"),
            (std::vector<std::string>{R"({"name":"Cut"})",
                                      R"({"name":"Inner","parent_group_id":")" + top->id +
                                          R"(","properties":{"auto_optimize":true,"tool_preset_id":"tp1"}})"}));
  EXPECT_NE(top->id, inner->id);
  EXPECT_TRUE(inner->auto_optimize);
  EXPECT_EQ(inner->tool_preset_id, "tp1");
  // Read straight after the call without waiting: the new group is already among its parent's
  // children in the replica.
  EXPECT_EQ(children(top->id), std::vector<std::string>{inner->id});
  for (const auto& request : cam().log())
    if (request.target == path("/groups")) {
      // Starts again for each request, so one group call with a key cannot cover for another
      // without it.
      bool keyed = false;
      for (const auto& [name, value] : request.headers) keyed = keyed || (name == "Idempotency-Key" && !value.empty());
      EXPECT_TRUE(keyed);
    }

  // A parent that does not exist: the application's answer, unchanged.
  cam_client::CamResult<GroupDto> orphan = writer_->create_group("X", "nope", json::object());
  ASSERT_FALSE(orphan);
  // The status of the application's answer reaches the caller, who can tell a missing parent from
  // other failures by it.
  EXPECT_EQ(orphan.error().status(), 404);
}

TEST_F(ProjectWriterTest, BatchesAndTheirBodies) {
  // The first operation sets almost nothing and the second nearly every field, so one batch shows
  // both the defaults and the full form of the body.
  NewOperation bare = operation("Bare");
  NewOperation full = operation("Full");
  full.type = "pocket";
  full.tool_preset_id = "tp2";
  full.edge = cam_client::PathRefDto{"part-1", "path-9"};
  full.islands = std::vector<cam_client::PathRefDto>{{"part-1", "a"}, {"part-1", "b"}};
  full.properties = json{{"depth", -3.5}, {"passes", 2}};
  full.enabled = false;
  full.selector = cam_client::PathSelectorDto{cam_client::TextMap{{"class", "/cut/"}}, std::nullopt, "/^p/",
                                              std::nullopt, std::nullopt, std::nullopt};
  // The infinite height is deliberate: JSON has no infinity, and the number is written as null,
  // the same as the absent positions next to it.
  full.tabs = cam_client::TabsSpecDto{"auto", 4, 6.0, std::numeric_limits<double>::infinity(), std::nullopt, true};
  const std::int64_t before = revision();
  cam_client::CamResult<std::vector<OperationDto>> created =
      writer_->create_operations({bare, full, operation("Third")});
  ASSERT_TRUE(created) << created.error().text();
  ASSERT_EQ(created->size(), 3u);
  EXPECT_EQ((*created)[0].name, "Bare");
  EXPECT_EQ((*created)[1].name, "Full");
  EXPECT_EQ((*created)[2].name, "Third");
  EXPECT_FALSE((*created)[1].enabled);
  EXPECT_EQ((*created)[1].tool_preset_id, "tp2");
  // One request, but one revision for each operation, so a batch of three moves the project on by
  // three.
  EXPECT_EQ(revision(), before + 3);
  // Unlike in a group's body, unset fields such as the parent, edge and properties are written as
  // null. The selector and the tabs are the exception and are left out when unset. The comparison
  // is on the text, so the order of the keys counts too.
  EXPECT_EQ(bodies("/operations:batch"),
            std::vector<std::string>{
                R"({"operations":[)"
                R"({"type":"profile","name":"Bare","parent_group_id":null,"tool_preset_id":null,"edge":null,)"
                R"("islands":null,"properties":null,"enabled":null},)"
                R"({"type":"pocket","name":"Full","parent_group_id":null,"tool_preset_id":"tp2",)"
                R"("edge":{"part_id":"part-1","path_id":"path-9"},)"
                R"("islands":[{"part_id":"part-1","path_id":"a"},{"part_id":"part-1","path_id":"b"}],)"
                R"("properties":{"depth":-3.5,"passes":2},"enabled":false,)"
                R"("selector":{"include_tags":{"class":"/cut/"},"exclude_tags":null,"name_include":"/^p/",)"
                R"("name_exclude":null,"part_name_include":null,"part_name_exclude":null},)"
                R"("tabs":{"mode":"auto","count":4,"width":6.0,"height":null,"positions":null,"split_faces":true}},)"
                R"({"type":"profile","name":"Third","parent_group_id":null,"tool_preset_id":null,"edge":null,)"
                R"("islands":null,"properties":null,"enabled":null}]})"});

  // An empty batch is still posted, and creates nothing.
  cam_client::CamResult<std::vector<OperationDto>> none = writer_->create_operations({});
  ASSERT_TRUE(none) << none.error().text();
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(bodies("/operations:batch").back(), R"({"operations":[]})");
}

TEST_F(ProjectWriterTest, AnswersWithoutWhatTheWriteNeeds) {
  // The answer has a success status but no revision, and without one the writer cannot find what
  // was created; it reports an error instead of an empty result.
  cam().script("POST", path("/operations:batch"), {http_answer(201, R"({"ids":[]})")});
  cam_client::CamResult<std::vector<OperationDto>> no_revision = writer_->create_operations({operation("A")});
  ASSERT_FALSE(no_revision);
  EXPECT_EQ(no_revision.error().text(), "the server answered with an empty body");

  // A revision that created nothing.
  const std::int64_t before = revision();
  // An edit from outside raises the revision by one without creating any entity. The scripted
  // answer below then names this revision as if the group had been made in it.
  cam().edit(fixture_->project, [](ProjectModel& model) { return model.change_setup(json{{"safe_z", 12.0}}); });
  // The edit reaches the replica through an event at some later moment. Waiting here fixes the
  // revision the write starts from; otherwise the range in the error text would depend on timing.
  ASSERT_TRUE(cam_client::testing::eventually([&] { return revision() == before + 1; }));
  cam().script("POST", path("/groups"), {http_answer(201, R"({"revision":)" + std::to_string(before + 1) + "}")});
  cam_client::CamResult<GroupDto> nothing = writer_->create_group("G", std::nullopt, json::object());
  ASSERT_FALSE(nothing);
  // The range excludes its lower end. The replica was already at the answered revision, so with
  // before = 5 the text says (6, 6], which holds no revision to search.
  EXPECT_EQ(nothing.error().text(), "no created entity in revisions (" + std::to_string(before + 1) + ", " +
                                        std::to_string(before + 1) + "]");

  // The body limit: the application's 413 comes back unchanged (the
  // gateway words it).
  cam().limit_bodies(16);
  // Even one operation is longer than the 16 bytes allowed, so the batch is refused for its size
  // alone.
  cam_client::CamResult<std::vector<OperationDto>> large = writer_->create_operations({operation("Large")});
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().status(), 413);
  EXPECT_EQ(large.error().text(), "payload_too_large: the request body is larger than the import limit");
}

TEST_F(ProjectWriterTest, GroupFoundUnderAnOlderRevision) {
  // The group is created at B + 1 and a later edit takes B + 2; the answer
  // names B + 2, and the walk goes down to B + 1.
  const std::int64_t before = revision();
  // Keeps the replica at B while the application moves on to B + 2. If the events came through at
  // once, the write could start from B + 2 and would have an empty range to search, as in the test
  // above.
  cam().hold_events(true);
  cam().edit(fixture_->project, [](ProjectModel& model) { return model.create_group("g-old", "Old", std::nullopt); });
  cam().edit(fixture_->project, [](ProjectModel& model) { return model.rename_group("g-old", "Renamed"); });
  cam().script("POST", path("/groups"), {http_answer(201, R"({"revision":)" + std::to_string(before + 2) + "}")});
  // create_group blocks this thread while it waits for the replica to reach the answered revision,
  // so the events have to be released from another one. The delay lets the call begin first.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cam().hold_events(false);
  });
  cam_client::CamResult<GroupDto> group = writer_->create_group("Old", std::nullopt, json::object());
  // Joined before the first ASSERT: a failing one returns from the test, and destroying a thread
  // that is still joinable ends the whole program.
  release.join();
  ASSERT_TRUE(group) << group.error().text();
  // The scripted answer creates no group of its own, so the one found can only be g-old, whose
  // name is "Renamed" by now and no longer the one asked for.
  EXPECT_EQ(group->id, "g-old");
}

TEST_F(ProjectWriterTest, QueueFlushRules) {
  OperationQueue queue(*writer_);
  // Goes through the queue's helper and not the writer directly. The helper always sends both
  // properties, even false and an empty preset, as the bodies below show.
  cam_client::CamResult<GroupDto> g = create_operation_group(queue, "G", std::nullopt, false, "");
  cam_client::CamResult<GroupDto> h = create_operation_group(queue, "H", std::nullopt, true, "tp1");
  ASSERT_TRUE(g && h);
  EXPECT_EQ(bodies("/groups"),
            (std::vector<std::string>{R"({"name":"G","properties":{"auto_optimize":false,"tool_preset_id":""}})",
                                      R"({"name":"H","properties":{"auto_optimize":true,"tool_preset_id":"tp1"}})"}));

  // Queued under G: a top-level group and a group under H send nothing.
  queue.queued.push_back(operation("g-1", g->id));
  queue.queued.push_back(operation("g-2", g->id));
  ASSERT_TRUE(create_operation_group(queue, "Top", std::nullopt, false, "tp1"));
  ASSERT_TRUE(create_operation_group(queue, "Under H", h->id, false, "tp1"));
  EXPECT_EQ(queue.queued.size(), 2u);
  EXPECT_TRUE(bodies("/operations:batch").empty());

  // A group under G sends them first: G's children are the operations, then the group.
  cam_client::CamResult<GroupDto> inner = create_operation_group(queue, "Inner", g->id, false, "tp1");
  ASSERT_TRUE(inner) << inner.error().text();
  EXPECT_TRUE(queue.queued.empty());
  ASSERT_EQ(bodies("/operations:batch").size(), 1u);
  const std::vector<std::string> kids = children(g->id);
  ASSERT_EQ(kids.size(), 3u);
  // Had the group been created before the flush, it would come first and the two operations after
  // it.
  EXPECT_EQ(kids[2], inner->id);
  // The same name under the same parent makes a second group: names are not looked up, and a
  // caller who wants to reuse a group has to keep its id.
  cam_client::CamResult<GroupDto> again = create_operation_group(queue, "Inner", g->id, false, "tp1");
  ASSERT_TRUE(again);
  EXPECT_NE(again->id, inner->id);

  // Flushing: nothing for an empty queue; a failed batch empties the queue
  // all the same, and a group whose flush failed is not created.
  const std::size_t posted = cam().log().size();
  EXPECT_TRUE(flush_operations(queue));
  EXPECT_EQ(cam().log().size(), posted);
  // Placed under G so that the next group under G has to flush first and meets the scripted 500.
  queue.queued.push_back(operation("doomed", g->id));
  cam().script("POST", path("/operations:batch"), {http_answer(500, R"({"code":"internal","message":"disk"})")});
  const std::size_t groups = bodies("/groups").size();
  cam_client::CamResult<GroupDto> failed = create_operation_group(queue, "Never", g->id, false, "tp1");
  ASSERT_FALSE(failed);
  // The failure of the batch is returned as the result of creating the group, so the caller sees
  // why the group is missing.
  EXPECT_EQ(failed.error().status(), 500);
  // The failed operations are gone and not kept for another try, so a later flush does not send
  // them again.
  EXPECT_TRUE(queue.queued.empty());
  EXPECT_EQ(bodies("/groups").size(), groups);
}

TEST(SendRecords, ProgressAndStepMachines) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  // The callback writes to reports by reference, and the counter starts at 0 of 2.
  SendProgress progress{0, 2, [&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); }};
  // Four ticks against a total of two: the first two report 1 and 2, the others neither raise done
  // above the total nor report again.
  for (int i = 0; i < 4; ++i) progress.tick();
  EXPECT_EQ(progress.done, 2u);
  EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 2}, {2, 2}}));
  EXPECT_TRUE(runs_on_engrave_machine(StepKind::Engrave));
  EXPECT_TRUE(runs_on_engrave_machine(StepKind::Back));
  EXPECT_FALSE(runs_on_engrave_machine(StepKind::Pins));
  EXPECT_FALSE(runs_on_engrave_machine(StepKind::Cut));
  // A value that matches none of the four kinds above is also answered with false, so an
  // unexpected step does not land on the engrave machine.
  EXPECT_FALSE(runs_on_engrave_machine(static_cast<StepKind>(9)));
}

}  // namespace project_writer_test
}  // namespace kolvo::server
