#include "product/builders/patterns/relief/contour_relief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kolvo::product {
namespace contour_relief_test {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

Polygon ring(std::vector<Point> points) { return *Polygon::create(std::move(points)); }

Polygon reversed_ring(std::vector<Point> points) { return ring(std::vector<Point>(points.rbegin(), points.rend())); }

// A right-angle corner at the origin, the edge into it of length `in` along y
// and the edge out of it of length `out` along x, closed far away so that the
// other corners are blunt and never relieved: vertex 1 is the corner.
Polygon corner_on_hole(double in, double out) {
  // On a hole the corner is convex, so it is relieved.
  return ring({{0, in}, {0, 0}, {out, 0}, {out + 50, 60}});
}

TEST(ReliefEdgeChoice, WorkedCorners) {
  struct Case {
    const char* what;
    double in, out;
    ReliefEdgeChoice expected;
  };
  const Case cases[] = {
      {"both edges reach 2.2 r cos 45°: bisector", 30, 30, {false, 1}},
      {"a 3 mm and a 40 mm edge: along the long one", 3, 40, {true, 1}},
      {"the 40 mm edge coming in", 40, 3, {true, 0}},
      {"both 4 mm: the tie takes edge i, too short, so edge p", 4, 4, {false, 0}},
  };
  for (const Case& c : cases) {
    const Polygon contour = corner_on_hole(c.in, c.out);
    const ReliefContour scan(contour, true, 3.0);
    ASSERT_TRUE(scan.corner_needs_relief(1)) << c.what;
    EXPECT_EQ(scan.relief_edge_choice(1), c.expected) << c.what;
  }
}

TEST(ReliefEdgeChoice, ZeroLengthEdgeGivesBisector) {
  const Polygon contour = ring({{0, 0}, {0, 0}, {10, 0}, {10, 10}});
  EXPECT_FALSE(ReliefContour(contour, true, 3.0).relief_edge_choice(1).usable);
}

TEST(ReliefEdgeChoice, OutlineLeavesTheLongEdgeToARelievedNeighbour) {
  // A notch 3 wide in an outline, its right side 30 deep and its left side 20:
  // both floor corners are reflex (relieved). At (13, 10) the long edge is the
  // right side coming in (edge 3), but the next corner is relieved too and
  // 30 > r + 20, so the relief keeps to the 3 mm floor (edge 4), too short to
  // run along. On a hole the same corner runs along the long side.
  const Polygon outline = ring({{0, 0}, {40, 0}, {40, 40}, {13, 40}, {13, 10}, {10, 10}, {10, 30}, {0, 30}});
  const ReliefContour scan(outline, false, 3.0);
  ASSERT_TRUE(scan.corner_needs_relief(4));
  ASSERT_TRUE(scan.corner_needs_relief(5));
  EXPECT_EQ(scan.relief_edge_choice(4), (ReliefEdgeChoice{false, 4}));
  EXPECT_EQ(scan.relief_edge_choice(5), (ReliefEdgeChoice{true, 5}));
  EXPECT_EQ(ReliefContour(outline, true, 3.0).relief_edge_choice(4), (ReliefEdgeChoice{true, 3}));
}

TEST(ReliefCorner, WasteSideAndAngle) {
  const Polygon square = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const ReliefContour as_outline(square, false, 1.0), as_hole(square, true, 1.0);
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_FALSE(as_outline.corner_needs_relief(j)) << j;
    EXPECT_TRUE(as_hole.corner_needs_relief(j)) << j;
  }
  // The same square run clockwise has the same relief corners.
  const Polygon backwards = reversed_ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  for (std::size_t j = 0; j < 4; ++j) EXPECT_TRUE(ReliefContour(backwards, true, 1.0).corner_needs_relief(j));

