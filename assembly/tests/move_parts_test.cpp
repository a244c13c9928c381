// Parts carried along their motions and backed off from obstacles.
#include "assembly/move_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "assembly/slab_contact.h"
#include "assembly/tests/slab_fixtures.h"

namespace kolvo::assembly {
namespace move_parts_test {

using namespace testing;

void expect_near(const Vec3& got, const Vec3& want, double tolerance = 1e-12) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

PartMotion slide(Vec3 translation) {
  PartMotion m;
  m.translation = translation;
  return m;
}

TEST(MovePart, TranslatesThenTurnsAboutThePivotCarriedWithTheFrame) {
  const PlacedPart p = place(panel_piece(100, 50, 6), at(10, 0, 0), "lid");
  PartMotion m;
  m.pivot = {0, 0, 0};
  m.axis_point = {0, 100, 0};  // the hinge along the part's own y
  m.angle = std::numbers::pi / 2;
  m.translation = {0, 0, 5};
  const PlacedPart moved = move_part(p, m, 1.0, 1.0);
  EXPECT_EQ(moved.name, "lid");
  EXPECT_EQ(moved.part, p.part);
  expect_near(moved.frame.origin, {10, 0, 5});
  expect_near(moved.frame.u, {0, 0, -1});  // x turned about +y by a quarter turn
  expect_near(moved.frame.w, {1, 0, 0});
  expect_near(moved.frame.v, {0, 1, 0});
  // Half the motion: half the translation, half the turn.
  const PlacedPart half = move_part(p, m, 0.5, 0.5);
  expect_near(half.frame.origin, {10, 0, 2.5});
  expect_near(half.frame.u, {std::sqrt(0.5), 0, -std::sqrt(0.5)});
}

TEST(MovePart, NoTurnWithoutShareOrAngleAndCoincidentAxisPointsTurnAboutZ) {
  const PlacedPart p = place(panel_piece(100, 50, 6), at(0, 0, 0));
  PartMotion m = slide({1, 2, 3});
  m.axis_point = {0, 0, 0};  // coincides with the pivot
  m.angle = std::numbers::pi / 2;
  for (double share : {0.0, 1e-13}) {
    const PlacedPart moved = move_part(p, m, share, 1.0);
    EXPECT_EQ(moved.frame.u, p.frame.u);
    EXPECT_EQ(moved.frame.origin, (Vec3{1, 2, 3}));
  }
  const PlacedPart turned = move_part(p, m, 1.0, 0.0);
  expect_near(turned.frame.u, {0, 1, 0});
  expect_near(turned.frame.v, {-1, 0, 0});
  expect_near(turned.frame.w, {0, 0, 1});
  m.angle = 0;
  EXPECT_EQ(move_part(p, m, 1.0, 1.0).frame.u, p.frame.u);
}

// A 6 mm floor as the obstacle and a panel above it moving down 8 mm, to end
// 4 mm deep in the floor: it is clear while its underside stays at z >= 6,
// that is up to fraction 0.5.
struct DropFixture {
  PlacedPart floor = place(panel_piece(100, 100, 6), at(0, 0, 0), "floor");
  PlacedPart panel = place(panel_piece(50, 50, 6), at(20, 20, 10), "panel");
  MotionTable table;
  std::set<std::string> obstacles{"floor"};

