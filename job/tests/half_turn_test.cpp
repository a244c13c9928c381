/*
 * Checks the measure of free room on a board and the layout made from half-turned parts. The
 * free-room search is compared with two slower searches written here, one on a 1 mm raster and one
 * on the grid of the rectangles' own sides, over boards from seeded generators so that a failing
 * trial can be repeated. Hand-built layouts then pin down how two layouts are ranked and where
 * placements, outlines and labels land after turning back. The last test joins the steps on one
 * set of parts: nest half turned, check the result against the unturned parts, then rank it
 * against the direct nest.
 */
#include "job/half_turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <numeric>
#include <random>
#include <vector>

#include "base/cancellation.h"
#include "job/order_block.h"
#include "job/order_nest.h"
#include "nest/nest_engine.h"
#include "nest/tests/layout_check/layout_check.h"

namespace kolvo::job {
namespace half_turn_test {

using geometry::Polygon;
using nest::KeepOut;
using nest::NestPart;
using nest::Placement;

// The polygon is dereferenced without a check, so w and h must give a valid rectangle. Its lower
// left corner is at the origin, which is why a placement's x and y can be read below as the corner
// of the placed box.
NestPart box(std::int32_t id, double w, double h) {
  return nest::nest_part_from_polygon(id, *Polygon::rect(0, 0, w, h), true);
}

// The largest all-free rectangle of whole cells on a 1 mm raster, a cell
// being free when its centre lies strictly inside no rectangle.
double brute_force_free(const std::vector<KeepOut>& rects, int W, int L) {
  // Indexed x first, then y. A rectangle past the board needs no clipping here, since the loops
  // visit board cells alone.
  std::vector<std::vector<bool>> covered(static_cast<std::size_t>(W), std::vector<bool>(static_cast<std::size_t>(L)));
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < L; ++y)
      for (const KeepOut& r : rects)
        if (r.x < x + 0.5 && x + 0.5 < r.x + r.width && r.y < y + 0.5 && y + 0.5 < r.y + r.length)
          covered[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = true;
  double best = 0;
  for (int x0 = 0; x0 < W; ++x0)
    for (int x1 = x0 + 1; x1 <= W; ++x1) {
      // Counts the consecutive rows that are free over the whole span x0 to x1, and drops to 0 at
      // a covered row. With W = 3, a cell covered at x = 1 breaks the run for the span 0..3 but
      // not for 2..3.
      int run = 0;
      for (int y = 0; y < L; ++y) {
        bool free = true;
        for (int x = x0; x < x1 && free; ++x) free = !covered[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
        run = free ? run + 1 : 0;
        best = std::fmax(best, double(x1 - x0) * run);
      }
    }
  return best;
}

// The direct form of the search over the rectangles' grid: cells covered when
// their centre lies strictly inside a rectangle, prefix counts per row, and
// for every pair of x lines the best run of free rows. Cubic in the number of
// rectangles; the function under test must give the same bits.
double direct_free_area(const std::vector<KeepOut>& rects, double W, double L) {
  auto lines = [&](double extent, bool along_x) {
    std::vector<double> v = {0, extent};
    for (const KeepOut& r : rects) {
      const double a = along_x ? r.x : r.y, d = along_x ? r.width : r.length;
      v.push_back(std::clamp(a, 0.0, extent));
      v.push_back(std::clamp(a + d, 0.0, extent));
    }
    // A total order ranks -0.0 before 0.0, so the sorted sequence is fixed even for values that
    // compare equal. Equal lines must then be merged, or they would make cells of no width.
    std::sort(v.begin(), v.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return a == b; }), v.end());
    return v;
  };
  const std::vector<double> xs = lines(W, true), ys = lines(L, false);
  const std::size_t columns = xs.size() - 1, rows = ys.size() - 1;
  std::vector<std::vector<int>> prefix(rows, std::vector<int>(columns + 1, 0));
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < columns; ++c) {
      // No side of a rectangle runs through the inside of a cell, so testing the midpoint settles
      // the whole cell. The cover uses the unclamped sides, so a rectangle that starts before the
      // board still covers the cells at its edge.
      const double cx = std::midpoint(xs[c], xs[c + 1]), cy = std::midpoint(ys[r], ys[r + 1]);
      bool covered = false;
      for (const KeepOut& k : rects) covered |= k.x < cx && cx < k.x + k.width && k.y < cy && cy < k.y + k.length;
      prefix[r][c + 1] = prefix[r][c] + (covered ? 1 : 0);
    }
  double best = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t j = i + 1; j < xs.size(); ++j) {
      double run = 0, best_run = 0;
      for (std::size_t r = 0; r < rows; ++r) {
        // Equal prefix counts mean no covered cell between lines i and j in this row. The height
        // is summed row by row; subtracting the end lines could round differently, and the result
        // is compared by its bits.
        run = prefix[r][i] == prefix[r][j] ? run + (ys[r + 1] - ys[r]) : 0;
        best_run = std::fmax(best_run, run);
      }
      best = std::fmax(best, (xs[j] - xs[i]) * best_run);
    }
  return best;
}

