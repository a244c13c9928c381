#include "product/builders/elements/vent_retry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "part/contour_builder.h"

namespace kolvo::product {
namespace vent_retry_test {

using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;

Polygon box(double x0, double y0, double x1, double y1) { return *Polygon::rect(x0, y0, x1 - x0, y1 - y0); }

TEST(VentRetry, CellSizesShrinkByFifthsToTheFloor) {
  // Cell size 20, web 3, a 3 mm bit (corner radius 1.55): the floor is 6.2.
  std::vector<double> tried = {20};
  for (double next = next_retry_size(20, 1.55, 3); next < tried.back(); next = next_retry_size(next, 1.55, 3)) {
    tried.push_back(next);
  }
  const std::vector<double> expected = {20, 16, 12.8, 10.24, 8.192, 6.5536, 6.2};
  ASSERT_EQ(tried.size(), expected.size());
  for (std::size_t i = 0; i < tried.size(); ++i) EXPECT_NEAR(tried[i], expected[i], 1e-12) << i;
  EXPECT_EQ(next_retry_size(10, 1.0, std::nan("")), 8);   // a NaN web leaves 4 × corner
  EXPECT_EQ(next_retry_size(5, 0.5, 6), 5);               // never above the size tried
}

TEST(VentRetry, RegionEdgesPulledPastReliefBoxes) {
  const Rect region{10, 10, 90, 50};
  struct Case {
    const char* what;
    std::vector<Rect> boxes;
    Rect expected;
    bool moved;
  };
  const Case cases[] = {
      {"inside, touching no edge", {{40, 20, 50, 30}}, region, false},
      {"misses the region", {{0, 0, 5, 5}}, region, false},
      {"across the left edge", {{4, 20, 14, 30}}, {14, 10, 90, 50}, true},
      {"across the left (4 deep) and bottom (2 deep) edges: bottom", {{6, 6, 14, 12}}, {10, 12, 90, 50}, true},
      {"equal depths left and bottom: left", {{6, 6, 13, 13}}, {13, 10, 90, 50}, true},
      {"right and top", {{85, 48, 95, 60}}, {10, 10, 90, 48}, true},
      {"two boxes, each its own edge", {{4, 20, 14, 30}, {80, 20, 95, 30}}, {14, 10, 80, 50}, true},
      {"touching the left edge counts as crossing", {{0, 20, 10, 30}}, region, true},
  };
  for (const Case& c : cases) {
    const NarrowedRegion got = narrowed_vent_region(region, c.boxes);
    EXPECT_EQ(got.region, c.expected) << c.what;
    EXPECT_EQ(got.moved, c.moved) << c.what;
  }
}

// A 100 × 60 panel with two small square holes whose corner reliefs cross the
// vent region's left and right edges.
PartGeometry panel_with_holes() {
  PartGeometry part("end", box(0, 0, 100, 60), 6);
  return part::add_polygons(std::move(part), {box(4, 26, 8, 30), box(92, 26, 96, 30)}, "", 0, 0);
}

TEST(VentRetry, NothingToOfferOnALaserOrWithoutAMove) {
  const PartGeometry part = panel_with_holes();
  VentRetryGrille grille{3, tile_pattern::kHexagons, 1.55, true, 8, 0.0};
  auto laser = retry_vent_cells(part, Rect{10, 10, 90, 50}, {}, std::nullopt, grille);
  ASSERT_TRUE(laser) << laser.error().message;
  EXPECT_FALSE(laser->has_value());
  grille.cutter_radius = 1.5;
  auto far = retry_vent_cells(part, Rect{30, 10, 70, 50}, {}, std::nullopt, grille);
  ASSERT_TRUE(far) << far.error().message;
  EXPECT_FALSE(far->has_value());
}

TEST(VentRetry, CellsInTheStretchesBesideASpanningKeepOut) {
  const PartGeometry part = panel_with_holes();
  const VentRetryGrille grille{3, tile_pattern::kSquares, 1.55, false, 8, 1.5};
  // Relief circles of radius 3 about the hole corners at x 8 and 92, grown by
  // 3: the left edge moves to 14, the right to 86. A keep-out as tall as the
  // region splits it in two.
  const Rect panel{45, 0, 55, 60};
  auto offer = retry_vent_cells(part, Rect{10, 10, 90, 50}, {panel}, std::nullopt, grille);
  ASSERT_TRUE(offer) << offer.error().message;
  ASSERT_TRUE(offer->has_value());
  const auto& cells = **offer;
  ASSERT_FALSE(cells.empty());
  bool left = false, right = false;
  for (const Polygon& cell : cells) {
    const Rect b = cell.bounds();
    EXPECT_GE(b.min_x, 14 - 1e-9);
    EXPECT_LE(b.max_x, 86 + 1e-9);
    EXPECT_TRUE(b.max_x <= 42 + 1e-9 || b.min_x >= 58 - 1e-9) << b.min_x << ".." << b.max_x;
    left = left || b.max_x <= 42 + 1e-9;
    right = right || b.min_x >= 58 - 1e-9;
  }
  EXPECT_TRUE(left && right);
}

TEST(VentRetry, ShrinksTheCellsOfANarrowStretch) {
  // The stretch left of the keep-out is 14..27 (13 wide): squares of 20 do
  // not fit, so smaller ones are tried until some do.
  const PartGeometry part = panel_with_holes();
  const VentRetryGrille grille{3, tile_pattern::kSquares, 1.55, false, 20, 1.5};
  auto offer = retry_vent_cells(part, Rect{10, 10, 90, 50}, {Rect{30, 0, 100, 60}}, std::nullopt, grille);
  ASSERT_TRUE(offer && offer->has_value()) << (offer ? "" : offer.error().message);
  ASSERT_FALSE((*offer)->empty());
  for (const Polygon& cell : **offer) {
    const Rect b = cell.bounds();
    EXPECT_LT(b.max_x - b.min_x, 13);
    EXPECT_LE(b.max_x, 27 + 1e-9);
  }
}

TEST(VentRetry, WrappedGrilleUsesTheNarrowedBand) {
  const PartGeometry part = panel_with_holes();
  const VentRetryGrille grille{3, tile_pattern::kHexagons, 1.55, true, 8, 1.5};
  const WrapBand band{5, 55, 400, 100};
  auto offer = retry_vent_cells(part, Rect{10, 10, 90, 50}, {}, band, grille);
  ASSERT_TRUE(offer && offer->has_value()) << (offer ? "" : offer.error().message);
  ASSERT_FALSE((*offer)->empty());
  for (const Polygon& cell : **offer) {
    EXPECT_GE(cell.bounds().min_x, 14 - 1e-6);
    EXPECT_LE(cell.bounds().max_x, 86 + 1e-6);
  }
}

}  // namespace
}  // namespace kolvo::product
