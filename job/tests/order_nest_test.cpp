/*
 * Checks how a job whose parts belong to several orders is nested: the parts of an automatic or
 * fixed order stay together inside a border, and those of a distributed order fill the room left.
 * The tests climb from the options for nesting blocks, through moving finished blocks onto boards
 * and filling round them, to the whole order nest. A part's id doubles as its index into the list
 * of orders, and in the checks into the list of parts, so test jobs number their parts
 * accordingly. Most tests first clear the nest caches, which outlive a single call, so that
 * earlier results don't carry over.
 */
#include "job/order_nest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "geometry/boolean_ops.h"
#include "geometry/polygon_set.h"
#include "job/order_block.h"
#include "nest/nest_driver.h"
#include "nest/nest_engine.h"
#include "nest/progress.h"
#include "nest/strip_compact.h"
#include "nest/tests/layout_check/layout_check.h"
#include "part/polygon_parts.h"
#include "tests/support/scoped_override.h"

namespace kolvo::job {
namespace order_nest_test {

using test_support::ScopedOverride;
using geometry::Polygon;
using geometry::PolygonSet;
using nest::NestBoard;
using nest::NestPart;
using nest::Placement;

// The outline starts at the origin, so a placement with no turns puts the part's lower left corner
// at the placement's x and y. With turn false the part may not take quarter turns.
NestPart box(std::int32_t id, double w, double h, bool turn = true) {
  return nest::nest_part_from_polygon(id, *Polygon::rect(0, 0, w, h), turn);
}

std::vector<Polygon> one(Polygon p) {
  std::vector<Polygon> v;
  v.push_back(std::move(p));
  return v;
}

// A failed difference gives 1e9, far above the 1e-6 the callers allow, so it can't pass for full
// cover.
double uncovered_area(const Polygon& inner, const Polygon& outer) {
  auto rest = geometry::polygon_difference(PolygonSet::create(one(inner.clone())), one(outer.clone()));
  EXPECT_TRUE(rest);
  return rest ? geometry::polygons_area(rest->polygons()) : 1e9;
}

// With these values a block is nested at margin 3: the parts' margin of 5 less the border offset
// of 2, because the border already lies 2 outside the parts. Tests that need another relation
// between spacing and margin overwrite the fields afterwards.
OrderNestOptions sheet(double width, double length) {
  OrderNestOptions o;
  o.board_width = width;
  o.board_length = length;
  o.spacing = 3;
  o.margin = 5;
  o.border_offset = 2;
  o.order_spacing = 3;
  o.in_hole_clearance = 3;
  o.spacing_b = 3;
  return o;
}

// Every part of a block's order on the board lies inside the block.
void expect_blocks_enclose(const std::vector<NestPart>& parts, const std::vector<PartOrder>& orders,
                           const NestBoard& board, const std::vector<OrderBlock>& blocks) {
  // The part id is used unchecked as an index into both lists, so this suits jobs whose ids run 0,
  // 1, 2 in list order.
  for (const Placement& p : board.placements) {
    const std::string& number = orders[static_cast<std::size_t>(p.part)].number;
    auto outline = placed_outline(*parts[static_cast<std::size_t>(p.part)].outline, p);
    ASSERT_TRUE(outline);
    bool has_block = false;
    // An order may have more than one block on a board, and a part need lie in just one of them,
    // so the smallest uncovered area over the order's blocks counts. The start value is larger
    // than the 1e9 of a failed difference.
    double least = 1e18;
    for (const OrderBlock& b : blocks) {
      if (b.number != number) continue;
      has_block = true;
      least = std::min(least, uncovered_area(*outline, b.outline));
    }
    // A part whose order has no block here passes: it is distributed, or the board carries no
    // borders.
    if (has_block) {
      EXPECT_LE(least, 1e-6) << "part " << p.part << " of order " << number;
    }
  }
}

// The whole job: the layout check on the parts, one block list per board,
// blocks only where orders mix, every block holding its order's parts.
void expect_valid_job(const std::vector<NestPart>& parts, const std::vector<PartOrder>& orders,
                      const OrderNestOptions& options, const OrderNestResult& r) {
  // The layout is judged with the spacing and margin of the parts, not those of the blocks, since
  // the parts must keep their distances whatever borders are drawn round them.
  const auto problems = nest::layout_check::check_layout(
      parts, nest_options_of(options, options.board_width, options.board_length), {r.boards, r.unplaced});
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  // The two lists run in parallel, one block list per board, even an empty one. The assertion ends
  // the check before the loop could index past the shorter list.
  ASSERT_EQ(r.order_blocks.size(), r.boards.size());
  for (std::size_t i = 0; i < r.boards.size(); ++i) {
    EXPECT_EQ(r.boards[i].size, (nest::BoardSize{options.board_width, options.board_length}));
    std::set<std::string> numbers;
    for (const Placement& p : r.boards[i].placements) numbers.insert(orders[static_cast<std::size_t>(p.part)].number);
    // Checked in one direction: a board with one order or none must have no blocks. A board of
    // mixed orders isn't required to have any, since its orders may all be distributed.
    if (numbers.size() < 2) {
      EXPECT_TRUE(r.order_blocks[i].empty()) << "board " << i;
    }
    expect_blocks_enclose(parts, orders, r.boards[i], r.order_blocks[i]);
  }
}

// ---- order blocks on boards

// An order board as a block item, as the order nest makes it.
OrderBlockItem item_of(const PartOrder& order, const std::vector<Placement>& placements,
                       const std::vector<NestPart>& parts, const OrderNestOptions& o, bool turnable) {
  // The placements are passed twice, as the parts the border encloses and as the obstacles the
  // label avoids, because an order board holds no other order's parts. The board size here is that
  // of the order's own board, which may differ from the one the block is nested on later.
  auto block = build_order_block(order, placements, placements, parts, {o.board_width, o.board_length}, o.spacing, o.margin,
                                 o.border_offset);
  EXPECT_TRUE(block) << block.error().text();
  return {std::move(*block), placements, turnable};
}

// Blocks are nested by their borders, which lie border_offset outside the parts, so the distances
// to the board edge and to keep-outs are converted. With offset 2 the keep-out at 10 moves to 8
// and its width grows by 2 on both sides, 100 to 104.
TEST(BlockNestOptions, KeepOutsGrowByTheBorderOffset) {
  OrderNestOptions o = sheet(1000, 800);
  o.keep_outs = {{10, 10, 100, 50}};
  o.order_spacing = 7;
  o.margin = 1;
  const nest::NestOptions b = block_nest_options(o);
  ASSERT_EQ(b.keep_outs.size(), 1u);
  EXPECT_DOUBLE_EQ(b.keep_outs[0].x, 8);
  EXPECT_DOUBLE_EQ(b.keep_outs[0].y, 8);
  EXPECT_DOUBLE_EQ(b.keep_outs[0].width, 104);
  EXPECT_DOUBLE_EQ(b.keep_outs[0].length, 54);
  EXPECT_DOUBLE_EQ(b.spacing, 7);
  EXPECT_DOUBLE_EQ(b.in_hole_clearance, 7);
  EXPECT_DOUBLE_EQ(b.spacing_b, 7);
  // The result is -0.5: parts that keep 1.5 from the board's edge have a border reaching 0.5
  // beyond it. A negative margin is therefore a valid value for blocks.
  EXPECT_DOUBLE_EQ(b.margin, 1.5 - 2);  // half the parts' spacing wins over a smaller margin
  // A NaN spacing must not spread into the margin: the plain margin of 1 stands, and 1 - 2 gives
  // -1.
  o.spacing = NAN;
  EXPECT_DOUBLE_EQ(block_nest_options(o).margin, 1 - 2);
}

TEST(NestOrderBlocks, ATurnedBlockCarriesItsPartsAndLabel) {
  nest::clear_nest_caches();
  // A 300 x 100 block on a board 150 long: only a quarter turn fits it.
  OrderNestOptions o = sheet(150, 1000);
  const std::vector<NestPart> parts = {box(0, 180, 80), box(1, 80, 100)};
  // Part 1 lies turned 3 in the order board (100 along x, 80 along y).
  const std::vector<Placement> placements = {{10, 10, 0, 0}, {193, 10, 1, 3}};
  // The block is made on a larger board, where its parts lie side by side from x 10 to 293. With
  // the border that is 287 wide, too wide for the target's 150 but not for its 1000.
  OrderNestOptions order_board = sheet(400, 200);
  const OrderBlockItem item = item_of({OrderPlacing::automatic(), "7"}, placements, parts, order_board, true);
  // The 42 stands for a part left over by an earlier step. The block nest doesn't look it up among
  // the parts; it hands it on in its own unplaced list.
  auto r = nest_order_blocks({item}, parts, o, {42});
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->boards.size(), 1u);
  EXPECT_EQ(r->unplaced, std::vector<std::uint32_t>{42});
  ASSERT_EQ(r->boards[0].placements.size(), 2u);
  const Placement& moved = r->boards[0].placements[1];
  EXPECT_EQ(moved.part, 1);
  // The block's turn is the part's new turn less the 3 it started with. Adding 4 first keeps the
  // remainder from going negative: a new turn of 0 gives (0 - 3 + 4) % 4 = 1. Part 0 started at 0,
  // so its new turn is the block's turn itself.
  const std::int32_t block_turns = (moved.turns - 3 + 4) % 4;
  EXPECT_TRUE(block_turns == 1 || block_turns == 3) << block_turns;
  EXPECT_EQ(r->boards[0].placements[0].turns, block_turns);
  ASSERT_EQ(r->order_blocks[0].size(), 1u);
  const OrderBlock& block = r->order_blocks[0][0];
  EXPECT_EQ(block.number, "7");
  EXPECT_EQ(block.label.size(), item.block.label.size());
  // Parts inside the moved border, the border on the board, parts apart.
  expect_blocks_enclose(parts, {{OrderPlacing::automatic(), "7"}, {OrderPlacing::automatic(), "7"}}, r->boards[0],
                        r->order_blocks[0]);
  const geometry::Rect& b = block.outline.bounds();
  EXPECT_GE(b.min_x, -1e-6);
  EXPECT_LE(b.max_x, 150 + 1e-6);
  // The unplaced list is left empty for this check because 42 isn't an id in parts.
  const auto problems = nest::layout_check::check_layout(parts, nest_options_of(o, 150, 1000),
                                                         {r->boards, {}});
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
}

TEST(NestOrderBlocks, ABlockLargerThanTheBoardGetsItsOwn) {
  nest::clear_nest_caches();
  const OrderNestOptions o = sheet(500, 400);
  const std::vector<NestPart> parts = {box(0, 600, 100), box(1, 50, 50)};
  // The 600 mm part exceeds both sides of the 500 x 400 board, so no turn could help. Its block is
  // made on a 2000 x 2000 board only so that there is room to build it.
  const OrderBlockItem big = item_of({OrderPlacing::automatic(), "1"}, {{0, 0, 0, 0}}, parts, sheet(2000, 2000), false);
  const OrderBlockItem small = item_of({OrderPlacing::automatic(), "2"}, {{10, 10, 1, 0}}, parts, o, false);
  auto r = nest_order_blocks({big, small}, parts, o, {});
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->boards.size(), 2u);
  // The board of the nest first, then the block that fit nowhere, unmoved.
  EXPECT_EQ(r->boards[1].placements, big.placements);
  // The extra board is still reported at the sheet's size, although the block on it is longer than
  // that.
  EXPECT_EQ(r->boards[1].size, (nest::BoardSize{500, 400}));
  ASSERT_EQ(r->order_blocks[1].size(), 1u);
  // Compared bit for bit: a block that fits nowhere is passed through, not moved by zero and
  // rounded.
  EXPECT_TRUE(part::bit_equal(r->order_blocks[1][0].outline, big.block.outline));
  EXPECT_EQ(r->order_blocks[1][0].label, big.block.label);
  ASSERT_EQ(r->boards[0].placements.size(), 1u);
  EXPECT_EQ(r->boards[0].placements[0].part, 1);
}

