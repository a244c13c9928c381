/*
 * Checks that curves turned into straight pieces keep to their tolerance: arcs on polygon edges,
 * elliptical arcs and cubic Béziers. Most cases compare the output with points computed
 * independently on the true curve; the rest pin exact vertex counts, edge entries and error texts.
 * Failures come back as values, so a test that expects success dereferences the result directly,
 * while the others read its error. The arc and Bézier paths share a ceiling of 16777216 segments,
 * and zero tolerances are used to reach it.
 */
#include "geometry/flatten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/measures.h"
#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace flatten_test {

constexpr double kPi = std::numbers::pi;

TEST(FlattenArcs, CircleBecomesChordsOfTheToleranceLength) {
  const Polygon circle = *Polygon::circle(0, 0, 10);
  const Polygon flat = *flatten_arcs(circle, 0.4);
  ASSERT_EQ(flat.size(), 160u);  // 39 full chords and one remainder per quarter
  EXPECT_FALSE(flat.has_arcs());
  EXPECT_TRUE(flat.has_chords());
  for (const EdgeArc& e : flat.edge_arcs()) {
    EXPECT_EQ(e, (EdgeArc{{0, 0}, false, EdgeArcKind::Chord}));
  }
  const auto& v = flat.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_NEAR(std::hypot(v[i].x, v[i].y), 10, 1e-12);
    const double chord = distance(v[i], v[(i + 1) % v.size()]);
    // A chord of 0.4 on radius 10 spans 2·asin(0.02) ≈ 0.0400 rad, so a quarter turn holds 39.27
    // of them. Indices 39, 79, 119 and 159 therefore start the short closing chord of their
    // quarter.
    if (i % 40 != 39) {
      EXPECT_NEAR(chord, 0.4, 1e-12) << i;
    } else {
      EXPECT_LT(chord, 0.4) << i;
    }
  }
  EXPECT_EQ(v[0], (Point{10, 0}));
  // Index 40 is the circle's own second vertex. Its y must be exactly 10 because original vertices
  // are carried over, not recomputed from an angle.
  EXPECT_NEAR(v[40].x, 0, 1e-15);
  EXPECT_EQ(v[40].y, 10);
}

TEST(FlattenArcs, KeepsOtherEdgesAndShortArcs) {
  // straight ring: an equal copy
  const Polygon sq = *Polygon::rect(0, 0, 2, 3);
  EXPECT_EQ(*flatten_arcs(sq, 0.1), sq);

  // a shallow arc whose chord is shorter than the tolerance: one chord, same vertices
  const Polygon lens = *Polygon::with_arcs({{0, 0}, {0.05, 0}, {0.025, -1}},
                                           {EdgeArc::arc({0.025, -10}, true), EdgeArc::straight(),
                                            EdgeArc::straight()});
  const Polygon flat = *flatten_arcs(lens, 0.1);
  EXPECT_EQ(flat.vertices(), lens.vertices());
  // The entry changes kind only: centre and direction of the source arc stay with the chord.
  EXPECT_EQ(flat.edge_arcs()[0], (EdgeArc{{0.025, -10}, true, EdgeArcKind::Chord}));
  EXPECT_EQ(flat.edge_arcs()[1], EdgeArc::straight());

  // a degenerate arc (zero length) stays an Arc entry
  const Polygon degenerate = *Polygon::with_arcs(
      {{0, 0}, {0, 0}, {1, 0}, {0, 1}},
      {EdgeArc::arc({5, 5}, false), EdgeArc::straight(), EdgeArc::straight(), EdgeArc::straight()});
  EXPECT_EQ(flatten_arcs(degenerate, 0.1)->edge_arcs()[0], EdgeArc::arc({5, 5}, false));
}

TEST(FlattenArcs, RefusesMoreThanTwoToTheTwentyFourChords) {
  const Polygon circle = *Polygon::circle(0, 0, 10);
  EXPECT_EQ(flatten_arcs(circle, 0).error().text(),
            "invalid argument: an arc tessellation of 2147483647 segments exceeds the limit of 16777216");
  EXPECT_FALSE(flatten_arcs(circle, 1e-9).has_value());
  // A quarter is about 15707.96 long, which rounds up to 15708 chords, and four quarters give
  // 62832.
  EXPECT_EQ(flatten_arcs(circle, 1e-3)->size(), 62832u);
  // NaN tolerance: no chords, every arc one chord
  EXPECT_EQ(flatten_arcs(circle, std::nan(""))->size(), 4u);
}

TEST(EllipticalArc, ChecksItsArgumentsInOrder) {
  struct Case {
    double a, b, sweep;
    const char* text;
  };
  // Each row also breaks the later rules where it can, which pins the order: the first has a, b
  // and sweep all zero, yet only a is reported.
  const Case cases[] = {
      {0, 0, 0, "invalid argument: a must be > 0, got 0.0"},
      {1, -2, 0, "invalid argument: b must be > 0, got -2.0"},
      {1, 1, 0, "invalid argument: sweepAngle must not be zero"},
      {1, 1, -7, "invalid argument: |sweepAngle| must not exceed 2*PI, got -7.0"},
  };
  for (const Case& c : cases) {
    auto arc = EllipticalArc::create(0, 0, c.a, c.b, 0, 0, c.sweep);
    ASSERT_FALSE(arc.has_value());
    EXPECT_EQ(arc.error().text(), c.text);
  }
  // A sweep may overshoot a full turn by a rounding error; 5e-10 is still accepted.
  EXPECT_TRUE(EllipticalArc::create(0, 0, 1, 1, 0, 0, 2 * kPi + 5e-10).has_value());
  // NaN compares false with everything, so it passes these range checks. Rewriting one as !(a > 0)
  // would reject it and fail here.
  EXPECT_TRUE(EllipticalArc::create(0, 0, std::nan(""), 1, 0, 0, std::nan("")).has_value());
}