  DropFixture() { table.motions.emplace("panel", slide({0, 0, -8})); }
  std::vector<PlacedPart> parts() const { return {floor, panel}; }
};

TEST(MovePartsClear, BacksOffToWithinTwoToTheMinusSixteenOfTheClearLimit) {
  DropFixture f;
  const StepView view{1.0, false, true};
  auto moved = move_parts_clear(f.table, f.parts(), view, &f.obstacles);
  ASSERT_TRUE(moved.has_value()) << moved.error().message;
  ASSERT_EQ(moved->size(), 2u);
  EXPECT_EQ((*moved)[0].frame, f.floor.frame);  // no motion: exactly kept
  const double fraction = (10.0 - (*moved)[1].frame.origin[2]) / 8.0;
  EXPECT_LE(fraction, 0.5);
  EXPECT_GE(fraction, 0.5 - std::ldexp(1.0, -16));
  auto clear = slab_contact((*moved)[1], f.floor, 0.0);
  ASSERT_TRUE(clear.has_value());
  EXPECT_FALSE(*clear);
  // The clearance's three quarters are the tolerance: 2 mm of clearance lets
  // the panel sink 2 × 1.5 mm, to z = 3 and fraction 0.875.
  f.table.clearance = 2.0;
  auto deeper = move_parts_clear(f.table, f.parts(), view, &f.obstacles);
  ASSERT_TRUE(deeper.has_value());
  const double deeper_fraction = (10.0 - (*deeper)[1].frame.origin[2]) / 8.0;
  EXPECT_LE(deeper_fraction, 0.875);
  EXPECT_GE(deeper_fraction, 0.875 - std::ldexp(1.0, -16));
}

TEST(MovePartsClear, AClearMoveEndsAtExactlyOneAndABlockedOneAtZero) {
  DropFixture f;
  f.table.motions["panel"] = slide({0, 0, 20});  // away from the floor
  const StepView view{1.0, false, true};
  auto away = move_parts_clear(f.table, f.parts(), view, &f.obstacles);
  ASSERT_TRUE(away.has_value());
  EXPECT_EQ((*away)[1].frame.origin, (Vec3{20, 20, 30}));
  // Starting inside the floor and moving along it: blocked at every fraction.
  f.panel = place(panel_piece(50, 50, 6), at(20, 20, 2), "panel");
  f.table.motions["panel"] = slide({10, 0, 0});
  auto blocked = move_parts_clear(f.table, f.parts(), view, &f.obstacles);
  ASSERT_TRUE(blocked.has_value());
  EXPECT_EQ((*blocked)[1].frame, f.panel.frame);
}

TEST(MovePartsClear, ViewsAndObstacleSets) {
  DropFixture f;
  const std::set<std::string> none;
  const std::set<std::string> self{"panel"};
  // Without keep_clear, without obstacles or with an empty set: the full move.
  using Case = std::pair<StepView, const std::set<std::string>*>;
  for (const auto& [view, obstacles] : {Case{StepView{1.0, false, false}, &f.obstacles},
                                        Case{StepView{1.0, false, true}, nullptr},
                                        Case{StepView{1.0, false, true}, &none}}) {
    auto moved = move_parts_clear(f.table, f.parts(), view, obstacles);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ((*moved)[1].frame.origin, (Vec3{20, 20, 2}));
  }
  // Held: only turns, whatever the obstacles.
  f.table.motions["panel"].angle = std::numbers::pi;
  f.table.motions["panel"].turn_share = 0.5;
  f.table.motions["panel"].axis_point = {0, 0, 1};
  auto held = move_parts_clear(f.table, f.parts(), StepView{1.0, true, true}, &f.obstacles);
  ASSERT_TRUE(held.has_value());
  expect_near((*held)[1].frame.origin, {20, 20, 10});
  expect_near((*held)[1].frame.u, {0, 1, 0});
  // Progress caps the turn share; NaN progress caps nothing.
  auto capped = move_parts_clear(f.table, f.parts(), StepView{0.25, true, false}, nullptr);
  ASSERT_TRUE(capped.has_value());
  expect_near((*capped)[1].frame.u, {std::sqrt(0.5), std::sqrt(0.5), 0});
  auto uncapped = move_parts_clear(f.table, f.parts(), StepView{std::numeric_limits<double>::quiet_NaN(), true, false},
                                   nullptr);
  ASSERT_TRUE(uncapped.has_value());
  expect_near((*uncapped)[1].frame.u, {0, 1, 0});
  // The moving part itself as its only obstacle: a short slide overlaps its
  // own start at every fraction.
  f.table.motions["panel"] = slide({1, 0, 0});
  auto itself = move_parts_clear(f.table, f.parts(), StepView{1.0, false, true}, &self);
  ASSERT_TRUE(itself.has_value());
  EXPECT_EQ((*itself)[1].frame, f.panel.frame);
}

TEST(FlexPlacedParts, BendsToTheSmallerAngleAndShiftsAsTheLimitSays) {
  DropFixture f;
  FlexTable table;
  table.records.emplace("panel", FlexRecord{{0, 0, 0}, {0, 0, 1}, 2.0, std::numbers::pi / 4, {0, 0, -8}});
  const std::vector<PlacedPart> poses = f.parts();
  // Neither flag: the full shift, the flex angle (π/4) times the factor 2.
  auto free_bend = flex_placed_parts(table, poses, BendLimit{std::numeric_limits<double>::infinity(), false, false},
                                     &f.obstacles);
  ASSERT_TRUE(free_bend.has_value());
  expect_near((*free_bend)[1].frame.origin, {20, 20, 2});
  expect_near((*free_bend)[1].frame.u, {0, 1, 0});
  // A lower limit caps the angle; settle keeps the copy unshifted.
  auto settled = flex_placed_parts(table, poses, BendLimit{std::numbers::pi / 8, true, true}, &f.obstacles);
  ASSERT_TRUE(settled.has_value());
  expect_near((*settled)[1].frame.origin, {20, 20, 10});
  expect_near((*settled)[1].frame.u, {std::sqrt(0.5), std::sqrt(0.5), 0});
  // Search alone: shifted as far as the obstacles allow.
  auto searched = flex_placed_parts(table, poses, BendLimit{0.0, false, true}, &f.obstacles);
  ASSERT_TRUE(searched.has_value());
  EXPECT_NEAR((*searched)[1].frame.origin[2], 6.0, 8 * std::ldexp(1.0, -16) + 1e-12);
  EXPECT_GE((*searched)[1].frame.origin[2], 6.0);
  EXPECT_EQ((*searched)[0].frame, f.floor.frame);
}

}  // namespace
}  // namespace kolvo::assembly
