/*
 * Places flat parts in space through frames and checks their bounds and the operations on lists of
 * placed parts. A frame has an origin and three axes u, v and w, and a part's own point (x, y, z)
 * lands at origin + x u + y v + z w. Moving, mirroring or turning a list produces new frames, and
 * the transform and clone tests also check that the geometry behind them is shared and not copied.
 * Frames that involve rounding are compared within a small tolerance.
 */
#include "part/placed_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace kolvo::part {
namespace placed_part_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// In its own coordinates the board fills (0, 0, 0) to (w, h, t), with the thickness along its z
// axis. The expected boxes below follow from the default 100 by 50 by 6.
PlacedPart board(std::string name, const Frame3& frame, double w = 100, double h = 50, double t = 6) {
  return PlacedPart::make(std::move(name), PartGeometry("board", geometry::Polygon::rect(0, 0, w, h).value(), t),
                          frame);
}

// Comparing by component names the axis that is off when a check fails. A tolerance of 0 asks for
// an exact match.
void expect_near(const Vec3& a, const Vec3& b, double tol = 1e-9) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

void expect_frame_near(const Frame3& a, const Frame3& b, double tol = 1e-9) {
  expect_near(a.origin, b.origin, tol);
  expect_near(a.u, b.u, tol);
  expect_near(a.v, b.v, tol);
  expect_near(a.w, b.w, tol);
}