TEST(NestOrderBlocks, PlacementsOfUnknownPartsFail) {
  nest::clear_nest_caches();
  const OrderNestOptions o = sheet(500, 400);
  const std::vector<NestPart> parts = {box(0, 50, 50)};
  OrderBlockItem item = item_of({OrderPlacing::automatic(), ""}, {{0, 0, 0, 0}}, parts, o, true);
  // Added after the block is built, because building it from a placement of an unknown part would
  // already fail. The error then has to come from the block nest's own lookup, before it indexes
  // the parts.
  item.placements.push_back({100, 0, 5, 0});
  auto r = nest_order_blocks({item}, parts, o, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), nest::NestError::input("no shape 5"));
}

// ---- the distributed fill

TEST(FillDistributedParts, PartsGoAroundTheBlocksBoardByBoard) {
  // The boards and their block lists are changed in place, and the return value holds the ids of
  // parts that fit nowhere. The ids here start at 10, so a result given as list indexes would show
  // up as 3 instead of 13.
  nest::clear_nest_caches();
  const OrderNestOptions o = sheet(400, 300);
  // Board 0 has a block over its left half, board 1 is covered whole.
  std::vector<NestBoard> boards(2, NestBoard{{}, {400, 300}});
  std::vector<std::vector<OrderBlock>> blocks(2);
  blocks[0].push_back({OrderPlacing::automatic(), "1", *Polygon::rect(0, 0, 200, 300), {}});
  blocks[1].push_back({OrderPlacing::automatic(), "2", *Polygon::rect(0, 0, 400, 300), {}});
  std::vector<NestPart> parts;
  // Beside the block, x 203 to 395 and y 5 to 295 are free. Two 80 mm parts with a spacing of 3
  // take 163 of the 192 across, so all three fit on board 0.
  for (int i = 0; i < 3; ++i) parts.push_back(box(10 + i, 80, 80));
  parts.push_back(box(13, 500, 20));  // too long for any board
  auto left = fill_distributed_parts(parts, boards, blocks, o);
  ASSERT_TRUE(left) << left.error().text();
  EXPECT_EQ(*left, std::vector<std::uint32_t>{13});
  ASSERT_EQ(boards.size(), 2u);  // nothing needed a new board
  EXPECT_EQ(boards[0].placements.size(), 3u);
  for (const Placement& p : boards[0].placements) EXPECT_GE(p.x, 200 + 3 - 1e-6);
  EXPECT_TRUE(boards[1].placements.empty());
  EXPECT_EQ(blocks[0].size(), 1u);

  // Nothing to fill: nothing nested, nothing changed.
  auto none = fill_distributed_parts({}, boards, blocks, o);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(boards[0].placements.size(), 3u);
}

