/*
 * Checks the two steps that turn a pattern code into openings: lattice_cells lists the cells that
 * cover a box at a scale s, and pattern_cell_opening turns one of those cells into a polygon of
 * half size h. With h equal to s the opening is the whole cell, and a smaller h leaves a web of
 * material between neighbours. Both calls return a result that may hold an error, and the opening
 * is a further optional inside that result. An empty optional means the cell has closed up, which
 * counts as success, so the outer result has to be tested before the inner one is read.
 */
#include "product/builders/patterns/lattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "product/builders/patterns/tiling.h"

namespace kolvo::product {
namespace lattice_test {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;

// The ring must be convex and counter-clockwise: a point is inside when it lies left of, or on,
// all edges. The tolerance applies to the cross product, which is distance times edge length, so
// points on a shared edge count for both neighbours despite rounding. An empty ring contains every
// point, because the loop never runs.
bool convex_ring_contains(const std::vector<Point>& ring, Point p) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    if (geometry::cross(b - a, p - a) < -1e-9) return false;
  }
  return true;
}

// Samples a grid of 61 by 41 points, box edges and corners included, and looks for a cell around
// each one. A lattice that stops short at a border or leaves a gap between tiles shows up as
// missed points.
TEST(LatticeCells, EveryPointOfTheBoxLiesInSomeWholeCell) {
  const Rect box{-3.5, 2.0, 31.0, 19.5};
  for (int code = 0; code <= tile_pattern::kLast; ++code) {
    const auto pattern = static_cast<TilePattern>(code);
    SCOPED_TRACE(code);
    const double s = 1.7;
    auto cells = lattice_cells(pattern, box, s);
    ASSERT_TRUE(cells) << cells.error().message;
    std::vector<std::vector<Point>> whole;
    for (const LatticeCell& cell : *cells) {
      // Passing s as the half size too gives an inset of 0, and radius 0 keeps corners sharp, so
      // these rings are the untrimmed tiles and should meet without gaps.
      auto opening = pattern_cell_opening(pattern, cell, s, s, 0);
      ASSERT_TRUE(opening) << opening.error().message;
      ASSERT_TRUE(opening->has_value());
      whole.push_back((*opening)->vertices());
    }
    // Misses are counted and checked once per pattern, so a broken lattice gives one failure with
    // a number instead of up to 2501 messages.
    int missed = 0;
    for (int iy = 0; iy <= 40; ++iy) {
      for (int ix = 0; ix <= 60; ++ix) {
        const Point p{box.min_x + (box.max_x - box.min_x) * ix / 60.0, box.min_y + (box.max_y - box.min_y) * iy / 40.0};
        bool found = false;
        for (const auto& ring : whole) {
          if (convex_ring_contains(ring, p)) {
            found = true;
            break;
          }
        }
        if (!found) ++missed;
      }
    }
    EXPECT_EQ(missed, 0);
  }
}

// At scale 1 the pitch is 2, and the 10 wide box needs 5 steps plus 2 spare ones on either side of
// its centre, so the indices run from -7 to 7, which makes 15. The first centre is 5 - 7 * 2 = -9
// and the last is 19, well outside the box.
TEST(LatticeCells, SquaresRunFromTheBoxCentreSlowestInX) {
  auto cells = lattice_cells(tile_pattern::kSquares, Rect{0, 0, 10, 10}, 1.0);
  ASSERT_TRUE(cells);
  ASSERT_EQ(cells->size(), 15u * 15u);
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < 15; ++j) {
      // The flat index fixes the order as well as the positions: y changes fastest, so cell 1 is
      // (-9, -7) and cell 15 is (-7, -9).
      const LatticeCell& cell = (*cells)[static_cast<std::size_t>(i * 15 + j)];
      EXPECT_EQ(cell, (LatticeCell{-9.0 + 2 * i, -9.0 + 2 * j, 0}));
    }
  }
}

