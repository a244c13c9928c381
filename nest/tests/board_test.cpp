#include "nest/search/board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "nest/search/nest_caches.h"
#include "nest/search/placement_cache.h"
#include "nest/search/placement_key.h"
#include "nest/search/placement_tests.h"
#include "nest/search/worker_pool.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/pass_fixtures.h"
#include "nest/tests/test_shapes.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace board_test {

using test_support::ScopedOverride;
using geometry::Polygon;
using test::part;
using test::rect;
using test::ring;

// A placed shape straight from an unturned rectangle's corners.
PlacedShape rect_shape(double x, double y, double w, double h, std::int32_t id, std::vector<Ring> holes = {}) {
  PlacedShape s;
  s.outline = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  s.footprint = s.outline;
  s.holes = std::move(holes);
  s.position = {x, y};
  s.part = id;
  return s;
}

// The placed shapes of request parts as the placements the layout check reads.
std::vector<Placement> placements_of(const std::vector<PlacedShape>& shapes) {
  std::vector<Placement> out;
  for (const PlacedShape& s : shapes)
    if (s.part >= 0) out.push_back({s.position.x, s.position.y, s.part, s.turns});
  return out;
}

std::string joined(const std::vector<std::string>& problems) {
  std::string out;
  for (const std::string& p : problems) out += "\n  " + p;
  return out;
}

TEST(KeepOutShapes, CornersPositionAndIdOfEachRectangle) {
  const std::vector<PlacedShape> shapes = keep_out_shapes({{10, 20, 5, 3}, {0, 0, -2, 1}});
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].outline, (Ring{{10, 20}, {15, 20}, {15, 23}, {10, 23}}));
  EXPECT_EQ(shapes[0].footprint, shapes[0].outline);
  EXPECT_TRUE(shapes[0].holes.empty());
  EXPECT_EQ(shapes[0].position, (Point{10, 20}));
  EXPECT_EQ(shapes[0].part, -1);
  EXPECT_EQ(shapes[0].turns, 0);
  // Taken as given: a negative width runs the corners the other way.
  EXPECT_EQ(shapes[1].outline, (Ring{{0, 0}, {-2, 0}, {-2, 1}, {0, 1}}));

  BoardWork board = open_board({{10, 20, 5, 3}});
  ASSERT_EQ(board.obstacles().size(), 1u);
  EXPECT_EQ(board.obstacles()[0].bounds, (Bounds{10, 20, 15, 23}));
  EXPECT_TRUE(board.search_caches.caches.empty());
  EXPECT_TRUE(board.misfits.empty());
}

// Shapes committed as copies or moved in make one board: the same shapes,
// obstacles and placement key (each shape's digest taken before it moves),
// and the misfit memo emptied alike by a holed shape.
TEST(CommitToBoard, CopiedAndMovedShapesMakeTheSameBoard) {
  const std::vector<std::vector<PlacedShape>> cases = {
      {rect_shape(0, 0, 40, 30, 1)},
      {rect_shape(0, 0, 40, 30, 1), rect_shape(50, 0, 20, 20, 2)},
      {rect_shape(0, 0, 60, 60, 3, {{{10, 10}, {10, 50}, {50, 50}, {50, 10}}}), rect_shape(70, 0, 10, 10, 4)},
  };
  const NestPart probe = part(9, rect(0, 0, 5, 5));
  const SearchSettings settings{200, 100, 1, 0, 1, 0};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    BoardWork copied = open_board({{150, 80, 10, 10}});
    BoardWork moved = open_board({{150, 80, 10, 10}});
    copied.misfits.push_back(probe);
    moved.misfits.push_back(probe);
    const std::vector<PlacedShape>& shapes = cases[c];
    commit_to_board(copied, shapes);
    std::vector<PlacedShape> taken = cases[c];
    commit_to_board(moved, std::move(taken));
    EXPECT_TRUE(taken.empty()) << c;
    ASSERT_EQ(moved.placed.size(), copied.placed.size()) << c;
    for (std::size_t k = 0; k < moved.placed.size(); ++k) {
      EXPECT_EQ(moved.placed[k].outline, copied.placed[k].outline) << c << " " << k;
      EXPECT_EQ(moved.placed[k].footprint, copied.placed[k].footprint) << c << " " << k;
      EXPECT_EQ(moved.placed[k].holes, copied.placed[k].holes) << c << " " << k;
      EXPECT_EQ(moved.placed[k].part, copied.placed[k].part) << c << " " << k;
      EXPECT_EQ(moved.obstacles()[k].bounds, copied.obstacles()[k].bounds) << c << " " << k;
    }
    EXPECT_EQ(stream_placement_key(probe, moved.placed_key, settings),
              stream_placement_key(probe, copied.placed_key, settings))
        << c;
    EXPECT_EQ(stream_placement_key(probe, moved.placed_key, settings), placement_key(probe, moved.placed, settings))
        << c;
    EXPECT_EQ(moved.misfits.size(), copied.misfits.size()) << c;
  }
}

