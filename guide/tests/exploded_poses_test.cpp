// The exploded layout: how leaning copies lean, the clearing passes and their
// bound, the turned-over pose, and the catalog's exploded overviews clear.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "assembly/assembled_view.h"
#include "assembly/exploded.h"
#include "assembly/tests/planner_fixtures.h"
#include "guide/exploded_poses.h"
#include "guide/plan.h"
#include "guide/tests/text_products.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"

namespace kolvo::guide {
namespace exploded_poses_test {

using assembly::SequenceStep;
using assembly::fixtures::placed_joint;
using assembly::fixtures::rect_board;
using assembly::fixtures::wall_on_base;

// The wall on its base, and a post far off in +x that moves the plan centre.
std::vector<PlacedPart> leaning_scene() {
  // Starts from the shared wall-and-base fixture. The post is 10 wide and begins at x 300, so the
  // centre of the whole plan moves well to the wall's +x side, which the degenerate contact case
  // in the first test relies on.
  std::vector<PlacedPart> parts = wall_on_base();
  parts.push_back(rect_board("post", 10, 100, 3, {{300, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  return parts;
}

// Takes the joints by value so that they can be moved into the step. The wall is the one copy
// placed and the base the one already standing, so a case varies through its angle and its closed
// joints.
SequenceStep lean_step(double angle, std::vector<assembly::PlacedJoint> closed) {
  SequenceStep step;
  step.copies = {"wall"};
  step.placed_before = {"base"};
  step.step.pose = product::StepPose{product::StepPose::Kind::Lean, angle};
  step.closed = std::move(closed);
  return step;
}

TEST(Leans, AWallLeansOnWhatItStandsOn) {
  const std::vector<PlacedPart> parts = leaning_scene();
  assembly::PlacedJoint slide = placed_joint("wall", "base");
  slide.mate.further[2] = 1.0;
  // Both steps lean the same wall, first at 0.2 without a slide and then at 0.3 with one. Records
  // are keyed by copy name, so one entry remains, and its angle and shift show which step wrote
  // it.
  std::vector<SequenceStep> steps{lean_step(0.2, {placed_joint("wall", "base")}), lean_step(0.3, {slide})};
  auto table = lean_records(steps, parts, 0.25);
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_EQ(table->clearance, 0.25);
  ASSERT_EQ(table->records.size(), 1u);
  const assembly::FlexRecord& r = table->records.at("wall");
  EXPECT_EQ(r.flex_angle, 0.3);  // the later step's record
  EXPECT_EQ(r.hinge_from, (part::Vec3{0, 0, 0}));
  EXPECT_EQ(r.hinge_to, (part::Vec3{100, 0, 0}));
  EXPECT_EQ(r.angle_factor, 1.0);
  EXPECT_EQ(r.shift, (part::Vec3{-1, 0, 0}));  // against the slide, in the base's axes

  // A contact whose ends coincide takes its side from the vertical: the wall's
  // centre lies on the plan centre's −x side, so it leans the other way.
  assembly::PlacedJoint point = placed_joint("wall", "base");
  point.mate.tabEdge = {{{10, 0}, {10, 0}}};
  auto pointed = lean_records(std::vector<SequenceStep>{lean_step(0.2, {point})}, parts, 0.2);
  ASSERT_TRUE(pointed) << pointed.error().message;
  // With a real edge the same wall gave a factor of 1.0 above, so the sign here comes from the
  // fallback alone.
  EXPECT_EQ(pointed->records.at("wall").angle_factor, -1.0);
}

TEST(Leans, ALeanNeedsSomethingLowerInItsStep) {
  std::vector<PlacedPart> level = leaning_scene();
  // The offset of 26.5 plus the 1.5 from the base's origin to its centre gives 28. Equal height
  // does not count as lower.
  level[0].frame.origin[2] = 26.5;  // the base's centre as high as the wall's, 28
  // The cases are a support at equal height, no closed joint at all, a joint naming an absent
  // part, and an empty scene. The last also has no joint yet reports the missing wall, so the
  // leaning copy is looked up before its support is judged.
  struct Case {
    std::vector<PlacedPart> parts;
    SequenceStep step;
    std::string want;
  } cases[] = {
      {level, lean_step(0.2, {placed_joint("wall", "base")}), "wall leans but stands on nothing lower in its step"},
      {leaning_scene(), lean_step(0.2, {}), "wall leans but stands on nothing lower in its step"},
      {leaning_scene(), lean_step(0.2, {placed_joint("wall", "shelf")}), "no part shelf"},
      {{}, lean_step(0.2, {}), "no part wall"},
  };
  for (const Case& c : cases) {
    auto table = lean_records(std::vector<SequenceStep>{c.step}, c.parts, 0.2);
    ASSERT_FALSE(table) << c.want;
    EXPECT_EQ(table.error().message, c.want);
  }
}

// Two overlapping boards, the second brought in by step 1 along `direction`.
assembly::ExplodedModel two_step_model(const part::Vec3& direction, std::vector<SequenceStep>& steps) {
  const std::vector<PlacedPart> parts{rect_board("a", 50, 50, 3), rect_board("b", 50, 50, 3)};
  // The caller's steps are overwritten on each call, so they match the model returned and can be
  // passed with it to the clearing.
  steps.assign(2, SequenceStep{});
  steps[0].copies = {"a"};
  steps[1].copies = {"b"};
  steps[1].placed_before = {"a"};
  assembly::StepMotion motion;
  motion.start = parts;
  motion.copies = {"b"};
  motion.others = {"a"};
  motion.moving = {"b"};
  motion.direction = direction;
  // The first step has no motion, so only weight 1 can separate the boards. Both weights start at
  // zero, which leaves the two boards coinciding.
  std::vector<std::optional<assembly::StepMotion>> motions{std::nullopt, motion};
  return assembly::ExplodedModel::over(parts, std::move(motions), {0.0, 0.0});
}

TEST(Clearing, PushesUntilClearAndGivesUpAfterItsBound) {
  std::vector<SequenceStep> steps;
  assembly::ExplodedModel up = two_step_model({0, 0, 1}, steps);
  ASSERT_TRUE(clear_exploded_layout(up, steps, 0.2));
  // b is lifted off a by its thickness and the clearance, once.
  EXPECT_NEAR(up.spread_weights[1], 3 + 0.2 + 1e-6, 1e-9);

  // A step that pushes along nothing never clears.
  assembly::ExplodedModel stuck = two_step_model({0, 0, 0}, steps);
  // With no direction the weight grows while the board stays put. Each pass adds 0.200001, so 2000
  // passes leave 400.002, and that weight stays in the model after the failure.
  const Status failed = clear_exploded_layout(stuck, steps, 0.2);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "no exploded layout leaves every piece clear");
  EXPECT_NEAR(stuck.spread_weights[1], 2000 * (0.2 + 1e-6), 1e-6);  // one push a pass, 2000 passes

  // Boxes that only touch are clear: nothing is pushed.
  assembly::ExplodedModel touching = two_step_model({0, 0, 1}, steps);
  // This gap lacks the extra 1e-6 that a push adds, so the exact comparison below would show even
  // one needless push.
  touching.spread_weights[1] = 3 + 0.2;
  ASSERT_TRUE(clear_exploded_layout(touching, steps, 0.2));
  EXPECT_EQ(touching.spread_weights[1], 3 + 0.2);
}

TEST(TurnedOver, TheLastPoseTurnsTheFinishedItemOver) {
  // An empty list stays empty; no turned-over pose is added on its own.
  EXPECT_TRUE(with_turned_over_pose({}, wall_on_base(), wall_on_base()).empty());
  // The holds differ, so the 0.4 expected on the added pose matches the pose before it and not the
  // first.
  std::vector<AssemblyPose> poses{assembly::new_assembly_move("exploded", wall_on_base(), 0.6, std::nullopt),
                                  assembly::new_assembly_move("pushed in", wall_on_base(), 0.4, std::nullopt)};
  const std::vector<AssemblyPose> out = with_turned_over_pose(poses, wall_on_base(), wall_on_base());
  ASSERT_EQ(out.size(), 3u);
  const AssemblyPose& last = out.back();
  EXPECT_EQ(last.name, "turned over");
  EXPECT_EQ(last.hold, 0.4);
  // The step is set to zero, which is not the same as unset: an empty optional would not compare
  // equal to 0.
  EXPECT_EQ(last.step, 0u);
  EXPECT_FALSE(last.view);
  EXPECT_TRUE(last.joints.empty());
  ASSERT_TRUE(last.turn);
  EXPECT_EQ(last.turn->parts, (assembly::NameSet{"base", "wall"}));
  EXPECT_EQ(last.turn->axis, (part::Vec3{0, 1, 0}));
  EXPECT_EQ(last.turn->angle, std::numbers::pi);
  // A half turn about the y direction through this point takes x 10 to 90 and z 0 to 53, and
  // leaves y alone.
  EXPECT_EQ(last.turn->pivot, (part::Vec3{50, 50, 26.5}));
}

// Boxes overlap only if they do so on all three axes, so one axis at or below c settles it. Ranges
// 0 to 3 and 2.9 to 5.9 share 0.1, which is not more than 0.2; a gap gives a negative share.
bool overlap_more_than(const part::Bounds3& a, const part::Bounds3& b, double c) {
  for (int k = 0; k < 3; ++k) {
    if (!(std::fmin(a.max[k], b.max[k]) - std::fmax(a.min[k], b.min[k]) > c)) return false;
  }
  return true;
}

TEST(ExplodedPoses, OnePieceGetsNoneAndTheCatalogsOverviewsAreClear) {
  product::install_product_services();
  assembly::install_assembly_services();
  auto none = build_exploded_poses(testing::plate_product(1), testing::stock_settings());
  // A single piece is a success that holds no poses, not an error, so the result and its content
  // are checked separately.
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_FALSE(*none);

  for (const char* id : {"project_box", "dice_tower"}) {
    SCOPED_TRACE(id);
    std::unique_ptr<product::Product> item = product::catalog::catalog_product(id);
    ASSERT_NE(item, nullptr);
    const mark_base::Settings settings =
        product::catalog::default_settings(static_cast<const product::DefinedProduct&>(*item));
    auto poses = build_exploded_poses(*item, settings);
    ASSERT_TRUE(poses) << poses.error().message;
    ASSERT_TRUE(*poses);
    ASSERT_FALSE((*poses)->empty());
    const AssemblyPose& exploded = (*poses)->front();
    EXPECT_EQ(exploded.name, "exploded");
    EXPECT_FALSE(exploded.step);
    for (std::size_t k = 1; k < (*poses)->size(); ++k) EXPECT_TRUE((**poses)[k].step) << k;
    // No copy of one step's group overlaps a copy of another's.
    auto plan = guide_assembly_plan(*item, settings);
    ASSERT_TRUE(plan && *plan);
    std::map<std::string, std::size_t> group;
    // Maps each copy to the index of the step that places it; if a copy were listed in two steps,
    // the later index would stand.
    for (std::size_t s = 0; s < (*plan)->steps.size(); ++s) {
      for (const std::string& copy : (*plan)->steps[s].copies) group[copy] = s;
    }
    // An overlap up to the fit clearance is accepted, with 1e-6 of slack for rounding.
    const double c = assembly::assembly_fit_clearance(settings) + 1e-6;
    for (const PlacedPart& a : exploded.parts) {
      for (const PlacedPart& b : exploded.parts) {
        // The contains checks come first because indexing the map would insert an unknown name as
        // group 0. The comparison then drops pairs within one step and takes each remaining pair
        // once: groups 0 and 1 are tested as (0, 1) and skipped as (1, 0).
        if (!group.contains(a.name) || !group.contains(b.name) || group[a.name] >= group[b.name]) continue;
        EXPECT_FALSE(overlap_more_than(part::placed_part_bounds_3d(a), part::placed_part_bounds_3d(b), c))
            << a.name << " and " << b.name;
      }
    }
  }
}

}  // namespace exploded_poses_test
}  // namespace kolvo::guide
