// Which poses of a step get a picture, their file names and captions, and the
// direction each pose is seen from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/tests/planner_fixtures.h"
#include "guide/pictures.h"

namespace kolvo::guide {
namespace pictures_test {

using assembly::SequenceStep;
using assembly::fixtures::placed_joint;
using part::MateKind;

constexpr double c = kIsometric;

AssemblyPose pose(const std::string& name, std::optional<std::uint64_t> step, double hold = 0.6) {
  return assembly::new_assembly_move(name, {}, hold, step);
}

std::vector<SequenceStep> three_steps() {
  std::vector<SequenceStep> steps(3);
  steps[0].copies = {"base"};
  steps[1].copies = {"lid"};  // starts a unit of its own: nothing placed before
  steps[2].copies = {"side"};
  steps[2].placed_before = {"base"};
  return steps;
}

std::vector<std::pair<std::string, std::string>> names(const std::vector<GuideView>& views) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const GuideView& v : views) out.emplace_back(v.file_name, v.caption);
  return out;
}

TEST(StepPictures, NamesAndCaptions) {
  const std::vector<SequenceStep> steps = three_steps();
  std::vector<AssemblyPose> poses{pose("exploded", std::nullopt), pose("ready", 0), pose("pushed in", 0),
                                  pose("ready", 1),               pose("pushed in", 1), pose("ready", 2),
                                  pose("spread", 2, 0.0),         pose("pushed in", 2), pose("turned over", 2),
                                  pose("pushed in", 2)};
  using Names = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(names(step_pictures(steps, poses, 0, 1, {})),
            (Names{{"start.png", "The first piece in place"}, {"start.png", "The first piece in place"}}));
  EXPECT_EQ(names(step_pictures(steps, poses, 1, 3, {})), (Names{{"step-03.png", "Step 3"}, {"step-03.png", "Step 3"}}));
  // The spread frame has no hold and gets no picture; two poses of one title
  // share a file name; a move other than lining up and pushing in names
  // itself, so that no two different pictures of a step share a caption.
  EXPECT_EQ(names(step_pictures(steps, poses, 2, 7, {})),
            (Names{{"step-07-ready.png", "Step 7, lined up"},
                   {"step-07.png", "Step 7"},
                   {"step-07-turned-over.png", "Step 7, turned over"},
                   {"step-07.png", "Step 7"}}));
  EXPECT_EQ(step_pictures(steps, poses, 2, 104, {})[1].file_name, "step-104.png");
  const std::vector<GuideView> views = step_pictures(steps, poses, 2, 7, {"base", "side"});
  EXPECT_EQ(views[0].kind, GuideViewKind::Pose);
  EXPECT_EQ(views[0].pose, 5u);
  EXPECT_EQ(views[0].shown_parts, (NameSet{"base", "side"}));
}

TEST(StepPictures, SideTextsFollowTheStepsDirection) {
  const std::vector<SequenceStep> steps = three_steps();
  std::vector<AssemblyPose> poses{pose("ready", 2), pose("pushed in", 2), pose("ready", 2)};
  // The first contact with a turn comes before any slide: seen from below,
  // except a ready pose without a view of its own.
  poses[1].joints = {placed_joint("side", "base"), placed_joint("side", "base", MateKind::TwistLock),
                     placed_joint("side", "base")};
  poses[1].joints[1].mate.further[4] = 1.0;
  poses[1].joints[2].mate.further[2] = 1.0;
  poses[2].view = std::array<double, 3>{c, c, -c};
  using Names = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(names(step_pictures(steps, poses, 2, 4, {})),
            (Names{{"step-04-ready.png", "Step 4, lined up"},
                   {"step-04.png", "Step 4, seen from below"},
                   {"step-04-ready.png", "Step 4, lined up, seen from below"}}));
  // A slide of any kind but the T-slide's is seen from behind.
  poses[1].joints = {placed_joint("side", "base", MateKind::TSlide), placed_joint("side", "base")};
  poses[1].joints[0].mate.further[2] = 1.0;
  poses[1].joints[1].mate.further[3] = 1.0;
  poses[2].view.reset();
  EXPECT_EQ(step_pictures(steps, poses, 2, 4, {})[1].caption, "Step 4, seen from behind");
  EXPECT_EQ(pose_view_direction(poses, 1), (Direction{-c, -c, c}));
  EXPECT_EQ(pose_view_direction(poses, 3), std::nullopt);
  // NaN counts as no motion.
  poses[1].joints = {placed_joint("side", "base")};
  poses[1].joints[0].mate.further[4] = std::nan("");
  EXPECT_EQ(pose_view_direction(poses, 1), (Direction{c, c, c}));
}

}  // namespace pictures_test
}  // namespace kolvo::guide
