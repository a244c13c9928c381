#include "job/order_fill.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/cancellation.h"
#include "nest/nest_engine.h"
#include "nest/tests/layout_check/layout_check.h"

namespace kolvo::job {
namespace order_fill_test {

using geometry::Polygon;
using nest::NestPart;

NestPart box(std::int32_t id, double w, double h) { return nest::nest_part_from_polygon(id, *Polygon::rect(0, 0, w, h), true); }

OrderNestOptions sheet(double width, double length) {
  OrderNestOptions o;
  o.board_width = width;
  o.board_length = length;
  o.spacing = 3;
  o.margin = 5;
  o.in_hole_clearance = 3;
  o.spacing_b = 3;
  return o;
}

// The result checked as a nest on boards of the sizes it reports.
void expect_valid(const std::vector<NestPart>& parts, const OrderNestOptions& options, const nest::NestResult& r) {
  for (const nest::NestBoard& b : r.boards) {
    const auto problems = nest::layout_check::check_board(
        nest::layout_check::place_parts(parts, b.placements).first, nest_options_of(options, b.size.width, b.size.length));
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  }
}

TEST(OrderFill, AnAutoOrderGetsTheSmallerTrimmedBoard) {
  nest::clear_nest_caches();
  // Four 100 x 80 parts: a 113 mm long strip of the full 500 mm width holds
  // them (56500 mm²), a 113 mm wide strip of the full length too (113000).
  const OrderNestOptions options = sheet(1000, 500);
  std::vector<NestPart> parts;
  for (int i = 0; i < 4; ++i) parts.push_back(box(i, 100, 80));
  auto filled = order_fill(OrderPlacing::automatic(), parts, options);
  ASSERT_TRUE(filled) << filled.error().text();
  ASSERT_EQ(filled->boards.size(), 1u);
  EXPECT_TRUE(filled->unplaced.empty());
  EXPECT_EQ(filled->boards[0].size, (nest::BoardSize{113, 500}));
  EXPECT_EQ(filled->boards[0].placements.size(), 4u);
  expect_valid(parts, options, *filled);

  // A sheet that is long and narrow turns the choice: the width is trimmed.
  const OrderNestOptions narrow = sheet(500, 1000);
  auto across = order_fill(OrderPlacing::automatic(), parts, narrow);
  ASSERT_TRUE(across);
  ASSERT_EQ(across->boards.size(), 1u);
  EXPECT_EQ(across->boards[0].size, (nest::BoardSize{500, 113}));
}

TEST(OrderFill, AnOrderTooLargeForOneSheetIsNestedOnTheWholeSheet) {
  nest::clear_nest_caches();
  const OrderNestOptions options = sheet(600, 450);
  const std::vector<NestPart> parts = {box(0, 400, 400), box(1, 400, 400), box(2, 400, 400)};
  auto filled = order_fill(OrderPlacing::automatic(), parts, options);
  ASSERT_TRUE(filled);
  ASSERT_EQ(filled->boards.size(), 3u);
  for (const nest::NestBoard& b : filled->boards) EXPECT_EQ(b.size, (nest::BoardSize{600, 450}));
}

TEST(OrderFill, TrimmedBoardsStayShorterThanTheSheet) {
  nest::clear_nest_caches();
  // One part that only fits the whole sheet: every trial reaches the usable
  // extent first, so both searches give up.
  const OrderNestOptions options = sheet(300, 200);
  auto width = search_board_width({box(0, 285, 185)}, options);
  auto length = search_board_length({box(0, 285, 185)}, options);
  ASSERT_TRUE(width && length);
  EXPECT_FALSE(*width);
  EXPECT_FALSE(*length);
  // Parts without extent at spacing 0 give a start of 0, which never grows:
  // no result rather than an endless search.
  OrderNestOptions flat = options;
  flat.spacing = 0;
  const NestPart point = nest::nest_part_from_polygon(0, *Polygon::create({{5, 5}, {5, 5}, {5, 5}}), true);
  auto none = search_board_width({point}, flat);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // A sheet no longer than twice the margin has no width search.
  auto thin = search_board_width({box(0, 10, 10)}, sheet(300, 10));
  ASSERT_TRUE(thin);
  EXPECT_FALSE(*thin);
}

TEST(OrderFill, AFixedOrderTakesTheFirstOrientationUnlessTheTurnedLeavesFewerOut) {
  nest::clear_nest_caches();
  // 300 x 200 on a 2440 x 250 sheet: turned (200 x 300) is larger than the
  // sheet and leaves everything out, so the first stands.
  const std::vector<NestPart> parts = {box(0, 120, 90), box(1, 120, 90)};
  auto fixed = order_fill(OrderPlacing::fixed(300, 200), parts, sheet(2440, 250));
  ASSERT_TRUE(fixed);
  ASSERT_EQ(fixed->boards.size(), 1u);
  EXPECT_EQ(fixed->boards[0].size, (nest::BoardSize{300, 200}));
  EXPECT_TRUE(fixed->unplaced.empty());
  auto refused = nest_on_one_board(parts, 200, 300, sheet(2440, 250));
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->boards.empty());
  EXPECT_EQ(refused->unplaced, (std::vector<std::uint32_t>{0, 1}));

  // A part that may not take quarter turns and fits only across: the turned
  // rectangle leaves fewer out.
  const NestPart wide = nest::nest_part_from_polygon(0, *Polygon::rect(0, 0, 250, 60), false);
  auto turned = order_fill(OrderPlacing::fixed(100, 300), {wide}, sheet(1000, 1000));
  ASSERT_TRUE(turned);
  ASSERT_EQ(turned->boards.size(), 1u);
  EXPECT_EQ(turned->boards[0].size, (nest::BoardSize{300, 100}));
}

TEST(OrderFill, PartsOfFurtherBoardsAreUnplacedAfterTheNestsOwn) {
  nest::clear_nest_caches();
  // Two 150 x 150 parts need two 200 x 200 boards; the 300 x 300 part fits none.
  const std::vector<NestPart> parts = {box(0, 150, 150), box(1, 150, 150), box(2, 300, 300)};
  auto fixed = nest_on_fixed_board(parts, 200, 200, sheet(1000, 1000));
  ASSERT_TRUE(fixed);
  ASSERT_EQ(fixed->boards.size(), 1u);
  ASSERT_EQ(fixed->boards[0].placements.size(), 1u);
  const auto first = static_cast<std::uint32_t>(fixed->boards[0].placements[0].part);
  EXPECT_EQ(fixed->unplaced, (std::vector<std::uint32_t>{2, first == 0 ? 1u : 0u}));
}

TEST(OrderFill, ACancelledTokenReachesBothSearches) {
  std::vector<NestPart> parts;
  for (int i = 0; i < 6; ++i) parts.push_back(box(i, 100, 80));
  CancelToken token;
  token.cancel();
  auto filled = run_with_token(&token, [&] { return order_fill(OrderPlacing::automatic(), parts, sheet(1000, 500)); });
  ASSERT_FALSE(filled);
  EXPECT_TRUE(filled.error().is_cancelled());
  auto distribute = order_fill(OrderPlacing::distribute(), parts, sheet(1000, 500));
  ASSERT_FALSE(distribute);
  EXPECT_EQ(distribute.error().kind, nest::NestErrorKind::Input);
}

}  // namespace
}  // namespace kolvo::job