TEST(InvalidateSearchCaches, DiscardsWhatTheNewBoundsCanTouch) {
  struct Case {
    const char* what;
    Bounds bounds;
    bool column0_kept, column1_kept, settled_kept;
  };
  // Column 0 sweeps x 0..5, column 1 sweeps 10..15; the settled start swept 10..15 x 0..8.
  const double nan = std::nan("");
  const Case cases[] = {
      {"touching column 1's far edge", {15, 50, 30, 60}, true, false, true},
      {"0.001 mm short of column 1", {15.001, 0, 30, 60}, true, true, true},
      {"touching column 0 from the left", {-10, 50, 0, 60}, false, true, true},
      {"between the columns", {6, 0, 9, 60}, true, true, true},
      {"over the settled box", {12, 4, 13, 5}, true, false, false},
      {"touching the settled box's top", {0, 8, 20, 9}, false, false, false},
      {"a NaN bound", {nan, 0, 30, 60}, false, false, false},
  };
  for (const Case& c : cases) {
    ShapeCacheMap caches;
    ShapeSearchCache& cache = caches.caches[{7, 0}];
    cache.columns = {0, 10};
    cache.column_slots = {ColumnStarts{{0, 0}}, ColumnStarts{{10, 0}}};
    cache.collision_bounds = {0, 0, 5, 5};
    cache.settled[{1, 2}] = {{10, 3}, {10, 0, 15, 8}};
    invalidate_search_caches(caches, c.bounds);
    forget_placed(cache, caches.placed);
    EXPECT_EQ(cache.column_slots[0].has_value(), c.column0_kept) << c.what;
    EXPECT_EQ(cache.column_slots[1].has_value(), c.column1_kept) << c.what;
    EXPECT_EQ(cache.settled.size(), c.settled_kept ? 1u : 0u) << c.what;
    EXPECT_EQ(cache.columns.size(), 2u) << c.what;
  }
}

class PlaceOnBoard : public ::testing::Test {
 protected:
  void SetUp() override { clear_nest_caches(); }
  void TearDown() override { clear_nest_caches(); }
  const SearchSettings settings_{100, 100, 2, 0, 2, 0};
  const PairTable no_pairs_;
  const BlockMap no_blocks_;
};

