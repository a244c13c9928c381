/*
 * Builds rings from vertices and optional arc edges, then checks what they refuse, measure,
 * reverse and cache. The ring factories hand back a result, so tests that expect a ring unwrap it
 * through must(), while the refusal tests compare the whole error text. Measures are held against
 * values known in closed form, for straight rings, arc rings and rings that enclose nothing.
 * Bounds, segments and a set's grid are computed on first use, and the cache tests pin what a
 * clone carries over and what threads racing for that first use see.
 */
#include "geometry/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "geometry/box_grid.h"
#include "geometry/fitted_path.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "geometry/stroke.h"

namespace kolvo::geometry {
namespace polygon_test {

constexpr double kPi = 3.14159265358979323846;

// EXPECT is used because gtest's ASSERT macros need a function returning void. A failure is
// therefore recorded with the error text and the code still goes on to value(), so this is only
// for input that must succeed.
Polygon must(GeometryResult<Polygon> r) {
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return std::move(r).value();
}

TEST(PolygonConstruction, FailuresNameTheArgumentInTheirMessages) {
  struct Case {
    GeometryResult<Polygon> result;
    const char* text;
  };
  // The messages also fix the order of the checks: one vertex with three arc entries breaks both
  // the minimum and the size match, and the vertex count is what gets reported.
  Case cases[] = {
      {Polygon::create({{0, 0}}), "invalid argument: Polygon requires at least 2 vertices, got 1"},
      {Polygon::with_arcs({{0, 0}, {1, 0}, {1, 1}}, {EdgeArc{}, EdgeArc{}}),
       "invalid argument: edgeArcs size (2) must match vertices size (3)"},
      {Polygon::with_arcs({{0, 0}}, {EdgeArc{}, EdgeArc{}, EdgeArc{}}),
       "invalid argument: Polygon requires at least 2 vertices, got 1"},
      {Polygon::rect(0, 0, 0, 5), "invalid argument: width must be > 0, got 0.0"},
      {Polygon::rect(0, 0, 1, -0.25), "invalid argument: height must be > 0, got -0.25"},
      {Polygon::circle(0, 0, 1e-5 * -1), "invalid argument: radius must be > 0, got -1e-5"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result.has_value()) << c.text;
    EXPECT_EQ(c.result.error().kind, GeometryErrorKind::InvalidArgument);
    EXPECT_EQ(c.result.error().text(), c.text);
  }
  auto bad_rect = Rect::create(1, 0, 0, 0);
  ASSERT_FALSE(bad_rect);
  EXPECT_EQ(bad_rect.error().text(), "invalid argument: minX (1.0) must be <= maxX (0.0)");
  auto bad_y = Rect::create(0, 2, 0, 1.5);
  ASSERT_FALSE(bad_y);
  EXPECT_EQ(bad_y.error().text(), "invalid argument: minY (2.0) must be <= maxY (1.5)");
  // Only a minimum above its maximum is refused; a box of zero width and height is valid.
  EXPECT_TRUE(Rect::create(0, 0, 0, 0));
  EXPECT_TRUE(Rect::create(std::nan(""), 0, 0, 0));  // plain comparisons let NaN through
}

// A NaN or infinite number never reaches a ring or a result: each operation
// names the argument that carried it.
TEST(NonFiniteInput, IsRefusedWithTheArgumentsName) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const PolygonSet square = PolygonSet::create({must(Polygon::rect(0, 0, 10, 10))});
  const std::vector<Point> line{{0, 0}, {10, 0}};
  // Generic because the operations below return results of different types. An input that is
  // wrongly accepted yields "success", so it shows up as a text mismatch and error() is never read
  // on a result that holds a value.
  auto error_of = [](const auto& result) { return result.has_value() ? std::string("success") : result.error().text(); };
  struct Case {
    std::string got;
    const char* text;
  };
  // Making the arc entry does not fail; with_arcs refuses it once the entry joins a ring.
  const EdgeArc arc_about_nan = EdgeArc::arc({nan, 0}, false);
  // Sizes are tested for being positive before being finite: a NaN width reports "must be > 0",
  // while an infinite height passes that test and reports "must be finite". Finite arguments can
  // still overflow together: 1e308 + 1e308 exceeds the largest double, so the far corner is
  // checked as well.
  const Case cases[] = {
      {error_of(Polygon::create({{0, 0}, {nan, 1}, {0, 1}})), "invalid argument: vertex 1 must be finite, got (NaN, 1.0)"},
      {error_of(Polygon::create({{0, 0}, {1, 0}, {1, -inf}})), "invalid argument: vertex 2 must be finite, got (1.0, -inf)"},
      {error_of(Polygon::with_arcs({{inf, 0}, {1, 0}}, {EdgeArc::straight(), EdgeArc::straight()})),
       "invalid argument: vertex 0 must be finite, got (inf, 0.0)"},
      {error_of(Polygon::with_arcs({{0, 0}, {1, 0}}, {EdgeArc::straight(), arc_about_nan})),
       "invalid argument: edgeArcs entry 1 centre must be finite, got (NaN, 0.0)"},
      {error_of(Polygon::rect(nan, 0, 1, 1)), "invalid argument: x must be finite, got NaN"},
      {error_of(Polygon::rect(0, 0, nan, 1)), "invalid argument: width must be > 0, got NaN"},
      {error_of(Polygon::rect(0, 0, 1, inf)), "invalid argument: height must be finite, got inf"},
      {error_of(Polygon::rect(1e308, 0, 1e308, 1)), "invalid argument: the far corner must be finite, got (inf, 1.0)"},
      {error_of(Polygon::circle(0, -inf, 1)), "invalid argument: cy must be finite, got -inf"},
      {error_of(Polygon::circle(0, 0, nan)), "invalid argument: radius must be > 0, got NaN"},
      {error_of(offset_polygon_set(square, nan, OffsetOptions{})), "invalid argument: distance must be finite, got NaN"},
      {error_of(offset_polygon_set(square, inf, OffsetOptions{})), "invalid argument: distance must be finite, got inf"},
      {error_of(offset_polygon_set_checked(square, -inf, OffsetOptions{})),
       "invalid argument: distance must be finite, got -inf"},
      {error_of(stroke_polyline(line, nan)), "invalid argument: halfWidth must be finite, got NaN"},
      {error_of(stroke_polyline(line, inf)), "invalid argument: halfWidth must be finite, got inf"},
      {error_of(stroke_polyline({{0, 0}, {nan, 0}}, 1)), "invalid argument: point 1 must be finite, got (NaN, 0.0)"},
      {error_of(fit_path(line, nan, false)), "invalid argument: tolerance must be > 0, got NaN"},
      {error_of(fit_path(line, inf, false)), "invalid argument: tolerance must be finite, got inf"},
      {error_of(fit_path({{0, 0}, {0, inf}}, 0.1, false)), "invalid argument: point 1 must be finite, got (0.0, inf)"},
      {error_of(fit_polygon({{0, 0}, {1, 0}, {nan, 1}}, 0.1)), "invalid argument: point 2 must be finite, got (NaN, 1.0)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.text);
}

TEST(PolygonConstruction, ArcListsAreKeptOnlyWhenTheyCarryArcsOrChords) {
  EdgeArc straight;
  // The kind alone decides what an entry is. This one has a centre and a direction flag like an
  // arc, yet counts as a chord.
  EdgeArc chord{{0, 0}, true, EdgeArcKind::Chord};
  Polygon plain = must(Polygon::with_arcs({{0, 0}, {1, 0}, {0, 1}}, {straight, straight, straight}));
  EXPECT_TRUE(plain.edge_arcs().empty());
  EXPECT_FALSE(plain.has_arcs());
  EXPECT_FALSE(plain.has_chords());

  Polygon chords = must(Polygon::with_arcs({{0, 0}, {1, 0}, {0, 1}}, {straight, chord, straight}));
  EXPECT_EQ(chords.edge_arcs().size(), 3u);
  EXPECT_FALSE(chords.has_arcs());
  EXPECT_TRUE(chords.has_chords());
  // Chords alone give no segments, and the area comes from the straight triangle: 1 * 1 / 2 = 0.5.
  EXPECT_TRUE(chords.segments().empty());
  EXPECT_DOUBLE_EQ(chords.signed_area(), 0.5);

  // An empty list means every edge is straight.
  Polygon bare = must(Polygon::with_arcs({{0, 0}, {1, 0}, {0, 1}}, {}));
  EXPECT_TRUE(bare.edge_arcs().empty());
  // Equality holds because the all-straight list was dropped when the ring was built, leaving both
  // rings with an empty list.
  EXPECT_EQ(bare, plain);

  // Two vertices are enough to build a ring; out and back along one line encloses nothing.
  Polygon two = must(Polygon::create({{0, 0}, {1, 1}}));
  EXPECT_EQ(two.signed_area(), 0.0);
}

TEST(PolygonMeasures, RectangleAndCircle) {
  Polygon r = must(Polygon::rect(0, 0, 2, 3));
  EXPECT_EQ(r.signed_area(), 6.0);
  EXPECT_EQ(r.bounds(), (Rect{0, 0, 2, 3}));
  auto c = r.centroid();
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, (Point{1.0, 1.5}));

  Polygon circle = must(Polygon::circle(0, 0, 1));
  EXPECT_TRUE(circle.has_arcs());
  // The four vertices alone span a square of area 2, so reaching pi shows that the bulges of the
  // quarter arcs are counted.
  EXPECT_NEAR(circle.signed_area(), kPi, 1e-12);
  EXPECT_NEAR(circle.bounds().min_x, -1, 1e-12);
  EXPECT_NEAR(circle.bounds().min_y, -1, 1e-12);
  EXPECT_NEAR(circle.bounds().max_x, 1, 1e-12);
  EXPECT_NEAR(circle.bounds().max_y, 1, 1e-12);
  ASSERT_EQ(circle.segments().size(), 4u);
  EXPECT_NEAR(circle.segments()[0].sweep, kPi / 2, 1e-12);
}

// A ring of 1e-17 mm² far from the origin (a clip result's nanometre
// triangle at 2000 mm) keeps its orientation and its area; an arc ring there
// keeps its area too.
TEST(PolygonMeasures, TinyRingFarFromTheOriginKeepsItsOrientation) {
  // The ring is about 6.7e-9 wide and 3.3e-9 high, an area near 1.1e-17. Products of the raw
  // coordinates are about 4e6, where neighbouring doubles lie some 5e-10 apart, so summing them
  // directly would lose both size and sign. Differences between nearby coordinates keep them.
  const Polygon tiny = must(Polygon::create({{-1999.9999999933334, 2000}, {-1999.9999999966667, 2000.0000000033333},
                                             {-2000, 2000}}));
  EXPECT_NEAR(tiny.signed_area(), 0.5 * (2000 - 1999.9999999933334) * (2000.0000000033333 - 2000), 1e-25);
  // The same three vertices in the opposite order must give a negative area.
  EXPECT_LT(must(Polygon::create({{-2000, 2000}, {-1999.9999999966667, 2000.0000000033333}, {-1999.9999999933334, 2000}}))
                .signed_area(),
            0.0);
  // Here coordinate products reach 1.6e13, with doubles about 0.002 apart, against an area of only
  // 3.1e-6.
  EXPECT_NEAR(must(Polygon::circle(4e6, 4e6, 1e-3)).signed_area(), kPi * 1e-6, 1e-11);
}

TEST(PolygonMeasures, TwoVertexFullCircleHasAreaBoundsAndCentroid) {
  // Offsetting and fitting produce this ring: the vertex ring alone encloses nothing.
  EdgeArc ccw = EdgeArc::arc({3, 4}, false);
  // Both arcs turn about (3, 4) with radius 1: the first goes over the top from angle 0 to pi, the
  // second back underneath. Both vertices have y = 4, so the bounds 3 and 5 can come only from the
  // arcs.
  Polygon p = must(Polygon::with_arcs({{4, 4}, {2, 4}}, {ccw, ccw}));
  EXPECT_NEAR(p.signed_area(), kPi, 1e-12);
  EXPECT_NEAR(p.bounds().min_y, 3, 1e-12);
  EXPECT_NEAR(p.bounds().max_y, 5, 1e-12);
  auto c = p.centroid();
  ASSERT_TRUE(c) << c.error().text();
  EXPECT_NEAR(c->x, 3, 1e-12);
  EXPECT_NEAR(c->y, 4, 1e-12);
  // Clockwise it is the same disc with negative area; the centroid stays the centre.
  auto rc = p.reversed().centroid();
  ASSERT_TRUE(rc);
  EXPECT_NEAR(rc->x, 3, 1e-12);
  EXPECT_NEAR(rc->y, 4, 1e-12);
}

TEST(PolygonMeasures, DegenerateArcEntriesAreLines) {
  // centre on the start vertex, then a zero-length arc edge
  Polygon p = must(Polygon::with_arcs({{0, 0}, {1, 0}, {1, 0}, {0, 1}},
                                      {EdgeArc::arc({0, 0}, false), EdgeArc::arc({5, 5}, false), EdgeArc{},
                                       EdgeArc{}}));
  ASSERT_EQ(p.segments().size(), 4u);
  // Edge 0 would have radius zero, as its centre is its start. Edge 1 starts and ends at (1, 0);
  // taken as an arc its equal angles would mean a full turn, so it has to become a line.
  EXPECT_FALSE(p.segments()[0].is_arc());
  EXPECT_FALSE(p.segments()[1].is_arc());
  EXPECT_DOUBLE_EQ(p.signed_area(), 0.5);
}

TEST(PolygonMeasures, ArcBoxTakesAnExtremeWithinTheTolerance) {
  EXPECT_EQ(arc_box({0, 0}, 1, 0, kPi / 2 - 5e-10).max_y, 1.0);
  // Stopping 1e-6 short of the top leaves a height of about 1 - 5e-13, which a double still tells
  // apart from 1, so the extreme must not be taken.
  EXPECT_LT(arc_box({0, 0}, 1, 0, kPi / 2 - 1e-6).max_y, 1.0);
  // clockwise from the top through the right extreme
  Rect cw = arc_box({0, 0}, 2, kPi / 2, -kPi);
  // The half turn starts and ends at x = 0, so 2 comes from passing angle 0. The left extreme is
  // not on the path, which keeps min_x at 0.
  EXPECT_EQ(cw.max_x, 2.0);
  EXPECT_NEAR(cw.min_x, 0, 1e-12);
}

TEST(PolygonMeasures, SweepsAreNeverZero) {
  // Equal start and end angles mean a full turn, signed by direction. Otherwise the sweep goes the
  // way asked, even if longer: clockwise from 0 to pi/2 is -3/2 pi.
  EXPECT_EQ(arc_sweep(1.0, 1.0, false), kTwoPi);
  EXPECT_EQ(arc_sweep(1.0, 1.0, true), -kTwoPi);
  EXPECT_NEAR(arc_sweep(0, kPi / 2, true), -1.5 * kPi, 1e-12);
  EXPECT_NEAR(arc_sweep(kPi / 2, 0, true), -kPi / 2, 1e-12);
}

TEST(PolygonMeasures, BoundsMinimumAndMaximumPropagateNaN) {
  const double nan = std::nan("");
  // Both argument orders are tried, since a plain comparison such as a < b ? a : b lets NaN
  // through in one order only.
  EXPECT_TRUE(std::isnan(ieee_min(0.0, nan)));
  EXPECT_TRUE(std::isnan(ieee_min(nan, 0.0)));
  EXPECT_TRUE(std::isnan(ieee_max(1.0, nan)));
  EXPECT_TRUE(std::isnan(ieee_max(nan, 1.0)));
  EXPECT_EQ(ieee_min(-0.0, 0.0), 0.0);
  // Equality cannot tell -0.0 from 0.0, so the sign bit is read: the minimum is -0.0 and the
  // maximum 0.0.
  EXPECT_TRUE(std::signbit(ieee_min(0.0, -0.0)));
  EXPECT_FALSE(std::signbit(ieee_max(-0.0, 0.0)));
}

TEST(PolygonCentroid, DegenerateRingFails) {
  // Three points on one line give zero area, which the centroid formula would divide by.
  Polygon p = must(Polygon::create({{0, 0}, {1, 1}, {2, 2}}));
  auto c = p.centroid();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, GeometryErrorKind::DegenerateInput);
  EXPECT_EQ(c.error().text(), "degenerate input: centroid is undefined for a degenerate polygon with zero area");
}

TEST(PolygonReversal, InvertsDirectionsAndRoundTrips) {
  Polygon circle = must(Polygon::circle(0, 0, 1));
  Polygon r = circle.reversed();
  EXPECT_NEAR(r.signed_area(), -kPi, 1e-12);
  for (const EdgeArc& a : r.edge_arcs()) EXPECT_TRUE(a.clockwise);
  EXPECT_EQ(r.vertices().front(), (Point{0, -1}));
  // Compared exactly, not within a tolerance: reversing twice has to restore the same vertices,
  // centres and directions.
  EXPECT_EQ(r.reversed(), circle);

  // Mixed ring: the arc of old edge 1 becomes new edge 1 of the reversed ring
  // (n = 3: new edge k is old edge (1 - k) mod 3).
  Polygon mixed = must(Polygon::with_arcs({{0, 0}, {2, 0}, {1, 2}},
                                          {EdgeArc{}, EdgeArc::arc({0.5, 0.5}, false), EdgeArc{}}));
  Polygon m = mixed.reversed();
  EXPECT_EQ(m.vertices(), (std::vector<Point>{{1, 2}, {2, 0}, {0, 0}}));
  ASSERT_EQ(m.edge_arcs().size(), 3u);
  // With k = 0 the old edge is 1, from (2, 0) to (1, 2); it now runs from (1, 2) to (2, 0), so its
  // direction flag flips.
  EXPECT_TRUE(m.edge_arcs()[0].is_arc());
  EXPECT_TRUE(m.edge_arcs()[0].clockwise);
  EXPECT_NEAR(m.signed_area(), -mixed.signed_area(), 1e-12);
  EXPECT_TRUE(must(Polygon::create({{0, 0}, {1, 0}, {0, 1}})).reversed().edge_arcs().empty());
}

TEST(PolygonCaches, CopiesKeepWhatWasComputed) {
  Polygon p = must(Polygon::rect(0, 0, 1, 1));
  Polygon early = p.clone();
  // Cloning does not itself compute anything; a copy taken before the first measurement starts
  // with an empty cache and fills its own later.
  EXPECT_FALSE(early.is_cache_filled());
  (void)p.bounds();
  Polygon late = p.clone();
  EXPECT_TRUE(late.is_cache_filled());
  EXPECT_EQ(early.signed_area(), 1.0);

  PolygonSet set({p.clone(), must(Polygon::rect(5, 5, 1, 1))});
  PolygonSet before = set.clone();
  EXPECT_EQ(set.bounds(), (Rect{0, 0, 6, 6}));
  PolygonSet after = set.clone();
  EXPECT_FALSE(before.is_bounds_computed());
  EXPECT_TRUE(after.is_bounds_computed());
  // An empty set gives a zero box at the origin.
  EXPECT_EQ(PolygonSet().bounds(), (Rect{0, 0, 0, 0}));

  EXPECT_FALSE(set.is_grid_built());
  const BoxGrid& grid = set.grid();
  EXPECT_EQ(grid.boxes.size(), 2u);
  PolygonSet with_grid = set.clone();
  EXPECT_TRUE(with_grid.is_grid_built());
  EXPECT_EQ(with_grid.grid().cells, grid.cells);
  EXPECT_FALSE(before.is_grid_built());
}

TEST(PolygonCaches, ConcurrentFirstReadersSeeOneValue) {
  // The circle is left unmeasured so that the threads compete for the first computation. Equal
  // data pointers show that all of them got the one stored array, not equal copies.
  Polygon circle = must(Polygon::circle(1, 2, 3));
  std::vector<const EdgeSegment*> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value, and each thread writes only its own element of a vector
    // sized beforehand, so the writes need no lock; the joins come before any read.
    threads.emplace_back([&, i] { seen[i] = circle.segments().data(); });
  }
  for (auto& t : threads) t.join();
  for (const EdgeSegment* s : seen) EXPECT_EQ(s, circle.segments().data());
  EXPECT_NEAR(circle.signed_area(), 9 * kPi, 1e-9);
}

TEST(PolygonsArea, HolesSubtract) {
  Polygon outer = must(Polygon::rect(0, 0, 5, 2));
  Polygon hole = must(Polygon::rect(1, 0.5, 2, 2)).reversed();
  // The result is the plain sum of signed areas, 10 - 4 = 6. The hole reaches y = 2.5, above the
  // outer ring's top at 2, and is still subtracted in full.
  EXPECT_DOUBLE_EQ(polygons_area({outer, hole}), 6.0);
  EXPECT_EQ(polygons_area({}), 0.0);
}

TEST(PointText, MessageForm) {
  // Whole numbers keep a trailing ".0", the form the error messages above rely on.
  EXPECT_EQ(to_string(Point{1, -2.5}), "(1.0, -2.5)");
  EXPECT_EQ(to_string(Point{std::nan(""), 1e-5}), "(NaN, 1e-5)");
}

}  // namespace
}  // namespace kolvo::geometry
