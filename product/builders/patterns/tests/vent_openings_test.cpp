#include "product/builders/patterns/vent_openings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "product/builders/patterns/tiling.h"
#include "product/builders/patterns/vent_fit.h"
#include "tests/support/piece_checks.h"

namespace kolvo::product {
namespace vent_openings_test {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;

VentSpec spec_of(TilePattern pattern, VentSizing sizing, double web) {
  VentSpec spec;
  spec.pattern = pattern;
  spec.sizing = sizing;
  spec.min_web = web;
  return spec;
}

TEST(VentOpenings, ValidatesInOrder) {
  const Rect rect{0, 0, 50, 50};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    VentSpec spec;
    const char* message;
  } cases[] = {
      {spec_of(0, VentSizing::target_open(5), 0), "minWeb must be > 0, got 0"},
      {spec_of(0, VentSizing::size(4), nan), "minWeb must be > 0, got NaN"},
      {spec_of(0, VentSizing::target_open(1), 2), "targetOpen must be in (0, 1), got 1"},
      {spec_of(0, VentSizing::target_open(0), 2), "targetOpen must be in (0, 1), got 0"},
      {spec_of(0, VentSizing::size(0), 2), "the vent size must be > 0, got 0"},
      {spec_of(0, VentSizing::size(-1.5), 2), "the vent size must be > 0, got -1.5"},
  };
  for (const auto& c : cases) {
    auto result = vent_openings(rect, c.spec);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(VentOpenings, SizedSquaresSitOnTheirPitch) {
  auto result = vent_openings(Rect{0, 0, 40, 40}, spec_of(tile_pattern::kSquares, VentSizing::size(6), 2));
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_FALSE(result->empty());
  for (const Polygon& p : *result) {
    const Rect& b = p.bounds();
    EXPECT_DOUBLE_EQ(b.max_x - b.min_x, 6);
    EXPECT_DOUBLE_EQ(b.max_y - b.min_y, 6);
    // Centres on 8 mm steps from the rectangle's centre (20, 20).
    const double cx = (b.min_x + b.max_x) / 2 - 20, cy = (b.min_y + b.max_y) / 2 - 20;
    EXPECT_NEAR(std::remainder(cx, 8), 0, 1e-9);
    EXPECT_NEAR(std::remainder(cy, 8), 0, 1e-9);
  }
  EXPECT_EQ(result->size(), 25u);  // centres −16 … 16 on both axes
}

TEST(VentOpenings, OpenFractionAndLeastHoleSizing) {
  // Hexagons at a quarter open with web 2: s = 2, h = 1 (apothem 1).
  auto hexagons = vent_openings(Rect{0, 0, 30, 30}, spec_of(tile_pattern::kHexagons, VentSizing::target_open(0.25), 2));
  ASSERT_TRUE(hexagons);
  ASSERT_FALSE(hexagons->empty());
  EXPECT_NEAR((*hexagons)[0].bounds().max_y - (*hexagons)[0].bounds().min_y, 2, 1e-12);

  // A least hole above the computed one grows the hole, not the web.
  VentSpec big = spec_of(tile_pattern::kSquares, VentSizing::size(2), 2);
  big.min_hole = 5;
  auto grown = vent_openings(Rect{0, 0, 30, 30}, big);
  ASSERT_TRUE(grown);
  ASSERT_GE(grown->size(), 2u);
  EXPECT_DOUBLE_EQ((*grown)[0].bounds().max_x - (*grown)[0].bounds().min_x, 5);
  EXPECT_DOUBLE_EQ((*grown)[1].bounds().min_y - (*grown)[0].bounds().max_y, 2);

  // A tiling sized from an open fraction reaches that fraction.
  VentSpec brick = spec_of(tile_pattern::kBrick, VentSizing::target_open(0.5), 3);
  auto bricks = vent_openings(Rect{0, 0, 200, 200}, brick);
  ASSERT_TRUE(bricks);
  double open = 0;
  for (const Polygon& p : *bricks) open += p.signed_area();
  // Less the openings lost along the edges.
  EXPECT_GT(open / (200 * 200), 0.42);
  EXPECT_LT(open / (200 * 200), 0.5);
}

TEST(VentOpenings, EdgesAndKeepOutsAreTouchExact) {
  // Squares of 6 on 8: the openings at ±16 touch a 38 mm rectangle's edges.
  auto touching = vent_openings(Rect{1, 1, 39, 39}, spec_of(tile_pattern::kSquares, VentSizing::size(6), 2));
  ASSERT_TRUE(touching);
  EXPECT_EQ(touching->size(), 25u);
  // A keep-out whose grown box exactly touches the middle opening drops it.
  VentSpec guarded = spec_of(tile_pattern::kSquares, VentSizing::size(6), 2);
  guarded.keep_outs = {Rect{25, 19, 26, 21}};  // grown to 23: touches the opening at x 17 … 23
  auto dropped = vent_openings(Rect{1, 1, 39, 39}, guarded);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->size(), 23u);  // that one and the one at x 25 … 31
  // Narrower than one opening, without edge clipping: nothing, no error.
  auto narrow = vent_openings(Rect{0, 0, 4, 40}, spec_of(tile_pattern::kSquares, VentSizing::size(6), 2));
  ASSERT_TRUE(narrow);
  EXPECT_TRUE(narrow->empty());
  // An inverted keep-out aborts with the grown bounds.
  VentSpec inverted = spec_of(tile_pattern::kSquares, VentSizing::size(6), 2);
  inverted.keep_outs = {Rect{10, 0, 4, 5}};
  auto refused = vent_openings(Rect{0, 0, 40, 40}, inverted);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid argument: minX (8.0) must be <= maxX (6.0)");
}

TEST(VentPattern, RaisesTheLeastHoleForTheTool) {
  // Hexagons: minHole becomes 4x = 6.2 at least; a 6.2 hole across flats.
  VentSpec hex = spec_of(tile_pattern::kHexagons, VentSizing::size(2), 2);
  auto hexes = vent_pattern(Rect{0, 0, 60, 40}, hex, 1.55);
  ASSERT_TRUE(hexes) << hexes.error().message;
  ASSERT_FALSE(hexes->empty());
  const double across = (*hexes)[0].bounds().max_y - (*hexes)[0].bounds().min_y;
  EXPECT_GE(across, 6.2 - 1e-9);
  for (const Polygon& p : *hexes) {
    EXPECT_TRUE(p.has_arcs());
    EXPECT_NEAR(p.bounds().max_y - p.bounds().min_y, across, 1e-9);  // one fitted size
  }
  // Octagons with web 3: 2 × ((3.1 + 1.5) / (√2 − 1) − 1.5) ≈ 19.21; read back
  // as the spacing of the fitted lattice: s − h stays 1.5.
  const double rho = std::numbers::sqrt2 - 1;
  const double expected = 2 * ((3.1 + 1.5) / rho - 1.5);
  EXPECT_NEAR(expected, 19.21, 0.005);
  VentSpec oct = spec_of(tile_pattern::kOctagons, VentSizing::size(2), 3);
  auto octs = vent_pattern(Rect{0, 0, 150, 100}, oct, 1.55);
  ASSERT_TRUE(octs) << octs.error().message;
  ASSERT_FALSE(octs->empty());
  double smallest = 1e9;
  for (const Polygon& p : *octs) smallest = std::min(smallest, p.bounds().max_x - p.bounds().min_x);
  EXPECT_GE(smallest, 4 * 1.55 - 1e-6);  // even the small squares hold 4x
}

TEST(VentFit, EmptyRectangleAndTiesKeepTheFirstRecord) {
  // No cell fits a 1 mm rectangle: every score is 0, the base record wins.
  auto none = fit_vent_lattice(tile_pattern::kSquares, Rect{0, 0, 1, 1}, 4, 3, 0, 2, {});
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_EQ(none->scale, 4);
  EXPECT_EQ(none->half_size, 3);
  EXPECT_EQ(none->offset, (Point{0, 0}));
  // Scores count whole cells, so a pitch whose cells reach past the rectangle
  // may beat the one that tiles it exactly: 16 cells of 10.4² beat 25 of 8².
  auto wider = fit_vent_lattice(tile_pattern::kSquares, Rect{0, 0, 40, 40}, 4, 3, 0, 2, {});
  ASSERT_TRUE(wider);
  EXPECT_GT(wider->scale, 4);
  EXPECT_DOUBLE_EQ(wider->scale - wider->half_size, 1);
  // An inverted keep-out aborts the fit with its grown bounds.
  const Rect bad[] = {Rect{10, 10, 0, 20}};
  auto refused = fit_vent_lattice(tile_pattern::kSquares, Rect{0, 0, 40, 40}, 4, 3, 0, 2, bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid argument: minX (8.0) must be <= maxX (2.0)");
}

TEST(VentFit, GrowsThePitchToFillARaggedRectangle) {
  // 45 mm holds five 8 mm squares with 5 mm left over; 9 mm pitch fills it.
  auto fit = fit_vent_lattice(tile_pattern::kSquares, Rect{0, 0, 45, 45}, 4, 3, 0, 2, {});
  ASSERT_TRUE(fit);
  EXPECT_GT(fit->scale, 4);
  EXPECT_LE(fit->scale, 6);
  EXPECT_DOUBLE_EQ(fit->scale - fit->half_size, 1);  // the web is kept
}

// Every result, over a sweep of patterns, sizes, keep-outs, fit and clipping:
// openings inside the rectangle and at least the web apart and from keep-outs.
TEST(VentOpenings, SweepKeepsOpeningsInsideAndApart) {
  const Rect rect{3, -2, 93, 41};
  const std::vector<Rect> keep_outs{Rect{20, 10, 30, 18}, Rect{70, 30, 75, 45}};
  for (int code = 0; code <= tile_pattern::kLast; ++code) {
    for (int flags = 0; flags < 8; ++flags) {
      // Sharp small holes and rounded large ones alternate over the flags.
      const double size = (code + flags) % 2 == 0 ? 4.0 : 7.5;
      VentSpec spec = spec_of(static_cast<TilePattern>(code), VentSizing::size(size), 2);
      spec.fit = flags & 1;
      spec.clip_edges = flags & 2;
      if (flags & 4) spec.keep_outs = keep_outs;
      spec.corner = size > 5 ? 1.05 : 0;
      SCOPED_TRACE(::testing::Message() << "pattern " << code << " size " << size << " flags " << flags);
      auto result = vent_openings(rect, spec);
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_FALSE(result->empty());
      EXPECT_TRUE(testing_support::all_inside(*result, rect));
      EXPECT_TRUE(testing_support::keep_apart(*result, spec.keep_outs, spec.min_web - 1e-6));
    }
  }
}

}  // namespace
}  // namespace kolvo::product
