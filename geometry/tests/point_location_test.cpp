#include "geometry/point_location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/edge_arc.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::geometry {
namespace point_location_test {

Polygon square(double x, double y, double side, bool clockwise = false) {
  Polygon p = *Polygon::rect(x, y, side, side);
  return clockwise ? p.reversed() : p;
}

PolygonSet set_of(std::vector<Polygon> rings) { return PolygonSet::create(std::move(rings)); }

struct LocateCase {
  double x, y;
  Location expected;
};

TEST(LocatePoint, SquareWithinOneNanometreOfItsEdges) {
  const Polygon sq = square(0, 0, 10);
  const LocateCase cases[] = {
      {10, 5, Location::OnBoundary},     {10 + 2e-9, 5, Location::Outside},
      {10 + 5e-10, 5, Location::OnBoundary}, {5, 5, Location::Inside},
      {0, 0, Location::OnBoundary},      {-1e-10, -1e-10, Location::OnBoundary},
      {5, 10 - 2e-9, Location::Inside},  {20, 5, Location::Outside},
  };
  for (const LocateCase& c : cases) {
    EXPECT_EQ(locate_point(sq, c.x, c.y), c.expected) << c.x << ", " << c.y;
  }
}

// The boundary test reaches 1e-9 / length beyond an edge's ends, which for an
// edge a micrometre long is half a micrometre... and more: a point on its
// line 0.4 um past its end is on the boundary, one 2 um past is not, however
// far above the edge's own extent in y either lies; long edges far from the
// point in y are passed over without changing any answer.
TEST(LocatePoint, AShortEdgeReachesAsFarBeyondItsEndsAsItsLengthGives) {
  // A 10 x 10 square whose top right corner is cut by an edge 1e-6 long,
  // running up at 45 degrees, so points past its end lie above the square.
  const double e = 1e-6 / std::numbers::sqrt2;
  const Polygon cut = *Polygon::create({{0, 0}, {10, 0}, {10, 10 - e}, {10 - e, 10}, {0, 10}});
  // Along the short edge's line, t past its upper end at (10 - e, 10).
  const auto past = [&](double t) { return std::pair{10 - e - t / std::numbers::sqrt2, 10 + t / std::numbers::sqrt2}; };
  const auto [near_x, near_y] = past(4e-4);
  const auto [far_x, far_y] = past(2e-3);
  const LocateCase cases[] = {
      {near_x, near_y, Location::OnBoundary}, {far_x, far_y, Location::Outside},
      {5, 5, Location::Inside},               {5, 10 + 1e-4, Location::Outside},
      {5, 10 + 5e-10, Location::OnBoundary},  {10 - 2 * e, 10 - 2 * e, Location::Inside},
  };
  for (const LocateCase& c : cases) {
    EXPECT_EQ(locate_point(cut, c.x, c.y), c.expected) << c.x << ", " << c.y;
    EXPECT_EQ(locate_point(set_of({cut}), c.x, c.y), c.expected) << "as a set: " << c.x << ", " << c.y;
  }
}

// A locator answers every point as locate_point does: a finger-jointed ring
// with a rounded corner and edges a micrometre long, and a ring of tall teeth
// too many bands deep, probed on a grid and at every vertex and edge middle,
// on them and a hair beside them.
TEST(PointLocator, AnswersEveryPointAsTheRingDoes) {
  std::vector<Point> v{{0, 0}, {95, 0}, {100, 5}, {100, 50}};
  std::vector<EdgeArc> arcs{EdgeArc::straight(), EdgeArc::arc({95, 5}, false), EdgeArc::straight()};
  for (int k = 0; k < 20; ++k) {
    const double x = 100 - 5.0 * k, up = k % 2 == 0 ? 53 : 50;
    for (const double at : {x, x - 1e-6, x - 5}) {
      v.push_back({at, up});
      arcs.push_back(EdgeArc::straight());
    }
  }
  arcs.push_back(EdgeArc::straight());
  const Polygon fingers = *Polygon::with_arcs(v, arcs);
  // Tall teeth whose every edge runs through most bands: walked whole.
  std::vector<Point> teeth{{0, 0}, {100, 0}};
  for (int k = 0; k < 40; ++k) {
    teeth.push_back({100 - 2.5 * k, 56});
    teeth.push_back({100 - 2.5 * k - 1.25, 1});
  }
  const Polygon tall = *Polygon::create(teeth);

  for (const Polygon* ring : {&fingers, &tall}) {
    const PointLocator located(*ring);
    std::vector<Point> probes;
    for (double x = -3; x <= 103; x += 0.7)
      for (double y = -3; y <= 58; y += 0.45) probes.push_back({x, y});
    const double hairs[] = {0, 5e-10, -5e-10, 2e-9, -2e-9, 1e-6, -1e-6, 3e-5, -3e-5};
    const std::vector<Point>& corners = ring->vertices();
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Point a = corners[i], b = corners[(i + 1) % corners.size()];
      for (const Point at : {a, Point{(a.x + b.x) / 2, (a.y + b.y) / 2}})
        for (const double dx : hairs)
          for (const double dy : hairs) probes.push_back({at.x + dx, at.y + dy});
    }
    probes.push_back({100 - 5 + 5 * std::sqrt(0.5), 5 - 5 * std::sqrt(0.5)});  // on the arc
    std::size_t seen[3] = {0, 0, 0};
    for (const Point p : probes) {
      const Location expected = locate_point(*ring, p.x, p.y);
      ++seen[static_cast<int>(expected)];
      EXPECT_EQ(located.locate(p.x, p.y), expected) << p.x << ", " << p.y;
    }
    EXPECT_GT(seen[static_cast<int>(Location::Inside)], 100u);
    EXPECT_GT(seen[static_cast<int>(Location::Outside)], 100u);
    EXPECT_GT(seen[static_cast<int>(Location::OnBoundary)], 100u);
  }
}

