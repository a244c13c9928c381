// The preview sheet's maps: the grid over board and part sizes, the affine of each
// turn, the failures, and on seeded layouts every placed outline vertex mapped
// back to the part's own frame within 1e-9 by the inverted affine.
#include "export/boards/board_layout_view.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "job/tests/job_test_pieces.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {
namespace board_layout_view_test {

using geometry::Point;
using job::testing::job_pieces;
using job::testing::piece;
using job::testing::rect;

constexpr double W = 800, L = 600, G = 9;

// Item 0's 100 x 50 rectangle from (0, 0), a disc of radius 20 about (5, 5)
// and an L whose own bounds start at (-30, 10).
std::vector<part::JobPart> pieces() {
  const geometry::Polygon ell =
      geometry::Polygon::create({{-30, 10}, {20, 10}, {20, 30}, {0, 30}, {0, 70}, {-30, 70}}).value();
  return job_pieces({{{piece("a", rect(0, 0, 100, 50)), 1},
                      {piece("disc", geometry::Polygon::circle(5, 5, 20).value()), 1},
                      {piece("ell", ell), 1}}});
}

std::vector<nest::NestBoard> boards_of(std::vector<std::vector<nest::Placement>> placements) {
  std::vector<nest::NestBoard> boards;
  for (auto& p : placements) boards.push_back({std::move(p), {W, L}});
  return boards;
}

TEST(SheetGrid, NearSquare) {
  const struct {
    std::uint64_t n, cols, rows;
  } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {9, 3, 3}, {10, 4, 3}, {10000, 100, 100}};
  for (const auto& c : cases) {
    const SheetGrid g = sheet_grid(c.n);
    EXPECT_EQ(g.cols, c.cols) << c.n;
    EXPECT_EQ(g.rows, c.rows) << c.n;
  }
}

TEST(BoardLayoutView, ThePartsCases) {
  const auto parts = pieces();
  EXPECT_TRUE(board_layout_view(parts, {}, W, L, G)->empty());

  // One board: H = L.
  auto one = board_layout_view(parts, boards_of({{{10, 20, 0, 0}}}), W, L, G);
  ASSERT_TRUE(one) << one.error().text();
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0], (PartPlacement{"a", "item", 100, 50, {1, 0, 0, -1, 10, L - 20}, 0}));

  // Two boards side by side: the second shifted by W + g.
  auto two = board_layout_view(parts, boards_of({{{10, 20, 0, 0}}, {{10, 20, 0, 0}}}), W, L, G);
  ASSERT_TRUE(two);
  EXPECT_EQ((*two)[1].affine, (SvgMatrix{1, 0, 0, -1, W + G + 10, L - 20}));

  // Five boards: three columns, two rows; board 3 is column 0 of row 1, and
  // row 0 is drawn at the bottom of a sheet 2 L + g tall.
  auto five = board_layout_view(parts, boards_of({{}, {}, {}, {{10, 20, 0, 0}}, {{10, 20, 0, 0}}}), W, L, G);
  ASSERT_TRUE(five);
  ASSERT_EQ(five->size(), 2u);
  const double H = 2 * L + G;
  EXPECT_EQ((*five)[0].affine, (SvgMatrix{1, 0, 0, -1, 10, H - (L + G + 20)}));
  EXPECT_EQ((*five)[1].affine, (SvgMatrix{1, 0, 0, -1, W + G + 10, H - (L + G + 20)}));

  // Own bounds not at the origin: the turned outline's corner lands on (x, y).
  auto disc = board_layout_view(parts, boards_of({{{10, 20, 1, 0}}}), W, L, G);
  ASSERT_TRUE(disc);
  EXPECT_EQ((*disc)[0], (PartPlacement{"disc", "item", 40, 40, {1, 0, 0, -1, 10 + 15, L - (20 + 15)}, 1}));
}

