// Contacts of placed parts with analytic answers: stacked, cornered, pocketed
// and tilted panels, touching and pushed in.
#include "assembly/slab_contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assembly/tests/slab_fixtures.h"

namespace kolvo::assembly {
namespace slab_contact_test {

using namespace testing;

bool meets(const PlacedPart& a, const PlacedPart& b, double tolerance) {
  auto result = slab_contact(a, b, tolerance);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
  if (!result) return false;
  // The test is symmetric in its two parts.
  auto reverse = slab_contact(b, a, tolerance);
  EXPECT_TRUE(reverse.has_value());
  if (reverse) {
    EXPECT_EQ(*reverse, *result) << "the answer depends on the order of the parts";
  }
  return *result;
}

TEST(SlabContact, StackedPanelsMeetOnlyWhenPushedInBeyondTheTolerance) {
  const PlacedPart lower = place(panel_piece(100, 100, 6), at(0, 0, 0));
  const PlacedPart resting = place(panel_piece(100, 100, 6), at(20, 30, 6));
  for (double t : {0.0, 0.3, 0.5, 2.0}) EXPECT_FALSE(meets(lower, resting, t)) << t;
  const PlacedPart sunk = place(panel_piece(100, 100, 6), at(20, 30, 5));
  EXPECT_TRUE(meets(lower, sunk, 0.3));   // 1 − 0.6 = 0.4 mm of shrunk overlap
  EXPECT_FALSE(meets(lower, sunk, 0.5));  // 1 − 1.0 = 0
  // Side by side, faces touching along an edge: no area in common.
  EXPECT_FALSE(meets(lower, place(panel_piece(100, 100, 6), at(100, 0, 0)), 0.0));
  EXPECT_TRUE(meets(lower, place(panel_piece(100, 100, 6), at(99, 0, 0)), 0.0));
}

TEST(SlabContact, BoxesApartGiveFalse) {
  const PlacedPart a = place(panel_piece(100, 100, 6), at(0, 0, 0));
  EXPECT_FALSE(meets(a, place(panel_piece(100, 100, 6), at(300, 0, 0)), 0.0));
  EXPECT_FALSE(meets(a, place(panel_piece(100, 100, 6), at(0, 0, 6.001)), 0.0));
  // A NaN corner of one box fails the box test rather than passing it.
  part::Frame3 nan_frame = at(0, 0, 0);
  nan_frame.origin[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(meets(a, place(panel_piece(100, 100, 6), nan_frame), 0.0));
}

TEST(SlabContact, PressAboveTheToleranceRaisesIt) {
  const PlacedPart lower = place(panel_piece(100, 100, 6), at(0, 0, 0));
  PartGeometry pressed = panel_piece(100, 100, 6);
  pressed.press = 0.6;
  const PlacedPart sunk = place(pressed, at(0, 0, 5));
  EXPECT_FALSE(meets(lower, sunk, 0.3));  // 1 − 1.2 < 0
  PartGeometry light = panel_piece(100, 100, 6);
  light.press = 0.1;
  EXPECT_TRUE(meets(lower, place(light, at(0, 0, 5)), 0.3));  // the larger tolerance holds
  light.press = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(meets(lower, place(light, at(0, 0, 5)), 0.3));  // a NaN press is passed over
}

// A wall standing on its edge: x across its thickness, y along, z up.
Frame3 wall_frame(double x, double y, double z) {
  Frame3 f;
  f.origin = {x, y, z};
  f.u = {0, 1, 0};
  f.v = {0, 0, 1};
  f.w = {1, 0, 0};
  return f;
}

TEST(SlabContact, CornerJointTouchesUntilTheEdgeIsPushedIntoTheFace) {
  const PlacedPart floor = place(panel_piece(100, 100, 6), at(0, 0, 0));
  const PlacedPart on_face = place(panel_piece(100, 80, 6), wall_frame(0, 0, 6));
  EXPECT_FALSE(meets(floor, on_face, 0.0));
  EXPECT_FALSE(meets(floor, on_face, 0.5));
  const PlacedPart pushed = place(panel_piece(100, 80, 6), wall_frame(0, 0, 4));
  EXPECT_TRUE(meets(floor, pushed, 0.5));
  // Against the floor's edge from outside: face on edge, no overlap.
  EXPECT_FALSE(meets(floor, place(panel_piece(100, 80, 6), wall_frame(100, 0, -20)), 0.0));
  EXPECT_TRUE(meets(floor, place(panel_piece(100, 80, 6), wall_frame(98, 0, -20)), 0.5));
}

TEST(SlabContact, WallThroughASlotMeetsOnlyTheSlotEnds) {
  const PlacedPart floor = place(with_hole(panel_piece(100, 100, 6), rect(40, 20, 47, 80)), at(0, 0, 0));
  // y from 30 to 70 inside the slot's 20..80, x 40.5..46.5 inside 40..47.
  const PlacedPart through = place(panel_piece(40, 60, 6), wall_frame(40.5, 30, -20));
  EXPECT_FALSE(meets(floor, through, 0.0));
  const PlacedPart too_long = place(panel_piece(80, 60, 6), wall_frame(40.5, 10, -20));
  EXPECT_TRUE(meets(floor, too_long, 0.0));
  const PlacedPart too_thick = place(panel_piece(40, 60, 9), wall_frame(40.5, 30, -20));
  EXPECT_TRUE(meets(floor, too_thick, 0.0));
}

TEST(SlabContact, PanelInAPocketRestsOnItsFloor) {
  // Pocketed from the face at z = 6: the floor inside the pocket is 0..3.
  const PlacedPart base =
      place(with_pocket(panel_piece(100, 100, 6), rect(20, 20, 80, 80), 3.0, false), at(0, 0, 0));
  EXPECT_FALSE(meets(base, place(panel_piece(50, 50, 6), at(25, 25, 3)), 0.0));
  EXPECT_TRUE(meets(base, place(panel_piece(50, 50, 6), at(25, 25, 2)), 0.3));
  EXPECT_FALSE(meets(base, place(panel_piece(50, 50, 6), at(25, 25, 2.5)), 0.3));
  // Wider than the pocket: it sits on the rim, 3 mm into the material around it.
  EXPECT_TRUE(meets(base, place(panel_piece(80, 80, 6), at(10, 10, 3)), 0.3));
  // Pocketed from the face at z = 0 instead: the floor is 3..6, so a panel at
  // z = 3 lies inside it.
  const PlacedPart under =
      place(with_pocket(panel_piece(100, 100, 6), rect(20, 20, 80, 80), 3.0, true), at(0, 0, 0));
  EXPECT_TRUE(meets(under, place(panel_piece(50, 50, 6), at(25, 25, 3)), 0.3));
  EXPECT_FALSE(meets(under, place(panel_piece(50, 50, 3), at(25, 25, 0)), 0.0));
}

// Turned 45° about x: the cross-section's lowest corner is the origin corner.
Frame3 tilted_frame(double x, double y, double z) {
  const double c = std::sqrt(0.5);
  Frame3 f;
  f.origin = {x, y, z};
  f.u = {1, 0, 0};
  f.v = {0, c, c};
  f.w = {0, -c, c};
  return f;
}

TEST(SlabContact, TiltedSlabsMeetOnlyBeyondASliver) {
  const PlacedPart flat = place(panel_piece(100, 100, 6), at(0, 0, 0));
  // The tilted slab's corner dips ε below the top face: a triangle of area ε².
  EXPECT_FALSE(meets(flat, place(panel_piece(100, 50, 6), tilted_frame(0, 50, 6 - 1e-4)), 0.0));
  EXPECT_FALSE(meets(flat, place(panel_piece(100, 50, 6), tilted_frame(0, 50, 6)), 0.0));
  EXPECT_TRUE(meets(flat, place(panel_piece(100, 50, 6), tilted_frame(0, 50, 6 - 0.1)), 0.0));
  // Deeper than the corner, but beside the flat panel along x: apart.
  EXPECT_FALSE(meets(flat, place(panel_piece(100, 50, 6), tilted_frame(100, 50, 3)), 0.0));
  // The tilted slab's band passes through a hole cut where it crosses.
  const PlacedPart holed = place(with_hole(panel_piece(100, 100, 6), rect(10, 30, 90, 70)), at(0, 0, 0));
  EXPECT_FALSE(meets(holed, place(panel_piece(60, 50, 6), tilted_frame(20, 50, 3)), 0.0));
  EXPECT_TRUE(meets(flat, place(panel_piece(60, 50, 6), tilted_frame(20, 50, 3)), 0.0));
}

TEST(SlabContact, ATiltedSlabCrossingARoundHole) {
  // A disc-shaped cut-out: the tilted slab's band crosses the flat panel where
  // the hole's arcs are.
  const PlacedPart holed = place(with_hole(panel_piece(100, 100, 6), geometry::Polygon::circle(50, 50, 20).value()),
                                 at(0, 0, 0));
  // x from 40 to 60 crosses the hole's middle; the band at y ≈ 50 lies inside the hole.
  EXPECT_FALSE(meets(holed, place(panel_piece(20, 10, 3), tilted_frame(40, 47, 1)), 0.0));
  // Wider along x than the hole: its ends run into the material.
  EXPECT_TRUE(meets(holed, place(panel_piece(60, 10, 3), tilted_frame(20, 47, 1)), 0.0));
}

}  // namespace
}  // namespace kolvo::assembly
