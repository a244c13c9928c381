/*
 * Checks how find_step_motion chooses the direction, travel and start poses with which a step's
 * copies go in to those already placed. A step carries its copies and the joints it closes; hints
 * in those joints or a pose on the step change where the motion starts. In the poses from
 * wall_on_base, index 0 is the base and 1 the wall. A failure is marked blocked when the geometry
 * allows no motion, and not blocked when the input itself is at fault.
 */
#include "assembly/step_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "assembly/tests/planner_fixtures.h"

namespace kolvo::assembly {
namespace step_motion_test {

using namespace fixtures;
using part::MateKind;

// The wall test wants a travel of at least the first length, 30; the last, 0.2, is the overlap in
// mm that the spread test still counts as clear.
const MotionLengths kLengths{30, 1.5, 0.2};

// The step is made from copies before the vector is moved into s.copies; swapping those lines
// would build it from a moved-from vector.
SequenceStep step_of(std::vector<std::string> copies, std::vector<PlacedJoint> closed) {
  SequenceStep s;
  s.step = AssemblyStep::from_parts(copies);
  s.copies = std::move(copies);
  s.closed = std::move(closed);
  return s;
}

// The first two numbers are the point a turn goes about, seen again as the pivot (50, 50) below; a
// hint of zero means no such motion.
PlacedJoint hinted(double turn, double slide_x, double swing) {
  PlacedJoint j = placed_joint("wall", "base");
  j.mate.further = {50, 50, slide_x, 0, turn, swing};
  return j;
}

TEST(StepMotion, AWallComesInFromAboveAlongTheFacingDirection) {
  const auto poses = wall_on_base();
  auto motion = find_step_motion(step_of({"wall"}, {placed_joint("wall", "base")}), {"base"}, poses, kLengths,
                                 unchanged_poses());
  ASSERT_TRUE(motion) << motion.error().message;
  EXPECT_EQ(motion->direction, (Vec3{0, 0, 1}));
  EXPECT_EQ(motion->moving, NameSet{"wall"});
  EXPECT_EQ(motion->others, NameSet{"base"});
  // With no hint and no pose the start has no name and no turn, and there is nothing to push clear
  // before the sweep.
  EXPECT_EQ(motion->name, "");
  EXPECT_FALSE(motion->turn);
  EXPECT_EQ(motion->distance, 0.0);
  EXPECT_GE(motion->travel, 30.0);
  EXPECT_EQ(motion->joints.size(), 1u);
}

TEST(StepMotion, RefusalsAreBlockedAndWordedWithSetsAndDirections) {
  const auto poses = wall_on_base();
  SequenceStep down = step_of({"wall"}, {});
  // The direction points back out along the path, so -z would bring the wall in from below,
  // through the base. A given direction is the one named in the refusal; without one the message
  // says there is no clear way at all.
  down.step.going_in = std::array<double, 3>{0, 0, -1};
  auto given = find_step_motion(down, {"base"}, poses, kLengths, unchanged_poses());
  ASSERT_FALSE(given);
  EXPECT_TRUE(given.error().blocked);
  EXPECT_EQ(given.error().message,
            "{\"wall\"} cannot go in to {\"base\"} along Vec3 { x: 0.0, y: 0.0, z: -1.0 }");
  // A wall sunk through the base is blocked in every direction.
  auto crossing = poses;
  crossing[1].frame.origin[2] = -10;
  auto none = find_step_motion(step_of({"wall"}, {}), {"base"}, crossing, kLengths, unchanged_poses());
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().blocked);
  EXPECT_EQ(none.error().message, "{\"wall\"} have no clear way in to {\"base\"}");
  // A copy the poses lack is a fault of the input, the slot copy named first.
  PlacedJoint stray = placed_joint("peg", "hole");
  auto missing = find_step_motion(step_of({"wall"}, {stray}), {"base"}, poses, kLengths, unchanged_poses());
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().blocked);
  EXPECT_EQ(missing.error().message, "no part hole");
}

TEST(StepMotion, ADegenerateCandidateNeverCountsAsAWayIn) {
  // Every real direction runs the cube into a wall; a slot line of no length
  // would give a zero direction whose sweep never moves and comes out clear.
  const auto poses = cube_in_box();
  PlacedJoint j = placed_joint("cube", "bottom");
  j.mate.slotLine = {{{10, 10}, {10, 10}}};
  auto motion = find_step_motion(step_of({"cube"}, {j}), {"bottom", "top", "front", "back", "left", "right"},
                                 poses, kLengths, unchanged_poses());
  ASSERT_FALSE(motion);
  EXPECT_TRUE(motion.error().blocked);
  // The names come out sorted, although the call lists them as bottom, top, front and so on, so
  // the wording does not depend on the caller's order.
  EXPECT_EQ(motion.error().message,
            "{\"cube\"} have no clear way in to {\"back\", \"bottom\", \"front\", \"left\", \"right\", \"top\"}");
}

