/*
 * Checks that sample points are turned into paths of straight edges and arcs, or into polygons,
 * and that polylines are thinned, without leaving the tolerance. Small hand-made inputs pin exact
 * vertices and error texts, while seeded random inputs test the bound itself, with distances
 * recomputed here edge by edge. Throughout, arcs[k] describes the edge from vertex k to the next,
 * wrapping at the end, so an open path also carries a last entry that is not part of its course.
 */
#include "geometry/fitted_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace fitted_path_test {

constexpr double kPi = std::numbers::pi;

// Both ends are included: 0 to 90 by 1 gives 91 points. The step is adjusted to divide the range
// evenly, and the range must round to at least one step, since count is a divisor.
std::vector<Point> arc_samples(Point c, double r, double from_deg, double to_deg, double step_deg) {
  std::vector<Point> out;
  const int count = static_cast<int>(std::lround(std::fabs(to_deg - from_deg) / step_deg));
  for (int i = 0; i <= count; ++i) {
    const double a = (from_deg + (to_deg - from_deg) * i / count) * kPi / 180;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

// Distance from q to the path's edge k (an arc by its true circle).
double edge_distance(const Path& path, std::size_t k, Point q) {
  const Point a = path.vertices[k], b = path.vertices[(k + 1) % path.vertices.size()];
  const EdgeArc& e = path.arcs[k];
  if (e.kind == EdgeArcKind::Arc) {
    const Point c = e.centre;
    const double r = std::hypot(a.x - c.x, a.y - c.y);
    const double sweep = arc_sweep(std::atan2(a.y - c.y, a.x - c.x), std::atan2(b.y - c.y, b.x - c.x), e.clockwise);
    const double off = std::atan2(q.y - c.y, q.x - c.x) - std::atan2(a.y - c.y, a.x - c.x);
    // Negating the offset for a negative sweep measures the angle from a to q in the direction of
    // travel, so it compares with the sweep's magnitude either way round.
    const double along = sweep > 0 ? reduce_angle(off) : reduce_angle(-off);
    if (along <= std::fabs(sweep)) return std::fabs(std::hypot(q.x - c.x, q.y - c.y) - r);
    // Beside the swept part, the nearest point of the arc is one of its ends, not the circle.
    return std::min(std::hypot(q.x - a.x, q.y - a.y), std::hypot(q.x - b.x, q.y - b.y));
  }
  const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
  // Clamping measures to the segment rather than its infinite line; a zero-length edge falls back
  // to the distance from a.
  const double t = len2 > 0 ? std::clamp(((q.x - a.x) * ex + (q.y - a.y) * ey) / len2, 0.0, 1.0) : 0;
  return std::hypot(q.x - a.x - t * ex, q.y - a.y - t * ey);
}

double path_distance(const Path& path, Point q, bool closed) {
  // An open path leaves out the closing edge. It needs at least one vertex, because the
  // subtraction is unsigned.
  const std::size_t edges = closed ? path.vertices.size() : path.vertices.size() - 1;
  double best = INFINITY;
  for (std::size_t k = 0; k < edges; ++k) best = std::min(best, edge_distance(path, k, q));
  return best;
}

TEST(FitPath, RefusesANonPositiveTolerance) {
  EXPECT_EQ(fit_path({{0, 0}}, 0, false).error().text(), "invalid argument: tolerance must be > 0, got 0");
  EXPECT_EQ(fit_path({{0, 0}}, -0.5, false).error().text(), "invalid argument: tolerance must be > 0, got -0.5");
  EXPECT_TRUE(fit_path({{0, 0}}, 1e-12, false).has_value());
}

TEST(FitPath, ShortAndStraightInputs) {
  const Path one = *fit_path({{1, 2}}, 0.01, false);
  EXPECT_EQ(one, (Path{{{1, 2}}, {EdgeArc::straight()}}));
  EXPECT_EQ(*fit_path({}, 0.01, true), Path{});
  const Path dup = *fit_path({{0, 0}, {0, 0}, {5e-10, 0}, {1, 0}}, 0.01, false);
  // Four points shrink to two, and arcs still has one entry per vertex although the path is open.
  EXPECT_EQ(dup, (Path{{{0, 0}, {1, 0}}, {EdgeArc::straight(), EdgeArc::straight()}}));
  std::vector<Point> line;
  for (int i = 0; i <= 10; ++i) line.push_back({double(i), 0});
  EXPECT_EQ(fit_path(line, 0.01, false)->vertices, (std::vector<Point>{{0, 0}, {10, 0}}));
}

TEST(FitPath, SamplesOfACircleBecomeOneArc) {
  const auto ccw = arc_samples({0, 0}, 10, 0, 90, 1);
  const Path forward = *fit_path(ccw, 0.01, false);
  ASSERT_EQ(forward.vertices.size(), 2u);
  // The ends are compared exactly: they must be the input samples themselves, not points moved
  // onto the fitted circle.
  EXPECT_EQ(forward.vertices[0], ccw.front());
  EXPECT_EQ(forward.vertices[1], ccw.back());
  EXPECT_EQ(forward.arcs[0].kind, EdgeArcKind::Arc);
  EXPECT_FALSE(forward.arcs[0].clockwise);
  EXPECT_NEAR(forward.arcs[0].centre.x, 0, 1e-6);
  EXPECT_NEAR(forward.arcs[0].centre.y, 0, 1e-6);
  EXPECT_EQ(forward.arcs[1], EdgeArc::straight());

  const std::vector<Point> cw(ccw.rbegin(), ccw.rend());
  const Path backward = *fit_path(cw, 0.01, false);
  ASSERT_EQ(backward.vertices.size(), 2u);
  EXPECT_TRUE(backward.arcs[0].clockwise);

  // six degrees apart at radius 10 the sample chords' sagitta is ~0.0137 > 0.01
  const auto coarse = arc_samples({0, 0}, 10, 0, 90, 6);
  const Path kept = *fit_path(coarse, 0.01, false);
  // Straight thinning cannot drop a sample either: the middle one of three lies about 0.055 off
  // the chord of its neighbours.
  EXPECT_EQ(kept.vertices, coarse);
  for (const EdgeArc& e : kept.arcs) EXPECT_EQ(e, EdgeArc::straight());
}

TEST(FitPath, RunsThatAreNoArcs) {
  // chords varying by more than a factor of five
  std::vector<Point> uneven;
  // Steps alternate between 1 and 6 degrees. The whole run bulges about 0.18 and the tolerance is
  // a loose 0.5, so only the uneven spacing can rule out an arc.
  for (double deg : {0.0, 1.0, 7.0, 8.0, 14.0, 15.0, 21.0, 22.0}) {
    uneven.push_back({10 * std::cos(deg * kPi / 180), 10 * std::sin(deg * kPi / 180)});
  }
  auto has_arc = [](const GeometryResult<Path>& path) {
    return std::any_of(path->arcs.begin(), path->arcs.end(), [](const EdgeArc& e) { return e.is_arc(); });
  };
  EXPECT_FALSE(has_arc(fit_path(uneven, 0.5, false)));
  // turning more than 30 degrees per step
  const auto steep = arc_samples({0, 0}, 1, 0, 315, 45);
  EXPECT_FALSE(has_arc(fit_path(steep, 0.5, false)));
  // a shallow arc that bulges less than 0.1 off its chord
  const auto shallow = arc_samples({0, -1000}, 1000, 89.9, 90.1, 0.01);
  EXPECT_FALSE(has_arc(fit_path(shallow, 0.001, false)));
}

TEST(FitPath, ClosedRingsDropTheRepeatAndTheSeam) {
  const std::vector<Point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_EQ(fit_path(square, 0.01, true)->vertices, (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  // Once the repeated (5, 0) is gone, the first one lies on the side from (0, 0) to (10, 0), so it
  // goes too and the ring starts at (10, 0).
  const std::vector<Point> seam = {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}};
  EXPECT_EQ(fit_path(seam, 0.01, true)->vertices, (std::vector<Point>{{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
  // a seam vertex beyond its neighbours' segment is a spike's tip, not a point on a side
  const std::vector<Point> spike = {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {-5, 10}, {-5, 5}, {-5, 0}, {-10, 0}};
  // (-5, 5) and (0, 0) lie between their neighbours and can go. (-10, 0) is on the line through
  // its neighbours but 5 away from their segment, so it stays.
  EXPECT_EQ(fit_path(spike, 0.01, true)->vertices.size(), 6u);
  EXPECT_EQ(fit_path({{0, 0}, {3, 4}}, 0.01, true)->vertices, (std::vector<Point>{{0, 0}, {3, 4}}));
}

TEST(FitPolygon, ClosedCircleSamplesBecomeArcsAndCoincidentPointsFail) {
  auto samples = arc_samples({5, 5}, 20, 0, 359, 1);
  const Polygon circle = *fit_polygon(samples, 0.01);
  EXPECT_TRUE(circle.has_arcs());
  // Few vertices and a true area together demand arcs: a straight-sided hexagon in this circle
  // covers only about 1039 of 1257.
  EXPECT_LE(circle.size(), 6u);
  EXPECT_NEAR(circle.signed_area(), kPi * 400, 0.5);
  // The count in the message is the one left after coincident points merge, not the three passed
  // in.
  EXPECT_EQ(fit_polygon({{1, 1}, {1, 1}, {1, 1}}, 0.01).error().text(),
            "invalid argument: Polygon requires at least 2 vertices, got 1");
  EXPECT_EQ(fit_polygon({{1, 1}}, -1).error().text(), "invalid argument: tolerance must be > 0, got -1");
}

TEST(FitPath, EverySampleLiesWithinTheToleranceOfTheFittedPath) {
  // Chains of arcs of random radius and turn with straight runs between them,
  // sampled finely and jittered a little inside the tolerance.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> radius(2, 60), turn(-2.5, 2.5), length(1, 20), unit(-1, 1);
  const double tol = 0.05;
  for (int round = 0; round < 60; ++round) {
    std::vector<Point> samples{{0, 0}};
    double heading = 0;
    for (int piece = 0; piece < 6; ++piece) {
      const Point start = samples.back();
      if (piece % 2 == 0) {
        const double len = length(rng);
        for (int s = 1; s <= 20; ++s) {
          samples.push_back({start.x + std::cos(heading) * len * s / 20, start.y + std::sin(heading) * len * s / 20});
        }
      } else {
        const double r = radius(rng), t = turn(rng);
        const double side = t > 0 ? 1 : -1;
        // The centre lies to the left of the heading for a positive turn and to the right for a
        // negative one, so the arc leaves along the current heading. With heading 0 and t > 0 it
        // is r straight above start.
        const Point c{start.x - side * r * std::sin(heading), start.y + side * r * std::cos(heading)};
        const double a0 = std::atan2(start.y - c.y, start.x - c.x);
        const int steps = std::max(4, static_cast<int>(std::fabs(t) * r / 0.2));
        for (int s = 1; s <= steps; ++s) {
          const double a = a0 + t * s / steps;
          // Jitter is at most 0.01 per axis against a tolerance of 0.05, which leaves room for a
          // fit.
          samples.push_back({c.x + r * std::cos(a) + 0.2 * tol * unit(rng), c.y + r * std::sin(a) + 0.2 * tol * unit(rng)});
        }
        heading += t;
      }
    }
    for (bool closed : {false, true}) {
      const Path path = *fit_path(samples, tol, closed);
      ASSERT_EQ(path.vertices.size(), path.arcs.size());
      for (const Point& q : samples) {
        // The tiny factor only absorbs rounding in the distance computation.
        ASSERT_LE(path_distance(path, q, closed), tol * (1 + 1e-9)) << "round " << round << " closed " << closed;
      }
    }
    const Path path = *fit_path(samples, tol, false);
    // Keeping every sample would pass the distance check trivially, so the path must also be at
    // least four times shorter.
    EXPECT_LT(path.vertices.size(), samples.size() / 4) << "round " << round;
  }
}

TEST(SimplifyPolyline, ALongRunIsSimplifiedSpanBySpanWithinTheTolerance) {
  // A gently wandering line of 10000 points: most drop, the span ends stay,
  // and every dropped point lies within the tolerance of the kept segment
  // over it.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> wobble(-0.004, 0.004);
  std::vector<Point> run;
  for (int i = 0; i < 10'000; ++i) run.push_back({i * 0.1, std::sin(i * 0.0005) * 3 + wobble(random)});
  const double tol = 0.01;
  const std::vector<Point> kept = simplify_polyline(run, tol);
  EXPECT_LT(kept.size(), run.size() / 20);
  // Points at multiples of the span length must survive unchanged, as each is the end of one span
  // and the start of the next.
  for (std::size_t end = kSimplifySpan; end < run.size(); end += kSimplifySpan) {
    EXPECT_NE(std::find(kept.begin(), kept.end(), run[end]), kept.end()) << end;
  }
  // x grows strictly along the run, so one forward pass finds the kept segment over each point.
  std::size_t segment = 0;
  for (const Point& p : run) {
    while (segment + 1 < kept.size() && p.x > kept[segment + 1].x) ++segment;
    const Point a = kept[segment];
    const Point b = kept[std::min(segment + 1, kept.size() - 1)];
    const double t = b.x > a.x ? (p.x - a.x) / (b.x - a.x) : 0.0;
    // The vertical offset is never smaller than the distance to the segment's line, so this is
    // slightly stricter than a perpendicular check.
    EXPECT_LE(std::abs(a.y + t * (b.y - a.y) - p.y), tol * (1 + 1e-9)) << p.x;
  }
}

TEST(SimplifyPolyline, KeepsTheFarthestPointsBeyondTheTolerance) {
  const std::vector<Point> zigzag = {{0, 0}, {1, 0.5}, {2, 1}, {3, 0.5}, {4, 0}};
  // (2, 1) is 1 off the chord and splits it; (1, 0.5) and (3, 0.5) then lie exactly on the two
  // halves. With tolerance 2 the same distance of 1 is accepted and only the ends remain.
  EXPECT_EQ(simplify_polyline(zigzag, 0.01), (std::vector<Point>{{0, 0}, {2, 1}, {4, 0}}));
  EXPECT_EQ(simplify_polyline(zigzag, 2), (std::vector<Point>{{0, 0}, {4, 0}}));
  // a closed loop (first = last) measures from the first point
  const std::vector<Point> loop = {{0, 0}, {1, 1}, {3, 0}, {0, 0}};
  // (3, 0) is farthest from the start and is kept first. (1, 1) is 1.41 from the start but only 1
  // from the new chord, so it drops under 1.2.
  EXPECT_EQ(simplify_polyline(loop, 1.2), (std::vector<Point>{{0, 0}, {3, 0}, {0, 0}}));
  // a point beyond the chord's end is measured to that end, so a back-tracking
  // spike keeps its tip
  EXPECT_EQ(simplify_polyline({{0, 0}, {10, 0}, {5, 0}}, 0.01), (std::vector<Point>{{0, 0}, {10, 0}, {5, 0}}));
  // every point of a fine spiral is kept
  std::vector<Point> spiral;
  // Radius grows by 1 and angle by 0.01 per point, so the curve bends far more than 1e-12
  // everywhere and nothing may drop.
  for (int i = 0; i < 20000; ++i) spiral.push_back({std::cos(i * 0.01) * i, std::sin(i * 0.01) * i});
  EXPECT_EQ(simplify_polyline(spiral, 1e-12).size(), spiral.size());
}

}  // namespace
}  // namespace kolvo::geometry