TEST(LatticeCells, OddHexagonColumnsAreShiftedHalfAPitch) {
  const Rect box{0, 0, 10, 10};
  auto cells = lattice_cells(tile_pattern::kHexagons, box, 1.0);
  ASSERT_TRUE(cells);
  // N = ceil(10 / √3) = 6, M = 5: columns −8 … 8, rows −7 … 7.
  ASSERT_EQ(cells->size(), 17u * 15u);
  const double r3 = std::numbers::sqrt3;
  // Maps signed column and row to the flat index, with 15 rows per column. The centre cell (0, 0)
  // is 8 * 15 + 7 = 127, the middle of the 255 cells.
  auto at = [&](int i, int j) { return (*cells)[static_cast<std::size_t>((i + 8) * 15 + (j + 7))]; };
  EXPECT_DOUBLE_EQ(at(0, 0).x, 5.0);
  EXPECT_DOUBLE_EQ(at(0, 0).y, 5.0);
  EXPECT_DOUBLE_EQ(at(1, 0).x, 5.0 + r3);
  EXPECT_DOUBLE_EQ(at(1, 0).y, 6.0);
  // Half a pitch of shift and two whole pitches: 5 + 1 + 2 * 2 = 10.
  EXPECT_DOUBLE_EQ(at(1, 2).y, 10.0);
  EXPECT_DOUBLE_EQ(at(-1, 0).x, 5.0 - r3);
  // Column -1 moves up just like column 1. In C++ -1 % 2 is -1, so a parity test written as i % 2
  // == 1 would miss the odd columns left of the centre.
  EXPECT_DOUBLE_EQ(at(-1, 0).y, 6.0);
  EXPECT_DOUBLE_EQ(at(2, 0).y, 5.0);
}

TEST(LatticeCells, RefusesBadScalesAndOversizedLattices) {
  const Rect box{0, 0, 100, 50};
  const struct {
    double s;
    const char* message;
  } cases[] = {
      {0.0, "scale must be > 0, got 0"},
      {-2.5, "scale must be > 0, got -2.5"},
      {std::numeric_limits<double>::quiet_NaN(), "scale must be > 0, got NaN"},
      {std::numeric_limits<double>::infinity(), "scale must be > 0, got inf"},
  };
  // Runs over all pattern codes, kLast included, since the refusal and its exact wording must not
  // depend on the pattern. NaN needs its own case because it compares false with everything, so a
  // check for s <= 0 alone would let it pass.
  for (int code = 0; code <= tile_pattern::kLast; ++code) {
    for (const auto& c : cases) {
      auto cells = lattice_cells(static_cast<TilePattern>(code), box, c.s);
      ASSERT_FALSE(cells) << code << " " << c.s;
      EXPECT_EQ(cells.error().message, c.message);
    }
    // A scale near zero would saturate the counts; it is refused before any
    // cell is made.
    for (double s : {1e-300, 1e-6, 0.01}) {
      auto cells = lattice_cells(static_cast<TilePattern>(code), box, s);
      ASSERT_FALSE(cells) << code << " " << s;
      EXPECT_NE(cells.error().message.find("more than the 4000000 a pattern may have"), std::string::npos)
          << cells.error().message;
    }
  }
  // An infinite box saturates the counts too.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(lattice_cells(tile_pattern::kSquares, Rect{0, 0, inf, 1}, 1.0));
}

TEST(PatternCellOpening, OctagonTilingSquaresCloseBeforeTheOctagons) {
  const Tiling* octagons = vent_tiling(tile_pattern::kOctagons);
  ASSERT_NE(octagons, nullptr);
  // The third member is the tile number within one period: 0 is the octagon, 1 the small square,
  // and 2 lies past the two tiles of this tiling.
  const LatticeCell octagon{0, 0, 0}, square{0, 0, 1}, beyond{0, 0, 2};
  for (double h : {6.0, 5.0}) {
    auto opening = pattern_cell_opening(tile_pattern::kOctagons, octagon, 10, h, 0);
    ASSERT_TRUE(opening);
    ASSERT_TRUE(opening->has_value()) << h;
    EXPECT_EQ((*opening)->size(), 8u);
  }
  // The inset is s - h = 10 - 6 = 4, and the square's inradius is 10 * (√2 - 1) ≈ 4.142, so a
  // sliver of it stays open. The octagon has inradius 10 and survives both insets.
  auto small = pattern_cell_opening(tile_pattern::kOctagons, square, 10, 6, 0);
  ASSERT_TRUE(small);
  EXPECT_TRUE(small->has_value());  // inset 4 < 4.142
  auto closed = pattern_cell_opening(tile_pattern::kOctagons, square, 10, 5, 0);
  ASSERT_TRUE(closed);
  EXPECT_FALSE(closed->has_value());  // inset 5 > 4.142
  auto out_of_range = pattern_cell_opening(tile_pattern::kOctagons, beyond, 10, 6, 0);
  ASSERT_TRUE(out_of_range);
  EXPECT_FALSE(out_of_range->has_value());
}