TEST(StepMotion, OnlyTheFirstHintedJointActsTurnBeforeSlideBeforeSwing) {
  const auto poses = wall_on_base();
  // The first case shows that joint order beats the kind of motion: the first joint's slide wins
  // over the second's turn. Within one joint a turn beats a slide and a slide beats a swing. A NaN
  // turn counts as no turn, so the swing of 0.1 acts, and a joint with all hints zero leaves the
  // name empty.
  const struct {
    std::vector<PlacedJoint> joints;
    const char* name;
  } cases[] = {
      {{hinted(0, 5, 0), hinted(0.5, 0, 0)}, "slid"},
      {{hinted(0.5, 5, 0.1)}, "turned"},
      {{hinted(0, 5, 0.1)}, "slid"},
      {{hinted(std::nan(""), 0, 0.1)}, "swung"},
      {{hinted(0, 0, 0)}, ""},
  };
  for (const auto& c : cases) {
    auto motion = find_step_motion(step_of({"wall"}, c.joints), {"base"}, poses, kLengths, unchanged_poses());
    ASSERT_TRUE(motion) << c.name << ": " << motion.error().message;
    EXPECT_EQ(motion->name, c.name);
  }
  // A pose skips the start entirely.
  SequenceStep leaning = step_of({"wall"}, {hinted(0.5, 0, 0)});
  leaning.step.pose = product::StepPose{product::StepPose::Kind::Lean, 0.2};
  auto motion = find_step_motion(leaning, {"base"}, poses, kLengths, unchanged_poses());
  ASSERT_TRUE(motion) << motion.error().message;
  EXPECT_FALSE(motion->turn);
  EXPECT_EQ(motion->name, "");
  // The provider returns the poses as they are, so an unchanged wall frame shows that the hinted
  // turn of 0.5 was not applied.
  EXPECT_EQ(motion->start[1].frame, poses[1].frame);
}

TEST(StepMotion, ATurnOfASlotCopyAlreadyPlacedTurnsThePlacedCopies) {
  const auto poses = wall_on_base();
  auto motion =
      find_step_motion(step_of({"wall"}, {hinted(0.5, 0, 0)}), {"base"}, poses, kLengths, unchanged_poses());
  ASSERT_TRUE(motion) << motion.error().message;
  ASSERT_TRUE(motion->turn);
  EXPECT_EQ(motion->turn->parts, NameSet{"base"});
  EXPECT_EQ(motion->turn->axis, (Vec3{0, 0, 1}));
  // x and y come from the hint; z is halfway through the base, whose top is at 3.
  EXPECT_EQ(motion->turn->pivot, (Vec3{50, 50, 1.5}));
  // The angle is that of the motion itself, so the start is turned by its negative and playing the
  // turn ends at the given pose.
  EXPECT_EQ(motion->turn->angle, 0.5);
  // The base starts turned back by −0.5 about that line; the wall stays.
  EXPECT_EQ(motion->start[0].frame, part::turn_placement(poses[0].frame, {50, 50, 1.5}, {0, 0, 1}, -0.5));
  EXPECT_EQ(motion->start[1].frame, poses[1].frame);
}

TEST(StepMotion, AxesWithoutLengthAreBlocked) {
  auto poses = wall_on_base();
  // Equal u and v have a zero cross product, so they give no normal to turn about.
  poses[0].frame.v = poses[0].frame.u;  // the base's u and v parallel
  auto turn =
      find_step_motion(step_of({"wall"}, {hinted(0.5, 0, 0)}), {"base"}, poses, kLengths, unchanged_poses());
  ASSERT_FALSE(turn);
  EXPECT_TRUE(turn.error().blocked);
  EXPECT_EQ(turn.error().message, "a motion axis has no length");
  PlacedJoint swing = hinted(0, 0, 0.3);
  swing.mate.tabEdge = {{{5, 5}, {5, 5}}};
  // Fresh poses are used here, so the edge with equal ends is the sole cause of this failure and
  // not the spoilt base frame above.
  auto swung = find_step_motion(step_of({"wall"}, {swing}), {"base"}, wall_on_base(), kLengths, unchanged_poses());
  ASSERT_FALSE(swung);
  EXPECT_EQ(swung.error().message, "a motion axis has no length");
}