TEST(LargestFreeArea, EqualsTheDirectGridSearchBitForBit) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 80; ++trial) {
    const double W = 50 + 400 * unit(rng), L = 50 + 300 * unit(rng);
    std::vector<KeepOut> rects;
    // Between 0 and 24 rectangles, so the empty board is among the possible cases.
    const int n = static_cast<int>(rng() % 25);
    for (int k = 0; k < n; ++k) {
      // Off-grid values, some past the edges, some sharing lines, one NaN.
      double x = -20 + (W + 40) * unit(rng), y = -20 + (L + 40) * unit(rng);
      // Starts this rectangle exactly on the right side of the one before, so that two rectangles
      // yield the same grid line and the merging of equal lines is exercised.
      if (k % 5 == 1 && !rects.empty()) x = rects.back().x + rects.back().width;
      if (k % 7 == 3) y = std::round(y);
      rects.push_back({x, y, 1 + 120 * unit(rng), 1 + 90 * unit(rng)});
    }
    // Must be computed before a NaN rectangle is added: the direct search sorts and clamps its
    // values without any handling of NaN.
    const double expected = direct_free_area(rects, W, L);
    // A rectangle with a NaN side covers nothing and adds no grid line.
    if (trial % 10 == 9) rects.push_back({NAN, 10, 20, 20});
    if (trial % 10 == 4) rects.push_back({10, -NAN, 20, 20});
    auto a = largest_free_area({}, {}, rects, W, L);
    ASSERT_TRUE(a);
    // Comparing the bit patterns is stricter than comparing doubles: a difference in the last
    // place fails, and so does 0.0 against -0.0.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*a), std::bit_cast<std::uint64_t>(expected))
        << "trial " << trial << ": " << *a << " vs " << expected;
  }
}

TEST(LargestFreeArea, TheWiderRectangleBesideAKeepOut) {
  // 90 x 50 beside the 10 x 10 corner keep-out beats the 100 x 40 strip.
  auto a = largest_free_area({}, {}, {{0, 0, 10, 10}}, 100, 50);
  ASSERT_TRUE(a);
  EXPECT_DOUBLE_EQ(*a, 4500);
  // Nothing on the board: all of it.
  EXPECT_DOUBLE_EQ(*largest_free_area({}, {}, {}, 100, 50), 5000);
  // A keep-out past the edge: its lines clamp to the board, its cover does
  // not (the strip x 80..100 is covered even though it starts at 80).
  EXPECT_DOUBLE_EQ(*largest_free_area({}, {}, {{80, -20, 60, 200}}, 100, 50), 4000);
}

TEST(LargestFreeArea, PlacedPartsCoverTheirTurnedBounds) {
  const std::vector<NestPart> parts = {box(0, 30, 10), box(1, 5, 5)};
  // Part 0 turned once covers x 0..10, y 0..30 of a 40 x 30 board: 30 x 30
  // is left. A placement of an unknown part covers nothing.
  auto a = largest_free_area({{0, 0, 0, 1}, {20, 0, 7, 0}}, parts, {}, 40, 30);
  ASSERT_TRUE(a);
  EXPECT_DOUBLE_EQ(*a, 900);
  // Unturned, the part covers x 0..30 and y 0..10. The strip above it, 40 x 20 = 800, beats the 10
  // x 30 = 300 beside it.
  EXPECT_DOUBLE_EQ(*largest_free_area({{0, 0, 0, 0}}, parts, {}, 40, 30), 40 * 20);
}