TEST(PatternCellOpening, RoundedTilingOpeningNeedsRoomForTwiceTheRadius) {
  // A brick at scale 10 with h = 4 leaves an opening of inradius 4.
  const LatticeCell cell{0, 0, 0};
  // Twice the radius is 3.8 here, which fits the inradius of 4, while 2.1 needs 4.2 and the cell
  // yields no opening instead of a smaller radius.
  auto fits = pattern_cell_opening(tile_pattern::kBrick, cell, 10, 4, 1.9);
  ASSERT_TRUE(fits) << fits.error().message;
  ASSERT_TRUE(fits->has_value());
  EXPECT_TRUE((*fits)->has_arcs());
  auto too_round = pattern_cell_opening(tile_pattern::kBrick, cell, 10, 4, 2.1);
  ASSERT_TRUE(too_round);
  EXPECT_FALSE(too_round->has_value());
}

TEST(PatternCellOpening, DirectShapes) {
  const double r3 = std::numbers::sqrt3;
  const LatticeCell at{3, 4, 0};
  auto up = pattern_cell_opening(tile_pattern::kTriangles, at, 2, 1.5, 0);
  auto down = pattern_cell_opening(tile_pattern::kTriangles, LatticeCell{3, 4, 1}, 2, 1.5, 0);
  ASSERT_TRUE(up && down);
  // The first vertex is the apex, two inradii from the centre: 4 + 2 * 1.5 = 7 for the upright
  // triangle and 4 - 3 = 1 for the inverted one.
  EXPECT_NEAR((*up)->vertices()[0].x, 3, 1e-12);
  EXPECT_NEAR((*up)->vertices()[0].y, 7, 1e-12);
  EXPECT_NEAR((*down)->vertices()[0].y, 1, 1e-12);
  // Turning the triangle upside down by mirroring it would reverse its vertex order, so the sign
  // is checked for both.
  EXPECT_GT((*up)->signed_area(), 0);
  EXPECT_GT((*down)->signed_area(), 0);

  auto square = pattern_cell_opening(tile_pattern::kSquares, at, 4, 3, 0);
  ASSERT_TRUE(square);
  // Side 2h = 6 around (3, 4), starting at the lower left corner and running counter-clockwise.
  EXPECT_EQ((*square)->vertices(), (std::vector<Point>{{0, 1}, {6, 1}, {6, 7}, {0, 7}}));

  auto hexagon = pattern_cell_opening(tile_pattern::kHexagons, at, 4, 3, 0);
  ASSERT_TRUE(hexagon);
  ASSERT_EQ((*hexagon)->size(), 6u);
  // The corner lies 2h / √3 from the centre, which is 6 / √3 for h = 3, and the area is 2√3 * h².
  EXPECT_NEAR((*hexagon)->vertices()[0].x, 3 + 6 / r3, 1e-12);
  EXPECT_NEAR((*hexagon)->bounds().max_y, 7, 1e-12);  // apothem h: flat top
  EXPECT_NEAR((*hexagon)->signed_area(), 2 * r3 * 9, 1e-9);

  // Each cairo quarter turn is the pentagon of tile 0 turned about its centre.
  auto base = pattern_cell_opening(tile_pattern::kCairo, LatticeCell{0, 0, 0}, 2, 1, 0);
  auto turned = pattern_cell_opening(tile_pattern::kCairo, LatticeCell{0, 0, 1}, 2, 1, 0);
  auto wrapped = pattern_cell_opening(tile_pattern::kCairo, LatticeCell{0, 0, 0x100000001ull}, 2, 1, 0);
  ASSERT_TRUE(base && turned && wrapped);
  ASSERT_EQ((*base)->size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const Point p = (*base)->vertices()[i], q = (*turned)->vertices()[i];
    // A quarter turn counter-clockwise sends (x, y) to (-y, x). Comparing vertex by vertex also
    // requires the turned ring to start at the same corner.
    EXPECT_NEAR(q.x, -p.y, 1e-12);
    EXPECT_NEAR(q.y, p.x, 1e-12);
  }
  EXPECT_EQ((*wrapped)->vertices(), (*base)->vertices());

  auto rounded = pattern_cell_opening(tile_pattern::kSquares, at, 4, 3, 1);
  ASSERT_TRUE(rounded);
  EXPECT_TRUE((*rounded)->has_arcs());
  // The 6 by 6 square loses, over its four corners, a 2 by 2 square less a circle of radius 1, so
  // about 35.14 is left.
  EXPECT_NEAR((*rounded)->signed_area(), 36 - (4 - std::numbers::pi), 1e-9);
}

}  // namespace
}  // namespace kolvo::product
