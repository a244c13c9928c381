/*
 * Tests how an exploded model spreads its boards apart and puts them back. Each step has an
 * optional motion and a weight, matched by index, and a copy's offset is the sum of weight times
 * direction over the steps from a given one onwards that move it. The placing functions add that
 * offset to a motion's start poses or to the assembled ones, and the whole exploded start is
 * resolved from the same parts. Most tests share one model of three boards, small enough to work
 * out each origin by hand. Pushing along a motion and the ladder of flex angles are tested on
 * their own inputs.
 */
#include "assembly/exploded.h"

#include <gtest/gtest.h>

#include <numbers>

#include "assembly/tests/planner_fixtures.h"

namespace kolvo::assembly {
namespace exploded_test {

using namespace fixtures;

// Builds a motion from the fields these tests use and leaves the others at their defaults. The
// start list holds poses for the whole model, looked up by position, so it must keep the order of
// the assembled parts.
StepMotion motion(NameSet copies, NameSet others, NameSet moving, Vec3 direction, std::vector<PlacedPart> start,
                  double distance = 0) {
  StepMotion m;
  m.copies = std::move(copies);
  m.others = std::move(others);
  m.moving = std::move(moving);
  m.direction = direction;
  m.start = std::move(start);
  m.distance = distance;
  return m;
}

// Three boards a, b, c; step 0 puts b in along +z (b starting 10 mm along
// x from where it sits), step 1 is missing, step 2 puts c in along +y.
ExplodedModel three_step_model(std::vector<double> weights) {
  std::vector<PlacedPart> assembled{rect_board("a", 10, 10, 3), rect_board("b", 10, 10, 3),
                                    rect_board("c", 10, 10, 3)};
  std::vector<PlacedPart> start0 = assembled;
  // Moves b off its seat along x, while the motion's direction is z, so the tests can tell the
  // start pose from the spread added to it.
  start0[1].frame.origin = {10, 0, 0};
  std::vector<std::optional<StepMotion>> motions{
      motion({"b"}, {"a"}, {"b"}, {0, 0, 1}, start0), std::nullopt,
      motion({"c"}, {"a", "b"}, {"c"}, {0, 1, 0}, assembled)};
  return ExplodedModel::over(std::move(assembled), std::move(motions), std::move(weights));
}

TEST(Exploded, SpreadOffsetsSumTheLaterStepsThatMoveACopy) {
  // The 5 belongs to the step without a motion and must not appear in any offset.
  const ExplodedModel m = three_step_model({20, 5, 30});
  const struct {
    const char* name;
    std::size_t first;
    Vec3 offset;
  } cases[] = {{"b", 0, {0, 0, 20}}, {"b", 1, {0, 0, 0}}, {"c", 0, {0, 30, 0}}, {"c", 2, {0, 30, 0}},
               {"c", 3, {0, 0, 0}},  {"a", 0, {0, 0, 0}}, {"zz", 0, {0, 0, 0}}};
  // The first step counts itself: c still has its 30 mm from step 2 and loses them from step 3 on.
  // A copy that no step moves and an unknown name both get no offset.
  for (const auto& c : cases) EXPECT_EQ(spread_offset(m, c.name, c.first), c.offset) << c.name << " " << c.first;
  // A missing weight counts as zero, so a model without weights is not spread at all.
  EXPECT_EQ(spread_offset(three_step_model({}), "b", 0), (Vec3{0, 0, 0}));
  EXPECT_EQ(spread_offset(three_step_model({0, 5, 30}), "b", 0), (Vec3{0, 0, 0}));
}

TEST(Exploded, PlacingCopiesExplodedAndForAStep) {
  const ExplodedModel m = three_step_model({20, 5, 30});
  // Step 0's copies at its start poses, spread by the later steps only.
  auto copies = place_step_copies(m, m.assembled, 0);
  ASSERT_TRUE(copies) << copies.error().message;
  EXPECT_EQ((*copies)[1].frame.origin, (Vec3{10, 0, 0}));
  // Only the copies of the step are placed. c keeps the pose passed in, though its own offset from
  // step 1 on would be 30 mm along y.
  EXPECT_EQ((*copies)[2].frame.origin, (Vec3{0, 0, 0}));
  // With first step 0 the step's own spread is added.
  auto ready = place_exploded(m, m.assembled, collect_text_set(*step_motion(m, 0)), step_motion(m, 0)->start, 0);
  ASSERT_TRUE(ready);
  // 10 mm along x from the start pose and 20 mm along z from the weight of step 0.
  EXPECT_EQ((*ready)[1].frame.origin, (Vec3{10, 0, 20}));
  // Takes the spread poses just made and puts the step's copies back on their seats, undoing both
  // shifts.
  auto assembled = place_step_assembled(m, *ready, 0);
  ASSERT_TRUE(assembled);
  EXPECT_EQ((*assembled)[1].frame.origin, (Vec3{0, 0, 0}));
  EXPECT_EQ(place_step_copies(m, m.assembled, 1).error().message, "step 1 moves nothing");
  // A step past the end is answered like one without a motion, not read out of range.
  EXPECT_EQ(place_step_copies(m, m.assembled, 7).error().message, "step 7 moves nothing");
  // With no names to place, the empty start list is no fault, and all three parts come back.
  auto empty = place_exploded(m, m.assembled, {}, {}, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 3u);
  // The first missing name in byte order decides.
  EXPECT_EQ(place_exploded(m, m.assembled, {"y", "x"}, m.assembled, 0).error().message, "no placed part x");
  // A start list too short for a name's position.
  EXPECT_EQ(place_exploded(m, m.assembled, {"c"}, std::span(m.assembled).first(2), 0).error().message,
            "no placed part c");
}

TEST(Exploded, TheExplodedStartTakesEachCopyFromTheFirstMotionNamingIt) {
  const ExplodedModel m = three_step_model({20, 5, 30});
  auto start = resolve_placed_parts(m);
  ASSERT_TRUE(start) << start.error().message;
  ASSERT_EQ(start->size(), 3u);
  EXPECT_EQ((*start)[0].frame.origin, (Vec3{0, 0, 0}));
  // b is named by step 0 as the copy going in and by step 2 as one already there. The first one
  // decides; the start poses of step 2 would lose the 10 mm along x.
  EXPECT_EQ((*start)[1].frame.origin, (Vec3{10, 0, 20}));
  EXPECT_EQ((*start)[2].frame.origin, (Vec3{0, 30, 0}));
  // Only the frame changes; the part itself is still the one the assembled model points to.
  EXPECT_EQ((*start)[2].part, m.assembled[2].part);
}

TEST(Exploded, PushingAlongAMotionMovesOnlyItsMovingCopies) {
  const std::vector<PlacedPart> poses{rect_board("a", 10, 10, 3), rect_board("b", 10, 10, 3)};
  const StepMotion m = motion({"b"}, {"a"}, {"b"}, {0, 0, 1}, poses, 4);
  EXPECT_EQ(push_along_motion(poses, m, 1)[1].frame.origin, (Vec3{0, 0, 4}));
  EXPECT_EQ(push_along_motion(poses, m, 1)[0].frame.origin, (Vec3{0, 0, 0}));
  // The last argument is a share of the motion's distance: 0.25 x 4 = 1 mm along z.
  EXPECT_EQ(push_along_motion(poses, m, 0.25)[1].frame.origin, (Vec3{0, 0, 1}));
  EXPECT_EQ(push_along_motion(poses, m, 0)[1].frame.origin, (Vec3{0, 0, 0}));
  // With a distance of zero the copy stays put even at the full share.
  const StepMotion still = motion({"b"}, {"a"}, {"b"}, {0, 0, 1}, poses, 0);
  EXPECT_EQ(push_along_motion(poses, still, 1)[1].frame.origin, (Vec3{0, 0, 0}));
}

TEST(Exploded, FlexLaddersComeBackInStepsOfTwoDegrees) {
  const double degree = std::numbers::pi / 180;
  FlexTable flex;
  flex.records["wall"].flex_angle = 15 * degree;
  // A record whose angle is not a number is passed over and does not spoil the largest angle.
  flex.records["other"].flex_angle = std::nan("");
  const std::vector<double> ladder = flex_angle_ladder(flex, 10 * degree);
  // From 15 down to 10 degrees is 5, and 5 / 2 rounds up to 3 equal steps of about 1.67 degrees.
  // The starting angle is left out and the target is the last entry.
  ASSERT_EQ(ladder.size(), 3u);
  EXPECT_NEAR(ladder[0] / degree, 13.333333333333334, 1e-9);
  EXPECT_NEAR(ladder[1] / degree, 11.666666666666666, 1e-9);
  EXPECT_NEAR(ladder[2], 10 * degree, 1e-15);
  // With nothing above the target there is nothing to step down through, so the ladder is empty;
  // the same holds for an empty table and for a target that is not a number.
  EXPECT_TRUE(flex_angle_ladder(flex, 15 * degree).empty());
  EXPECT_TRUE(flex_angle_ladder(FlexTable{}, 10 * degree).empty());
  EXPECT_TRUE(flex_angle_ladder(flex, std::nan("")).empty());
  flex.records["wall"].flex_angle = 1e12;  // nonsense from outside: the ladder stays bounded
  EXPECT_EQ(flex_angle_ladder(flex, 0).size(), 180u);
}

}  // namespace
}  // namespace kolvo::assembly