TEST(StepMotion, TSlidesSlideTheirSlotCopyBackUnlessItsTabGoesInToo) {
  const auto poses = wall_on_base();
  // The roles are the other way round from the hinted joints: the base carries the tab and the
  // wall, which goes in, carries the slot.
  PlacedJoint slide = placed_joint("base", "wall", MateKind::TSlide);
  slide.mate.further = {0, 0, 10, 0, 0, 0};
  auto back = find_step_motion(step_of({"wall"}, {slide}), {"base"}, poses, kLengths, unchanged_poses());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->name, "slid");
  // The slide of 10 is taken off along x, so the wall starts 10 mm short of its place and ends
  // there once slid.
  EXPECT_EQ(back->start[1].frame.origin, (Vec3{-10, 51.5, 3}));
  // With the tab copy going in as well, the slide hint acts as a plain slide
  // of the step's copies, reversed because the tab copy is among them.
  auto both = find_step_motion(step_of({"base", "wall"}, {slide}), {}, poses, kLengths, unchanged_poses());
  ASSERT_TRUE(both) << both.error().message;
  EXPECT_EQ(both->start[1].frame.origin, (Vec3{-10, 51.5, 3}));
  // The base is now one of the step's copies, so it starts 10 mm back as well and the two slide as
  // one.
  EXPECT_EQ(both->start[0].frame.origin, (Vec3{-10, 0, 0}));
}

TEST(StepMotion, BuiltMovesWithNothingPlacedMovesNothing) {
  SequenceStep s = step_of({"wall"}, {});
  s.step.built_moves = true;
  auto motion = find_step_motion(s, {}, wall_on_base(), kLengths, unchanged_poses());
  ASSERT_TRUE(motion) << motion.error().message;
  // With built_moves the placed copies move in place of the step's own, so an empty placed set
  // gives an empty moving set and still succeeds.
  EXPECT_TRUE(motion->moving.empty());
}

TEST(StepMotion, ASpreadStepIsPushedInUntilClearThenSweptUp) {
  auto poses = wall_on_base();
  poses[1].frame.origin[2] = 2;  // sunk 1 mm into the base
  SequenceStep s = step_of({"wall"}, {});
  s.step.pose = product::StepPose{product::StepPose::Kind::Spread, 0.1};
  auto motion = find_step_motion(s, {"base"}, poses, kLengths, unchanged_poses());
  ASSERT_TRUE(motion) << motion.error().message;
  EXPECT_EQ(motion->direction, (Vec3{0, 0, 1}));
  // Clear once no more than the 0.2 mm clearance overlaps.
  EXPECT_NEAR(motion->distance, 0.8, 0.01 * 1.5 + 1e-9);
  EXPECT_GT(motion->travel, motion->distance);
  // Pushed along nothing it never comes clear.
  s.step.going_in = std::array<double, 3>{0, 0, 0};
  auto down = find_step_motion(s, {"base"}, poses, kLengths, unchanged_poses());
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().blocked);
  EXPECT_EQ(down.error().message,
            "{\"wall\"} meet nothing clear going in to {\"base\"} along Vec3 { x: 0.0, y: 0.0, z: 0.0 }");
}

TEST(StepMotion, TheProviderIsAskedOnceAndItsFailurePassesOn) {
  int calls = 0;
  const PoseProvider counting = [&](std::span<const PlacedPart> p) -> MotionResult<std::vector<PlacedPart>> {
    ++calls;
    return part::clone_placed_parts(p);
  };
  ASSERT_TRUE(find_step_motion(step_of({"wall"}, {}), {"base"}, wall_on_base(), kLengths, counting));
  // One call shows that the poses are fetched once for the whole search and not again for each
  // direction tried.
  EXPECT_EQ(calls, 1);
  const PoseProvider failing = [](std::span<const PlacedPart>) -> MotionResult<std::vector<PlacedPart>> {
    return input_failure("the flexed poses failed");
  };
  auto motion = find_step_motion(step_of({"wall"}, {}), {"base"}, wall_on_base(), kLengths, failing);
  ASSERT_FALSE(motion);
  // Both fields are compared: the provider's message passes through unworded and the failure stays
  // one of input, not a blocked step.
  EXPECT_EQ(motion.error(), (MotionFailure{false, "the flexed poses failed"}));
}

TEST(StepMotion, FacingDirectionsComeFirstInTheirOrder) {
  const std::vector<Vec3> dirs{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
  // The dot products with (-1, 1, 0) are -1, 1, 1, -1 and 0. Those above zero move to the front
  // and the rest keep their order, so this is a stable split and not a sort: (0, 0, 1), at 0,
  // stays behind the two at -1.
  EXPECT_EQ(order_by_facing(dirs, {-1, 1, 0}),
            (std::vector<Vec3>{{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
}

}  // namespace
}  // namespace kolvo::assembly
