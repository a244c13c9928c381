/*
 * Checks how a polyline with half-width w becomes a filled region, first as a whole and then by
 * the pieces of its outline. Typical strokes are judged by area, ring direction and a few located
 * points, so the checks do not depend on where a ring starts. The side and cap tests compare
 * vertices in order, with arcs[i] describing the edge that leaves vertices[i].
 */
#include "geometry/stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/point_location.h"

namespace kolvo::geometry {
namespace stroke_test {

constexpr double kPi = std::numbers::pi;

double area(const PolygonSet& set) { return polygons_area(set.polygons()); }

TEST(StrokePolyline, NothingToDraw) {
  // Drawing nothing is still a result: both calls must return a value that holds an empty set.
  EXPECT_TRUE(stroke_polyline({}, 1)->empty());
  EXPECT_TRUE(stroke_polyline({{0, 0}, {10, 0}}, 1e-9)->empty());
}

TEST(StrokePolyline, APointIsADot) {
  // The second list moves less than 1e-9 from its first point, so it merges into a dot centred
  // exactly on (3, 4).
  for (const std::vector<Point>& points :
       {std::vector<Point>{{3, 4}}, std::vector<Point>{{3, 4}, {3 + 5e-10, 4 - 5e-10}, {3, 4}}}) {
    const PolygonSet dot = stroke_polyline(points, 2).value();
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_EQ(dot.polygons()[0], *Polygon::circle(3, 4, 2));
  }
}

TEST(StrokePolyline, AreasOfTypicalStrokes) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    double w;
    double area;
  };
  // At the right angle the two 10 by 2 legs overlap in a unit square inside the bend, and the
  // miter adds a unit square outside: 20 + 20 - 1 + 1, plus two half-disc ends.
  const std::vector<Case> cases = {
      {"stadium", {{0, 0}, {10, 0}}, 1, 20 + kPi},
      {"right angle, mitered outside", {{0, 0}, {10, 0}, {10, 10}}, 1, 40 + kPi},
      {"straight on through a middle point", {{0, 0}, {5, 0}, {10, 0}}, 1, 20 + kPi},
      // Turning straight back goes around the tip: the same stadium, not a triangle.
      {"reversal", {{0, 0}, {10, 0}, {0, 0}}, 1, 20 + kPi},
      {"reversal part way", {{0, 0}, {10, 0}, {4, 0}}, 1, 20 + kPi},
      {"near points merged", {{0, 0}, {10, 0}, {10 + 5e-10, 0}}, 1, 20 + kPi},
  };
  for (const Case& c : cases) {
    const PolygonSet region = stroke_polyline(c.points, c.w).value();
    EXPECT_NEAR(area(region), c.area, 1e-9) << c.name;
    for (const Polygon& ring : region.polygons()) EXPECT_GT(ring.signed_area(), 0) << c.name;
  }
  // the tip of a reversal is covered, both sides of the line too
  const PolygonSet back = stroke_polyline({{0, 0}, {10, 0}, {0, 0}}, 1).value();
  EXPECT_EQ(locate_point(back, 10.9, 0), Location::Inside);
  EXPECT_EQ(locate_point(back, 5, -0.9), Location::Inside);
  EXPECT_EQ(locate_point(back, 5, 0.9), Location::Inside);
}

TEST(StrokeSide, MitersBevelsAndReversals) {
  StrokeRing bend;
  stroke_side(bend, {{0, 0}, {10, 0}, {10, 10}}, 1, 2, StrokeJoin::Miter);
  EXPECT_EQ(bend.vertices, (std::vector<Point>{{0, 1}, {9, 1}, {9, 10}}));

  StrokeRing outer;
  // The offset goes to the left of travel, so reversing the points gives the bend's outer side.
  // Its corner (11, -1) is about 1.414 from the bend, within the limit 2·w = 2, and stays mitered.
  stroke_side(outer, {{10, 10}, {10, 0}, {0, 0}}, 1, 2, StrokeJoin::Miter);
  ASSERT_EQ(outer.vertices.size(), 3u);
  EXPECT_NEAR(outer.vertices[1].x, 11, 1e-12);
  EXPECT_NEAR(outer.vertices[1].y, -1, 1e-12);

  // the offset lines meet about 2.644 from the bend, beyond 2·w: bevelled
  StrokeRing sharp;
  stroke_side(sharp, {{0, 0}, {10, 0}, {0, 4}}, 0.5, 2, StrokeJoin::Miter);
  ASSERT_EQ(sharp.vertices.size(), 4u);
  EXPECT_EQ(sharp.vertices[1], (Point{10, 0.5}));
  EXPECT_NEAR(sharp.vertices[2].x, 9.8143, 1e-4);
  EXPECT_NEAR(sharp.vertices[2].y, -0.4642, 1e-4);

  StrokeRing reversal;
  stroke_side(reversal, {{0, 0}, {10, 0}, {0, 0}}, 1, 2, StrokeJoin::Miter);
  // The two offset lines are parallel and never meet, so even a miter join rounds the tip.
  EXPECT_EQ(reversal.vertices, (std::vector<Point>{{0, 1}, {10, 1}, {10, -1}, {0, -1}}));
  EXPECT_EQ(reversal.arcs[1], EdgeArc::arc({10, 0}, true));

  // a bevel cuts every bend at the vertex; unknown join codes bevel too
  for (StrokeJoin join : {StrokeJoin::Bevel, static_cast<StrokeJoin>(9)}) {
    StrokeRing bevel;
    stroke_side(bevel, {{0, 0}, {10, 0}, {10, 10}}, 1, 2, join);
    // On this inner side both offset ends are kept, so the path crosses itself at (9, 1), the
    // miter's single corner.
    EXPECT_EQ(bevel.vertices, (std::vector<Point>{{0, 1}, {10, 1}, {9, 0}, {9, 10}}));
    EXPECT_FALSE(bevel.arcs[1].is_arc());
  }

  StrokeRing round;
  stroke_side(round, {{0, 0}, {10, 0}, {10, 10}}, 1, 2, StrokeJoin::Round);
  EXPECT_EQ(round.vertices, (std::vector<Point>{{0, 1}, {10, 1}, {9, 0}, {9, 10}}));
  EXPECT_EQ(round.arcs[1], EdgeArc::arc({10, 0}, false));
}

TEST(StrokeCap, ThreeEnds) {
  StrokeRing ring;
  stroke_cap(ring, {5, 0}, {1, 0}, 1, StrokeCap::Round);
  stroke_cap(ring, {5, 0}, {1, 0}, 1, StrokeCap::Square);
  stroke_cap(ring, {5, 0}, {1, 0}, 1, StrokeCap::None);
  stroke_cap(ring, {5, 0}, {1, 0}, 1, static_cast<StrokeCap>(7));  // unknown codes add no cap
  // Only the round and square caps add vertices, two each, and the square one reaches w past the
  // end, to x = 6.
  EXPECT_EQ(ring.vertices, (std::vector<Point>{{5, 1}, {5, -1}, {6, 1}, {6, -1}}));
  EXPECT_EQ(ring.arcs[0], EdgeArc::arc({5, 0}, true));
}

}  // namespace
}  // namespace kolvo::geometry
