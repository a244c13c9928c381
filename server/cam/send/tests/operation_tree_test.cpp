// The cut step's tree decided from the class words of imported paths, with
// a recording writer in place of the CAM application: which groups, which
// operations in which group, on a router and on a laser; and the corner
// reliefs and waste areas read from the same paths.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "server/cam/send/engrave_pass.h"
#include "server/cam/send/operation_tree.h"

namespace kolvo::server {
namespace operation_tree_test {

namespace cc = cam_client;

// Groups get the ids "g1", "g2", … and are remembered by name; operations
// are sent in batches and remembered in order.
class RecordingWrites final : public ProjectWrites {
 public:
  // Ids come from a counter, so a parent has to be a group this recorder made earlier: its id is
  // looked up in names_ to write the text. Asking for "Interior" under g2, which was made as "a",
  // records "Interior < a".
  cc::CamResult<cc::GroupDto> create_group(const std::string& name, const std::optional<std::string>& parent,
                                           const cc::ordered_json&) override {
    cc::GroupDto group;
    group.id = "g" + std::to_string(++made_);
    names_[group.id] = name;
    groups.push_back(name + (parent ? " < " + names_[*parent] : ""));
    return group;
  }
  // Each operation is flattened to "name @group type" across all batches, so a test compares
  // names, placement and order at once but not how the operations were batched. The answer is an
  // empty list even on success, so it carries no created ids.
  cc::CamResult<std::vector<cc::OperationDto>> create_operations(const std::vector<NewOperation>& operations) override {
    for (const NewOperation& op : operations)
      sent.push_back(op.name + " @" + (op.parent_group_id ? names_[*op.parent_group_id] : "top") + " " + op.type);
    return std::vector<cc::OperationDto>{};
  }
  std::vector<std::string> groups;
  std::vector<std::string> sent;

 private:
  int made_ = 0;
  std::map<std::string, std::string> names_;
};

// The id is copied into out.id first and moved into the attributes last; swapping the two would
// leave out.id with a moved-from string.
cc::PathDto path(std::string id, std::string class_text) {
  cc::PathDto out;
  out.id = id;
  out.attributes = {{"class", std::move(class_text)}, {"id", std::move(id)}};
  return out;
}

// One part with a path for each decision. Two are traps: "a-back" carries from-back and gets no
// operation in either expected list, and "b.c-out" has the class word part-b yet is expected in
// the group "b-c". "loose" has no part word and ends up under "board".
cc::PartStateDto panel_part() {
  cc::PartStateDto part;
  part.part.id = "part1";
  part.paths = {
      path("a-out", "cut contour_outside part-a"),
      path("a-pk", "cut pocket depth@10 part-a"),
      path("a-pk2", "cut pocket depth@2 part-a"),
      path("a-back", "cut pocket depth@5 from-back part-a"),
      path("a-csk", "cut contour_inside countersink depth@3 csk@8 part-a"),
      path("a-hole", "cut contour_inside part-a"),
      path("a-round", "cut contour_inside pocket-fully round part-a"),
      path("a-slug", "cut contour_inside holdtabs part-a"),
      path("b.c-out", "cut contour_outside part-b"),
      path("loose", "cut contour_outside"),
  };
  return part;
}

// Both the cut and the V-bit presets are set here, so the countersink operation can appear; the
// last case below takes the V-bit away again.
SendSettings router_settings() {
  SendSettings settings;
  settings.cut_tool_preset_id = "cut";
  settings.vbit_tool_preset_id = "vbit";
  settings.vbit_angle = 90;
  settings.cut_depth = 6;
  settings.depth_per_pass = 3;
  return settings;
}

// The capital in the layer name "Cut" matters: it is the name of the top group and the prefix of
// the layer's operations, and the last case below changes only that letter.
PanelStep cut_step() {
  PanelStep step;
  step.step = StepKind::Cut;
  step.layers = {{"Cut", "contour", "cut", "contour_inside", "INSIDE"}};
  return step;
}

TEST(OperationTree, RouterAndLaserDecisions) {
  {
    // Each block has its own recorder and queue, so group ids start again at g1 and no operation
    // is carried over from the block before.
    RecordingWrites writes;
    OperationQueue queue(writes);
    ASSERT_TRUE(build_operation_tree(queue, panel_part(), router_settings(), cut_step(), false));
    // Operations may still be waiting in the queue when the tree is built; without this flush the
    // last ones would be absent from writes.sent.
    ASSERT_TRUE(flush_operations(queue));
    // No cutting order from an SVG without shapes: the parts in byte order, "board" among them.
    EXPECT_EQ(writes.groups, (std::vector<std::string>{"Cut", "a < Cut", "Interior < a", "b-c < Cut", "board < Cut"}));
    // The order is part of the expectation: all the inside work of part a comes before its outline
    // "cut-a-out". The pocket with depth@5 is not in the list because its path is marked
    // from-back.
    EXPECT_EQ(writes.sent, (std::vector<std::string>{
                               "Cut-pocket-a-depth_10 @Interior pocket",  // 10 sorts before 2
                               "Cut-pocket-a-depth_2 @Interior pocket",
                               "Cut-countersink-a-csk_8 @Interior chamfer",
                               "Cut-contour_inside-a @Interior contour",
                               "Cut-bore-round-a @Interior bore",
                               "cut-a-slug @Interior contour",
                               "cut-a-out @a contour",
                               "cut-b.c-out @b-c contour",
                               "cut-loose @board contour",
                           }));
  }
  {
    // The same part, settings and step as above; only the last argument differs, and it turns the
    // tree from router to laser.
    RecordingWrites writes;
    OperationQueue queue(writes);
    ASSERT_TRUE(build_operation_tree(queue, panel_part(), router_settings(), cut_step(), true));
    ASSERT_TRUE(flush_operations(queue));
    // A laser: no depth pockets, countersinks or bores; the round cutout is cut with the layer.
    EXPECT_EQ(writes.sent, (std::vector<std::string>{
                               "Cut-contour_inside-a @Interior laser_contour",
                               "cut-a-slug @Interior laser_contour",
                               "cut-a-out @a laser_contour",
                               "cut-b.c-out @b-c laser_contour",
                               "cut-loose @board laser_contour",
                           }));
  }
  {
    // Without a V-bit and without a layer named "Cut".
    SendSettings settings = router_settings();
    // The preset is the only thing removed, the 90 degree angle stays, so it is the missing preset
    // that must keep the countersink out.
    settings.vbit_tool_preset_id.reset();
    PanelStep step = cut_step();
    step.layers.front().name = "cut";
    RecordingWrites writes;
    OperationQueue queue(writes);
    ASSERT_TRUE(build_operation_tree(queue, panel_part(), settings, step, false));
    ASSERT_TRUE(flush_operations(queue));
    for (const std::string& sent : writes.sent) {
      EXPECT_EQ(sent.find("countersink"), std::string::npos) << sent;
      // The search is case-sensitive and looks for the capital "Cut" prefix, so a lower-case
      // "cut-…" name would not trip it.
      EXPECT_EQ(sent.find("Cut-contour_inside-a"), std::string::npos) << sent;
    }
  }
}

TEST(OperationTree, WasteAreasAndCornerReliefs) {
  const std::vector<cc::PathDto> paths = {
      path("in", "cut contour_inside reliefcam@1,2:corner reliefcam@3,4:longwall reliefcam@5,6:corner"),
      path("out", "cut contour_outside reliefcam@7,8:shortwall"),
      path("plain", "cut contour_inside"),
      path("mark", "engrave contour_inside reliefcam@1,1:corner"),
      path("longer", "cut contour_insidex"),
  };
  // Two class words decide: "out" fails for its contour_outside and "mark" for engrave in place of
  // cut. "longer" is accepted although its word is contour_insidex, so contour_inside is matched
  // as the beginning of a word.
  const std::vector<cc::WasteAreaDto> areas = inside_cutout_waste_areas(paths, 6);
  std::vector<std::string> ids;
  for (const cc::WasteAreaDto& area : areas) {
    ids.push_back(area.path_ids.at(0));
    // The cut depth is passed as a positive 6 and comes back as a negative end depth, measured
    // downwards.
    EXPECT_EQ(area.end_depth, -6.0);
    EXPECT_EQ(area.side, "INSIDE");
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"in", "plain", "longer"}));