// Above the block, y 203 to 295 is free: 92 mm, enough for one part 80 long but not for two, which
// need 163. Turned, a part would need 300.
TEST(FillDistributedParts, WhatNoBoardTakesGoesOnNewBoards) {
  nest::clear_nest_caches();
  const OrderNestOptions o = sheet(400, 300);
  std::vector<NestBoard> boards(1, NestBoard{{}, {400, 300}});
  std::vector<std::vector<OrderBlock>> blocks(1);
  blocks[0].push_back({OrderPlacing::automatic(), "1", *Polygon::rect(0, 0, 400, 200), {}});
  // Room for one 300 x 80 part beside the block; the second goes to a new board.
  std::vector<NestPart> parts = {box(0, 300, 80), box(1, 300, 80)};
  auto left = fill_distributed_parts(parts, boards, blocks, o);
  ASSERT_TRUE(left) << left.error().text();
  EXPECT_TRUE(left->empty());
  ASSERT_EQ(boards.size(), 2u);
  // A new board must bring its own block list, empty here, or the two lists would fall out of
  // step.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(boards[0].placements.size(), 1u);
  EXPECT_EQ(boards[1].placements.size(), 1u);
  EXPECT_TRUE(blocks[1].empty());
  // Which of the two equal parts goes first is left open; what counts is that neither is placed
  // twice.
  EXPECT_NE(boards[0].placements[0].part, boards[1].placements[0].part);
}

