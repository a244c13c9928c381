// The project's writes against the stand-in: the bodies as sent, each write
// waiting until the replica has its revision, and the answers that fail.
#include "cam_client/project/writes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "api_model/json_text.h"

#include "cam_client/tests/stand_in_fixture.h"

namespace kolvo::cam_client {
namespace writes_test {

using testing::start_stand_in;
using json = nlohmann::ordered_json;

// Walks the whole log and keeps the latest match, so after two writes to one target the second
// body is returned. Only the target is compared, not the HTTP method. A target that was never
// requested yields "(not sent)", which matches no expected JSON and so shows up plainly in a
// failed comparison.
std::string last_body(const testing::CamStandIn& stand_in, const std::string& target) {
  std::string body = "(not sent)";
  for (const auto& request : stand_in.log())
    if (request.target == target) body = request.body;
  return body;
}

// Needs no server, as the body is built without one. The modifier is otherwise left at its
// defaults, so the expected text also pins those: CORNER, INSIDE and an empty marker list written
// as [].
TEST(ProjectWrites, NumbersThatAreNotFiniteAreSentAsNull) {
  PathModifierDto modifier;
  modifier.diameter = std::numeric_limits<double>::quiet_NaN();
  modifier.fillet_ratio = std::numeric_limits<double>::infinity();
  Result<std::string> text = api_model::json_value_text(path_modifiers_body({{"a", "a1", {modifier}}}));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"paths":[{"part_id":"a","path_id":"a1","modifiers":[{"style":"CORNER","diameter":null,)"
                   R"("cut_side":"INSIDE","fillet_ratio":null,"corner_markers":[]}]}]})");
}

// The expected revisions run 3, 4, 5, 6, one step for each write, so a write with an empty list
// and a save count as well. Adding a write in the middle shifts every number after it.
TEST(ProjectWrites, BodiesAsSentAndEachWriteWaitsForItsRevision) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  // The part is imported before the replica opens; the checks on parts[0].paths[0] further down
  // rely on it being there.
  ASSERT_TRUE(f->stand_in->edit(f->project, [](testing::ProjectModel& model) {
    return model.import_part(json{{"id", "a"}, {"name", "A"}, {"path_ids", {"a1"}}, {"path_groups", json::array()}},
                             json{{{"id", "a1"}, {"closed", true}}});
  }));
  auto opened = ProjectReplica::open(f->client, f->project, ReplicaTuning{testing::quick_tuning()});
  ASSERT_TRUE(opened) << opened.error().text();
  ProjectReplica& replica = *opened;
  // Events after the answers: only the wait lets the replica catch up.
  f->stand_in->announce_after_answer(true);

  PathModifierDto modifier;
  modifier.style = ModifierStyle::LongWall;
  modifier.diameter = 6.35;
  modifier.cut_side = CutSide::Outside;
  modifier.fillet_ratio = 0.25;
  modifier.corner_markers = {Vec3{1.0, 2.0, -0.5}};
  // The second update names a part that this test never imports and carries no modifiers. Its
  // entry must still be sent, with "modifiers":[] rather than being dropped.
  ASSERT_TRUE(apply_path_modifiers(replica, {{"a", "a1", {modifier}}, {"b", "b1", {}}}));
  EXPECT_EQ(last_body(*f->stand_in, "/projects/" + f->project + "/paths:modifiers"),
            R"({"paths":[{"part_id":"a","path_id":"a1","modifiers":[{"style":"LONG_WALL","diameter":6.35,)"
            R"("cut_side":"OUTSIDE","fillet_ratio":0.25,"corner_markers":[{"x":1.0,"y":2.0,"z":-0.5}]}]},)"
            R"({"part_id":"b","path_id":"b1","modifiers":[]}]})");
  // Read straight after the write returns, with no polling. Because events follow the answers
  // here, a write that returned without waiting could still show the revision before it.
  EXPECT_EQ(replica.snapshot()->project.revision, 3);
  ASSERT_TRUE(replica.snapshot()->parts[0].paths[0].modifier);
  EXPECT_EQ(replica.snapshot()->parts[0].paths[0].modifier->style, ModifierStyle::LongWall);

  // An empty update list is not a shortcut: the request is still sent and the revision still moves
  // from 3 to 4.
  ASSERT_TRUE(apply_path_modifiers(replica, {}));
  EXPECT_EQ(last_body(*f->stand_in, "/projects/" + f->project + "/paths:modifiers"), R"({"paths":[]})");
  EXPECT_EQ(replica.snapshot()->project.revision, 4);

  ASSERT_TRUE(set_waste_areas(replica, {WasteAreaDto{{"a1"}, -6.5, "INSIDE"}}));
  EXPECT_EQ(last_body(*f->stand_in, "/projects/" + f->project + "/setup/waste-areas"),
            R"({"waste_areas":[{"path_ids":["a1"],"end_depth":-6.5,"side":"INSIDE"}]})");
  EXPECT_EQ(replica.snapshot()->project.revision, 5);
  ASSERT_EQ(replica.snapshot()->project.waste_areas.size(), 1u);

  // An empty path is sent as an empty string, not left out of the body.
  ASSERT_TRUE(save_project(replica, ""));
  EXPECT_EQ(last_body(*f->stand_in, "/projects/" + f->project + ":save"), R"({"path":"","overwrite":true})");
  EXPECT_EQ(replica.snapshot()->project.revision, 6);
  // Compares the replica, brought up to date by events, with a whole state fetched afresh, so a
  // field that the events failed to carry over would show.
  EXPECT_EQ(*replica.snapshot(), *fetch_project_state(*f->client, f->project));
  EXPECT_TRUE(replica.close());
}

TEST(ProjectWrites, AnswersThatFail) {
  auto f = start_stand_in();
  ASSERT_TRUE(f);
  auto opened = ProjectReplica::open(f->client, f->project, ReplicaTuning{testing::quick_tuning()});
  ASSERT_TRUE(opened) << opened.error().text();
  ProjectReplica& replica = *opened;
  const std::string base = "/projects/" + f->project;
  struct Case {
    const char* what;
    const char* method;
    std::string target;
    testing::ScriptedAnswer answer;
    std::string error;  // empty: success
  };
  // Column 16 in the malformed case is the x: the object fills columns 1 to 14 and a space is
  // column 15. The empty object succeeds because its revision defaults to 0, which needs no wait.
  // The array is read by position, path first and then revision 1.
  const Case cases[] = {
      {"204 to a modifier write", "POST", base + "/paths:modifiers", testing::http_answer(204),
       "the server answered with an empty body"},
      {"204 to a setup write", "PUT", base + "/setup/waste-areas", testing::http_answer(204),
       "the server answered with an empty body"},
      {"204 to a save", "POST", base + ":save", testing::http_answer(204), "the server answered with an empty body"},
      {"a failing status", "POST", base + ":save", testing::http_answer(409, R"({"code":"busy","message":"later"})"),
       "busy: later"},
      {"a save answer with text after it", "POST", base + ":save", testing::http_answer(200, R"({"revision":1} x)"),
       "internal: malformed JSON response: trailing characters at line 1 column 16"},
      {"a save answer of an empty object", "POST", base + ":save", testing::http_answer(200, "{}"), ""},
      {"a save answer as an array", "POST", base + ":save", testing::http_answer(200, R"(["/p.qvp",1])"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f->stand_in->script(c.method, c.target, {c.answer});
    CamResult<void> result;
    // The write is chosen by the end of the target, and anything unknown falls through to the
    // save. A case for another kind of write needs its own branch here.
    if (c.target.ends_with("modifiers"))
      result = apply_path_modifiers(replica, {});
    else if (c.target.ends_with("waste-areas"))
      result = set_waste_areas(replica, {});
    else
      result = save_project(replica, "/p.qvp");
    if (c.error.empty()) {
      EXPECT_TRUE(result) << result.error().text();
    } else {
      // A failed ASSERT leaves the whole test, so later cases do not run; it also keeps error()
      // from being read on a success.
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text(), c.error);
    }
  }
  EXPECT_TRUE(replica.close());
}

}  // namespace
}  // namespace kolvo::cam_client
