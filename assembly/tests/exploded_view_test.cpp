/*
 * Checks which step of a sequence pulls two boxes apart and by how much, and how far a flexed
 * board may bend while a given step is checked. The first test feeds hand-made motions to
 * separating_step. The second builds a poser from a list of step poses, runs flexed_scene on one
 * board and reads the angle back from the board's frame. Its last checks go through a provider
 * that shares its step index with the test, so changing the index between calls changes the bend.
 */
#include "assembly/exploded_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "assembly/tests/planner_fixtures.h"

namespace kolvo::assembly {
namespace exploded_view_test {

using namespace fixtures;
using part::Bounds3;

// Returns an optional so that it can stand in a motions list beside std::nullopt, a step without a
// motion.
std::optional<StepMotion> moving(NameSet names, part::Vec3 direction = {1, 0, 0}) {
  StepMotion m;
  m.moving = std::move(names);
  m.direction = direction;
  return m;
}

// The boxes overlap by 0.5 in x and share their y and z ranges, so the distance along +x depends
// on which of the two travels.
const Bounds3 kUnit{{0, 0, 0}, {1, 1, 1}};
const Bounds3 kShifted{{0.5, 0, 0}, {1.5, 1, 1}};

TEST(ExplodedView, TheSeparatingStepIsTheLaterOfTheTwoCandidates) {
  const std::vector<std::optional<StepMotion>> motions{moving({"n"}), moving({"n"}), moving({"m"})};
  auto later = separating_step(0.1, motions, nullptr, kUnit, "n", kShifted, 0);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->step, 2u);
  // Box A travels along +x past B: 0.1 + 1.5 − 0.
  EXPECT_DOUBLE_EQ(later->distance, 0.1 + 1.5);
  const NameSet group{"a", "b"};
  // Step 1 carries "a" of the group along with "n", so it separates nothing; step 2 moves "n"
  // without any member of the group.
  const std::vector<std::optional<StepMotion>> apart{std::nullopt, moving({"a", "n"}), moving({"n", "x"})};
  auto copy_travels = separating_step(0.1, apart, &group, kUnit, "n", kShifted, 0);
  ASSERT_TRUE(copy_travels);
  EXPECT_EQ(copy_travels->step, 2u);
  EXPECT_DOUBLE_EQ(copy_travels->distance, 0.6);  // B leaves A along +x: 0.1 + 1 − 0.5
  // A start of 3 lies past the last index, 2, so no step is left to find.
  EXPECT_FALSE(separating_step(0.1, apart, &group, kUnit, "n", kShifted, 3));
  const std::vector<std::optional<StepMotion>> nothing{moving({"a", "n"}), std::nullopt};
  EXPECT_FALSE(separating_step(0.1, nothing, &group, kUnit, "n", kShifted, 0));
  // A zero direction leaves no extent to clear, so only the 0.1 gap remains.
  const std::vector<std::optional<StepMotion>> still{moving({"n"}, {0, 0, 0})};
  EXPECT_DOUBLE_EQ(separating_step(0.1, still, &group, kUnit, "n", kShifted, 0)->distance, 0.1);
}

// The 0.3 recorded for "wall" is its full bend, which poses can only reduce. Each pose becomes one
// step, so an index into poses is also the step's index.
ScenePoser poser_with(std::vector<std::optional<product::StepPose>> poses, std::size_t checking) {
  ScenePoser p;
  FlexRecord record;
  record.hinge_to = {1, 0, 0};
  record.flex_angle = 0.3;
  p.flex.records["wall"] = record;
  for (const auto& pose : poses) {
    SequenceStep s;
    s.step.pose = pose;
    p.steps.push_back(s);
  }
  p.checking = std::make_shared<const std::size_t>(checking);
  return p;
}

// Reads the turn about x from where v points in the y-z plane: v = (0, cos 0.3, sin 0.3) gives
// 0.3. It needs at least one part, and a v that lies along +y when unbent.
double bend_of(const std::vector<PlacedPart>& parts) {
  const part::Vec3 v = parts[0].frame.v;
  return std::atan2(v[2], v[1]);
}

TEST(ExplodedView, FlexedScenesBendAsFarAsTheEarlierStepsAllow) {
  using Kind = product::StepPose::Kind;
  const std::vector<PlacedPart> parts{rect_board("wall", 10, 10, 3)};
  const struct {
    std::vector<std::optional<product::StepPose>> poses;
    std::size_t checking;
    double bend;
  } cases[] = {
      {{product::StepPose{Kind::Spread, 0.1}}, 0, 0.3},         // before the first step
      {{product::StepPose{Kind::Lean, 0.1}}, 1, 0.3},           // a lean never limits
      {{product::StepPose{Kind::Spread, 0.1}}, 1, 0.1},
      {{product::StepPose{Kind::Straighten, 0.2}, product::StepPose{Kind::Spread, std::nan("")}}, 9, 0.2},
  };
  // The last case checks index 9 with only two steps, so both count as earlier. The NaN angle sets
  // no limit, which leaves min(0.3, 0.2) = 0.2.
  for (const auto& c : cases) {
    auto posed = flexed_scene(poser_with(c.poses, c.checking), parts);
    ASSERT_TRUE(posed) << posed.error().message;
    EXPECT_NEAR(bend_of(*posed), c.bend, 1e-12) << c.checking;
  }
  // Without a flex record the frame must come back equal, not merely near.
  ScenePoser none;
  auto copy = flexed_scene(none, parts);
  ASSERT_TRUE(copy);
  EXPECT_EQ((*copy)[0].frame, parts[0].frame);
  // As a provider it is read at every call: the guides move the index on.
  auto index = std::make_shared<std::size_t>(0);
  auto shared = std::make_shared<ScenePoser>(poser_with({product::StepPose{Kind::Spread, 0.1}}, 0));
  // The poser gets a read-only pointer to the same number that the test goes on writing through
  // index.
  shared->checking = index;
  const PoseProvider provider = flexed_scene_provider(shared);
  EXPECT_NEAR(bend_of(provider(parts).value()), 0.3, 1e-12);
  *index = 1;
  EXPECT_NEAR(bend_of(provider(parts).value()), 0.1, 1e-12);
}

}  // namespace
}  // namespace kolvo::assembly
