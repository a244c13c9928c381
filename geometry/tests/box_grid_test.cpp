#include "geometry/box_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "geometry/polygon.h"

namespace kolvo::geometry {
namespace box_grid_test {

TEST(GridDimensions, AimsAtOneItemPerRoughlySquareCell) {
  struct Case {
    double w, h;
    std::uint64_t n;
    std::uint32_t cols, rows;
  };
  const Case cases[] = {
      {10, 10, 1, 1, 1},          // one square box
      {40, 10, 1, 2, 1},          // four times as wide as high
      {10, 0, 5, 5, 1},           // all items on one horizontal line
      {10, 0, 5000, 2048, 1},     // capped
      {0, 10, 7, 1, 7},           // all on one vertical line
      {0, 0, 9, 1, 1},            // no extent at all
      {1e300, 1e-300, 4, 2048, 1},  // absurd aspect ratio saturates, then caps
      {10, 10, 0, 1, 1},          // no items counts as one
  };
  for (const Case& c : cases) {
    const GridDimensions d = grid_dimensions(c.w, c.h, c.n);
    EXPECT_EQ(d.cols, c.cols) << c.w << " x " << c.h << " n " << c.n;
    EXPECT_EQ(d.rows, c.rows) << c.w << " x " << c.h << " n " << c.n;
    EXPECT_EQ(d.inv_cell_width, c.w > 0 ? d.cols / c.w : 0.0);
    EXPECT_EQ(d.inv_cell_height, c.h > 0 ? d.rows / c.h : 0.0);
  }
  const GridDimensions nan = grid_dimensions(std::nan(""), 10, 4);
  EXPECT_GE(nan.cols, 1u);
  EXPECT_GE(nan.rows, 1u);
}

TEST(BoxGrid, CellOfClampsEveryPointIntoTheGrid) {
  BoxGrid grid = BoxGrid::with_extent(0, 0, 10, 10, 100);  // 10 x 10 cells
  ASSERT_EQ(grid.cols, 10u);
  ASSERT_EQ(grid.rows, 10u);
  EXPECT_EQ(grid.cell_of(0.5, 0.5), 0u);
  EXPECT_EQ(grid.cell_of(9.5, 9.5), 99u);
  EXPECT_EQ(grid.cell_of(-1e9, 5.5), 50u);
  EXPECT_EQ(grid.cell_of(1e300, -1e300), 9u);
  EXPECT_EQ(grid.cell_of(std::nan(""), std::nan("")), 0u);
  EXPECT_EQ(grid.cell_of(10, 10), 99u);  // the far border belongs to the last cell
}

TEST(BoxGrid, InsertListsAnItemOnceInEveryOverlappedCellNewestFirst) {
  BoxGrid grid = BoxGrid::with_extent(0, 0, 10, 10, 100);
  grid.insert(3.5, 1.5, 1.5, 2.5, 7);  // corners in either order
  grid.insert(1.2, 1.2, 1.3, 1.3, 8);
  std::multiset<std::uint32_t> seen;
  for (std::uint32_t cell = 0; cell < grid.cells.size(); ++cell) {
    grid.for_each_in_cell(cell, [&](std::uint32_t id) { seen.insert(id * 1000 + cell); });
  }
  // item 7 covers columns 1..3 of rows 1..2; item 8 one cell
  const std::multiset<std::uint32_t> expected = {7011, 7012, 7013, 7021, 7022, 7023, 8011};
  EXPECT_EQ(seen, expected);
  std::vector<std::uint32_t> order;
  grid.for_each_in_cell(11, [&](std::uint32_t id) { order.push_back(id); });
  EXPECT_EQ(order, (std::vector<std::uint32_t>{8, 7}));
}

TEST(BoxGrid, BuildPadsRingBoxesAndFindsCandidates) {
  std::vector<Polygon> rings;
  rings.push_back(*Polygon::rect(0, 0, 10, 10));
  rings.push_back(*Polygon::rect(20, 0, 10, 10));
  rings.push_back(*Polygon::circle(5, 30, 2));
  const BoxGrid grid = BoxGrid::build(rings);
  ASSERT_EQ(grid.boxes.size(), 3u);
  // a 10 mm edge pads by 2 * (1e-10 + 1e-9); an arc of radius 2 by 2 * (4e-9 + 1e-9)
  EXPECT_DOUBLE_EQ(grid.boxes[0].min_x, -2.2e-9);
  EXPECT_DOUBLE_EQ(grid.boxes[2].max_x, 7 + 1e-8);
  auto candidates = [&](double x, double y) {
    std::vector<std::uint32_t> ids;
    grid.for_each_candidate(x, y, rings.size(), [&](std::uint32_t id) { ids.push_back(id); });
    return ids;
  };
  EXPECT_EQ(candidates(10 + 1e-9, 5), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(candidates(15, 5), (std::vector<std::uint32_t>{}));
  EXPECT_EQ(candidates(5, 31), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(candidates(-100, 5), (std::vector<std::uint32_t>{}));
  // ids beyond the ring count are never reported
  std::vector<std::uint32_t> ids;
  grid.for_each_candidate(25, 5, 1, [&](std::uint32_t id) { ids.push_back(id); });
  EXPECT_TRUE(ids.empty());
}

TEST(BoxGrid, BuildOfNoPolygonsIsOneEmptyCell) {
  const BoxGrid grid = BoxGrid::build(std::vector<Polygon>{});
  EXPECT_EQ(grid.cols, 1u);
  EXPECT_EQ(grid.rows, 1u);
  EXPECT_EQ(grid.cells, (std::vector<std::uint32_t>{BoxGrid::kNone}));
  EXPECT_EQ(grid.cell_of(123, -4), 0u);
}

}  // namespace
}  // namespace kolvo::geometry