TEST(LargestFreeArea, AgreesWithABruteForceRaster) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 60; ++trial) {
    // Sides of 5 to 24 mm keep the raster search quick, as its cost grows with the square of W
    // times L.
    const int W = 5 + static_cast<int>(rng() % 20), L = 5 + static_cast<int>(rng() % 20);
    std::vector<KeepOut> rects;
    const int n = static_cast<int>(rng() % 7);
    for (int k = 0; k < n; ++k) {
      // The cast to int comes before the subtraction, so the value can go below zero: x runs from
      // -2 to W + 1. Whole millimetres put each side on a raster line, which makes the raster
      // answer exact.
      const double x = static_cast<int>(rng() % (W + 4)) - 2, y = static_cast<int>(rng() % (L + 4)) - 2;
      const double w = 1 + static_cast<int>(rng() % 9), h = 1 + static_cast<int>(rng() % 9);
      rects.push_back({x, y, w, h});
    }
    auto a = largest_free_area({}, {}, rects, W, L);
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(*a, brute_force_free(rects, W, L)) << "trial " << trial;
  }
}

TEST(LargestFreeArea, ACancelledTokenStopsIt) {
  CancelToken token;
  token.cancel();
  // The token is handed over through run_with_token and is no argument of the search. It is
  // cancelled beforehand, so the test does not depend on timing.
  auto a = run_with_token(&token, [] { return largest_free_area({}, {}, {{0, 0, 10, 10}}, 100, 50); });
  ASSERT_FALSE(a);
  EXPECT_TRUE(a.error().is_cancelled());
}

OrderNestResult layout_of(std::vector<nest::NestBoard> boards, std::vector<std::uint32_t> unplaced) {
  OrderNestResult r;
  // Gives each board its own, still empty, list of order blocks, so that the two lists can be
  // indexed together.
  r.order_blocks.resize(boards.size());
  r.boards = std::move(boards);
  r.unplaced = std::move(unplaced);
  return r;
}

TEST(ChooseLayout, FewerUnplacedThenFewerBoardsThenMoreFreeRoom) {
  const std::vector<NestPart> parts = {box(0, 50, 50), box(1, 50, 50)};
  const nest::NestBoard corner{{{0, 0, 0, 0}}, {200, 100}};    // free: 150 x 100
  const nest::NestBoard middle{{{75, 25, 0, 0}}, {200, 100}};  // free: 75 x 100
  // Takes both layouts by value because choose_layout is given them as rvalues; the callers can
  // then write them inline.
  auto pick = [&](OrderNestResult a, OrderNestResult b) {
    auto r = choose_layout(std::move(a), std::move(b), parts, {}, 200, 100);
    EXPECT_TRUE(r);
    return r->boards;
  };
  // One board with a part left over loses to two boards with none, so the unplaced count ranks
  // above the board count.
  EXPECT_EQ(pick(layout_of({middle}, {1}), layout_of({corner, corner}, {})).size(), 2u);
  EXPECT_EQ(pick(layout_of({corner, corner}, {}), layout_of({middle}, {})).size(), 1u);
  EXPECT_EQ(pick(layout_of({middle}, {}), layout_of({corner}, {})), std::vector<nest::NestBoard>{corner});
  // The same pair as above in the other order, which shows that the free room decides and not the
  // position of the argument.
  EXPECT_EQ(pick(layout_of({corner}, {}), layout_of({middle}, {})), std::vector<nest::NestBoard>{corner});
  // Ties keep the first.
  const nest::NestBoard other_corner{{{150, 50, 1, 0}}, {200, 100}};
  EXPECT_EQ(pick(layout_of({corner}, {}), layout_of({other_corner}, {})), std::vector<nest::NestBoard>{corner});
}