TEST(LocatePoint, CircleGoesByItsTrueArcs) {
  const Polygon circle = *Polygon::circle(0, 0, 1);
  const double s = std::sqrt(0.5);
  const LocateCase cases[] = {
      {0, 0, Location::Inside},
      {1 + 5e-10, 0, Location::OnBoundary},
      {1 + 4e-9, 0, Location::Outside},
      {s, s, Location::OnBoundary},       // middle of an arc, not at a vertex
      {0.99 * s, 0.99 * s, Location::Inside},   // beyond the chord, inside the bulge
      {1.01 * s, 1.01 * s, Location::Outside},
      {-0.999, 0.01, Location::Inside},
      {0, -1, Location::OnBoundary},
  };
  for (const LocateCase& c : cases) {
    EXPECT_EQ(locate_point(circle, c.x, c.y), c.expected) << c.x << ", " << c.y;
  }
  EXPECT_EQ(winding_number(circle, {0, 0}), 1);
  EXPECT_EQ(winding_number(circle.reversed(), {0, 0}), -1);
  EXPECT_EQ(winding_number(circle, {0, 2}), 0);
}

TEST(LocatePoint, ArcsOfMoreThanHalfATurnAndClockwiseArcs) {
  // A two-vertex ring: three quarters of the unit circle counter-clockwise from
  // (1, 0) to (0, -1), closed by a clockwise quarter about (1, -1), which bends
  // the closing edge towards the centre.
  const Polygon ring = *Polygon::with_arcs(
      {{1, 0}, {0, -1}}, {EdgeArc::arc({0, 0}, false), EdgeArc::arc({1, -1}, true)});
  EXPECT_EQ(locate_point(ring, -0.5, 0), Location::Inside);
  EXPECT_EQ(locate_point(ring, -1, 0), Location::OnBoundary);
  EXPECT_EQ(locate_point(ring, 0.9, -0.9), Location::Outside);   // cut away by the clockwise arc
  EXPECT_EQ(locate_point(ring, 0.2, -0.2), Location::Inside);
  const double s = 1 - std::sqrt(0.5);
  EXPECT_EQ(locate_point(ring, s, -s), Location::OnBoundary);  // on the clockwise arc
  EXPECT_EQ(locate_point(ring, std::sqrt(0.5), -std::sqrt(0.5)), Location::Outside);
}