// ---- the order nest

TEST(DistinctOrders, TheFirstEntryOfANumberCounts) {
  const std::vector<PartOrder> orders = {{OrderPlacing::automatic(), "7"},
                                         {OrderPlacing::fixed(300, 200), "8"},
                                         {OrderPlacing::distribute(), "7"},
                                         {OrderPlacing::distribute(), "9"}};
  // Order 7 appears as automatic and later as distributed. The first entry decides, so the result
  // has three orders in the sequence of their first appearance.
  const auto d = distinct_orders(orders);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].number, "7");
  EXPECT_EQ(d[0].placing, OrderPlacing::automatic());
  EXPECT_EQ(d[1].placing, OrderPlacing::fixed(300, 200));
  EXPECT_EQ(d[2].number, "9");
  // Part ids out of range belong to no order.
  const std::vector<NestPart> parts = {box(0, 1, 1), box(2, 1, 1), box(7, 1, 1), box(-1, 1, 1)};
  // Part 2 belongs to order 7 through orders[2]. Ids 7 and -1 have no entry among the four orders
  // and are passed over.
  const auto of7 = parts_of_order(parts, orders, "7");
  ASSERT_EQ(of7.size(), 2u);
  EXPECT_EQ(of7[0].id, 0);
  EXPECT_EQ(of7[1].id, 2);
  // The entry of part 2 itself says distribute, but the placing is taken from the distinct orders,
  // where 7 is automatic. Reading it from the part's own entry would split the order.
  const auto spread = distribute_parts(d, parts, orders);
  EXPECT_TRUE(spread.empty());  // order 7 is auto; order 9's only part (id 3) is not in the list
}

