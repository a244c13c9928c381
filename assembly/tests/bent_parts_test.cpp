/*
 * Checks how hinged members are cut out of placed parts and turned, using a 100 by 20 board with
 * one member at each end. The tests pass a list of placed parts and a list of member bends to
 * bend_placed_parts, then inspect the names, areas, shared geometry and frames of what comes back.
 * An oblique cut is compared with a region built independently in Boost. The last tests cover the
 * steps before bending: dropping repeated members and refusing dimensions that cannot bend.
 */
#include "assembly/bent_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/measures.h"
#include "part/placed_part.h"
#include "tests/support/boost_reference.h"

namespace kolvo::assembly {
namespace bent_parts_test {

using geometry::Polygon;
using part::Frame3;
using part::PlacedPart;
using part::Vec3;

// A 100 × 20 board, 3 mm thick, whose right end is a member hinged at x = 40
// (pivot at x = 49).
PlacedPart lid(const Frame3& frame = {}) {
  return PlacedPart::make("lid", part::PartGeometry("lid", Polygon::rect(0, 0, 100, 20).value(), 3.0), frame);
}

BentMember right_arm(double tip = 10, bool out_of_plane = false) {
  return BentMember{"lid", Polygon::rect(40, 0, 60, 20).value(), "", {40, 10}, {100, 10}, 3, tip, 0, out_of_plane};
}

// Its left end, hinged at x = 30 and pointing to x = 0 (pivot at x = 25.5).
BentMember left_arm() {
  // Starts from the right arm, so depth 3, tip 10 and the in-plane turn carry over. The hinge line
  // runs towards smaller x with length 30, which puts the pivot 0.15 * 30 = 4.5 mm in from x = 30.
  BentMember m = right_arm();
  m.outline = Polygon::rect(0, 0, 30, 20).value();
  m.hinge_start = {30, 10};
  m.hinge_end = {0, 10};
  return m;
}

// The sign is kept, so an outline wound the other way would miss the positive areas expected in
// these tests.
double area(const PlacedPart& p) { return p.part->outline.signed_area(); }

TEST(BentParts, MembersCutFreePiecesNamedInMemberOrder) {
  const PlacedPart other = PlacedPart::make("base", part::PartGeometry("base", Polygon::rect(0, 0, 5, 5).value(), 3),
                                            {});
  const std::vector<PlacedPart> parts{other, lid()};
  const std::vector<MemberBend> bends{{right_arm(), 1.0}, {left_arm(), 1.0}};
  // Both members name the same board, so the second cut works on what the first left. The staying
  // piece keeps the name and the place in the list, and the free pieces follow it in the order of
  // the bends.
  auto posed = bend_placed_parts(parts, bends);
  ASSERT_TRUE(posed) << posed.error().message;
  ASSERT_EQ(posed->size(), 4u);
  EXPECT_EQ((*posed)[0].name, "base");
  EXPECT_EQ((*posed)[0].part, other.part);  // a part no member names keeps its piece
  EXPECT_EQ((*posed)[1].name, "lid");
  EXPECT_EQ((*posed)[2].name, "lid~free");
  EXPECT_EQ((*posed)[3].name, "lid~free1");
  EXPECT_NEAR(area((*posed)[1]), 23.5 * 20, 1e-9);  // 25.5 .. 49 stays
  // The right piece runs from the pivot at 49 to 100 and the left one from 0 to 25.5. With the
  // 23.5 mm that stays they add up to the full 100 mm, so the cuts have no width.
  EXPECT_NEAR(area((*posed)[2]), 51 * 20, 1e-9);
  EXPECT_NEAR(area((*posed)[3]), 25.5 * 20, 1e-9);
  EXPECT_EQ((*posed)[1].part->thickness, 3.0);
  // The input's piece is untouched.
  EXPECT_NEAR(area(parts[1]), 2000, 1e-9);
}

TEST(BentParts, AnObliqueCutAgreesWithBoostGeometry) {
  // An L-shaped piece whose long leg is a member hinged on a slant.
  const Polygon l = Polygon::create({{0, 0}, {120, 0}, {120, 30}, {30, 30}, {30, 90}, {0, 90}}).value();
  // The outline overhangs the piece on three sides, so the free piece is bounded there by the
  // piece's own edges. The tall leg, at x up to 30, stays outside it.
  const Polygon area_of_member = Polygon::create({{40, -10}, {140, -10}, {140, 45}, {30, 25}}).value();
  const BentMember m{"l", area_of_member, "", {35, 10}, {125, 27}, 3, 4, 0, false};
  const std::vector<PlacedPart> parts{PlacedPart::make("l", part::PartGeometry("l", l, 3.0), {})};
  // Fraction 0 is enough here, because only the outlines in the part's own coordinates are
  // compared.
  auto posed = bend_placed_parts(parts, std::vector<MemberBend>{{m, 0.0}});
  ASSERT_TRUE(posed) << posed.error().message;
  ASSERT_EQ(posed->size(), 2u);
  const reference::Ring piece = reference::ring_of(l);
  const reference::Ring staying = reference::ring_of((*posed)[0].part->outline);
  const reference::Ring free_piece = reference::ring_of((*posed)[1].part->outline);
  // Boost's own free region: the piece within the member beyond the pivot line.
  const double length = m.length();
  const geometry::Point along{(m.hinge_end.x - m.hinge_start.x) / length, (m.hinge_end.y - m.hinge_start.y) / length};
  // The pivot lies 15 % of the way along the hinge line: 35 + 0.15 * 90 = 48.5 and 10 + 0.15 * 17
  // = 12.55.
  const geometry::Point pivot{m.hinge_start.x + 0.15 * length * along.x, m.hinge_start.y + 0.15 * length * along.y};
  // Maps a, forward along the member, and c, to its right, into part coordinates in steps of 1000
  // mm.
  const auto at = [&](double a, double c) {
    return geometry::Point{pivot.x + 1000 * a * along.x + 1000 * c * along.y,
                           pivot.y + 1000 * a * along.y - 1000 * c * along.x};
  };
  // A rectangle 1000 mm deep and 2000 mm wide starting at the pivot line. It stands in for a
  // half-plane, which works because the piece is only 120 mm long.
  const reference::Ring beyond{at(0, 1), at(1, 1), at(1, -1), at(0, -1)};
  const reference::Shapes expected_free =
      reference::intersection(reference::intersection(piece, reference::ring_of(area_of_member)), beyond);
  // The cut's half-plane reaches 10^6 mm, which costs the clip's crossings a
  // few 1e-5 mm along a 30 mm cut.
  EXPECT_NEAR(reference::area(free_piece), reference::area(expected_free), 1e-3);
  // Equal areas could still belong to different shapes, so the symmetric difference must vanish
  // too. The next two checks show that the two pieces together make up the whole without
  // overlapping.
  EXPECT_NEAR(reference::boolean_area(free_piece, expected_free, geometry::ClipOp::Xor), 0, 2e-3);
  EXPECT_NEAR(reference::area(staying) + reference::area(free_piece), reference::area(piece), 1e-6);
  EXPECT_NEAR(reference::boolean_area(staying, free_piece, geometry::ClipOp::Intersection), 0, 1e-6);
}

TEST(BentParts, ZeroFractionCutsWithoutTurning) {
  const std::vector<MemberBend> bends{{right_arm(), 0.0}};
  auto posed = bend_placed_parts(std::vector<PlacedPart>{lid()}, bends);
  ASSERT_TRUE(posed) << posed.error().message;
  ASSERT_EQ(posed->size(), 2u);
  // Compared exactly, without a tolerance: a zero bend must leave the frame as it was, free of
  // rounding.
  EXPECT_EQ((*posed)[1].frame, Frame3{});
}

// Where the free end's middle lands at full bend.
Vec3 free_end_at(const Frame3& frame, bool out_of_plane, double tip) {
  auto posed = bend_placed_parts(std::vector<PlacedPart>{lid(frame)},
                                 std::vector<MemberBend>{{right_arm(tip, out_of_plane), 1.0}});
  EXPECT_TRUE(posed) << posed.error().message;
  // EXPECT_TRUE does not stop the function, and ASSERT_TRUE cannot be used in one that returns a
  // value. This return keeps a failed result from being read.
  if (!posed || posed->size() != 2) return {};
  return part::frame_point((*posed)[1].frame, {100, 10, out_of_plane ? 1.5 : 0.0});
}

TEST(BentParts, PositiveTipTurnsAnticlockwiseInPlaneAndTowardsWOutOfIt) {
  // The end swings on the 0.85 * 60 = 51 mm beyond the pivot, so a tip of 10 needs asin(10 / 51),
  // about 11.3 degrees.
  const double theta = std::asin(10.0 / (0.85 * 60));
  const double r = 0.85 * 60;
  // In the plane, anticlockwise about the pivot (49, 10).
  const Vec3 in = free_end_at(Frame3{}, false, 10);
  EXPECT_NEAR(in[0], 49 + r * std::cos(theta), 1e-9);
  EXPECT_NEAR(in[1], 10 + r * std::sin(theta), 1e-9);
  EXPECT_NEAR(in[1] - 10, 10.0, 1e-9);  // the tip is exactly how far the end travels sideways
  // Out of the plane, towards w, for a right- and a left-handed frame alike.
  const Vec3 up = free_end_at(Frame3{}, true, 10);
  EXPECT_NEAR(up[2], 1.5 + 10, 1e-9);
  Frame3 mirrored;
  // Flipping u alone makes the frame left-handed while w still points up, so the sign of the turn
  // must follow w and not the handedness.
  mirrored.u = {-1, 0, 0};
  const Vec3 mirrored_up = free_end_at(mirrored, true, 10);
  EXPECT_NEAR(mirrored_up[2], 1.5 + 10, 1e-9);
  const Vec3 down = free_end_at(Frame3{}, true, -10);
  EXPECT_NEAR(down[2], 1.5 - 10, 1e-9);
}

TEST(BentParts, AMemberBetweenHingeAndPivotLeavesNoFreePiece) {
  BentMember m = right_arm();
  // The member now covers x = 40 to 45 and ends short of the pivot at 49, so nothing lies beyond
  // the cut. The whole call fails instead of returning the board uncut.
  m.outline = Polygon::rect(40, 0, 5, 20).value();
  auto posed = bend_placed_parts(std::vector<PlacedPart>{lid()}, std::vector<MemberBend>{{m, 1.0}});
  ASSERT_FALSE(posed);
  EXPECT_EQ(posed.error().message, "lid: the hinge cuts the part into 0 pieces a side, not one");
}

TEST(BentParts, NoBendsCopyTheListAndAStrangerChangesNothing) {
  const std::vector<PlacedPart> parts{lid()};
  auto none = bend_placed_parts(parts, {});
  ASSERT_TRUE(none);
  ASSERT_EQ(none->size(), 1u);
  EXPECT_EQ((*none)[0].part, parts[0].part);
  BentMember stranger = right_arm();
  // No part has this name. The bend is passed over without an error, and the board keeps the very
  // same geometry object.
  stranger.name = "door";
  auto same = bend_placed_parts(parts, std::vector<MemberBend>{{stranger, 1.0}});
  ASSERT_TRUE(same);
  ASSERT_EQ(same->size(), 1u);
  EXPECT_EQ((*same)[0].part, parts[0].part);
}

TEST(BentParts, DistinctBendsDropRepeatsByEveryField) {
  BentMember tagged = right_arm();
  tagged.into = "rail";
  BentMember nan_a = right_arm();
  // Under == a NaN differs even from itself, while -0.0 equals 0.0, so these members probe how the
  // fields are matched.
  nan_a.hinge_start.x = std::numeric_limits<double>::quiet_NaN();
  BentMember nan_b = nan_a;
  nan_b.hinge_start.x = -std::numeric_limits<double>::quiet_NaN();
  BentMember negative_zero = right_arm();
  negative_zero.yoke = -0.0;
  const std::vector<BentMember> members{right_arm(), right_arm(), tagged, nan_a, nan_b, negative_zero};
  const std::vector<MemberBend> bends = distinct_member_bends(members);
  ASSERT_EQ(bends.size(), 4u);
  // The tagged member comes second, which shows that the repeat before it was dropped, that the
  // order is kept and that a difference in into alone makes a member distinct.
  EXPECT_EQ(bends[1].member.into, "rail");
  for (const MemberBend& b : bends) EXPECT_EQ(b.fraction, 1.0);
}

TEST(BentParts, MemberChecksRefuseWhatCannotBend) {
  const auto member = [](double length, double depth, double yoke, double tip) {
    return BentMember{"arm", Polygon::rect(0, 0, 10, 10).value(), "", {0, 0}, {length, 0}, depth, tip, yoke, false};
  };
  // The tip limit is the arm beyond the pivot, 0.85 * 20 = 17 mm. A tip of 17 would need a full
  // quarter turn and is refused in either direction, while 16.9 still passes.
  const struct {
    BentMember m;
    const char* message;  // empty: accepted
  } cases[] = {
      {member(0, 3, 0, 0), "arm: a bent member needs a length, a depth and a yoke of at least 0, got 0 x 3, yoke 0"},
      {member(20, 0, 0, 0), "arm: a bent member needs a length, a depth and a yoke of at least 0, got 20 x 0, yoke 0"},
      {member(20, 3, -1, 0), "arm: a bent member needs a length, a depth and a yoke of at least 0, got 20 x 3, yoke -1"},
      {member(20, 3, 0, 17), "arm: a 20 mm member's hinged end cannot carry its tip 17 mm"},
      {member(20, 3, 0, -17), "arm: a 20 mm member's hinged end cannot carry its tip -17 mm"},
      {member(20, 3, 0, 16.9), ""},
  };
  for (const auto& c : cases) {
    const Status checked = product::check_bent_member(c.m);
    if (*c.message == 0) {
      EXPECT_TRUE(checked);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().message, c.message);
    }
  }
}

}  // namespace
}  // namespace kolvo::assembly