TEST(EllipticalArc, TessellatesWithinTheDeviation) {
  const EllipticalArc circle = *EllipticalArc::create(0, 0, 1, 1, 0, 0, 2 * kPi);
  // The deviation 2 is more than the radius 1 and is cut down to it. A full turn then takes two
  // half-turn steps, giving three points with the last back at the start.
  const auto coarse = *circle.tessellate(2);  // d = 1, step π
  ASSERT_EQ(coarse.size(), 3u);
  EXPECT_NEAR(coarse[2].x, 1, 1e-15);
  EXPECT_NEAR(coarse[2].y, 0, 1e-15);

  // The arguments after the semi-axes 5 and 2 are rotation 0.5, start angle 1 and sweep -4, so the
  // arc ends at parameter -3.
  const EllipticalArc tilted = *EllipticalArc::create(3, -2, 5, 2, 0.5, 1, -4);
  const auto points = *tilted.tessellate(0.01);
  EXPECT_EQ(points.front(), tilted.point_at(1));
  EXPECT_EQ(points.back(), tilted.point_at(-3));
  // every chord's midpoint lies within the deviation of the true curve
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // The points are evenly spaced in the parameter, so the middle of step i sits at i + 0.5
    // steps. There the curve is farthest from the chord's midpoint direction-wise, which makes the
    // comparison a fair measure of the deviation.
    const double t = 1 - 4 * ((i + 0.5) / (points.size() - 1));
    const Point on = tilted.point_at(t);
    const Point m{(points[i].x + points[i + 1].x) / 2, (points[i].y + points[i + 1].y) / 2};
    EXPECT_LT(distance(on, m), 0.01);
  }
  // the rotation turns the ellipse's own x axis
  const EllipticalArc quarter = *EllipticalArc::create(0, 0, 2, 1, kPi / 2, 0, kPi);
  EXPECT_NEAR(quarter.point_at(0).y, 2, 1e-15);

  EXPECT_EQ(circle.tessellate(0).error().text(), "invalid argument: maxDeviation must be > 0, got 0.0");
  // Only the start of the message is compared, which leaves the computed segment count free. The
  // message field lacks the "invalid argument: " prefix that text() adds.
  EXPECT_EQ(circle.tessellate(1e-16).error().message.substr(0, 23), "an arc tessellation of ");
}

TEST(FlattenCubicBezier, FlatCurvesAppendNothing) {
  std::vector<Point> out;
  ASSERT_TRUE(flatten_cubic_bezier({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.01, 0, out).has_value());
  // Start and end coincide here, so the chord has no direction to measure from; the control points
  // are only 0.005 away and the curve still counts as flat.
  ASSERT_TRUE(flatten_cubic_bezier({{0, 0}, {0.005, 0}, {0, 0.005}, {0, 0}}, 0.01, 0, out).has_value());
  EXPECT_TRUE(out.empty());
}

TEST(FlattenCubicBezier, PointsRunAlongTheCurveWithinTheTolerance) {
  std::mt19937 rng(7);
  // Arches over the chord (control points above it, between its ends): the
  // flatness test then bounds the distance to each chord segment itself.
  std::uniform_real_distribution<double> along(0, 100), height(0, 60);
  for (int round = 0; round < 200; ++round) {
    const CubicBezier c{{0, 0}, {along(rng), height(rng)}, {along(rng), height(rng)}, {100, 0}};
    // The function appends interior points only, so the caller supplies both end points around the
    // call.
    std::vector<Point> out{c.p0};
    ASSERT_TRUE(flatten_cubic_bezier(c, 0.05, 0, out).has_value());
    out.push_back(c.p3);
    // Dense samples of the curve must each lie near the polyline.
    for (int s = 0; s <= 200; ++s) {
      const double t = s / 200.0, u = 1 - t;
      const Point q{u * u * u * c.p0.x + 3 * u * u * t * c.p1.x + 3 * u * t * t * c.p2.x + t * t * t * c.p3.x,
                    u * u * u * c.p0.y + 3 * u * u * t * c.p1.y + 3 * u * t * t * c.p2.y + t * t * t * c.p3.y};
      double best = INFINITY;
      for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        const Point a = out[i], b = out[i + 1];
        const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
        // Clamping k to 0..1 measures to the segment, not its infinite line; a zero-length piece
        // falls back to its start point and avoids dividing by zero.
        const double k = len2 > 0 ? std::clamp(((q.x - a.x) * ex + (q.y - a.y) * ey) / len2, 0.0, 1.0) : 0;
        best = std::min(best, distance(q, {a.x + k * ex, a.y + k * ey}));
      }
      ASSERT_LT(best, 0.05) << "round " << round << " t " << t;
    }
  }
}

TEST(FlattenCubicBezier, ZeroToleranceRunsOutOfDepth) {
  std::vector<Point> out;
  // A bent curve cannot meet a tolerance of zero, so subdivision has to stop at its limit and
  // return an error.
  const auto r = flatten_cubic_bezier({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 0, 0, out);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text(),
            "invalid argument: a Bézier tessellation within 0.0 exceeds the limit of 16777216 segments");
}

}  // namespace
}  // namespace kolvo::geometry
