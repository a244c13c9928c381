#include "assembly/copy_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assembly/sequence_builder.h"
#include "assembly/tests/planner_fixtures.h"
#include "base/cancellation.h"

namespace kolvo::assembly {
namespace copy_order_test {

using namespace fixtures;

std::vector<std::string> order_of(const std::vector<product::AssemblyStep>& steps) {
  std::vector<std::string> out;
  for (const auto& s : steps) {
    EXPECT_EQ(s.parts.size(), 1u);
    out.push_back(s.parts.at(0));
  }
  return out;
}

AssemblyModel model_of(std::vector<PlacedPart> parts, std::vector<PlacedJoint> joints) {
  AssemblyModel m;
  m.built = std::move(parts);
  m.drawn = m.built;
  m.joints = std::move(joints);
  return m;
}

// A base with a plate x sunk 1 mm into it (so blocked from the base alone),
// and a small wall y standing on it. The joint between x and y carries a
// slide that starts x 5 mm up, out of the base: x goes in once y is there.
AssemblyModel sunk_plate_model() {
  PlacedJoint x_on_y = placed_joint("x", "y");
  x_on_y.mate.further = {0, 0, 0, -5, 0, 0};
  return model_of({rect_board("a", 100, 100, 3), rect_board("x", 10, 10, 3, frame({10, 10, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})),
                   rect_board("y", 10, 10, 3, frame({70, 83, 3}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}))},
                  {placed_joint("x", "a"), placed_joint("y", "a"), x_on_y});
}

// A base with three plates, the last sunk into it with nothing to free it.
AssemblyModel stuck_model() {
  const auto plate = [](const char* name, double x, double z) {
    return rect_board(name, 10, 10, 3, frame({x, 10, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  };
  return model_of({rect_board("a", 100, 100, 3), plate("x", 10, 3), plate("y", 40, 3), plate("z", 70, 2)},
                  {placed_joint("x", "a"), placed_joint("y", "a"), placed_joint("z", "a")});
}

// A closed box whose cube goes in only before the top, then twelve loose
// plates beside the box: joined to the bottom alone, they go in at any time,
// so every subset of them is a placed set of its own. The cube is joined to
// the bottom and the top, and with `far` to the last plate as well.
AssemblyModel boxed_cube_and_loose_plates(bool far) {
  std::vector<PlacedPart> parts = cube_in_box();
  std::vector<PlacedJoint> joints;
  for (const char* wall : {"top", "front", "back", "left", "right"}) joints.push_back(placed_joint(wall, "bottom"));
  joints.push_back(placed_joint("cube", "bottom"));
  joints.push_back(placed_joint("cube", "top"));
  for (int i = 0; i < 12; ++i) {
    const std::string name = "x" + std::to_string(i);
    parts.push_back(rect_board(name, 5, 5, 3, frame({60.0 + 8.0 * (i % 4), 8.0 * (i / 4), 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1})));
    joints.push_back(placed_joint(name, "bottom"));
  }
  if (far) joints.push_back(placed_joint("cube", "x11"));
  // The top second in model order: the search meets the closed box first.
  std::swap(parts[1], parts[5]);
  return model_of(std::move(parts), std::move(joints));
}

TEST(CopyOrder, ACopyRefusedForGoodEndsEverySetThatHoldsWhatItMet) {
  for (const bool far : {false, true}) {
    const AssemblyModel m = boxed_cube_and_loose_plates(far);
    // The box closed round the cube is a dead end behind every subset of the
    // plates (4096 of them) unless the refusal is known to be for good.
    auto steps = find_copy_order(m, "bottom", m.built, 0.2, 200);
    ASSERT_TRUE(steps) << (far ? "far: " : "") << steps.error().message;
    const std::vector<std::string> order = order_of(*steps);
    const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(at("cube"), at("top")) << far;
    EXPECT_EQ(order.size(), m.built.size());
    EXPECT_TRUE(build_assembly_sequence(m, *steps, "bottom"));
  }
}

TEST(CopyOrder, ASingleCopyIsFoundAtOnce) {
  const AssemblyModel one = model_of({rect_board("a", 10, 10, 3)}, {});
  auto steps = find_copy_order(one, "a", one.built, 0.2);
  ASSERT_TRUE(steps) << steps.error().message;
  EXPECT_EQ(order_of(*steps), (std::vector<std::string>{"a"}));
  // An unknown start in a model of one copy is "found"; the sequence builder refuses it.
  auto unknown = find_copy_order(one, "lid", one.built, 0.2);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(order_of(*unknown), (std::vector<std::string>{"lid_0"}));
  EXPECT_EQ(build_assembly_sequence(one, *unknown, "lid").error().message, "no part or copy named lid_0");
}

TEST(CopyOrder, ABlockedCopyIsTakenLaterFromALargerPlacedSet) {
  const AssemblyModel m = sunk_plate_model();
  auto steps = find_copy_order(m, "a", m.built, 0.2);
  ASSERT_TRUE(steps) << steps.error().message;
  EXPECT_EQ(order_of(*steps), (std::vector<std::string>{"a", "y", "x"}));
  EXPECT_TRUE(build_assembly_sequence(m, *steps, "a"));
}

TEST(CopyOrder, DeadEndsAreExploredOnce) {
  const AssemblyModel m = stuck_model();
  // {a}: x y z; {a,x}: y z; {a,x,y}: z; {a,y}: x z, and {a,x,y} again from
  // {a,y} is a known dead end: eight motion searches in all.
  auto eight = find_copy_order(m, "a", m.built, 0.2, 8);
  ASSERT_FALSE(eight);
  EXPECT_EQ(eight.error().message, "no order one copy at a time goes together from a");
  auto seven = find_copy_order(m, "a", m.built, 0.2, 7);
  ASSERT_FALSE(seven);
  EXPECT_EQ(seven.error().message, "no order one copy at a time was found for a within 7 motion searches");
  auto whole = find_copy_order(m, "a", m.built, 0.2);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().message, "no order one copy at a time goes together from a");
}

TEST(CopyOrder, AStartNoJointReachesAndACancelledSearch) {
  const AssemblyModel m = sunk_plate_model();
  auto none = find_copy_order(m, "lid", m.built, 0.2);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "no order one copy at a time goes together from lid");
  CancelToken token;
  token.cancel();
  auto cancelled = run_with_token(&token, [&] { return find_copy_order(m, "a", m.built, 0.2); });
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().message, kCancelledText);
}

TEST(CopyOrder, AFaultOfTheInputEndsTheSearch) {
  // The poses lack y: its motion search fails, not as a refusal.
  const AssemblyModel m = sunk_plate_model();
  const std::vector<PlacedPart> posed{m.built[0], m.built[1]};
  auto steps = find_copy_order(m, "a", posed, 0.2);
  ASSERT_FALSE(steps);
  EXPECT_EQ(steps.error().message, "no part y");
}

}  // namespace
}  // namespace kolvo::assembly