TEST_F(PlaceOnBoard, AMisfitRefusesLaterCopiesUntilHolesAppear) {
  BoardWork board = open_board({});
  commit_to_board(board, {rect_shape(0, 0, 100, 60, 7)});
  const NestPart square = part(1, rect(0, 0, 50, 50), {}, false);
  auto first = place_on_board(square, 0, board, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(first);
  EXPECT_FALSE(*first);
  ASSERT_EQ(board.misfits.size(), 1u);
  EXPECT_EQ(placement_cache_size(), 1u);

  // Another id, the same shape: refused without a key, a lookup or a search.
  clear_placement_cache();
  NestPart copy = square;
  copy.id = 2;
  copy.spacing_b_x = true;
  auto again = place_on_board(copy, 0, board, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(placement_cache_size(), 0u);
  EXPECT_EQ(board.misfits.size(), 1u);

  // The quarter-turn flag is part of the shape: that one is searched.
  auto turnable = place_on_board(part(3, rect(0, 0, 50, 50), {}, true), 1, board, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(turnable);
  EXPECT_FALSE(*turnable);
  EXPECT_EQ(placement_cache_size(), 1u);
  EXPECT_EQ(board.misfits.size(), 2u);

  // A shape without holes keeps the memo; one with a hole empties it.
  commit_to_board(board, {rect_shape(0, 70, 10, 10, 8)});
  EXPECT_EQ(board.misfits.size(), 2u);
  commit_to_board(board, {rect_shape(20, 70, 30, 30, 9, {{{25, 75}, {25, 95}, {45, 95}, {45, 75}}})});
  EXPECT_TRUE(board.misfits.empty());
  clear_placement_cache();
  auto searched = place_on_board(copy, 0, board, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(searched);
  EXPECT_FALSE(*searched);
  EXPECT_EQ(placement_cache_size(), 1u);
}

TEST_F(PlaceOnBoard, AMisfitFitsInTheHoleOfALaterFrame) {
  // Along the bottom the board is full; the frame above it has a hole that
  // takes the small square only once the frame is there.
  BoardWork board = open_board({});
  commit_to_board(board, {rect_shape(0, 0, 100, 50, 7)});
  const NestPart square = part(1, rect(0, 0, 15, 15), {}, false);
  commit_to_board(board, {rect_shape(0, 52, 100, 48, 8)});
  auto refused = place_on_board(square, 0, board, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(*refused);
  ASSERT_EQ(board.misfits.size(), 1u);

  BoardWork framed = open_board({});
  commit_to_board(framed, {rect_shape(0, 0, 100, 50, 7)});
  framed.misfits = board.misfits;
  commit_to_board(framed, {rect_shape(0, 52, 100, 48, 8, {{{10, 60}, {10, 90}, {40, 90}, {40, 60}}})});
  EXPECT_TRUE(framed.misfits.empty());
  auto placed = place_on_board(square, 0, framed, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(*placed);
  const PlacedShape& in_hole = framed.placed.back();
  EXPECT_EQ(in_hole.part, 1);
  EXPECT_GE(in_hole.position.x, 12 - 1e-9);
  EXPECT_LE(in_hole.position.x + 15, 38 + 1e-9);
  EXPECT_EQ(framed.obstacles().size(), framed.placed.size());
}

TEST_F(PlaceOnBoard, AStoredAbsenceCountsAsNoPlace) {
  BoardWork board = open_board({});
  const NestPart small = part(4, rect(0, 0, 10, 10));
  store_placement(placement_key(small, board.placed, settings_), std::nullopt);
  auto placed = place_on_board(small, 0, board, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(placed);
  EXPECT_FALSE(*placed);
  EXPECT_EQ(board.misfits.size(), 1u);
  EXPECT_TRUE(board.placed.empty());
}

TEST_F(PlaceOnBoard, AStoredPlaceCarriesTheItemsIdAndIsCommitted) {
  BoardWork board = open_board({{0, 0, 10, 10}});
  const NestPart small = part(4, rect(0, 0, 10, 10));
  auto first = place_on_board(small, 0, board, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(first && *first);
  BoardWork twin = open_board({{0, 0, 10, 10}});
  NestPart other = small;
  other.id = 9;
  auto second = place_on_board(other, 0, twin, settings_, no_pairs_, no_blocks_);
  ASSERT_TRUE(second && *second);
  ASSERT_EQ(twin.placed.size(), 2u);
  EXPECT_EQ(twin.placed[1].part, 9);
  EXPECT_EQ(twin.placed[1].outline, board.placed[1].outline);
  EXPECT_TRUE(twin.search_caches.caches.empty());  // answered from the cache, no search
}

TEST_F(PlaceOnBoard, ACancelledSearchChangesNothingAndStoresNothing) {
  BoardWork board = open_board({{0, 0, 10, 10}});
  CancelToken token;
  token.cancel();
  auto placed = run_with_token(&token, [&] {
    return place_on_board(part(1, rect(0, 0, 20, 20)), 0, board, settings_, no_pairs_, no_blocks_);
  });
  ASSERT_FALSE(placed);
  EXPECT_TRUE(placed.error().is_cancelled());
  EXPECT_EQ(placement_cache_size(), 0u);
  EXPECT_EQ(board.placed.size(), 1u);
  EXPECT_EQ(board.obstacles().size(), 1u);
  EXPECT_TRUE(board.misfits.empty());
}

TEST_F(PlaceOnBoard, ABlockIsCommittedAsItsMembersInTheirTurns) {
  // A tall block that fits the wide board only quarter-turned: the first
  // fitting orientation is one turn.
  const SearchSettings wide{200, 100, 2, 0, 2, 0};
  const std::vector<NestPart> parts = {part(0, rect(0, 0, 20, 40)), part(1, ring({{0, 0}, {30, 0}, {0, 50}})),
                                       part(2, rect(0, 0, 40, 20))};
  BlockMap blocks;
  Block block;
  block.members = {{0, 0, parts[0], 0}, {0, 42, parts[1], 0}, {0, 94, parts[2], 3}};
  block.width = 40;
  block.height = 134;
  blocks.emplace(kFirstArrayBlockId, block);
  const NestPart item = nest_part_from_polygon(kFirstArrayBlockId, rect(0, 0, 40, 134), true);

  BoardWork board = open_board({});
  auto placed = place_on_board(item, 0, board, wide, no_pairs_, blocks);
  ASSERT_TRUE(placed && *placed);
  ASSERT_EQ(board.placed.size(), 3u);
  ASSERT_EQ(board.obstacles().size(), 3u);
  const std::int32_t member_turns[] = {0, 0, 3};
  const std::int32_t block_turns = 1;
  for (std::size_t i = 0; i < 3; ++i) {
    const PlacedShape& s = board.placed[i];
    EXPECT_EQ(s.part, parts[i].id);
    EXPECT_EQ(s.turns, (member_turns[i] + block_turns) % 4) << i;
    const Bounds b = ring_bounds(s.outline);
    EXPECT_NEAR(s.position.x, b.min_x, 1e-9) << i;
    EXPECT_NEAR(s.position.y, b.min_y, 1e-9) << i;
    EXPECT_EQ(s.footprint, s.outline);
    // Inside the turned block: 134 x 40 from the corner.
    EXPECT_GE(b.min_x, -1e-9);
    EXPECT_LE(b.max_x, 134 + 1e-9);
    EXPECT_LE(b.max_y, 40 + 1e-9);
  }
  NestOptions options;
  options.board_width = 200;
  options.board_length = 100;
  options.spacing = 2;
  options.in_hole_clearance = 2;
  auto [shapes, moved] = layout_check::place_parts(parts, placements_of(board.placed));
  EXPECT_TRUE(moved.empty()) << joined(moved);
  const auto problems = layout_check::check_board(shapes, options);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(PlaceOnBoard, APairsPartnerIsAlwaysHalfTurnedInside) {
  const Polygon trapezoid = ring({{0, 0}, {100, 0}, {20, 50}, {0, 50}});
  auto layout = find_pair_layout(trapezoid, 3);
  ASSERT_TRUE(layout && layout->paired);
  PairTable pairs;
  pairs.emplace(-2, PartPair{layout->first_shift, layout->partner_shift, layout->width, layout->height,
                             part(5, trapezoid), part(6, trapezoid)});
  NestOptions options;
  options.board_width = 400;
  options.board_length = 400;
  options.spacing = 3;
  options.in_hole_clearance = 3;
  for (std::int32_t turns = 0; turns < 4; ++turns) {
    PlacedShape rectangle = rect_shape(150, 150, 1, 1, -2);
    rectangle.turns = turns;
    auto parts = expand_pair(rectangle, pairs);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].part, 5);
    EXPECT_EQ((*parts)[0].turns, turns);
    EXPECT_EQ((*parts)[1].part, 6);
    EXPECT_EQ((*parts)[1].turns, (2 + turns) % 4);
    // Both lie in the turned pair rectangle whose corner is the position.
    const bool across = turns % 2 == 1;
    const double w = across ? layout->height : layout->width, h = across ? layout->width : layout->height;
    for (const PlacedShape& s : *parts) {
      const Bounds b = ring_bounds(s.outline);
      EXPECT_GE(b.min_x, 150 - 1e-9) << turns;
      EXPECT_GE(b.min_y, 150 - 1e-9) << turns;
      EXPECT_LE(b.max_x, 150 + w + 1e-9) << turns;
      EXPECT_LE(b.max_y, 150 + h + 1e-9) << turns;
    }
    auto [shapes, moved] = layout_check::place_parts({part(5, trapezoid), part(6, trapezoid)}, placements_of(*parts));
    EXPECT_TRUE(moved.empty()) << joined(moved);
    const auto problems = layout_check::check_board(shapes, options);
    EXPECT_TRUE(problems.empty()) << "turns " << turns << joined(problems);
  }
  // A shape whose id is no pair comes back as itself.
  auto single = expand_pair(rect_shape(1, 2, 3, 4, 11), pairs);
  ASSERT_TRUE(single);
  ASSERT_EQ(single->size(), 1u);
  EXPECT_EQ((*single)[0].outline, rect_shape(1, 2, 3, 4, 11).outline);
}

TEST_F(PlaceOnBoard, AnEmptyPairOrBlockRectangleFailsAndLeavesTheBoard) {
  const std::string message = Polygon::rect(0, 0, 0, 20).error().text();
  const NestPart item = nest_part_from_polygon(-2, rect(0, 0, 20, 20), true);
  PairTable pairs;
  pairs.emplace(-2, PartPair{{0, 0}, {0, 0}, 0, 20, part(1, rect(0, 0, 5, 5)), part(2, rect(0, 0, 5, 5))});
  BlockMap blocks;
  blocks.emplace(-2, Block{{{0, 0, part(1, rect(0, 0, 5, 5)), 0}}, 0, 20});
  for (const bool as_block : {false, true}) {
    BoardWork board = open_board({{90, 90, 10, 10}});
    auto placed = place_on_board(item, 0, board, settings_, as_block ? PairTable{} : pairs,
                                 as_block ? blocks : BlockMap{});
    ASSERT_FALSE(placed) << as_block;
    EXPECT_EQ(placed.error().kind, NestErrorKind::Message);
    EXPECT_EQ(placed.error().message, message);
    EXPECT_EQ(board.placed.size(), 1u);
    EXPECT_EQ(board.obstacles().size(), 1u);
    EXPECT_TRUE(board.misfits.empty());
  }
}

// Every ring, position, id and turn of the board's shapes, bit for bit, and
// its misfits' ids.
std::string board_text(const BoardWork& board) {
  std::ostringstream out;
  out.precision(17);
  for (const PlacedShape& s : board.placed) {
    out << s.part << ' ' << s.turns << ' ' << s.position.x << ',' << s.position.y << ':';
    for (const Point& p : s.outline) out << ' ' << p.x << ',' << p.y;
    for (const Ring& hole : s.holes) {
      out << " |";
      for (const Point& p : hole) out << ' ' << p.x << ',' << p.y;
    }
    out << '\n';
  }
  out << "misfits";
  for (const NestPart& m : board.misfits) out << ' ' << m.id;
  return out.str();
}

// Items that the first boards refuse and later ones take, placed on the open
// boards at once and on each board in turn (as a pass did): the same board
// takes each item and every board ends the same, shape for shape and misfit
// for misfit, with the boards searched side by side on a crew or one by one,
// the memory cold or holding the outcomes, the board caches on or off.
TEST(PlaceOnOpenBoards, EachItemGoesWhereTryingTheBoardsInTurnPutsIt) {
  struct Case {
    unsigned processors;
    bool warm;
    bool board_caches;
  };
  const Case cases[] = {{6, false, true}, {6, true, true}, {6, false, false}};
  const PairTable no_pairs;
  const BlockMap no_blocks;
  // Parts of one and two orientations worth searching, so that the crew's
  // four threads search two to four boards at once.
  for (test::SetKind kind : {test::SetKind::HolesAndFillers, test::SetKind::Rectangles}) {
    test::Request r = test::seeded_request(kind, 3, 24);
    r.options.board_width = 190;  // a third of the parts' area a board
    r.options.board_length = 150;
    const std::vector<NestPart> items = sorted_nest_parts(r.items);
    const SearchSettings settings = test::request_settings(r);
    for (const Case& c : cases) {
      ScopedOverride pinned(set_nest_processor_count_override, c.processors);
      ScopedOverride board_caches(set_board_search_caches_enabled, c.board_caches);
      clear_nest_caches();
      std::vector<BoardWork> in_turn, at_once;
      int later_boards = 0;
      for (int round = 0; round < (c.warm ? 2 : 1); ++round) {
        in_turn.clear();
        at_once.clear();
        for (std::size_t k = 0; k < items.size(); ++k) {
          const NestPart& item = items[k];
          // Each way searches for itself, but in the round after a first.
          const bool cold = round == 0;
          if (cold) clear_placement_cache();
          std::optional<std::size_t> taken;
          {
            const ScopedPlacementCrew crew(3);
            auto placed = place_on_open_boards(item, k, at_once, settings, no_pairs, no_blocks);
            ASSERT_TRUE(placed);
            taken = *placed;
          }
          if (cold) clear_placement_cache();
          std::optional<std::size_t> expected;
          for (std::size_t b = 0; b < in_turn.size() && !expected; ++b) {
            auto done = place_on_board(item, k, in_turn[b], settings, no_pairs, no_blocks);
            ASSERT_TRUE(done);
            if (*done) expected = b;
          }
          ASSERT_EQ(taken, expected) << test::set_name(kind) << ", item " << k << ", " << c.processors
                                     << " processors";
          if (taken && *taken > 0) ++later_boards;
          if (!expected) {
            in_turn.push_back(open_board(r.options.keep_outs));
            at_once.push_back(open_board(r.options.keep_outs));
            auto fresh = place_on_board(item, k, in_turn.back(), settings, no_pairs, no_blocks);
            auto fresh_too = place_on_board(item, k, at_once.back(), settings, no_pairs, no_blocks);
            ASSERT_TRUE(fresh && fresh_too);
            ASSERT_EQ(*fresh, *fresh_too);
          }
          ASSERT_EQ(at_once.size(), in_turn.size());
          for (std::size_t b = 0; b < in_turn.size(); ++b)
            ASSERT_EQ(board_text(at_once[b]), board_text(in_turn[b]))
                << test::set_name(kind) << ", item " << k << ", board " << b << ", " << c.processors
                << " processors, warm " << c.warm << ", board caches " << c.board_caches;
        }
      }
      EXPECT_GE(in_turn.size(), 3u) << test::set_name(kind);
      EXPECT_GT(later_boards, 3) << test::set_name(kind) << ": too few items went past a board";
    }
  }
  clear_nest_caches();
}

TEST(TransformPartPolygon, HolesMoveWithTheOutlinesCorner) {
  const Polygon outline = rect(10, 10, 40, 20);
  const Polygon hole = rect(20, 15, 5, 5);
  const PartTransform t{{3, 4}, {100, 200}, 1, 2};
  auto moved_outline = transform_part_polygon(outline, outline, t);
  auto moved_hole = transform_part_polygon(hole, outline, t);
  ASSERT_TRUE(moved_outline && moved_hole);
  // Turned once the outline spans x -30..-10, y 10..50; its corner goes to
  // (3, 4): x 3..23, y 4..44; turned twice more: x -23..-3, y -44..-4; shifted.
  EXPECT_EQ(moved_outline->bounds(), (geometry::Rect{77, 156, 97, 196}));
  // The hole, 10 and 5 from the outline's corner, turns with it.
  EXPECT_EQ(moved_hole->bounds(), (geometry::Rect{82, 181, 87, 186}));
}


void expect_same_shape(const PlacedShape& a, const PlacedShape& b) {
  EXPECT_EQ(a.footprint, b.footprint);
  EXPECT_EQ(a.outline, b.outline);
  EXPECT_EQ(a.holes, b.holes);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.part, b.part);
  EXPECT_EQ(a.turns, b.turns);
}

// The remembered transform gives what the transform itself gives, cold and
// warm, for a part with arcs and a hole; each input that decides the shape,
// changed alone (a move by one bit, a turn, another outline or hole list of
// other values, another id), gives that input's own shape, never the one
// remembered before it.
TEST(RememberedPlaceThroughTransform, EachInputChangedAloneGivesItsOwnShape) {
  clear_transform_memo();
  const NestPart base = part(7, test::slot(60, 12), {rect(20, 6, 10, 8)});
  const PartTransform t{{3, 4}, {100.25, 200.5}, 1, 2};
  struct Case {
    const char* name;
    NestPart part;
    PartTransform transform;
  };
  auto with = [&](auto change) {
    PartTransform c = t;
    change(c);
    return c;
  };
  NestPart other_outline = base;
  other_outline.outline = std::make_shared<const Polygon>(test::slot(61, 12));
  NestPart other_holes = base;
  other_holes.holes = std::make_shared<const std::vector<Polygon>>(std::vector<Polygon>{rect(22, 6, 8, 8).reversed()});
  NestPart other_id = base;
  other_id.id = 9;
  const std::vector<Case> cases = {
      {"as first given", base, t},
      {"offset x", base, with([](PartTransform& c) { c.offset.x = std::nextafter(c.offset.x, 10.0); })},
      {"offset y", base, with([](PartTransform& c) { c.offset.y = 5; })},
      {"shift x", base, with([](PartTransform& c) { c.shift.x = std::nextafter(c.shift.x, 0.0); })},
      {"shift y", base, with([](PartTransform& c) { c.shift.y = 150; })},
      {"inner turns", base, with([](PartTransform& c) { c.inner_turns = 3; })},
      {"outer turns", base, with([](PartTransform& c) { c.outer_turns = 0; })},
      {"another outline", other_outline, t},
      {"other holes", other_holes, t},
      {"another id", other_id, t},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (round == 0 ? " (cold)" : " (warm)"));
      auto fresh = place_through_transform(c.part, c.transform);
      auto remembered = remembered_place_through_transform(c.part, c.transform);
      ASSERT_TRUE(fresh && remembered);
      expect_same_shape(*remembered, *fresh);
    }
  // One entry per polygons and transform: the id is not part of what is kept.
  EXPECT_EQ(transform_memo_size(), cases.size() - 1);
  clear_transform_memo();
  EXPECT_EQ(transform_memo_size(), 0u);
}

// The memory never holds more than its bound, and what it keeps after it
// was emptied is still right.
TEST(RememberedPlaceThroughTransform, StaysWithinItsBound) {
  clear_transform_memo();
  const NestPart p = part(1, rect(0, 0, 30, 20));
  for (std::size_t i = 0; i < kTransformMemoEntries + 50; ++i) {
    const PartTransform t{{0, 0}, {static_cast<double>(i), 0}, 0, 1};
    auto remembered = remembered_place_through_transform(p, t);
    ASSERT_TRUE(remembered);
    ASSERT_LE(transform_memo_size(), kTransformMemoEntries);
    if (i % 1000 == 0) {
      auto fresh = place_through_transform(p, t);
      ASSERT_TRUE(fresh);
      expect_same_shape(*remembered, *fresh);
    }
  }
  clear_transform_memo();
}

// A shape placed through a transform carries the part's own core through
// it where its ring is the part's own ring carried the same way (a comb's
// straight edges at every turn), so its obstacle finds no core of its own;
// wherever it comes from, the obstacle's core lies inside the placed ring.
// Far from the origin the moves' rounding is no longer negligible beside the
// core's inset, and the obstacle finds its own.
TEST(PlaceThroughTransform, ACarriedCoreLiesInsideThePlacedRing) {
  clear_transform_memo();
  const struct {
    const char* what;
    NestPart part;
    bool carried;
  } cases[] = {{"comb", part(1, test::comb(300, 80, 60, 12)), true},
               {"slot", part(2, test::slot(61, 12)), false},
               {"holed plate", part(3, rect(0, 0, 50, 30), {rect(10, 10, 12, 8)}), true}};
  for (const auto& c : cases)
    for (std::int32_t inner = 0; inner < 4; ++inner)
      for (std::int32_t outer = 0; outer < 4; ++outer)
        for (const Point shift : {Point{123.456, -7.25}, Point{0.1, 1e3 / 3}}) {
          SCOPED_TRACE(std::string(c.what) + " " + std::to_string(inner) + " " + std::to_string(outer));
          auto placed = place_through_transform(c.part, {{0.37, 1.9}, shift, inner, outer});
          ASSERT_TRUE(placed);
          if (c.carried) {
            EXPECT_NE(placed->core_source, nullptr);
          }
          const Obstacle o = Obstacle::from_placed(*placed);
          ASSERT_LT(o.solid_core.min_x, o.solid_core.max_x);
          EXPECT_TRUE(BoxInRing(placed->outline)(o.solid_core));
        }
  auto far = place_through_transform(cases[0].part, {{0.37, 1.9}, {3e9, 5}, 1, 2});
  ASSERT_TRUE(far);
  EXPECT_EQ(far->core_source, nullptr);
  EXPECT_EQ(Obstacle::from_placed(*far).solid_core, inner_box(far->outline));
  clear_transform_memo();
}

// Threads asking for the same and for different transforms at once each get
// the transform's own shape (run under the sanitizers, which see a race).
TEST(RememberedPlaceThroughTransform, ThreadsShareTheMemory) {
  clear_transform_memo();
  const NestPart p = part(2, test::slot(40, 8), {rect(12, 4, 6, 8)});
  std::vector<PlacedShape> expected;
  for (int k = 0; k < 16; ++k) {
    auto fresh = place_through_transform(p, {{1, 2}, {static_cast<double>(k) * 7.5, 3}, k % 4, (k / 4) % 4});
    ASSERT_TRUE(fresh);
    expected.push_back(std::move(*fresh));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w)
    threads.emplace_back([&, w] {
      for (int round = 0; round < 50; ++round)
        for (int k = 0; k < 16; ++k) {
          const int at = (k + w * 5) % 16;
          auto got = remembered_place_through_transform(
              p, {{1, 2}, {static_cast<double>(at) * 7.5, 3}, at % 4, (at / 4) % 4});
          if (!got || got->outline != expected[static_cast<std::size_t>(at)].outline ||
              got->holes != expected[static_cast<std::size_t>(at)].holes)
            ++wrong;
        }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(transform_memo_size(), 16u);
  clear_transform_memo();
}

// Pairs and blocks placed with the memory cold and warm lay out the same:
// the pass with every cache emptied, then again with only the placement
// memory emptied (so that every search runs again and every expansion comes
// from the transform memory).
TEST(RememberedPlaceThroughTransform, PassesLayOutTheSameColdAndWarm) {
  using test::SetKind;
  for (const SetKind kind : {SetKind::Pairs, SetKind::Arrays}) {
    SCOPED_TRACE(test::set_name(kind));
    const test::Request r = test::seeded_request(kind, 5, 24);
    clear_nest_caches();
    auto cold = run_nest_pass(r.items, test::request_settings(r), r.options.keep_outs, r.pairs, r.blocks);
    ASSERT_TRUE(cold) << cold.error().text();
    EXPECT_GT(transform_memo_size(), 0u);
    clear_placement_cache();
    auto warm = run_nest_pass(r.items, test::request_settings(r), r.options.keep_outs, r.pairs, r.blocks);
    ASSERT_TRUE(warm) << warm.error().text();
    ASSERT_EQ(warm->boards.size(), cold->boards.size());
    for (std::size_t b = 0; b < cold->boards.size(); ++b) {
      ASSERT_EQ(warm->boards[b].size(), cold->boards[b].size());
      for (std::size_t k = 0; k < cold->boards[b].size(); ++k) expect_same_shape(warm->boards[b][k], cold->boards[b][k]);
    }
    EXPECT_EQ(warm->unplaced, cold->unplaced);
  }
  clear_nest_caches();
}

// Passes end on many threads at once, each releasing its boards, and the
// freeing thread ends whenever none comes for a while: releases that meet a
// thread just ending must never start a second one over it (a crash), and
// once the releases stop, no thread is left behind.
TEST(ReleaseBoards, ReleasesFromManyThreadsAroundTheThreadsEndNeverClashAndLeaveNoThread) {
  const auto task_count = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  const std::size_t before = task_count();
  std::vector<std::thread> passes;
  for (int t = 0; t < 8; ++t)
    passes.emplace_back([t] {
      std::mt19937 random(static_cast<std::uint32_t>(t));
      for (int k = 0; k < 12; ++k) {
        std::vector<BoardWork> boards(2);
        for (BoardWork& board : boards) {
          board = open_board({});
          commit_to_board(board, {rect_shape(10, 10, 20, 30, k)});
          EXPECT_EQ(board.obstacles().size(), 1u);
        }
        release_boards(std::move(boards));
        // Around the freeing thread's wait before it ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30)(random)));
      }
    });
  for (std::thread& t : passes) t.join();
  // The freeing thread ends on its own soon after the last release.
  bool left = true;
  for (int tries = 0; tries < 100 && left; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = task_count() > before;
  }
  EXPECT_FALSE(left) << "a thread outlived the releases";
}

}  // namespace
}  // namespace kolvo::nest
