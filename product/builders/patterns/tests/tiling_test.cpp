/*
 * Checks the periodic tilings behind the patterns and the small geometry and number helpers they
 * rest on. A name maps to a pattern code, vent_tiling returns a shared tiling for codes that have
 * one and null for the others, and build_tiling normalises raw tiles into rings around their own
 * centre. A period is spanned by the vectors a and b, and the tile areas must add up to its area.
 * Inradii matter throughout, because a tile closes once the inset reaches its inradius.
 */
#include "product/builders/patterns/tiling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "geometry/measures.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "product/builders/patterns/tile_pattern.h"

namespace kolvo::product {
namespace tiling_test {

using geometry::Point;
using Ring = std::vector<Point>;

// Requires a left turn at each corner, with indices wrapping past the end. The threshold sits just
// above zero, so a repeated vertex or one in the middle of a straight edge fails too.
bool is_convex_counter_clockwise(const Ring& ring) {
  const std::size_t n = ring.size();
  if (n < 3) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const Point e0 = ring[(i + 1) % n] - ring[i];
    const Point e1 = ring[(i + 2) % n] - ring[(i + 1) % n];
    if (geometry::cross(e0, e1) <= 1e-12) return false;
  }
  return true;
}

// Matching is by exact spelling: case, a stray space or a missing plural all lead to code 0. A
// caller therefore can't tell a misspelt name from a request for hexagons.
TEST(TilePatternName, NamesMapExactlyAndEverythingElseIsHexagons) {
  const struct {
    const char* name;
    TilePattern code;
  } cases[] = {
      {"cairo", 1},     {"triangles", 2},    {"squares", 3},       {"rhombille", 4},
      {"asanoha", 5},   {"kisrhombille", 6}, {"trihexagonal", 7},  {"octagons", 8},
      {"brick", 9},     {"basketweave", 10}, {"hex", 0},           {"hexagons", 0},
      {"", 0},          {"Brick", 0},        {"brick ", 0},        {" cairo", 0},
      {"SQUARES", 0},   {"octagon", 0},      {"basketweaves", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tile_pattern_from_name(c.name), c.code) << '"' << c.name << '"';
}

TEST(VentTiling, DirectPatternsAndUnknownCodesHaveNoTiling) {
  // Codes 0 to 3 are valid patterns drawn without a tiling, so null does not mean the code is
  // unknown. 11 is the first value past basketweave.
  for (int code : {0, 1, 2, 3, 11, 255}) {
    EXPECT_EQ(vent_tiling(static_cast<TilePattern>(code)), nullptr) << code;
  }
}

TEST(VentTiling, EachTilingFillsItsPeriodWithConvexCounterClockwiseTiles) {
  const double t = std::numbers::sqrt2 - 1;
  // The inradius is that of the smallest tile at scale 1. Where it is 1, no tile closes before the
  // principal ones; the trihexagonal triangles close at a third of the scale and the squares
  // between octagons at about 0.414 of it.
  const struct {
    TilePattern code;
    std::size_t tiles;
    double min_inradius;
  } cases[] = {
      {tile_pattern::kRhombille, 3, 1.0},    {tile_pattern::kAsanoha, 6, 1.0},
      {tile_pattern::kKisrhombille, 12, 1.0}, {tile_pattern::kTrihexagonal, 3, 1.0 / 3},
      {tile_pattern::kOctagons, 2, t},        {tile_pattern::kBrick, 1, 1.0},
      {tile_pattern::kBasketweave, 4, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    const Tiling* tiling = vent_tiling(c.code);
    ASSERT_NE(tiling, nullptr);
    ASSERT_EQ(tiling->tiles.size(), c.tiles);
    ASSERT_EQ(tiling->centres.size(), c.tiles);
    // With a on the x axis, the area of the parallelogram a, b reduces from a cross product to a.x
    // * b.y, which the next check uses.
    EXPECT_EQ(tiling->a.y, 0.0);
    EXPECT_DOUBLE_EQ(tiling->cell_area, tiling->a.x * tiling->b.y);
    double sum = 0;
    double farthest = 0;
    for (const Ring& tile : tiling->tiles) {
      EXPECT_TRUE(is_convex_counter_clockwise(tile));
      sum += geometry::shoelace_area(tile);
      Point mean;
      for (const Point& p : tile) {
        mean = mean + p;
        // Because rings are stored around their centre, distance from the origin is distance from
        // the tile centre. The largest one is the reach that max_radius must report.
        farthest = std::max(farthest, std::hypot(p.x, p.y));
      }
      // Tiles are stored relative to their vertex mean.
      EXPECT_NEAR(mean.x, 0, 1e-12);
      EXPECT_NEAR(mean.y, 0, 1e-12);
    }
    // Equal areas rule out a missing or doubled tile. The tolerance is relative, since the periods
    // differ in size.
    EXPECT_NEAR(sum, tiling->cell_area, 1e-9 * tiling->cell_area);
    EXPECT_DOUBLE_EQ(tiling->max_radius, farthest);
    // Reached from below by the bisection.
    EXPECT_LE(tiling->min_inradius, c.min_inradius);
    EXPECT_NEAR(tiling->min_inradius, c.min_inradius, 1e-9);
    // A scale s makes the principal tiles' inradius s: fully open with no
    // inset, closed once the inset reaches the largest inradius.
    EXPECT_NEAR(tiling_open_fraction(*tiling, 3.0, 0.0), 1.0, 1e-12);
    EXPECT_EQ(tiling_open_fraction(*tiling, 3.0, 3.0), 0.0);
  }
}

TEST(VentTiling, BrickLayout) {
  const Tiling* brick = vent_tiling(tile_pattern::kBrick);
  ASSERT_NE(brick, nullptr);
  // A second call must return the same object, not an equal copy.
  EXPECT_EQ(brick, vent_tiling(tile_pattern::kBrick));
  ASSERT_EQ(brick->centres.size(), 1u);
  EXPECT_EQ(brick->centres[0], (Point{2, 1}));
  EXPECT_EQ(brick->tiles[0], (Ring{{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}));
  EXPECT_EQ(brick->a, (Point{4, 0}));
  // The next row is shifted by 2, half the brick's length of 4, which gives the running bond.
  EXPECT_EQ(brick->b, (Point{2, 2}));
  EXPECT_EQ(brick->cell_area, 8.0);
  EXPECT_DOUBLE_EQ(brick->max_radius, std::sqrt(5.0));
  EXPECT_LT(brick->min_inradius, 1.0);
  EXPECT_GT(brick->min_inradius, 1.0 - 1e-8);  // the collapse test stops 5e-10 short

  EXPECT_DOUBLE_EQ(tiling_open_fraction(*brick, 1.0, 0.0), 1.0);
  // An inset of 0.5 takes 1 off both sides of the 4 by 2 brick: 3 * 1 / 8 = 0.375.
  EXPECT_DOUBLE_EQ(tiling_open_fraction(*brick, 1.0, 0.5), 0.375);
  // Past the collapse the fraction must stay 0. The plain product (4 - 2d) * (2 - 2d) turns
  // positive again for large d, as at 40, where it is -76 * -78.
  for (double inset : {1.0, 1.5, 40.0}) EXPECT_EQ(tiling_open_fraction(*brick, 1.0, inset), 0.0) << inset;
}

TEST(VentTiling, ConcurrentFirstCallsShareOneTiling) {
  // Under CTest every test runs in its own process, so these are the first
  // calls for the octagons.
  constexpr int kThreads = 8;
  // Sized before the threads start, so each thread writes a slot of its own and the vector never
  // reallocates; no lock is needed.
  std::vector<const Tiling*> seen(kThreads, nullptr);
  {
    // A std::jthread joins when destroyed, so the end of this block guarantees that all slots are
    // written before they are read.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // The index is captured by value because the loop goes on changing i while the thread runs.
      threads.emplace_back([&seen, i] { seen[i] = vent_tiling(tile_pattern::kOctagons); });
    }
  }
  for (const Tiling* t : seen) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, seen[0]);
    EXPECT_EQ(t->tiles.size(), 2u);
  }
}

TEST(BuildTiling, ClockwiseTileIsReversedAndCentredOnItsVertexMean) {
  // A clockwise right triangle.
  const Tiling tiling = build_tiling(3, 0, 3, {{{0, 0}, {0, 3}, {3, 0}}});
  ASSERT_EQ(tiling.tiles.size(), 1u);
  // The mean of (0, 0), (0, 3) and (3, 0) is (1, 1). The ring is then read backwards and shifted
  // by that mean, so it starts with (3, 0) - (1, 1) = (2, -1).
  EXPECT_EQ(tiling.centres[0], (Point{1, 1}));
  EXPECT_EQ(tiling.tiles[0], (Ring{{2, -1}, {-1, 2}, {-1, -1}}));
  EXPECT_GT(geometry::shoelace_area(tiling.tiles[0]), 0);
  // Inradius of a 3-3-3√2 right triangle: (3 + 3 − 3√2) / 2.
  EXPECT_NEAR(tiling.min_inradius, (6 - 3 * std::numbers::sqrt2) / 2, 1e-9);
}

TEST(BuildTiling, NoTilesKeepsInradiusOne) {
  // The period's area still comes from the vectors alone, 2 * 2 = 4; the sideways shift of 1 does
  // not change it.
  const Tiling tiling = build_tiling(2, 1, 2, {});
  EXPECT_TRUE(tiling.tiles.empty());
  EXPECT_EQ(tiling.min_inradius, 1.0);
  EXPECT_EQ(tiling.max_radius, 0.0);
  EXPECT_EQ(tiling.cell_area, 4.0);
}

// The triangle standing on its base and the one on its tip share an edge and form a rhombus of
// side 2 and height √3. Both rings run counter-clockwise, so their areas add up.
TEST(TrianglePair, FillsOneRhombicPeriod) {
  const auto pair = triangle_pair(2.0);
  ASSERT_EQ(pair.size(), 2u);
  const double top = std::numbers::sqrt3;
  EXPECT_EQ(pair[0], (Ring{{0, 0}, {2, 0}, {1, top}}));
  EXPECT_EQ(pair[1], (Ring{{2, 0}, {3, top}, {1, top}}));
  EXPECT_NEAR(geometry::shoelace_area(pair[0]) + geometry::shoelace_area(pair[1]), 2.0 * top, 1e-12);
}

TEST(InsetConvexPolygon, MovesEdgesInwardUntilTheyCollapse) {
  const Ring square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Ring inset = inset_convex_polygon(square, 0.25);
  const Ring expected{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
  ASSERT_EQ(inset.size(), expected.size());
  // Compared index by index: the inset ring must keep the vertex order and starting corner of the
  // input.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(inset[i].x, expected[i].x, 1e-15) << i;
    EXPECT_NEAR(inset[i].y, expected[i].y, 1e-15) << i;
  }
  // The unit square has inradius 0.5, and reaching it already gives an empty ring, not a single
  // point. At 0.75 the edges have passed each other and would form a flipped square of area 0.25,
  // still positive, so the sign of the area can't reveal the collapse.
  for (double d : {0.5, 0.75, 3.0}) EXPECT_TRUE(inset_convex_polygon(square, d).empty()) << d;
  // A negative distance grows the polygon.
  EXPECT_NEAR(geometry::shoelace_area(inset_convex_polygon(square, -0.5)), 4.0, 1e-12);
  EXPECT_TRUE(inset_convex_polygon({}, 0.1).empty());
}

TEST(PatternNumbers, MidpointStaysFiniteNearTheLargestDoubles) {
  const double big = std::numeric_limits<double>::max();
  // Adding first would overflow to infinity, and for the opposite pair below the difference would,
  // so neither (a + b) / 2 nor a + (b - a) / 2 will do.
  EXPECT_EQ(midpoint(big, big), big);
  EXPECT_EQ(midpoint(-big, big), 0.0);
  EXPECT_EQ(midpoint(1.0, 4.0), 2.5);
  // A NaN on either side gives way to the other operand; an ordinary comparison would make the
  // result depend on the argument order.
  EXPECT_EQ(min_ignoring_nan(NAN, 2.0), 2.0);
  EXPECT_EQ(max_ignoring_nan(3.0, NAN), 3.0);
  // Out-of-range values clamp to the nearest int32 limit and NaN becomes 0. A plain cast would be
  // undefined behaviour for all three inputs.
  EXPECT_EQ(sat_i32(1e12), 2147483647);
  EXPECT_EQ(sat_i32(-1e12), -2147483647 - 1);
  EXPECT_EQ(sat_i32(NAN), 0);
}

}  // namespace
}  // namespace kolvo::product