TEST(NestOrders, TheWorkedExample) {
  nest::clear_nest_caches();
  const OrderNestOptions o = sheet(1220, 800);
  // The entry at each index belongs to the part with that id, so the orders are deliberately
  // interleaved: 7 has parts 0, 1 and 5, 8 has parts 2 and 4, and 9 has part 3.
  const std::vector<PartOrder> orders = {
      {OrderPlacing::automatic(), "7"},      {OrderPlacing::automatic(), "7"},
      {OrderPlacing::fixed(300, 200), "8"},  {OrderPlacing::distribute(), "9"},
      {OrderPlacing::fixed(300, 200), "8"},  {OrderPlacing::automatic(), "7"}};
  const std::vector<NestPart> parts = {box(0, 200, 100), box(1, 150, 120), box(2, 120, 80),
                                       box(3, 90, 60),   box(4, 100, 90),  box(5, 60, 60)};
  auto r = nest_orders(parts, orders, o);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->unplaced.empty());
  expect_valid_job(parts, orders, o, *r);
  ASSERT_EQ(r->boards.size(), 1u);
  // Both blocks kept on the shared board, labelled with their numbers.
  ASSERT_EQ(r->order_blocks[0].size(), 2u);
  EXPECT_EQ(r->order_blocks[0][0].number, "7");
  EXPECT_EQ(r->order_blocks[0][1].number, "8");
  EXPECT_EQ(r->order_blocks[0][1].placing, OrderPlacing::fixed(300, 200));
  for (const OrderBlock& b : r->order_blocks[0]) EXPECT_FALSE(b.label.empty()) << b.number;
  // Part 3, distributed, lies outside both blocks' boxes.
  for (const Placement& p : r->boards[0].placements) {
    if (p.part != 3) continue;
    for (const OrderBlock& b : r->order_blocks[0]) {
      const geometry::Rect& bb = b.outline.bounds();
      EXPECT_TRUE(p.x >= bb.max_x || p.x + 90 <= bb.min_x || p.y >= bb.max_y || p.y + 60 <= bb.min_y);
    }
  }
}

