/*
 * Checks the steps that turn flat polygons into the triangles of a solid: cleaning rings, sorting
 * them into regions with holes, triangulating caps, raising walls, welding vertices and placing
 * the result by a part's frame. Cap triangulations are cached across calls, so the tests that
 * count triangulations, entries or warnings clear the cache first. Triangulation counts are
 * compared with a value read beforehand rather than with a fixed number. Areas and facings are
 * read off the triangles' normals. The welding tests use welders of their own, because an answer
 * depends on the points asked for earlier.
 */
#include "assembly/solids/solid_faces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>
#include <memory>
#include <string>

#include "assembly/solids/tests/mesh_checks.h"
#include "base/log.h"
#include "tests/support/captured_log.h"

namespace kolvo::assembly {
namespace solid_faces_test {

using geometry::Point;
using testing::rect;
using testing::ring;

// normal_of is the unnormalised cross product, as long as twice the triangle's area, hence the
// half. The length has no sign, so triangles facing opposite ways add up instead of cancelling,
// and overlapping ones count twice.
double cap_area(const std::vector<PlainTriangle>& triangles) {
  double sum = 0;
  for (const PlainTriangle& t : triangles) sum += 0.5 * formats::length(testing::normal_of(t.a, t.b, t.c));
  return sum;
}

// The two caps differ in height and facing but share one outline, so the second call must find the
// first one's triangulation. Neither height nor facing may therefore be part of what the cache
// looks up by.
TEST(CapFaces, SquareGivesTwoTrianglesFacingEitherWayAndIsTriangulatedOnce) {
  clear_triangulation_cache();
  const std::vector<geometry::Polygon> square{rect(0, 0, 10, 10)};
  std::vector<PlainTriangle> up, down;
  const std::uint64_t before = triangulation_cache_stats().triangulations;
  ASSERT_TRUE(add_cap_faces(up, square, 0.0, false));
  ASSERT_TRUE(add_cap_faces(down, square, 6.0, true));
  ASSERT_EQ(up.size(), 2u);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_EQ(triangulation_cache_stats().triangulations, before + 1) << "the cap at 6 comes from the cache";
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_GT(testing::normal_of(up[i].a, up[i].b, up[i].c).z, 0);
    EXPECT_EQ(up[i].a.z, 0.0);
    // Facing down: the second and third corner swapped, at the new height.
    EXPECT_EQ((Point3{down[i].a.x, down[i].a.y, 0}), up[i].a);
    // Swapping two corners turns the winding and so the normal. The first corner stays, which lets
    // the two lists be compared triangle by triangle with z set to 0.
    EXPECT_EQ((Point3{down[i].b.x, down[i].b.y, 0}), up[i].c);
    EXPECT_EQ((Point3{down[i].c.x, down[i].c.y, 0}), up[i].b);
    EXPECT_EQ(down[i].a.z, 6.0);
  }
  EXPECT_DOUBLE_EQ(cap_area(up), 100.0);
}

// Each case gives its input rings and the number of holes expected in each resulting region, so
// the length of that list is also the expected number of regions.
TEST(SplitRegions, HolesNestingAndSmallRings) {
  struct Case {
    std::string what;
    std::vector<geometry::Polygon> polygons;
    std::vector<std::size_t> holes_per_region;
  };
  // Nesting alternates: in the three squares the 20 wide one is a hole of the 30 wide one, and the
  // 10 wide one inside that hole is solid again. That makes two regions with 1 and 0 holes, the
  // outermost first.
  const std::vector<Case> cases = {
      {"square with a clockwise hole", {rect(0, 0, 10, 10), rect(3, 3, 4, 4).reversed()}, {1}},
      {"square with a counter-clockwise hole", {rect(0, 0, 10, 10), rect(3, 3, 4, 4)}, {1}},
      {"a hole of area 0.05 is ignored", {rect(0, 0, 10, 10), rect(3, 3, 0.25, 0.2)}, {0}},
      {"an outer ring of area 0.05 is no region", {rect(0, 0, 0.25, 0.2)}, {}},
      {"three nested squares", {rect(0, 0, 30, 30), rect(5, 5, 20, 20), rect(10, 10, 10, 10)}, {1, 0}},
      // The small square's first vertex (10, 0) lies on the big one's edge.
      {"first vertex on a boundary is not nested", {rect(0, 0, 10, 10), ring({{10, 0}, {12, 0}, {12, 2}, {10, 2}})},
       {0, 0}},
  };
  for (const Case& c : cases) {
    auto regions = split_regions(c.polygons);
    ASSERT_TRUE(regions) << c.what;
    ASSERT_EQ(regions->size(), c.holes_per_region.size()) << c.what;
    for (std::size_t i = 0; i < regions->size(); ++i) {
      EXPECT_EQ((*regions)[i].holes.size(), c.holes_per_region[i]) << c.what << ", region " << i;
      // Outer rings come out counter-clockwise, which is what a positive shoelace area means.
      EXPECT_GT(geometry::shoelace_area((*regions)[i].outer), 0) << c.what;
    }
  }
}

TEST(CapFaces, AHoleOfEitherOrientationLeavesTheFacingAndAreaAlone) {
  for (bool reversed : {false, true}) {
    const geometry::Polygon hole = reversed ? rect(3, 3, 4, 4).reversed() : rect(3, 3, 4, 4);
    std::vector<PlainTriangle> out;
    ASSERT_TRUE(add_cap_faces(out, {rect(0, 0, 10, 10), hole}, 1.0, false));
    for (const PlainTriangle& t : out) EXPECT_GT(testing::normal_of(t.a, t.b, t.c).z, 0);
    // 10 × 10 less the 4 × 4 hole leaves 84. Since cap_area adds unsigned areas, a cap that
    // covered the hole as well would come out too large, whichever way its triangles faced.
    EXPECT_NEAR(cap_area(out), 84.0, 1e-5) << reversed;
  }
}

TEST(CleanRing, MergesNearPointsAndDropsNearlyStraightOnes) {
  // The two points 0.0001 apart become one at their midpoint, which is why y is 0.00005 and not
  // the value of either.
  EXPECT_EQ(clean_ring({{0, 0}, {10, 0}, {10, 0.0001}, {10, 10}, {0, 10}}),
            (std::vector<Point>{{0, 0}, {10, 0.00005}, {10, 10}, {0, 10}}));
  // Here the second point is far from its neighbours but only 0.00001 off the line between them,
  // so it is dropped and nothing else moves.
  EXPECT_EQ(clean_ring({{0, 0}, {5, 0.00001}, {10, 0}, {10, 10}, {0, 10}}),
            (std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  // A ring of two points comes back as it is. A caller has to check the size itself, as a result
  // of fewer than three points is not reported as a failure.
  EXPECT_EQ(clean_ring({{0, 0}, {1, 0}}), (std::vector<Point>{{0, 0}, {1, 0}}));
  // A sliver collapses below three points.
  EXPECT_LT(clean_ring({{0, 0}, {10, 0}, {5, 0.00001}}).size(), 3u);
}

TEST(TriangulationCache, The33rdRegionEvictsTheLeastRecentlyUsed) {
  clear_triangulation_cache();
  // Squares 100 apart share no coordinates along x, so each index is a region of its own in the
  // cache.
  auto square = [](int i) { return std::vector<geometry::Polygon>{rect(100.0 * i, 0, 10, 10)}; };
  std::vector<PlainTriangle> out;
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(add_cap_faces(out, square(i), 0, false));
  EXPECT_EQ(triangulation_cache_stats().entries, 32u);
  ASSERT_TRUE(add_cap_faces(out, square(0), 0, false));  // refreshes region 0: region 1 is now the oldest
  // Read after the refresh. From here region 32 costs one triangulation and pushes region 1 out,
  // region 0 costs none, and region 1 costs the second.
  const std::uint64_t before = triangulation_cache_stats().triangulations;
  ASSERT_TRUE(add_cap_faces(out, square(32), 0, false));
  EXPECT_EQ(triangulation_cache_stats().entries, 32u);
  ASSERT_TRUE(add_cap_faces(out, square(0), 0, false));
  EXPECT_EQ(triangulation_cache_stats().triangulations, before + 1) << "region 0 stayed";
  ASSERT_TRUE(add_cap_faces(out, square(1), 0, false));
  EXPECT_EQ(triangulation_cache_stats().triangulations, before + 2) << "region 1 was evicted";
}

// An outline that cannot be finished still makes the call succeed, with the triangles found so
// far. The warning belongs to the triangulation and not to the call, so the second cap, served
// from the cache, adds no line to the log.
TEST(CapFaces, AnUnfinishedRegionIsKeptAndWarnedOnceWithThePartAndBounds) {
  clear_triangulation_cache();
  test_support::CapturedLog log(log::LevelFilter::warn);
  // A ring that runs over itself: its lobes overlap, so no clipping finishes it.
  const geometry::Polygon knot = ring({{0, 0}, {20, 0}, {20, 20}, {5, 20}, {5, -10}, {15, -10}, {15, 10}, {0, 10}});
  std::vector<PlainTriangle> first, second;
  ASSERT_TRUE(add_cap_faces(first, {knot}, 0, false, "left side"));
  ASSERT_TRUE(add_cap_faces(second, {knot}, 6, false, "left side"));
  EXPECT_EQ(first.size(), second.size());
  const std::string logged = log.text();
  const std::string phrase = "could not be fully triangulated";
  const std::size_t at = logged.find(phrase);
  ASSERT_NE(at, std::string::npos) << logged;
  // Searching on from just behind the first hit finds any second warning.
  EXPECT_EQ(logged.find(phrase, at + 1), std::string::npos) << "once per cached entry: " << logged;
  // The bounds are the knot's own extremes: x runs from 0 to 20 and y from -10 to 20.
  EXPECT_NE(logged.find("left side over (0, -10) to (20, 20)"), std::string::npos) << logged;
}

// Walls are built for the closed ring, the edge from the last point back to the first included: 4
// edges with 2 triangles each give 8.
TEST(WallFaces, TwoTrianglesPerEdgeFacingAwayFromACounterClockwiseInside) {
  std::vector<PlainTriangle> out;
  add_wall_faces(out, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 3);
  ASSERT_EQ(out.size(), 8u);
  // The first edge runs along y = 0: its walls face −y.
  EXPECT_LT(testing::normal_of(out[0].a, out[0].b, out[0].c).y, 0);
  EXPECT_LT(testing::normal_of(out[1].a, out[1].b, out[1].c).y, 0);
  out.clear();
  // A single point is closed onto itself, giving one edge of no length and two triangles without
  // area. They are written all the same, so callers must expect zero normals. Only an empty ring
  // gives nothing.
  add_wall_faces(out, {{1, 1}}, 0, 3);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(formats::length(testing::normal_of(out[0].a, out[0].b, out[0].c)), 0.0);
  out.clear();
  add_wall_faces(out, {}, 0, 3);
  EXPECT_TRUE(out.empty());
}

// The order of the calls matters. 0.0001 welds to the origin and is not stored; 0.0002 is exactly
// one tolerance away and becomes a stored point. The repeated 0.0001 now has two stored points
// equally near, and the remembered answer keeps it at the origin.
TEST(WeldVertex, WeldsStrictlyBelowTheToleranceAndRemembersAnswers) {
  VertexWelder welder(0.0002);
  EXPECT_EQ(weld_vertex(welder, {0, 0, 0}), (Point3{0, 0, 0}));
  EXPECT_EQ(weld_vertex(welder, {0.0001, 0, 0}), (Point3{0, 0, 0}));
  EXPECT_EQ(weld_vertex(welder, {0.0002, 0, 0}), (Point3{0.0002, 0, 0}));
  EXPECT_EQ(weld_vertex(welder, {0.0001, 0, 0}), (Point3{0, 0, 0})) << "the first answer, without a search";
  // Across a cell boundary: -0.00005 lies in cell -1, 0.00005 in cell 0.
  VertexWelder across(0.0002);
  EXPECT_EQ(weld_vertex(across, {-0.00005, 0, 0}), (Point3{-0.00005, 0, 0}));
  EXPECT_EQ(weld_vertex(across, {0.00005, 0, 0}), (Point3{-0.00005, 0, 0}));
}

// The welder against the search it stands for, written plainly: the stored
// point closer than the tolerance whose cell comes first among the 27 cells
// around the point's (x offset slowest), the first stored within a cell.
// Clusters of points a few tolerances apart, some straddling the welder's
// coarse cells (4096 tolerances) and its fine ones, some far from the origin.
TEST(WeldVertex, AgreesWithThePlainSearchOfTheTwentySevenCells) {
  const double tol = 0.0002;
  // floor and not a plain cast, which rounds towards zero and would put -0.00005 into cell 0
  // beside 0.00005.
  const auto cell = [tol](double v) { return static_cast<std::int64_t>(std::floor(v / tol)); };
  // A fixed seed and plain wrapping 64-bit arithmetic give the same points on every run, so a
  // reported round and point can be reproduced.
  std::uint64_t state = 7;
  const auto random = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits, as many as a double holds exactly, and the division by 2^53 brings
    // them into the range from 0 up to but not including 1.
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int round = 0; round < 40; ++round) {
    VertexWelder welder(tol);
    std::vector<Point3> stored;
    // Every fourth round centres x on a multiple of 0.8192, which is 4096 × 0.0002, so its points
    // fall on both sides of a coarse cell's border. The other rounds start anywhere below 1000.
    const double base = round % 4 == 0 ? 0.8192 * (1 + round) : 1000.0 * random();
    for (int n = 0; n < 400; ++n) {
      const Point3 p{base + 4 * tol * random() - 2 * tol, base / 2 + 3 * tol * random(), 6 * tol * random()};
      std::optional<std::size_t> best;
      // One past the last cell number, 26, so the first match always wins.
      int best_cell = 27;
      for (std::size_t k = 0; k < stored.size(); ++k) {
        const Point3 d = stored[k] - p;
        if (!(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < tol)) continue;
        const std::int64_t dx = cell(stored[k].x) - cell(p.x), dy = cell(stored[k].y) - cell(p.y),
                           dz = cell(stored[k].z) - cell(p.z);
        // Points closer than the tolerance lie in neighbouring cells except for rounding in the
        // division. The check keeps the number below within 0 to 26.
        if (std::abs(dx) > 1 || std::abs(dy) > 1 || std::abs(dz) > 1) continue;
        // The point's own cell, with all offsets 0, has number 13. The strict comparison after it
        // leaves the earlier stored point in place when two share a cell.
        const int v = static_cast<int>((dx + 1) * 9 + (dy + 1) * 3 + (dz + 1));
        if (v < best_cell) {
          best_cell = v;
          best = k;
        }
      }
      const Point3 expected = best ? stored[*best] : p;
      // Only a point that found no match is stored. Storing welded points too would offer later
      // points targets the welder does not have.
      if (!best) stored.push_back(p);
      ASSERT_EQ(welder.weld(p), expected) << "round " << round << ", point " << n;
    }
  }
}

// With u turned round and the origin at x = 5, the corner (1, 0, 0) lands at (4, 0, 0). Such a
// frame reverses the winding, so the second and third corners are swapped to keep the facing
// outward. The part number is set to the one passed in and the engraved flag is carried over.
TEST(PlaceSolidTriangles, AMirroringFrameWritesACB) {
  part::PlacedPart part = part::PlacedPart::make("p", testing::board("p", 10, 10, 3), {});
  part.frame.origin = {5, 0, 0};
  part.frame.u = {-1, 0, 0};  // determinant -1
  const std::vector<SolidTriangle> panel = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, false},
                                            {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, 0, true}};
  const std::vector<SolidTriangle> placed = place_solid_triangles(part, 7, panel);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0], (SolidTriangle{{5, 0, 0}, {5, 1, 0}, {4, 0, 0}, 7, false}));
  EXPECT_EQ(placed[1], (SolidTriangle{{5, 0, 1}, {4, 0, 1}, {5, 1, 1}, 7, true}));
  // With u restored the frame no longer mirrors, and the corners keep their order.
  part.frame.u = {1, 0, 0};
  EXPECT_EQ(place_solid_triangles(part, 0, panel)[0], (SolidTriangle{{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, 0, false}));
}