TEST(PlacedPartBounds, CornersGoThroughTheFrame) {
  struct Case {
    const char* what;
    Frame3 frame;
    Bounds3 want;
  };
  // In the standing row the board's y goes to z and its thickness to -y. From the origin (10, 20,
  // 30) this gives y from 20 - 6 = 14 to 20 and z from 30 to 80. The last row has a left-handed
  // frame, which is allowed.
  const Case cases[] = {
      {"identity", Frame3{}, {{0, 0, 0}, {100, 50, 6}}},
      {"quarter turn about z", Frame3{{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{-50, 0, 0}, {0, 100, 6}}},
      {"moved and standing", Frame3{{10, 20, 30}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{10, 14, 30}, {110, 20, 80}}},
      {"mirrored", Frame3{{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-100, 0, 0}, {0, 50, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bounds3 b = placed_part_bounds_3d(board("p", c.frame));
    expect_near(b.min, c.want.min);
    expect_near(b.max, c.want.max);
  }
}

TEST(PlacedPartBounds, UnionSkipsNaNAndEmptyIsZero) {
  // An empty list gives a zero box, so callers cannot tell it from a real box of no size at the
  // origin.
  EXPECT_EQ(placed_parts_bounds({}), Bounds3{});
  Frame3 nan_origin;
  // Only x is NaN, so the part still reaches from 500 to 550 in y, and NaN is skipped for one axis
  // and not for the whole part.
  nan_origin.origin = {kNaN, 500, 0};
  const std::vector<PlacedPart> parts{board("a", Frame3{}), board("b", Frame3{{200, 0, 0}}), board("n", nan_origin)};
  const Bounds3 all = placed_parts_bounds(parts);
  expect_near(all.min, {0, 0, 0});
  expect_near(all.max, {300, 550, 6});  // the NaN entry's x is ignored, its y counts

  const std::vector<std::string> b_twice{"b", "b"};
  // A name listed twice has no further effect on the box.
  const Bounds3 named = placed_parts_bounds_named(parts, b_twice);
  expect_near(named.min, {200, 0, 0});
  expect_near(named.max, {300, 50, 6});
  // Names are compared with their case, so "B" does not match "b", and no match gives the same
  // zero box as an empty list.
  const std::vector<std::string> nobody{"B", "c"};
  EXPECT_EQ(placed_parts_bounds_named(parts, nobody), Bounds3{});
}

TEST(PlacedPartLists, TransformComposesAndSharesPieces) {
  const std::vector<PlacedPart> parts{board("a", Frame3{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}})};
  const std::vector<PlacedPart> same = transform_placed_parts(parts, Frame3{});
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0].frame, parts[0].frame);
  EXPECT_EQ(same[0].part.get(), parts[0].part.get());

  // Stand the part up, then move it: a point goes through its own frame first.
  const Frame3 t{{10, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  const std::vector<PlacedPart> moved = transform_placed_parts(parts, t);
  const Vec3 p{5, 7, 2};
  // The order matters. Here (5, 7, 2) goes through the part's frame to (-6, 7, 5) and then through
  // t to (4, -5, 7). The other way round it would end at (3, 17, 10).
  expect_near(frame_point(moved[0].frame, p), frame_point(t, frame_point(parts[0].frame, p)));
  EXPECT_EQ(clone_placed_parts(parts)[0].part.get(), parts[0].part.get());
}

TEST(PlacedPartLists, MirrorKeepsBoundsFlipsHandednessAndUndoes) {
  const std::vector<PlacedPart> parts{board("a", Frame3{{10, 0, 0}}),
                                      board("b", Frame3{{300, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}})};
  const std::vector<PlacedPart> m = mirror_placed_parts_x(parts);
  const Bounds3 before = placed_parts_bounds(parts);
  const Bounds3 after = placed_parts_bounds(m);
  // Together the parts span x from 10 to 300. The box can stay put because the mirror plane is its
  // middle, x = 155, and not x = 0.
  expect_near(after.min, before.min);
  expect_near(after.max, before.max);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A negative product means that the two frames have opposite handedness, whichever one the
    // part started with.
    EXPECT_LT(frame_handedness(m[i].frame) * frame_handedness(parts[i].frame), 0);
  }
  const std::vector<PlacedPart> back = mirror_placed_parts_x(m);
  // The box did not change, so the second mirroring uses the same plane and undoes the first,
  // apart from rounding.
  for (std::size_t i = 0; i < parts.size(); ++i) expect_frame_near(back[i].frame, parts[i].frame);
  EXPECT_TRUE(mirror_placed_parts_x({}).empty());
  EXPECT_TRUE(turn_parts_to_view({}, 1, 0).empty());
}

TEST(PlacedPartLists, TurnToViewBringsTheMirroredFrontOntoPlusX) {
  // One long board whose own x runs along the product's front direction: after
  // the turn, its long side lies along x whatever the front, and the centre stays.
  struct Case {
    double dx, dy;
  };
  for (const Case c : {Case{0, -1}, Case{1, 0}, Case{-1, 0}, Case{0.6, 0.8}, Case{0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    const double len = std::hypot(c.dx, c.dy);
    // The direction (0, 0) has no length to divide by, so the board is laid along +x for that
    // case.
    const Vec3 dir = len > 0 ? Vec3{c.dx / len, c.dy / len, 0} : Vec3{1, 0, 0};
    // The second axis is the first turned a quarter counter-clockwise, which keeps the frame
    // right-handed for each direction.
    const Frame3 along{{0, 0, 0}, dir, {-dir[1], dir[0], 0}, {0, 0, 1}};
    const std::vector<PlacedPart> parts{board("a", along, 100, 10, 6)};
    const Bounds3 before = placed_parts_bounds(parts);
    const std::vector<PlacedPart> turned = turn_parts_to_view(parts, c.dx, c.dy);
    // The mirrored front: the image of the board's own x direction, mirrored in x.
    const Vec3 front_x = turned[0].frame.u;
    // For (0, 0), atan2(0, -0) is a half turn: the mirrored (-1, 0) comes round to +x.
    expect_near(front_x, {1, 0, 0});
    const Bounds3 after = placed_parts_bounds(turned);
    for (int i = 0; i < 3; ++i) {
      // The sum of min and max is twice the centre. The box itself may change shape in the turn,
      // so comparing its corners would be wrong.
      EXPECT_NEAR(after.min[i] + after.max[i], before.min[i] + before.max[i], 1e-9);
    }
  }
}

TEST(PlacedPartLists, TurnPlacementFollowsTheRightHandRule) {
  const Frame3 f{{10, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Frame3 quarter = turn_placement(f, {0, 0, 0}, {0, 0, 1}, std::numbers::pi / 2);
  // The origin circles the axis along with the frame's directions: (10, 0, 5) goes to (0, 10, 5).
  // The w axis is parallel to the turning axis and stays.
  expect_frame_near(quarter, Frame3{{0, 10, 5}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
  expect_frame_near(turn_placement(f, {3, 4, 0}, {0.6, 0.8, 0}, 2 * std::numbers::pi), f);
  // About an axis through its own origin the origin stays.
  expect_near(turn_placement(f, f.origin, {0, 1, 0}, 1.0).origin, f.origin, 0);
}

}  // namespace
}  // namespace kolvo::part
