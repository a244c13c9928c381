#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/offset.h"
#include "geometry/offset_check.h"

namespace kolvo::geometry {
namespace offset_ring_test {

const double kRoot2 = std::sqrt(2.0);

Polygon square10(bool clockwise = false) {
  Polygon p = *Polygon::rect(0, 0, 10, 10);
  return clockwise ? p.reversed() : p;
}

RingOffsetParams params(double d, JoinType join, double w = 2) { return {d, w, join}; }

// offset_ring with its invariants checked on every ring it gives.
std::optional<Polygon> checked_ring(const RingOffsetParams& p, const Polygon& ring) {
  std::optional<Polygon> out = offset_ring(p, ring);
  if (out) {
    EXPECT_EQ(find_offset_ring_fault(ring, p, *out), std::nullopt);
  }
  return out;
}

void expect_near(Point actual, Point expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
}

TEST(OffsetRing, RingsThatVanish) {
  struct Case {
    const char* name;
    Polygon ring;
    double d;
    bool survives;
  };
  const std::vector<Case> cases = {
      {"outer shrunk to nothing", square10(), -5, false},
      {"outer shrunk almost to nothing", square10(), -4.9, true},
      {"hole grown shut", square10(true), 5, false},
      {"hole grown almost shut", square10(true), 4.9, true},
      {"outer grown", square10(), 100, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checked_ring(params(c.d, JoinType::Round), c.ring).has_value(), c.survives) << c.name;
  }
}

TEST(OffsetRing, ConvexCornerJoins) {
  // The corner at (10, 0) of the counter-clockwise square, d = 1: its emitted
  // points come right after those of the corner at (0, 0).
  struct Case {
    const char* name;
    JoinType join;
    double w;
    std::vector<Point> corner;
    bool round;
  };
  const std::vector<Case> cases = {
      {"round", JoinType::Round, 2, {{10, -1}, {11, 0}}, true},
      {"miter within limit 2", JoinType::Miter, 0.5, {{11, -1}}, false},
      {"miter past limit 1.2 is squared", JoinType::Miter, 2 / 1.44, {{9 + kRoot2, -1}, {11, 1 - kRoot2}}, false},
      {"square", JoinType::Square, 2, {{9 + kRoot2, -1}, {11, 1 - kRoot2}}, false},
  };
  for (const Case& c : cases) {
    const Polygon out = *checked_ring(params(1, c.join, c.w), square10());
    const std::size_t per_corner = c.corner.size();
    ASSERT_EQ(out.size(), 4 * per_corner) << c.name;
    for (std::size_t k = 0; k < per_corner; ++k) expect_near(out.vertices()[per_corner + k], c.corner[k], c.name);
    if (c.round) {
      EXPECT_EQ(out.edge_arcs()[2], EdgeArc::arc({10, 0}, false));
      EXPECT_EQ(out.edge_arcs()[3], EdgeArc::straight());
    } else {
      EXPECT_TRUE(out.edge_arcs().empty()) << c.name;
    }
  }
}

TEST(OffsetRing, ConcaveCornersBackTrackThroughTheCorner) {
  const Polygon out = *checked_ring(params(1, JoinType::Round), square10(true));
  ASSERT_EQ(out.size(), 12u);
  // clockwise square from (0, 10): the corner at (0, 10) between the edge from
  // (0, 0) and the edge to (10, 10)
  const std::vector<Point> first = {{1, 10}, {0, 10}, {0, 9}};
  for (int k = 0; k < 3; ++k) expect_near(out.vertices()[k], first[k], "concave");
  EXPECT_FALSE(out.has_arcs());
}

TEST(OffsetRing, CirclesStayCirclesOrCollapse) {
  const Polygon circle = *Polygon::circle(0, 0, 5);
  const Polygon grown = *checked_ring(params(2, JoinType::Round), circle);
  const std::vector<Point> expected = {{7, 0}, {0, 7}, {-7, 0}, {0, -7}};
  ASSERT_EQ(grown.size(), 4u);  // two quarters add up to exactly π: not merged
  for (int k = 0; k < 4; ++k) {
    expect_near(grown.vertices()[k], expected[k], "grown circle");
    EXPECT_EQ(grown.edge_arcs()[k].kind, EdgeArcKind::Arc);
    EXPECT_FALSE(grown.edge_arcs()[k].clockwise);
    expect_near(grown.edge_arcs()[k].centre, {0, 0}, "centre");
  }
  EXPECT_NEAR(grown.signed_area(), std::acos(-1.0) * 49, 1e-9);

  // radius 0.005 left: each corner emits the centre twice, a ring of one point
  const Polygon collapsed = *checked_ring(params(-4.995, JoinType::Round), circle);
  for (const Point& p : collapsed.vertices()) expect_near(p, {0, 0}, "collapsed");
  EXPECT_NEAR(collapsed.signed_area(), 0, 1e-12);

  // a clockwise circle (a hole) shrinks under a positive distance
  const Polygon hole = *checked_ring(params(2, JoinType::Round), circle.reversed());
  EXPECT_NEAR(hole.signed_area(), -std::acos(-1.0) * 9, 1e-9);
}

TEST(OffsetRing, ArcCleanUpOfTheOutput) {
  // A ring of two half circles: the offset keeps a two-vertex full circle.
  const Polygon disc = *Polygon::with_arcs({{1, 0}, {-1, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::arc({0, 0}, false)});
  const Polygon out = *checked_ring(params(1, JoinType::Round), disc);
  EXPECT_NEAR(out.signed_area(), 4 * std::acos(-1.0), 1e-9);
  EXPECT_TRUE(out.has_arcs());
  // A ring whose one arc edge runs a full turn (end vertex = start vertex):
  // its offset keeps that edge as a full-circle arc of the grown radius.
  const Polygon loop = *Polygon::with_arcs({{1, 0}, {1, 0}}, {EdgeArc::arc({0, 0}, false), EdgeArc::straight()});
  const Polygon loop_out = *checked_ring(params(1, JoinType::Round), loop);
  int full_circles = 0;
  for (std::size_t k = 0; k < loop_out.size(); ++k) {
    const EdgeArc& e = loop_out.edge_arcs()[k];
    if (e.is_arc() && loop_out.vertices()[k] == loop_out.vertices()[(k + 1) % loop_out.size()]) {
      ++full_circles;
      expect_near(loop_out.vertices()[k], {2, 0}, "full circle");
    }
  }
  EXPECT_EQ(full_circles, 1);
  // An arc so flat (radius 1e9: its offset's sagitta is far below 1e-9) comes out straight.
  const Polygon flat = *Polygon::with_arcs({{0, 0}, {0.001, 0}, {0.0005, 1}},
                                           {EdgeArc::arc({0.0005, 1e9}, false), EdgeArc::straight(), EdgeArc::straight()});
  const Polygon flat_out = *checked_ring(params(0.1, JoinType::Miter, 0.5), flat);
  EXPECT_FALSE(flat_out.has_arcs());
}

TEST(OffsetRingFault, NamesAVertexFlungPastWhatItsJoinsReach) {
  const Polygon square = square10();
  const RingOffsetParams round = params(1, JoinType::Round);
  const Polygon grown = *checked_ring(round, square);
  std::vector<Point> flung = grown.vertices();
  flung[1] = {12, -1};  // √5 from the corner at (10, 0), past the √2 reach
  const auto far = find_offset_ring_fault(square, round, *Polygon::create(flung));
  ASSERT_TRUE(far.has_value());
  EXPECT_NE(far->find("offset vertex 1 (12.0, -1.0)"), std::string::npos) << *far;
  // A miter limit of 3 lets a vertex reach 3·d.
  EXPECT_EQ(find_offset_ring_fault(square, params(1, JoinType::Miter, 2.0 / 9), *Polygon::create(flung)), std::nullopt);
}

}  // namespace
}  // namespace kolvo::geometry
