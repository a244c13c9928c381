// The part, path and path-group events, the setup patch, the snapshot payload
// and the operation request members.
#include "cam_client/reducer/parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cam_client/reducer/setup.h"
#include "cam_client/rest/members.h"

namespace kolvo::cam_client {
namespace part_reducer_test {

ordered_json json(const char* text) { return ordered_json::parse(text); }
// Folds a result into one string, so a single comparison covers success and failure and a mismatch
// prints the error text.
std::string outcome(const CamResult<void>& result) { return result ? "applied" : result.error().text(); }

// Parts p and q have equal contents: a top-level group g with a child group inner, and a path a.
// Because these ids repeat across the parts, a test can look at the other part to see that an
// event kept to its part_id.
ProjectStateDto two_parts() {
  ProjectStateDto state;
  for (const char* id : {"p", "q"}) {
    PartStateDto part;
    part.part.id = id;
    part.part.path_groups.push_back(PathGroupDto{});
    part.part.path_groups[0].id = "g";
    part.part.path_groups[0].children.push_back(PathGroupDto{});
    part.part.path_groups[0].children[0].id = "inner";
    PathDto path;
    path.id = "a";
    part.paths.push_back(path);
    state.parts.push_back(part);
  }
  return state;
}

// The events run in order on one state, so later checks build on earlier ones. Importing an id
// that already exists adds a second part and replaces nothing; the two parts named p then tell a
// first match from all matches.
TEST(PartEvents, ImportReplaceDelete) {
  ProjectStateDto state;
  auto apply = [&](const char* type, const char* payload) { return outcome(reduce_project_event(state, type, json(payload))); };
  EXPECT_EQ(apply("part.imported", R"({"part":{"id":"p","name":"one"}})"), "applied");
  EXPECT_EQ(apply("part.imported", R"({"part":{"id":"p","name":"two"},"paths":[{"id":"a"}]})"), "applied");
  ASSERT_EQ(state.parts.size(), 2u);
  EXPECT_TRUE(state.parts[0].paths.empty());
  EXPECT_EQ(apply("part.imported", R"({"part":{"id":"p"},"paths":null})"),
            "malformed event payload for PathDto: invalid type: null, expected a sequence");
  // A missing part is read as if it were null, hence the type in the message. Missing paths are
  // different: they give an empty list, and only an explicit null is refused.
  EXPECT_EQ(apply("part.imported", R"({"paths":[]})"),
            "malformed event payload for PartDto: invalid type: null, expected struct PartDto");
  // Only the first part with the id is replaced, so the second p keeps its name.
  EXPECT_EQ(apply("part.modifiers.changed", R"({"part":{"id":"p","name":"three"}})"), "applied");
  EXPECT_EQ(state.parts[0].part.name, "three");
  EXPECT_EQ(state.parts[1].part.name, "two");
  // An id that matches nothing still counts as applied. The size of 2 checked next also shows that
  // the refused imports added no part.
  EXPECT_EQ(apply("part.modifiers.changed", R"({"part":{"id":"none","name":"x"}})"), "applied");
  EXPECT_EQ(state.parts.size(), 2u);
  EXPECT_EQ(apply("part.deleted", "{}"), "event payload has no part_id");
  // Deletion removes every part with the id, here both.
  EXPECT_EQ(apply("part.deleted", R"({"part_id":"p"})"), "applied");
  EXPECT_TRUE(state.parts.empty());
}

TEST(PartEvents, PathsRenamedAndReplaced) {
  ProjectStateDto state = two_parts();
  auto apply = [&](const char* type, const char* payload) { return outcome(reduce_project_event(state, type, json(payload))); };
  // name and path_id are both missing, and name is the one reported.
  EXPECT_EQ(apply("path.renamed", R"({"part_id":"p"})"), "event payload has no name");
  EXPECT_EQ(apply("path.renamed", R"({"name":"n","path_id":"a"})"), "event payload has no part_id");
  EXPECT_EQ(apply("path.renamed", R"({"name":"n","part_id":"p"})"), "event payload has no path_id");
  // A number is accepted as a name and kept as its text.
  EXPECT_EQ(apply("path.renamed", R"({"name":5,"part_id":"p","path_id":"a"})"), "applied");
  EXPECT_EQ(state.parts[0].paths[0].name, "5");
  EXPECT_FALSE(state.parts[1].paths[0].name);

  // There is no path zzz, and the event neither fails nor adds one.
  EXPECT_EQ(apply("path.modifier.changed", R"({"path":{"id":"zzz","closed":true},"part_id":"p"})"), "applied");
  EXPECT_FALSE(state.parts[0].paths[0].closed);
  EXPECT_EQ(apply("path.modifier.changed", R"({"path":{"id":"a","closed":true},"part_id":"q"})"), "applied");
  EXPECT_TRUE(state.parts[1].paths[0].closed);
  EXPECT_FALSE(state.parts[1].paths[0].name);  // replaced whole
  EXPECT_EQ(apply("path.modifier.changed", R"({"part_id":"q"})"),
            "malformed event payload for PathDto: invalid type: null, expected struct PathDto");
  EXPECT_EQ(apply("path.modifier.changed", R"({"path":{"id":"a"}})"), "event payload has no part_id");

  // An object in place of the changes array is accepted and ignored. Had it been applied, the path
  // would have been replaced by one whose closed is false, and the next check would fail.
  EXPECT_EQ(apply("paths.modifiers.changed", R"({"changes":{"path":{"id":"a"},"part_id":"q"}})"), "applied");
  EXPECT_TRUE(state.parts[1].paths[0].closed);
  // One bad element gives the whole event its error; here the second lacks part_id.
  EXPECT_EQ(apply("paths.modifiers.changed",
                  R"({"changes":[{"path":{"id":"a"},"part_id":"q"},{"path":{"id":"a"}}]})"),
            "event payload has no part_id");
}

TEST(PartEvents, PathGroups) {
  ProjectStateDto state = two_parts();
  auto apply = [&](const char* type, const char* payload) { return outcome(reduce_project_event(state, type, json(payload))); };
  // The deduced return type makes this a copy of the part's top-level groups, so it is called
  // again after an event to see the new state.
  auto top = [&](std::size_t part) { return state.parts[part].part.path_groups; };
  EXPECT_EQ(apply("path_group.created", R"({"part_id":"p"})"),
            "malformed event payload for PathGroupDto: invalid type: null, expected struct PathGroupDto");
  EXPECT_EQ(apply("path_group.created", R"({"group":{"id":"g"}})"), "event payload has no part_id");
  // The group is appended although p already has a g. That leaves two with the same id for the
  // rename and delete checks below.
  EXPECT_EQ(apply("path_group.created", R"({"group":{"id":"g","children":[{"id":"c"}]},"part_id":"p"})"), "applied");
  ASSERT_EQ(top(0).size(), 2u);
  EXPECT_EQ(top(0)[1].children.size(), 1u);
  EXPECT_EQ(apply("path_group.created", R"({"group":{"id":"g"},"part_id":"none"})"), "applied");

  EXPECT_EQ(apply("path_group.renamed", R"({"name":"n","part_id":"p"})"), "event payload has no group_id");
  EXPECT_EQ(apply("path_group.renamed", R"({"group_id":"g","part_id":"p"})"), "event payload has no name");
  EXPECT_EQ(apply("path_group.renamed", R"({"group_id":"g","name":"n"})"), "event payload has no part_id");
  // The rename reaches both groups g in p and leaves the one in q alone.
  EXPECT_EQ(apply("path_group.renamed", R"({"group_id":"g","name":"n","part_id":"p"})"), "applied");
  EXPECT_EQ(top(0)[0].name, "n");
  EXPECT_EQ(top(0)[1].name, "n");
  EXPECT_EQ(top(1)[0].name, "");
  EXPECT_EQ(apply("path_group.renamed", R"({"group_id":"inner","name":"n","part_id":"q"})"), "applied");
  EXPECT_EQ(top(1)[0].children[0].name, "");  // nested groups are not searched

  EXPECT_EQ(apply("path_group.changed", R"({"group_id":"g","path_ids":["a","a",1],"part_id":"q"})"), "applied");
  EXPECT_EQ(top(1)[0].path_ids, (std::vector<std::string>{"a", "a", "1"}));
  // A path_ids that is not an array empties the list. It does not fail, and the old ids are not
  // kept.
  EXPECT_EQ(apply("path_group.changed", R"({"group_id":"g","path_ids":"a","part_id":"q"})"), "applied");
  EXPECT_TRUE(top(1)[0].path_ids.empty());
  EXPECT_EQ(apply("path_group.changed", R"({"group_id":"g"})"), "event payload has no part_id");

  EXPECT_EQ(apply("path_group.deleted", R"({"part_id":"p"})"), "event payload has no group_id");
  EXPECT_EQ(apply("path_group.deleted", R"({"group_id":"g","part_id":"p"})"), "applied");
  EXPECT_TRUE(top(0).empty());
  EXPECT_EQ(top(1).size(), 1u);
}

// Members of these events are read loosely: a count given as text is parsed, and so is a boolean
// given as text.
TEST(ProjectEvents, ClientsPersistenceAndRevisionOnlyTypes) {
  ProjectStateDto state;
  const auto apply = [&](const char* type, const char* payload) { return outcome(reduce_project_event(state, type, json(payload))); };
  EXPECT_EQ(apply("project.opened", R"({"clients":"3"})"), "applied");
  EXPECT_EQ(state.project.clients, 3);
  // 4294967296 is 2 to the power 32, too large for a 32-bit integer, and the count ends at 0
  // without an error. The 3 set before shows that the event did write it.
  EXPECT_EQ(apply("project.closed", R"({"clients":4294967296})"), "applied");
  EXPECT_EQ(state.project.clients, 0);
  EXPECT_EQ(apply("project.persistence.changed", R"({"dirty":"true","path":"/x.cam"})"), "applied");
  EXPECT_TRUE(state.project.dirty);
  EXPECT_EQ(state.project.path, "/x.cam");
  // The event writes both members: dirty is absent and falls back to false, and null clears the
  // path.
  EXPECT_EQ(apply("project.persistence.changed", R"({"path":null})"), "applied");
  EXPECT_FALSE(state.project.dirty);
  EXPECT_FALSE(state.project.path);
  // The two event types below must leave the whole state equal to this copy, and even a bare 5 is
  // accepted as a payload.
  const ProjectStateDto before = state;
  EXPECT_EQ(apply("project.undo.state.changed", R"({"x":1})"), "applied");
  EXPECT_EQ(apply("project.tool_preset.changed", "5"), "applied");
  EXPECT_EQ(state, before);
}

TEST(SetupPatch, TheSeventeenKeys) {
  struct Case {
    const char* data;
    const char* outcome;
  };
  // The base holds values that a patch must visibly replace, such as a clearance of 9 that becomes
  // 0 and a machine id that null clears. From an empty project some of those writes would look
  // like no write.
  ProjectDto base;
  base.name = "old";
  base.machine_id = "m";
  base.clearance = 9;
  base.skim_lifts = true;
  base.two_sided = TwoSidedDto{"x", {}, 3.0, 4.0};
  base.waste_areas = {WasteAreaDto{}};
  // A patch that is not an object changes nothing and is no error. id, revision and dirty are
  // members of the project, but a patch does not set them. Null is refused for xy_zero,
  // optimization and waste_areas, though two_sided takes it as none in the second table.
  for (const Case& c : {
           Case{"null", "applied"}, Case{R"("s")", "applied"}, Case{"[1]", "applied"}, Case{"{}", "applied"},
           Case{R"({"revision":9,"id":"x","dirty":true,"other":1})", "applied"},
           Case{R"({"xy_zero":[1,2,3]})", "malformed event payload for Vec2: invalid length 3, expected fewer elements in array"},
           Case{R"({"xy_zero":null})", "malformed event payload for Vec2: invalid type: null, expected struct Vec2"},
           Case{R"({"optimization":null})",
                "malformed event payload for OptimizationConfigDto: invalid type: null, expected struct OptimizationConfigDto"},
           Case{R"({"waste_areas":null})", "malformed event payload for WasteAreaDto list: invalid type: null, expected a sequence"},
           Case{R"({"keep_outs":{}})", "malformed event payload for KeepOutDto list: invalid type: map, expected a sequence"},
           Case{R"({"two_sided":7})", "malformed event payload for TwoSidedDto: invalid type: integer `7`, expected struct TwoSidedDto"},
           Case{R"({"entry_strategy":"ramp"})",
                "malformed event payload for EntryStrategyDto: invalid type: string \"ramp\", expected struct EntryStrategyDto"},
           Case{R"({"name":"new","stock":5,"notes":"n"})",
                "malformed event payload for Vec3: invalid type: integer `5`, expected struct Vec3"},
       }) {
    ProjectDto project = base;
    EXPECT_EQ(outcome(apply_setup_patch(project, json(c.data))), c.outcome) << c.data;
    if (std::string(c.outcome) == "applied") {
      EXPECT_EQ(project, base) << c.data;
    }
  }
  ProjectDto failed = base;
  ASSERT_FALSE(apply_setup_patch(failed, json(R"({"name":"new","stock":5,"notes":"n"})")));
  EXPECT_EQ(failed.name, "new");  // written before the failure; the caller drops the copy
  EXPECT_FALSE(failed.notes);

  struct Write {
    const char* data;
    std::function<bool(const ProjectDto&)> check;
  };
  // Null depends on the member: name and z_datum store the text null, while machine_id, two_sided
  // and back_work_offset are cleared. An array given as name leaves it empty. For clearance,
  // spaces around a number are dropped, true counts as 1, and text that is no number gives 0.
  // skim_lifts goes off for false but not for the number 0. An empty object for two_sided gives a
  // default record, with nothing kept from the base.
  for (const Write& w : std::vector<Write>{
           {R"({"name":null})", [](const ProjectDto& p) { return p.name == "null"; }},
           {R"({"name":42})", [](const ProjectDto& p) { return p.name == "42"; }},
           {R"({"name":[1]})", [](const ProjectDto& p) { return p.name.empty(); }},
           {R"({"machine_id":null})", [](const ProjectDto& p) { return !p.machine_id; }},
           {R"({"machine_id":7})", [](const ProjectDto& p) { return p.machine_id == "7"; }},
           {R"({"clearance":" 2.5 "})", [](const ProjectDto& p) { return p.clearance == 2.5; }},
           {R"({"clearance":"no"})", [](const ProjectDto& p) { return p.clearance == 0.0; }},
           {R"({"clearance":true})", [](const ProjectDto& p) { return p.clearance == 1.0; }},
           {R"({"clearance":null})", [](const ProjectDto& p) { return p.clearance == 0.0; }},
           {R"({"skim_lifts":"true"})", [](const ProjectDto& p) { return p.skim_lifts; }},
           {R"({"skim_lifts":0})", [](const ProjectDto& p) { return p.skim_lifts; }},
           {R"({"skim_lifts":false})", [](const ProjectDto& p) { return !p.skim_lifts; }},
           {R"({"xy_zero":[10,20]})", [](const ProjectDto& p) { return p.xy_zero == Vec2{10, 20}; }},
           {R"({"stock":{"x":1,"z":3}})", [](const ProjectDto& p) { return p.stock == Vec3{1, 0, 3}; }},
           {R"({"z_datum":null})", [](const ProjectDto& p) { return p.z_datum == "null"; }},
           {R"({"two_sided":null})", [](const ProjectDto& p) { return !p.two_sided; }},
           {R"({"two_sided":{}})", [](const ProjectDto& p) { return p.two_sided == TwoSidedDto{}; }},
           {R"({"entry_strategy":{"type":"helix"}})",
            [](const ProjectDto& p) { return p.entry_strategy == EntryStrategyDto{"helix", std::nullopt}; }},
           {R"({"waste_areas":[]})", [](const ProjectDto& p) { return p.waste_areas.empty(); }},
           {R"({"keep_outs":[{}]})",
            [](const ProjectDto& p) { return p.keep_outs == std::vector<KeepOutDto>{KeepOutDto{}}; }},
           {R"({"optimization":{"voxel_resolution":0.5}})",
            [](const ProjectDto& p) { return p.optimization.voxel_resolution == 0.5 && !p.optimization.auto_voxel_resolution; }},
           {R"({"notes":1.5,"work_offset":"G54","back_work_offset":null})",
            [](const ProjectDto& p) { return p.notes == "1.5" && p.work_offset == "G54" && !p.back_work_offset; }},
       }) {
    ProjectDto project = base;
    ASSERT_TRUE(apply_setup_patch(project, json(w.data))) << w.data;
    EXPECT_TRUE(w.check(project)) << w.data;
  }
}

TEST(SetupEvent, ReplacesGroupsAndOperationsWhenGiven) {
  ProjectStateDto state;
  OperationDto old;
  old.id = "old";
  state.operations.push_back(std::move(old));
  // The payload carries groups but no operations, so the old operation stays.
  ASSERT_TRUE(reduce_project_event(state, "project.setup.changed", json(R"({"name":"n","groups":[{"id":"g","type":"t"}]})")));
  EXPECT_EQ(state.project.name, "n");
  EXPECT_EQ(state.groups.size(), 1u);
  EXPECT_EQ(state.operations.size(), 1u);
  EXPECT_EQ(outcome(reduce_project_event(state, "project.setup.changed", json(R"({"operations":[{"id":"a","type":"t","name":"a"},5]})"))),
            "malformed event payload for OperationDto list: invalid type: integer `5`, expected struct OperationDto");
  // Leaving the key out keeps the old groups; giving it as null is an error.
  EXPECT_EQ(outcome(reduce_project_event(state, "project.setup.changed", json(R"({"groups":null})"))),
            "malformed event payload for GroupDto list: invalid type: null, expected a sequence");
}

// The project's own members sit at the top level of the payload, beside parts, groups and
// operations.
TEST(SnapshotPayload, TheWholeState) {
  auto read = [](const char* text) {
    const ordered_json value = json(text);
    return read_project_state_payload(&value);
  };
  // A null pointer stands for an absent payload and fails with the message for a JSON null.
  auto missing = read_project_state_payload(nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), CamError::Kind::Protocol);
  EXPECT_EQ(missing.error().text(),
            "malformed event payload for ProjectStateDto: invalid type: null, expected struct ProjectStateDto");
  auto small = read(R"({"id":"p1","revision":4,"unknown":[1,2]})");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->project.id, "p1");
  EXPECT_EQ(small->project.revision, 4);
  // The default is true, so a payload that does not mention skim_lifts leaves it on.
  EXPECT_TRUE(small->project.skim_lifts);
  EXPECT_TRUE(small->parts.empty() && small->groups.empty() && small->operations.empty());
  // In a snapshot the id and name sit directly in the list element, whereas part.imported wraps
  // them in a part object.
  auto part = read(R"({"parts":[{"id":"a","name":"A"}]})");
  ASSERT_TRUE(part);
  ASSERT_EQ(part->parts.size(), 1u);
  EXPECT_EQ(part->parts[0].part.name, "A");
  EXPECT_TRUE(part->parts[0].paths.empty());
  // However deep the bad value lies, the message names ProjectStateDto as the payload and then
  // says what was found and expected, without a path to it.
  for (auto [text, message] : std::vector<std::pair<const char*, const char*>>{
           {R"({"parts":{}})", "malformed event payload for ProjectStateDto: invalid type: map, expected a sequence"},
           {R"({"parts":[5]})",
            "malformed event payload for ProjectStateDto: invalid type: integer `5`, expected struct PartStateDto"},
           {R"({"groups":[{"id":3}]})",
            "malformed event payload for ProjectStateDto: invalid type: integer `3`, expected a string"},
       }) {
    auto failed = read(text);
    ASSERT_FALSE(failed) << text;
    EXPECT_EQ(failed.error().text(), message);
  }
}