// The projections are 3, 1, 1 and 2. Points 1 and 2 tie in spite of their different y and must
// stay in their given order. Only the numbers are rearranged, never the points.
TEST(SortPointsAlong, OrdersByProjectionKeepingTies) {
  const std::vector<Point3> points = {{3, 0, 0}, {1, 5, 0}, {1, -5, 0}, {2, 0, 0}};
  std::vector<std::uint32_t> numbers = {0, 1, 2, 3};
  sort_points_along(numbers, points, {0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3, 0}));
}

// The chord count grows with the radius. At 2e7 it passes the limit and the call fails with a
// message, instead of returning a coarser outline.
TEST(FlattenPolygons, ArcsBecomeChordsAndTheLimitFails) {
  auto flat = flatten_polygons({testing::circle(0, 0, 10)});
  ASSERT_TRUE(flat);
  EXPECT_FALSE(flat->polygons()[0].has_arcs());
  EXPECT_GT(flat->polygons()[0].size(), 100u);
  auto huge = flatten_polygons({testing::circle(0, 0, 2e7)});
  ASSERT_FALSE(huge);
  EXPECT_NE(huge.error().message.find("segments exceeds the limit of"), std::string::npos) << huge.error().message;
}

}  // namespace
}  // namespace kolvo::assembly