TEST(NestOrders, OneFixedOrderUsesItsRectangleOnTheBoard) {
  nest::clear_nest_caches();
  const OrderNestOptions o = sheet(1220, 2440);
  const std::vector<PartOrder> orders(3, PartOrder{OrderPlacing::fixed(300, 200), "5"});
  const std::vector<NestPart> parts = {box(0, 100, 80), box(1, 100, 80), box(2, 250, 150)};
  auto r = nest_orders(parts, orders, o);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->boards.size(), 1u);
  // The fixed rectangle limits where parts may lie; the board reported is still the full sheet.
  EXPECT_EQ(r->boards[0].size, (nest::BoardSize{1220, 2440}));
  EXPECT_TRUE(r->order_blocks[0].empty());
  // Within the 300 x 200 rectangle; what it cannot hold is unplaced.
  for (const Placement& p : r->boards[0].placements) {
    auto outline = placed_outline(*parts[static_cast<std::size_t>(p.part)].outline, p);
    // Both limits are 300 because a fixed 300 x 200 rectangle may also be used turned, as 200 x
    // 300.
    EXPECT_LE(outline->bounds().max_x, 300 + 1e-6);
    EXPECT_LE(outline->bounds().max_y, 300 + 1e-6);
  }
  EXPECT_EQ(r->boards[0].placements.size() + r->unplaced.size(), 3u);
  expect_valid_job(parts, orders, o, *r);
}

// A 500 x 500 board holds one 400 x 400 part, so the orders end up apart. A border serves to tell
// orders on a shared board from one another, and with one order per board both are dropped.
TEST(NestOrders, BlocksOnDifferentBoardsKeepNoBorders) {
  nest::clear_nest_caches();
  const OrderNestOptions o = sheet(500, 500);
  const std::vector<PartOrder> orders = {{OrderPlacing::automatic(), "1"}, {OrderPlacing::automatic(), "2"}};
  const std::vector<NestPart> parts = {box(0, 400, 400), box(1, 400, 400)};
  auto r = nest_orders(parts, orders, o);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->boards.size(), 2u);
  EXPECT_TRUE(r->order_blocks[0].empty());
  EXPECT_TRUE(r->order_blocks[1].empty());
  expect_valid_job(parts, orders, o, *r);
}

TEST(NestOrders, OnlyDistributeOrdersAreOnePlainNest) {
  nest::clear_nest_caches();
  const OrderNestOptions o = sheet(600, 400);
  const std::vector<PartOrder> orders = {{OrderPlacing::distribute(), "1"}, {OrderPlacing::distribute(), "2"},
                                         {OrderPlacing::distribute(), "1"}};
  const std::vector<NestPart> parts = {box(0, 100, 100), box(1, 200, 50), box(2, 80, 80)};
  auto r = nest_orders(parts, orders, o);
  ASSERT_TRUE(r) << r.error().text();
  // With no block to nest, the order nest must give exactly the layout of the plain nest, not
  // merely an equally good one.
  auto plain = nest::nest_parts_on_boards(parts, nest_options_of(o, 600, 400));
  ASSERT_TRUE(plain);
  EXPECT_EQ(r->boards, plain->boards);
  EXPECT_EQ(r->unplaced, plain->unplaced);
  for (const auto& list : r->order_blocks) EXPECT_TRUE(list.empty());
  // No parts at all: an empty nest.
  auto empty = nest_orders({}, {}, o);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->order_blocks.size(), empty->boards.size());
}

// Three auto orders and a distributed one of mixed parts.
struct MixedJob {
  std::vector<NestPart> parts;
  std::vector<PartOrder> orders;
};

// Sizes follow from the id alone, so every run gets the same job: widths from 40 to 176, lengths
// from 30 to 96. Part 1, for instance, is 40 + 17 * 7 = 159 by 30 + 11 * 5 = 85. Parts whose id
// divides by 3 may not turn, and the last order is the distributed one.
MixedJob mixed_job(int per_order) {
  MixedJob job;
  const char* numbers[] = {"11", "12", "13", "14"};
  for (int order = 0; order < 4; ++order)
    for (int k = 0; k < per_order; ++k) {
      const auto id = static_cast<std::int32_t>(job.parts.size());
      job.parts.push_back(box(id, 40 + 17 * ((id * 7) % 9), 30 + 11 * ((id * 5) % 7), id % 3 != 0));
      job.orders.push_back({order == 3 ? OrderPlacing::distribute() : OrderPlacing::automatic(), numbers[order]});
    }
  return job;
}