TEST(OperationMembers, WrittenByteForByte) {
  // Wraps the members that build writes in one object and returns its text. The object has to be
  // ended before take, or the closing brace would be missing.
  auto body = [](auto&& build) {
    api_model::JsonSink sink;
    api_model::ObjectWriter object(sink);
    EXPECT_TRUE(build(object));
    EXPECT_TRUE(api_model::json_end_object(object));
    return std::move(sink).take().value();
  };
  TabsSpecDto tabs{"auto", 4, 6.0, std::nullopt, std::nullopt, false};
  // split_faces is false and is left out, while the empty height and positions are written as
  // null.
  EXPECT_EQ(body([&](auto& o) { return cam_member_tabs(o, tabs); }),
            R"({"tabs":{"mode":"auto","count":4,"width":6.0,"height":null,"positions":null}})");
  tabs.split_faces = true;
  tabs.width = std::nan("");
  tabs.positions = std::vector<Vec3>{{1, 2, 3}};
  EXPECT_EQ(body([&](auto& o) { return cam_member_tabs(o, tabs); }),
            R"({"tabs":{"mode":"auto","count":4,"width":null,"height":null,"positions":[{"x":1.0,"y":2.0,"z":3.0}],"split_faces":true}})");
  PathSelectorDto selector;
  // A selector with nothing set is still an object of six nulls; passing none, as the last check
  // does, writes a single null.
  EXPECT_EQ(body([&](auto& o) { return cam_member_selector(o, selector); }),
            R"({"selector":{"include_tags":null,"exclude_tags":null,"name_include":null,"name_exclude":null,"part_name_include":null,"part_name_exclude":null}})");
  selector.include_tags = TextMap{};
  selector.include_tags->emplace("b", "2");
  selector.include_tags->emplace("a", "1");
  // The first 40 characters end right after the key b, enough to show that the tags are written in
  // key order although b was added first.
  EXPECT_EQ(body([&](auto& o) { return cam_member_selector(o, selector); }).substr(0, 40),
            R"({"selector":{"include_tags":{"a":"1","b")");
  // The calls are joined with &&, so a failed write stops the chain and makes build return false.
  // Members appear in the order of the calls. An empty value is written as an explicit null under
  // its key, and infinity becomes null as well.
  EXPECT_EQ(body([&](auto& o) {
              return cam_member_selector(o, std::nullopt) && cam_member_tabs(o, std::nullopt) &&
                     cam_member_text(o, "name", "n") && cam_member_opt_text(o, "preset", std::nullopt) &&
                     cam_member_opt_f64(o, "depth", 2.0) && cam_member_opt_f64(o, "feed", std::nullopt) &&
                     cam_member_opt_f64(o, "inf", INFINITY) && cam_member_opt_i32(o, "rpm", 12000) &&
                     cam_member_opt_i32(o, "none", std::nullopt);
            }),
            R"({"selector":null,"tabs":null,"name":"n","preset":null,"depth":2.0,"feed":null,"inf":null,"rpm":12000,"none":null})");
}

}  // namespace
}  // namespace kolvo::cam_client