TEST(BoardLayoutView, EachTurnsMatrixAndFiveTurnsAsOne) {
  const auto parts = pieces();
  const SvgMatrix linear[4] = {{1, 0, 0, -1, 0, 0}, {0, -1, -1, 0, 0, 0}, {-1, 0, 0, 1, 0, 0}, {0, 1, 1, 0, 0, 0}};
  for (std::int32_t turns = 0; turns < 8; ++turns) {
    auto view = board_layout_view(parts, boards_of({{{40, 30, 2, turns}}}), W, L, G);
    ASSERT_TRUE(view) << view.error().text();
    const SvgMatrix& m = (*view)[0].affine;
    const SvgMatrix& want = linear[turns % 4];
    EXPECT_EQ((std::vector<double>{m.a, m.b, m.c, m.d}), (std::vector<double>{want.a, want.b, want.c, want.d}))
        << turns;
    EXPECT_EQ(m.a * m.d - m.b * m.c, -1) << turns;
  }
  // A quarter-turned L: its own (0, 0) goes to x - (turned min x) and, on a
  // sheet of one board, H - (y - (turned min y)).
  auto view = board_layout_view(parts, boards_of({{{40, 30, 2, 1}}}), W, L, G);
  ASSERT_TRUE(view);
  const geometry::Rect tb = parts[2].geometry->turned(1)->outline.bounds();
  const Point origin = (*view)[0].affine.apply(Point{0, 0});
  EXPECT_DOUBLE_EQ(origin.y, L - 30 + tb.min_y);
  EXPECT_DOUBLE_EQ(origin.x, 40 - tb.min_x);
}

TEST(BoardLayoutView, APlacementOfNoPieceFails) {
  const auto parts = pieces();
  for (const std::int32_t bad : {-1, 3}) {
    auto view = board_layout_view(parts, boards_of({{{0, 0, 0, 0}}, {{0, 0, bad, 0}}}), W, L, G);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error(), nest::NestError::input("no part " + std::to_string(bad)));
  }
}

TEST(BoardLayoutView, InvertingEveryAffineGivesBackTheOwnFrame) {
  const auto parts = pieces();
  std::mt19937_64 rng(73);
  std::uniform_real_distribution<double> coord(0, 500);
  std::uniform_int_distribution<int> part(0, 2), turn(0, 7), count(0, 4);
  for (int layout = 0; layout < 40; ++layout) {
    std::vector<std::vector<nest::Placement>> placements(1 + layout % 7);
    for (auto& board : placements)
      for (int i = count(rng); i > 0; --i) board.push_back({coord(rng), coord(rng), part(rng), turn(rng)});
    const auto boards = boards_of(placements);
    auto view = board_layout_view(parts, boards, W, L, G);
    ASSERT_TRUE(view) << view.error().text();
    const SheetGrid grid = sheet_grid(boards.size());
    const double H = static_cast<double>(grid.rows) * L + static_cast<double>(grid.rows - 1) * G;
    std::size_t n = 0;
    for (std::size_t k = 0; k < boards.size(); ++k) {
      const double ox = static_cast<double>(k % grid.cols) * (W + G);
      const double oy = static_cast<double>(k / grid.cols) * (L + G);
      for (const nest::Placement& p : boards[k].placements) {
        const PartPlacement& pp = (*view)[n++];
        ASSERT_EQ(pp.index, p.part);
        const part::PartGeometry& own = *parts[static_cast<std::size_t>(p.part)].geometry;
        auto placed = own.placed({p.x, p.y, p.part, static_cast<std::uint32_t>(p.turns)});
        ASSERT_TRUE(placed);
        const auto& from = own.outline.vertices();
        const auto& to = placed->outline.vertices();
        ASSERT_EQ(from.size(), to.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
          const Point sheet{ox + to[i].x, H - (oy + to[i].y)};
          const Point back = pp.affine.invert(sheet);
          EXPECT_NEAR(back.x, from[i].x, 1e-9) << layout << ", " << i;
          EXPECT_NEAR(back.y, from[i].y, 1e-9) << layout << ", " << i;
          const Point there = pp.affine.apply(from[i]);
          EXPECT_NEAR(there.x, sheet.x, 1e-9);
          EXPECT_NEAR(there.y, sheet.y, 1e-9);
        }
      }
    }
    EXPECT_EQ(n, view->size());
  }
}

}  // namespace
}  // namespace kolvo::exporting
