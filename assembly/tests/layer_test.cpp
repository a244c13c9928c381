/*
 * Checks joints that lay one part flat on another, and the moving of a part's placed copies as one
 * rigid body. A copy placed from either side of the joint is handed to layer_joint_holds, so
 * placing and checking must agree on the same geometry. Further tests pin the tolerance of that
 * check and show which copies move_piece touches.
 */
#include "assembly/layer.h"

#include <gtest/gtest.h>

#include <numbers>

namespace kolvo::assembly {
namespace layer_test {

using part::Frame3;

std::shared_ptr<const PartGeometry> piece(const char* name, double t) {
  return std::make_shared<const PartGeometry>(PartGeometry(name, geometry::Polygon::rect(0, 0, 50, 30).value(), t));
}

// The two lines differ in direction and in length, 20 on the top against 30 on the base. The top
// therefore has to be turned to fit, and equal lengths are not required.
TabSlotMate layer_joint(double clearance) {
  TabSlotMate m;
  m.kind = part::MateKind::Layer;
  m.tabPart = "top";
  m.slotPart = "base";
  m.tabEdge = {{{5, 5}, {5, 25}}};
  m.slotLine = {{{10, 0}, {40, 0}}};
  m.clearance = clearance;
  return m;
}

void expect_frame_near(const Frame3& a, const Frame3& b) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.origin[i], b.origin[i], 1e-9);
    EXPECT_NEAR(a.u[i], b.u[i], 1e-9);
    EXPECT_NEAR(a.v[i], b.v[i], 1e-9);
    EXPECT_NEAR(a.w[i], b.w[i], 1e-9);
  }
}

TEST(LayerJoint, PlacedEitherWayTheJointHoldsAndHandednessCarries) {
  const auto base = piece("base", 6);
  const auto top = piece("top", 3);
  const Frame3 turned = part::turn_placement(Frame3{{3, 4, 5}}, {0, 0, 0}, {0.6, 0.8, 0}, 0.9);
  // Negating one axis makes the frame left-handed while its axes stay orthonormal.
  Frame3 mirrored = turned;
  mirrored.u = {-turned.u[0], -turned.u[1], -turned.u[2]};
  for (double clearance : {0.0, 0.5}) {
    for (const Frame3& f : {Frame3{}, turned, mirrored}) {
      SCOPED_TRACE(::testing::Message() << "clearance " << clearance << " handedness " << part::frame_handedness(f));
      const TabSlotMate j = layer_joint(clearance);
      const double hand = part::frame_handedness(f);
      const CopyPlacement slot_known{base, f};
      // The flag says whether the known copy is the tab part: false places the top from the base,
      // true places the base from the top.
      const CopyPlacement tab = place_across_layer(j, false, slot_known, top, hand);
      EXPECT_TRUE(layer_joint_holds(j, tab, slot_known));
      // The product of two handedness values is positive only when their signs agree, so one check
      // covers right-handed and mirrored frames.
      EXPECT_GT(part::frame_handedness(tab.frame) * hand, 0);
      const CopyPlacement tab_known{top, f};
      const CopyPlacement slot = place_across_layer(j, true, tab_known, base, hand);
      EXPECT_TRUE(layer_joint_holds(j, tab_known, slot));
      EXPECT_GT(part::frame_handedness(slot.frame) * hand, 0);
    }
  }
  // At clearance 0 the tab's face lies exactly on the slot part's far face.
  const CopyPlacement tab = place_across_layer(layer_joint(0), false, {base, Frame3{}}, top, 1);
  // The base fills z from 0 to its thickness of 6, so the top starts at 6.
  EXPECT_EQ(tab.frame.origin[2], 6);
}

TEST(LayerJoint, ToleranceIsAbsolute) {
  const auto base = piece("base", 6);
  const auto top = piece("top", 3);
  const TabSlotMate j = layer_joint(0);
  const CopyPlacement tab = place_across_layer(j, false, {base, Frame3{}}, top, 1);
  // The shift runs along the slot line, so sliding along the joint counts as well as leaving it.
  // The limit lies between 0.5e-6 and 2e-6.
  for (auto [shift, holds] : {std::pair{0.5e-6, true}, std::pair{2e-6, false}}) {
    CopyPlacement moved = tab;
    moved.frame.origin[0] += shift;
    EXPECT_EQ(layer_joint_holds(j, moved, {base, Frame3{}}), holds) << shift;
  }
  TabSlotMate zero = j;
  // An edge of zero length has no direction to compare, so the joint must not hold even though the
  // tab has not moved.
  zero.tabEdge[1] = zero.tabEdge[0];
  EXPECT_FALSE(layer_joint_holds(zero, tab, {base, Frame3{}}));
}

TEST(MovePiece, MovesEveryPlacedCopyRigidly) {
  const auto base = piece("base", 6);
  const std::vector<BuiltCopy> built{{"base", base}, {"base", base}, {"top", piece("top", 3)}};
  AssemblyBuilder b = AssemblyBuilder::make(built, {});
  const Frame3 start{{1, 2, 3}};
  set_copy_placement(b, 0, 0, {base, start});
  const Frame3 p = part::turn_placement(Frame3{{7, 0, 0}}, {0, 0, 0}, {0, 0, 1}, 0.3);
  // Equal from and to frames mean no motion, wherever p itself lies.
  ASSERT_TRUE(move_piece(b, "base", p, p));
  expect_frame_near(b.placements[0][0].frame, start);
  // q is p turned a quarter about the world's z axis, so the motion from p to q is that turn alone
  // and p's own offset cancels out. The copy's origin goes from (1, 2, 3) to (-2, 1, 3).
  const Frame3 q = part::turn_placement(p, {0, 0, 0}, {0, 0, 1}, std::numbers::pi / 2);
  ASSERT_TRUE(move_piece(b, "base", p, q));
  expect_frame_near(b.placements[0][0].frame, part::turn_placement(start, {0, 0, 0}, {0, 0, 1}, std::numbers::pi / 2));
  // The first index is the part, the second its copy. Base's second copy was never placed and must
  // stay so, and top is not named in the move.
  EXPECT_FALSE(b.placements[0][1].placed());
  EXPECT_FALSE(b.placements[1][0].placed());
  auto missing = move_piece(b, "lid", p, q);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "no part named \"lid\"");
}

}  // namespace
}  // namespace kolvo::assembly