TEST(TurnLayoutBack, PlacementsOutlinesAndLabels) {
  const double W = 200, L = 100;
  const std::vector<NestPart> parts = {box(0, 30, 10)};
  // The third placement names part 9, which is not in the list, so there is no size to turn it by.
  OrderNestResult layout = layout_of({nest::NestBoard{{{5, 7, 0, 0}, {5, 7, 0, 1}, {5, 7, 9, 1}}, {W, L}}}, {4});
  geometry::Path label;
  label.vertices = {{10, 20}, {14, 26}};
  label.arcs = {geometry::EdgeArc{{12, 23}, false, geometry::EdgeArcKind::Chord}, geometry::EdgeArc::straight()};
  layout.order_blocks[0].push_back({OrderPlacing::automatic(), "7", *Polygon::rect(5, 7, 40, 20), {label}});
  layout.order_blocks[0].push_back({OrderPlacing::automatic(), "8", *Polygon::rect(60, 7, 10, 10), {}});
  ASSERT_TRUE(turn_layout_back(layout, parts, W, L));
  const auto& p = layout.boards[0].placements;
  EXPECT_EQ(p[0], (Placement{200 - 5 - 30, 100 - 7 - 10, 0, 0}));
  EXPECT_EQ(p[1], (Placement{200 - 5 - 10, 100 - 7 - 30, 0, 1}));  // w and h exchanged for an odd turn
  EXPECT_EQ(p[2], (Placement{5, 7, 9, 1}));                         // no such part: unmoved
  EXPECT_EQ(layout.unplaced, std::vector<std::uint32_t>{4});
  const geometry::Rect& b = layout.order_blocks[0][0].outline.bounds();
  EXPECT_DOUBLE_EQ(b.min_x, 155);
  EXPECT_DOUBLE_EQ(b.min_y, 73);
  EXPECT_DOUBLE_EQ(b.max_x, 195);
  EXPECT_DOUBLE_EQ(b.max_y, 93);
  // The label moved, not turned: its box from (10, 20)-(14, 26) to (186, 74)-(190, 80).
  const geometry::Path& moved = layout.order_blocks[0][0].label.at(0);
  // The label is shifted by (176, 54), so its first vertex stays its lower left one. Had it been
  // turned as well, this vertex would be at (190, 80).
  EXPECT_EQ(moved.vertices[0], (geometry::Point{186, 74}));
  EXPECT_EQ(moved.vertices[1], (geometry::Point{190, 80}));
  EXPECT_EQ(moved.arcs[0].kind, geometry::EdgeArcKind::Chord);
  EXPECT_EQ(moved.arcs[0].centre, (geometry::Point{188, 77}));
  EXPECT_EQ(layout.order_blocks[0][0].number, "7");
  EXPECT_TRUE(layout.order_blocks[0][1].label.empty());
}

TEST(HalfTurnedLayout, IsAValidLayoutOfTheRealBoard) {
  // Starts from empty caches, so that results cached by earlier nests in the same process cannot
  // stand in for this one.
  nest::clear_nest_caches();
  OrderNestOptions o;
  o.board_width = 600;
  o.board_length = 400;
  o.spacing = 3;
  o.margin = 5;
  o.border_offset = 2;
  o.order_spacing = 3;
  o.in_hole_clearance = 3;
  o.spacing_b = 3;
  o.keep_outs = {{0, 0, 60, 30}};  // the datum corner
  std::vector<NestPart> parts;
  std::vector<PartOrder> orders;
  for (int i = 0; i < 8; ++i) {
    // Widths run from 60 to 130 and lengths cycle through 40, 45 and 50; part 2 is therefore 80 x
    // 50.
    NestPart p = box(i, 60 + 10 * i, 40 + 5 * (i % 3));
    if (i == 2) {
      p.holes = std::make_shared<const std::vector<Polygon>>(std::vector<Polygon>{Polygon::rect(10, 10, 20, 10)->reversed()});
    }
    parts.push_back(p);
    orders.push_back({i < 5 ? OrderPlacing::automatic() : OrderPlacing::distribute(), i < 3 ? "1" : i < 5 ? "2" : "3"});
  }
  auto turned = half_turned_parts(parts);
  ASSERT_TRUE(turned);
  // Turned about the origin, the outline x 0..80 becomes -80..0 and the hole x 10..30 becomes
  // -30..-10. Turned parts are not moved back to the origin, and they keep their ids.
  EXPECT_EQ((*turned)[2].outline->bounds().min_x, -80);
  EXPECT_EQ((*turned)[2].holes->at(0).bounds().max_x, -10);
  EXPECT_EQ((*turned)[2].id, 2);

  auto second = half_turned_layout(parts, orders, o);
  ASSERT_TRUE(second) << second.error().text();
  // Checked against the unturned parts and the keep-out at its real corner, so a layout still in
  // half-turned coordinates would be reported here.
  const auto problems =
      nest::layout_check::check_layout(parts, nest_options_of(o, 600, 400), {second->boards, second->unplaced});
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  auto first = nest_orders(parts, orders, o);
  ASSERT_TRUE(first);
  // Both layouts are moved from here, so anything read from them has to come earlier.
  auto kept = choose_layout(std::move(*first), std::move(*second), parts, o.keep_outs, 600, 400);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->order_blocks.size(), kept->boards.size());
}

}  // namespace
}  // namespace kolvo::job