  cc::PartDto part;
  part.id = "part1";
  // Only cut paths with reliefcam words get an update. "plain" and "longer" have no such word and
  // "mark" is engraved, which leaves two of the five paths. The diameter passed is 3.175 * 1.1 =
  // 3.4925.
  const std::vector<cc::PathModifierUpdate> reliefs = corner_relief_modifiers(paths, 3.175 * 1.1, part);
  ASSERT_EQ(reliefs.size(), 2u);
  EXPECT_EQ(reliefs[0].path_id, "in");
  // The three reliefs of "in" become two modifiers, one for each style: the corner markers 1,2 and
  // 5,6 are gathered although the longwall one stands between them. The third coordinate of a
  // marker is filled with 0.
  ASSERT_EQ(reliefs[0].modifiers.size(), 2u);
  EXPECT_EQ(reliefs[0].modifiers[0].style, cc::ModifierStyle::Corner);
  EXPECT_EQ(reliefs[0].modifiers[0].corner_markers, (std::vector<cc::Vec3>{{1, 2, 0}, {5, 6, 0}}));
  EXPECT_EQ(reliefs[0].modifiers[1].style, cc::ModifierStyle::LongWall);
  EXPECT_EQ(reliefs[0].modifiers[0].cut_side, cc::CutSide::Inside);
  EXPECT_DOUBLE_EQ(reliefs[0].modifiers[0].diameter, 3.4925);
  EXPECT_EQ(reliefs[0].modifiers[0].fillet_ratio, 0.125);
  EXPECT_EQ(reliefs[1].path_id, "out");
  // The cut side follows the path's contour word, so the same kind of relief is Inside on "in" and
  // Outside on "out".
  EXPECT_EQ(reliefs[1].modifiers.at(0).cut_side, cc::CutSide::Outside);
}

}  // namespace operation_tree_test
}  // namespace kolvo::server