  // An L-shaped outline has one reflex corner, at vertex 3.
  const Polygon ell = ring({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
  const ReliefContour l_scan(ell, false, 1.0);
  for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(l_scan.corner_needs_relief(j), j == 3) << j;

  // A corner of 120° on the waste side is relieved, one of 135° is not.
  const auto wedge = [](double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return ring({{10 * std::cos(a), 10 * std::sin(a)}, {0, 0}, {10, 0}, {5, -20}});
  };
  EXPECT_TRUE(ReliefContour(wedge(120), false, 1.0).corner_needs_relief(1));
  EXPECT_FALSE(ReliefContour(wedge(120), true, 1.0).corner_needs_relief(1));
  EXPECT_FALSE(ReliefContour(wedge(135), false, 1.0).corner_needs_relief(1));
  EXPECT_FALSE(ReliefContour(wedge(135), true, 1.0).corner_needs_relief(1));

  // A keep point within 1e-6 of the corner keeps it sharp.
  const std::vector<Point> keep = {{10, 10 + 5e-7}};
  EXPECT_FALSE(ReliefContour(square, true, 1.0, keep).corner_needs_relief(2));
  EXPECT_TRUE(ReliefContour(square, true, 1.0, keep).corner_needs_relief(1));
}

// A 10 × 10 square whose right side is a half circle of radius 5 bulging out
// (counter-clockwise about (10, 5)); `concave` makes it bite into the square.
Polygon square_with_arc(bool concave, double radius = 5) {
  const std::vector<Point> points = {{0, 0}, {10, 5 - radius}, {10, 5 + radius}, {0, 10}};
  std::vector<EdgeArc> arcs(4, EdgeArc::straight());
  arcs[1] = EdgeArc::arc({10, 5}, concave);
  return *Polygon::with_arcs(points, arcs);
}

TEST(ReliefArc, TightArcsAgainstTheMaterial) {
  // A concave arc of radius 2 on an outline needs a relief with r = 3; the
  // convex one does not; radius 3 exactly does not.
  EXPECT_TRUE(ReliefContour(square_with_arc(true, 2), false, 3.0).arc_needs_relief(1));
  EXPECT_FALSE(ReliefContour(square_with_arc(false, 2), false, 3.0).arc_needs_relief(1));
  EXPECT_FALSE(ReliefContour(square_with_arc(true, 3), false, 3.0).arc_needs_relief(1));
  // On a hole the bulging arc is the one that bends against the material.
  EXPECT_TRUE(ReliefContour(square_with_arc(false, 2), true, 3.0).arc_needs_relief(1));
  EXPECT_FALSE(ReliefContour(square_with_arc(true, 2), true, 3.0).arc_needs_relief(1));
  EXPECT_FALSE(ReliefContour(square_with_arc(true, 2), false, 3.0).arc_needs_relief(0));  // straight
  // The corners beside an arc are never corner reliefs.
  EXPECT_FALSE(ReliefContour(square_with_arc(true, 2), true, 3.0).corner_needs_relief(1));
  EXPECT_FALSE(ReliefContour(square_with_arc(true, 2), true, 3.0).corner_needs_relief(2));
}

TEST(ReliefArc, Midpoints) {
  const auto middle = ReliefContour(square_with_arc(false), false, 1.0).arc_midpoint(1);
  ASSERT_TRUE(middle);
  EXPECT_NEAR(middle->x, 15, 1e-12);
  EXPECT_NEAR(middle->y, 5, 1e-12);
  const auto inward = ReliefContour(square_with_arc(true), false, 1.0).arc_midpoint(1);
  ASSERT_TRUE(inward);
  EXPECT_NEAR(inward->x, 5, 1e-12);
  EXPECT_FALSE(ReliefContour(square_with_arc(true), false, 1.0).arc_midpoint(0));

  // A full circle on one edge: start and end are one point, the middle is opposite.
  const Polygon loop = *Polygon::with_arcs({{2, 0}, {2, 0}, {2, 0}}, {EdgeArc::arc({0, 0}, false),
                                                                      EdgeArc::straight(), EdgeArc::straight()});
  const auto opposite = ReliefContour(loop, true, 1.0).arc_midpoint(0);
  ASSERT_TRUE(opposite);
  EXPECT_NEAR(opposite->x, -2, 1e-12);
  EXPECT_NEAR(opposite->y, 0, 1e-12);
}

TEST(ContourReliefs, PointsAndKinds) {
  const Polygon square = ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_TRUE(contour_reliefs(square, false, 1.0).empty());
  const auto corners = contour_reliefs(square, true, 1.0);
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_EQ(corners[2], (ReliefPoint{{10, 10}, ReliefPoint::Kind::Corner}));

  // A slot 3 wide and 40 long with r = 3: its short sides are below
  // 2.2 r cos 45°, so each corner runs along its long side.
  const Polygon slot = ring({{0, 0}, {40, 0}, {40, 3}, {0, 3}});
  for (const ReliefPoint& p : contour_reliefs(slot, true, 3.0)) {
    EXPECT_EQ(p.kind, ReliefPoint::Kind::Longwall) << p.at.x << "," << p.at.y;
  }

  // Degenerate input and no cutter give nothing.
  EXPECT_TRUE(contour_reliefs(square, true, 0.0).empty());
  EXPECT_TRUE(contour_reliefs(square, true, std::nan("")).empty());
  EXPECT_TRUE(contour_reliefs(ring({{0, 0}, {10, 0}}), true, 1.0).empty());
  EXPECT_TRUE(contour_reliefs(ring({{0, 0}, {10, 0}, {20, 0}}), true, 1.0).empty());

  // A tight concave arc gives its middle; skip points leave arcs alone.
  const std::vector<Point> skip = {{15, 5}};
  const auto arcs = contour_reliefs(square_with_arc(false, 2), true, 3.0, skip);
  ASSERT_EQ(arcs.size(), 3u);  // corners 0 and 3, the arc's middle after vertex 1
  EXPECT_EQ(arcs[1].kind, ReliefPoint::Kind::Corner);
  EXPECT_NEAR(arcs[1].at.x, 12, 1e-12);
  EXPECT_STREQ(relief_kind_name(ReliefPoint::Kind::Shortwall), "shortwall");
}

}  // namespace
}  // namespace kolvo::product