TEST(LocatePoint, SetsGoByEvenOddOverCandidateRings) {
  const PolygonSet with_hole = set_of({square(0, 0, 10), square(3, 3, 4, true)});
  EXPECT_EQ(locate_point(with_hole, 1, 1), Location::Inside);
  EXPECT_EQ(locate_point(with_hole, 5, 5), Location::Outside);
  EXPECT_EQ(locate_point(with_hole, 7, 5), Location::OnBoundary);
  EXPECT_EQ(locate_point(with_hole, -1e6, 5), Location::Outside);

  const PolygonSet overlapping = set_of({square(0, 0, 10), square(5, 5, 10)});
  EXPECT_EQ(locate_point(overlapping, 7, 7), Location::Outside);
  EXPECT_EQ(locate_point(overlapping.polygons()[0], 7, 7), Location::Inside);
  EXPECT_EQ(locate_point(overlapping, 12, 12), Location::Inside);

  // The set tests arc edges by their chords.
  const PolygonSet circle = set_of({*Polygon::circle(0, 0, 1)});
  EXPECT_EQ(locate_point(circle.polygons()[0], 0.5, 0.5), Location::Inside);
  EXPECT_EQ(locate_point(circle, 0.5, 0.5), Location::OnBoundary);

  EXPECT_EQ(locate_point(PolygonSet{}, 0, 0), Location::Outside);
}

std::vector<std::size_t> sizes(const std::vector<PolygonSet>& sets) {
  std::vector<std::size_t> out;
  for (const PolygonSet& s : sets) out.push_back(s.size());
  return out;
}

TEST(Regions, HolesGoToTheSmallestContainingOuterRing) {
  // two disjoint squares, each with a hole
  const auto two = regions(set_of({square(0, 0, 10), square(20, 0, 10), square(22, 2, 2, true),
                                   square(2, 2, 2, true)}));
  ASSERT_EQ(sizes(two), (std::vector<std::size_t>{2, 2}));
  EXPECT_EQ(two[0].polygons()[1], square(2, 2, 2, true));
  EXPECT_EQ(two[1].polygons()[1], square(22, 2, 2, true));
  EXPECT_FALSE(two[0].is_grid_built());

  // nested outer rings: the hole inside B goes to B
  const auto nested = regions(set_of({square(0, 0, 100), square(10, 10, 20), square(12, 12, 2, true)}));
  EXPECT_EQ(sizes(nested), (std::vector<std::size_t>{1, 2}));

  // a hole whose first vertex lies on an outer edge counts as contained
  const Polygon on_edge = *Polygon::create({{10, 5}, {9, 4}, {9, 6}});
  ASSERT_LT(on_edge.signed_area(), 0);
  EXPECT_EQ(sizes(regions(set_of({square(0, 0, 10), square(50, 0, 10), on_edge}))),
            (std::vector<std::size_t>{2, 1}));

  // a hole inside no outer ring, and a zero-area ring, are left out
  const Polygon flat = *Polygon::create({{0, 0}, {1, 0}});
  EXPECT_EQ(sizes(regions(set_of({square(0, 0, 10), square(50, 0, 10), square(30, 0, 2, true), flat}))),
            (std::vector<std::size_t>{1, 1}));
}

TEST(Regions, FewerThanTwoOuterRingsGiveTheWholeSet) {
  EXPECT_TRUE(regions(PolygonSet{}).empty());
  const auto one = regions(set_of({square(0, 0, 10), square(30, 0, 2, true)}));
  EXPECT_EQ(sizes(one), (std::vector<std::size_t>{2}));
  const auto holes_only = regions(set_of({square(0, 0, 10, true)}));
  EXPECT_EQ(sizes(holes_only), (std::vector<std::size_t>{1}));
}

}  // namespace
}  // namespace kolvo::geometry