TEST(NestOrders, OneProcessorAndAllGiveOneResult) {
  const MixedJob job = mixed_job(5);
  const OrderNestOptions o = sheet(800, 600);
  std::optional<OrderNestResult> first;
  // The first pass pins the nest to one processor; the empty value lifts the override, so the
  // second uses the machine's own count. The caches are cleared in both passes, or the second
  // would take its answers from the first.
  for (std::optional<unsigned> count : {std::optional<unsigned>{1}, std::optional<unsigned>{}}) {
    nest::clear_nest_caches();
    ScopedOverride pinned(nest::set_nest_processor_count_override, count);
    auto r = nest_orders(job.parts, job.orders, o);
    pinned.change(std::nullopt);
    ASSERT_TRUE(r) << r.error().text();
    expect_valid_job(job.parts, job.orders, o, *r);
    if (!first) {
      first = std::move(*r);
      continue;
    }
    EXPECT_EQ(r->boards, first->boards);
    EXPECT_EQ(r->unplaced, first->unplaced);
    ASSERT_EQ(r->order_blocks.size(), first->order_blocks.size());
    for (std::size_t i = 0; i < r->order_blocks.size(); ++i) {
      ASSERT_EQ(r->order_blocks[i].size(), first->order_blocks[i].size());
      for (std::size_t k = 0; k < r->order_blocks[i].size(); ++k) {
        // Outlines are compared bit for bit, so that work finishing in another order can't alter
        // even the last digit.
        EXPECT_TRUE(part::bit_equal(r->order_blocks[i][k].outline, first->order_blocks[i][k].outline));
        EXPECT_EQ(r->order_blocks[i][k].label, first->order_blocks[i][k].label);
      }
    }
  }
}

// The nest after an edit of one order: every other order's strip, unchanged,
// takes its compaction from memory, and the layout is the one a nest from
// scratch gives.
TEST(NestOrders, UnchangedOrdersKeepTheirCompactionsAtTheNextNest) {
  MixedJob job = mixed_job(5);
  const OrderNestOptions o = sheet(800, 600);
  nest::clear_nest_caches();
  std::optional<nest::ScopedPlacementMemory> installed;
  installed.emplace(nest::make_placement_memory());
  // The count runs on across nests, so the test compares differences. The first nest has nothing
  // to reuse and must leave it unchanged.
  std::uint64_t uses = nest::kept_compaction_uses();
  ASSERT_TRUE(nest_orders(job.parts, job.orders, o));
  EXPECT_EQ(nest::kept_compaction_uses(), uses);
  // Order 13's first part grows; orders 11 and 12 stay as they were.
  const auto grown = static_cast<std::size_t>(2 * 5);
  ASSERT_EQ(job.orders[grown].number, "13");
  // Part 10 goes from 159 x 41 to 140 x 95 and may still turn. Its id and order stay the same, so
  // order 13 is the one automatic order whose parts differ.
  job.parts[grown] = box(static_cast<std::int32_t>(grown), 140, 95, true);
  uses = nest::kept_compaction_uses();
  auto edited = nest_orders(job.parts, job.orders, o);
  ASSERT_TRUE(edited) << edited.error().text();
  // At least one reuse each for orders 11 and 12. More is allowed, since other steps may find kept
  // results too.
  EXPECT_GE(nest::kept_compaction_uses() - uses, 2u);
  expect_valid_job(job.parts, job.orders, o, *edited);

  // The memory is held in an optional so that it can be removed here, before the comparison nest.
  // With the caches cleared as well, that nest has to compute everything anew.
  installed.reset();
  nest::clear_nest_caches();
  auto fresh = nest_orders(job.parts, job.orders, o);
  ASSERT_TRUE(fresh) << fresh.error().text();
  EXPECT_EQ(edited->boards, fresh->boards);
  EXPECT_EQ(edited->unplaced, fresh->unplaced);
  ASSERT_EQ(edited->order_blocks.size(), fresh->order_blocks.size());
  for (std::size_t i = 0; i < fresh->order_blocks.size(); ++i) {
    ASSERT_EQ(edited->order_blocks[i].size(), fresh->order_blocks[i].size());
    for (std::size_t k = 0; k < fresh->order_blocks[i].size(); ++k)
      EXPECT_TRUE(part::bit_equal(edited->order_blocks[i][k].outline, fresh->order_blocks[i][k].outline));
  }
}

