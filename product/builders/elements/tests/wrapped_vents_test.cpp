#include "product/builders/elements/wrapped_vents.h"

#include <gtest/gtest.h>

#include <vector>

#include "part/polygon_moves.h"

namespace kolvo::product {
namespace wrapped_vents_test {

using geometry::Polygon;
using geometry::Rect;

Polygon box(double x0, double y0, double x1, double y1) { return *Polygon::rect(x0, y0, x1 - x0, y1 - y0); }

bool inside(const Rect& outer, const Rect& inner) {
  return outer.min_x <= inner.min_x + 1e-9 && inner.max_x <= outer.max_x + 1e-9 && outer.min_y <= inner.min_y + 1e-9 &&
         inner.max_y <= outer.max_y + 1e-9;
}

TEST(CellsWithinRegion, SortsMovedCells) {
  const Rect region{10, 0, 30, 10};
  const std::vector<Polygon> cells = {box(12, 2, 14, 4),   // inside once moved left by 2 → (10..12)
                                      box(40, 2, 44, 4),   // misses
                                      box(30, 2, 34, 4),   // crosses the right edge once moved
                                      box(11, -2, 13, 1)}; // crosses the bottom edge
  auto clipped = cells_within_region(cells, -2.0, region, true);
  ASSERT_TRUE(clipped) << clipped.error().message;
  ASSERT_EQ(clipped->whole.size(), 1u);
  EXPECT_EQ(clipped->whole[0].bounds(), (Rect{10, 2, 12, 4}));
  ASSERT_EQ(clipped->trimmed.size(), 2u);
  EXPECT_EQ(clipped->trimmed[0].bounds(), (Rect{28, 2, 30, 4}));
  EXPECT_EQ(clipped->trimmed[1].bounds(), (Rect{10, 0, 11, 1}));  // moved to x 9..11, across two edges
  auto dropped = cells_within_region(cells, -2.0, region, false);
  ASSERT_TRUE(dropped) << dropped.error().message;
  EXPECT_EQ(dropped->whole.size(), 1u);
  EXPECT_TRUE(dropped->trimmed.empty());

  EXPECT_FALSE(cells_within_region(cells, 0.0, Rect{10, 0, 10, 10}, true));  // no width
}

// A band round a box of length 120 and width 80, its walls' regions 10 up
// from the floor and 40 high.
constexpr double kL = 120, kW = 80;
const VentSpec kSpec = box_vent_spec(8, {}, 3, 1.55, true, tile_pattern::kHexagons);
const WrapBand kBand{10, 50, 2 * kL + 2 * kW, 0};

TEST(WrappedVentCells, EachWallTakesItsStretchOfTheBand) {
  auto band_cells = vent_openings(Rect{0, 10, kBand.total, 50}, [] {
    VentSpec s = kSpec;
    s.clip_edges = true;
    return s;
  }());
  ASSERT_TRUE(band_cells) << band_cells.error().message;
  // The walls in band order: long at 0, end at L, long at L + W, end at 2L + W.
  const double offsets[] = {0, kL, kL + kW, 2 * kL + kW};
  const double lengths[] = {kL, kW, kL, kW};
  std::size_t whole_total = 0;
  for (int i = 0; i < 4; ++i) {
    const Rect region{8, 10, lengths[i] - 8, 50};
    WrapBand band = kBand;
    band.offset = offsets[i];
    auto wall = wrapped_vent_cells(region, kSpec, band);
    ASSERT_TRUE(wall) << wall.error().message;
    // Its whole cells are the band's cells inside the wall's region, moved
    // back by the offset, in band order; then come the trimmed pieces.
    std::vector<Polygon> expected;
    for (const Polygon& cell : *band_cells) {
      const Rect b = cell.bounds();
      if (b.min_x >= offsets[i] + region.min_x && b.max_x <= offsets[i] + region.max_x && b.min_y >= 10 &&
          b.max_y <= 50) {
        expected.push_back(*part::translated_polygon(cell, -offsets[i], 0));
      }
    }
    ASSERT_GE(wall->size(), expected.size()) << i;
    ASSERT_GT(expected.size(), 10u) << i;
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ((*wall)[k], expected[k]) << i << " cell " << k;
    for (const Polygon& cell : *wall) EXPECT_TRUE(inside(region, cell.bounds())) << i;
    whole_total += expected.size();
  }
  EXPECT_GT(whole_total, 40u);
}

TEST(WrappedVentCells, WholeOnlyDropsTheCrossingCells) {
  VentSpec whole = kSpec;
  whole.clip_edges = false;
  const Rect region{8, 10, kL - 8, 50};
  auto with_pieces = wrapped_vent_cells(region, kSpec, kBand);
  auto whole_only = wrapped_vent_cells(region, whole, kBand);
  ASSERT_TRUE(with_pieces && whole_only);
  EXPECT_LT(whole_only->size(), with_pieces->size());
  for (std::size_t k = 0; k < whole_only->size(); ++k) EXPECT_EQ((*whole_only)[k], (*with_pieces)[k]);
}

TEST(WrappedVentCells, TrimmedPiecesKeepOffTheKeepOuts) {
  // A keep-out window (band coordinates) over the second wall's left edge:
  // without it the wall has trimmed pieces along that edge where the window
  // would be; with it, none comes within the web of the window.
  VentSpec cell_spec = kSpec;
  cell_spec.keep_outs = {Rect{kL - 4, 20, kL + 10, 40}};
  WrapBand band = kBand;
  band.offset = kL;
  const Rect region{8, 10, kW - 8, 50};
  const Rect grown{-4 - 3, 17, 10 + 3, 43};  // moved into the wall, grown by the web
  const auto near_window = [&](const std::vector<Polygon>& cells) {
    int count = 0;
    for (const Polygon& cell : cells) {
      const Rect b = cell.bounds();
      if (b.max_x >= grown.min_x && grown.max_x >= b.min_x && b.max_y >= grown.min_y && grown.max_y >= b.min_y) {
        ++count;
      }
    }
    return count;
  };
  auto open = wrapped_vent_cells(region, kSpec, band);
  auto kept_off = wrapped_vent_cells(region, cell_spec, band);
  ASSERT_TRUE(open && kept_off);
  EXPECT_GT(near_window(*open), 0);
  EXPECT_EQ(near_window(*kept_off), 0);
}

TEST(WrappedVentCells, InvertedBandFails) {
  WrapBand band = kBand;
  band.total = -1;
  auto cells = wrapped_vent_cells(Rect{0, 10, 50, 50}, kSpec, band);
  ASSERT_FALSE(cells);
  EXPECT_EQ(cells.error().message, "minX (0.0) must be <= maxX (-1.0)");
  band = kBand;
  band.y0 = 60;
  EXPECT_EQ(wrapped_vent_cells(Rect{0, 10, 50, 50}, kSpec, band).error().message, "minY (60.0) must be <= maxY (50.0)");
}

}  // namespace
}  // namespace kolvo::product