// Linux lists one entry per thread of the process in this directory. Where it doesn't exist, the
// iterator throws and the test fails.
std::size_t running_threads() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// On one processor the order fills, and the searches inside them, take turns
// on one thread beside the caller, however many orders there are, instead of
// a thread or two each.
TEST(NestOrders, FillsShareABoundedPool) {
  const MixedJob job = mixed_job(6);
  const OrderNestOptions o = sheet(800, 600);
  nest::clear_nest_caches();
  ScopedOverride pinned(nest::set_nest_processor_count_override, 1);
  const std::size_t before = running_threads();
  std::size_t most = before;
  {
    // Threads are counted at each progress report, while the nest is at work. Starting from the
    // count before the nest keeps the maximum meaningful.
    nest::ScopedNestProgress progress([&](std::uint64_t, std::uint64_t) { most = std::max(most, running_threads()); },
                                      1000);
    auto r = nest_orders(job.parts, job.orders, o);
    ASSERT_TRUE(r) << r.error().text();
    expect_valid_job(job.parts, job.orders, o, *r);
  }
  pinned.change(std::nullopt);
  EXPECT_LE(most, before + 1);
}

TEST(NestOrders, ProgressRisesBelowTheTotalAndACancelStopsTheJob) {
  const MixedJob job = mixed_job(6);
  const OrderNestOptions o = sheet(800, 600);
  constexpr std::uint64_t kTotal = 1000;
  const std::thread::id caller = std::this_thread::get_id();

  // Uncancelled: reports only on the calling thread, rising, below the total.
  {
    nest::clear_nest_caches();
    std::vector<std::uint64_t> seen;
    bool other_thread = false;
    nest::ScopedNestProgress progress(
        [&](std::uint64_t done, std::uint64_t total) {
          other_thread |= std::this_thread::get_id() != caller;
          EXPECT_EQ(total, kTotal);
          seen.push_back(done);
        },
        kTotal);
    auto r = nest_orders(job.parts, job.orders, o);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_FALSE(other_thread);
    ASSERT_FALSE(seen.empty());
    // Equal neighbours pass: progress may stand still between reports but not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Even the last report stays below the total, so a finished order nest has not itself
    // announced the whole.
    EXPECT_LT(seen.back(), kTotal);
    // The order fills' own progress arrives before the blocks are nested.
    EXPECT_GT(nest::progress_context().done, 0u);
  }

  // Cancelled at the first report: Cancelled, every thread joined on return.
  {
    nest::clear_nest_caches();
    CancelToken token;
    std::vector<std::uint64_t> seen;
    // The token applies only to the work run inside this call, so the nest repeated below is not
    // cancelled. The progress object is created inside as well and ends before the call returns.
    auto r = run_with_token(&token, [&] {
      nest::ScopedNestProgress progress(
          [&](std::uint64_t done, std::uint64_t) {
            seen.push_back(done);
            token.cancel();
          },
          kTotal);
      return nest_orders(job.parts, job.orders, o);
    });
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is_cancelled());
    // The cancel is set during the first report, so a second one would mean that the nest went on
    // reporting after it.
    EXPECT_LE(seen.size(), 1u);
    // The caches left behind still give a valid job.
    auto again = nest_orders(job.parts, job.orders, o);
    ASSERT_TRUE(again) << again.error().text();
    expect_valid_job(job.parts, job.orders, o, *again);
  }
}

}  // namespace
}  // namespace kolvo::job
