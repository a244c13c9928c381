#include "nest/nest_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "base/cancellation.h"
#include "nest/nest_driver.h"
#include "nest/progress.h"
#include "nest/search/nest_caches.h"
#include "nest/search/placement_cache.h"
#include "nest/search/worker_pool.h"
#include "nest/similar_blocks.h"
#include "nest/strip_compact.h"
#include "nest/strip_end.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/pass_fixtures.h"
#include "nest/tests/strip_instances.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace nest_search_test {

using test_support::ScopedOverride;
using test::part;
using test::rect;

TEST(SimilarParts, WithinThreePercentOnLongSideShortSideAndArea) {
  struct Case {
    const char* what;
    double w, h;
    bool similar;
  };
  const Case cases[] = {
      {"101 x 40.5", 101, 40.5, true},
      {"40 x 100, the same part turned", 40, 100, true},
      {"104 x 40: long sides 4 apart, more than 3 % of 104", 104, 40, false},
      {"102 x 41: areas 4000 and 4182", 102, 41, false},
  };
  const NestPart r = part(0, rect(0, 0, 100, 40));
  for (const Case& c : cases) EXPECT_EQ(similar_parts(r, part(1, rect(0, 0, c.w, c.h))), c.similar) << c.what;
}

TEST(MakeSimilarBlocks, PacksSimilarPartsIntoOneTightBlock) {
  clear_nest_caches();
  const SearchSettings settings{1000, 1000, 5, 5, 5, 5};
  // Two similar 100 x 40 parts: the strip is 5 + 45 + 45 = 95 wide, 105 high
  // with an edge clearance of 2.5, so both stand on end side by side.
  const std::vector<NestPart> parts = {part(0, rect(0, 0, 100, 40)), part(1, rect(0, 0, 20, 10)),
                                       part(2, rect(0, 0, 101, 40.5)), part(-2, rect(0, 0, 100, 40)),
                                       part(3, rect(0, 0, 50, 30)), part(4, rect(0, 0, 50, 30))};
  auto made = make_similar_blocks(parts, settings);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->items.size(), 4u);
  EXPECT_EQ(made->items[0].id, kFirstSimilarBlockId);
  EXPECT_EQ(made->items[1].id, 1);
  EXPECT_EQ(made->items[2].id, -2);  // a pair is never gathered
  EXPECT_EQ(made->items[3].id, kFirstSimilarBlockId - 1);
  ASSERT_EQ(made->blocks.size(), 2u);
  const Block& first = made->blocks.at(kFirstSimilarBlockId);
  ASSERT_EQ(first.members.size(), 2u);
  EXPECT_EQ(first.members[0].part.id, 0);
  EXPECT_EQ(first.members[1].part.id, 2);
  EXPECT_EQ(first.members[0].turns % 2, 1);
  EXPECT_EQ(first.members[1].turns % 2, 1);
  EXPECT_NEAR(first.width, 40 + 5 + 40.5, 1.0);
  EXPECT_NEAR(first.height, 101, 1e-9);
  EXPECT_EQ(first.members[0].x, 0);
  EXPECT_TRUE(made->items[0].may_quarter_turn);
  const geometry::Rect& b = made->items[0].outline->bounds();
  EXPECT_EQ(b.max_x, first.width);
  EXPECT_EQ(b.max_y, first.height);

  // Unturnable parts of 100 x 40 do not fit the 90 wide usable strip: single.
  auto unturned = make_similar_blocks({part(0, rect(0, 0, 100, 40), {}, false), part(1, rect(0, 0, 100, 40), {}, false)},
                                      settings);
  ASSERT_TRUE(unturned);
  EXPECT_TRUE(unturned->blocks.empty());
  EXPECT_EQ(unturned->items.size(), 2u);
  // The same size with another quarter-turn flag is another group.
  auto mixed = make_similar_blocks({part(0, rect(0, 0, 100, 40)), part(1, rect(0, 0, 100, 40), {}, false)}, settings);
  ASSERT_TRUE(mixed);
  EXPECT_TRUE(mixed->blocks.empty());
}

// Thirty similar parts stand 30 x 45 = 1350 mm long side by side, more than
// the 995 mm a board holds: their block is not packed (no member is placed
// in the strip), and the pass leaves them all unplaced as it would the packed
// block; twenty (895 mm) still pack.
TEST(MakeSimilarBlocks, ABlockTooLongForAnyBoardIsNotPackedAndStaysUnplaced) {
  clear_nest_caches();
  const SearchSettings settings{1000, 1000, 5, 2.5, 5, 5};
  auto group_of = [](int n) {
    std::vector<NestPart> parts;
    for (int i = 0; i < n; ++i) parts.push_back(part(i, rect(0, 0, 100, 40 + 0.01 * i)));
    parts.push_back(part(n, rect(0, 0, 30, 30)));
    return parts;
  };
  auto long_one = make_similar_blocks(group_of(30), settings);
  ASSERT_TRUE(long_one);
  EXPECT_EQ(placement_cache_size(), 0u);  // no member was placed in a strip
  ASSERT_EQ(long_one->blocks.size(), 1u);
  const Block& block = long_one->blocks.begin()->second;
  EXPECT_EQ(block.members.size(), 30u);
  EXPECT_GT(std::fmin(block.width, block.height), 0);
  EXPECT_GT(std::fmax(block.width, block.height), 995);
  auto pass = run_nest_pass(long_one->items, settings, {}, {}, long_one->blocks);
  ASSERT_TRUE(pass);
  ASSERT_EQ(pass->boards.size(), 1u);
  EXPECT_EQ(pass->boards[0].size(), 1u);  // the 30 mm square alone
  std::vector<std::uint32_t> unplaced = pass->unplaced;
  std::sort(unplaced.begin(), unplaced.end());
  ASSERT_EQ(unplaced.size(), 30u);
  for (std::uint32_t i = 0; i < 30; ++i) EXPECT_EQ(unplaced[i], i);

  clear_nest_caches();
  auto short_one = make_similar_blocks(group_of(20), settings);
  ASSERT_TRUE(short_one);
  EXPECT_GT(placement_cache_size(), 0u);
  ASSERT_EQ(short_one->blocks.size(), 1u);
  const Block& packed = short_one->blocks.begin()->second;
  EXPECT_NEAR(std::fmax(packed.width, packed.height), 20 * 40 + 19 * 5, 2.0);
  auto placed = run_nest_pass(short_one->items, settings, {}, {}, short_one->blocks);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(placed->unplaced.empty());

  // Forty-five triangles of 100 x 40 have the area of a 900 mm strip but
  // need more than a board's length: the packing stops once the members
  // placed show it, and the pass leaves them all unplaced.
  clear_nest_caches();
  std::vector<NestPart> triangles;
  for (int i = 0; i < 45; ++i) triangles.push_back(part(i, test::ring({{0, 0}, {40, 0}, {0, 100}})));
  auto stopped = make_similar_blocks(triangles, settings);
  ASSERT_TRUE(stopped);
  ASSERT_EQ(stopped->blocks.size(), 1u);
  const Block& partial = stopped->blocks.begin()->second;
  EXPECT_EQ(partial.members.size(), 45u);
  EXPECT_EQ(partial.members.back().x, 0);  // the last were never placed
  EXPECT_EQ(partial.members.back().y, 0);
  EXPECT_GT(std::fmax(partial.width, partial.height), 995);
  EXPECT_GT(placement_cache_size(), 0u);
  auto none = run_nest_pass(stopped->items, settings, {}, {}, stopped->blocks);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->boards.empty());
  EXPECT_EQ(none->unplaced.size(), 45u);
}

TEST(MinBoards, FromAreasWithKeepOuts) {
  const SearchSettings settings{100, 100, 0, 0, 0, 0};
  const std::vector<NestPart> three_halves = {part(0, rect(0, 0, 100, 50)), part(1, rect(0, 0, 100, 50)),
                                              part(2, rect(0, 0, 100, 50))};
  std::vector<NestPart> with_too_large = three_halves;
  with_too_large.push_back(part(3, rect(0, 0, 150, 150)));
  struct Case {
    const char* what;
    std::vector<NestPart> parts;
    std::vector<KeepOut> keep_outs;
    std::uint32_t min_boards;
  };
  const Case cases[] = {
      {"no parts", {}, {}, 0},
      {"one and a half boards of parts", three_halves, {}, 2},
      {"a little less than one board", {part(0, rect(0, 0, 99, 99))}, {}, 1},
      {"exactly two boards, within 1e-6", {part(0, rect(0, 0, 100, 100)), part(1, rect(0, 0, 100, 100))}, {}, 2},
      {"a part larger than the board is left out", with_too_large, {}, 2},
      {"only parts larger than the board", {part(0, rect(0, 0, 150, 150))}, {}, 1},
      {"keep-outs covering the whole board: nothing opens a board", three_halves, {{0, 0, 50, 100}, {50, 0, 50, 100}},
       1},
      {"keep-outs larger than the board", three_halves, {{0, 0, 200, 200}}, 1},
      {"overlapping keep-outs count once", three_halves, {{0, 0, 50, 50}, {0, 0, 50, 50}}, 2},
      {"a keep-out half off the board counts its part on it", three_halves, {{-50, 0, 100, 50}}, 2},
      {"a keep-out of a third more than the rest allows", three_halves, {{0, 0, 100, 30}}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(min_boards_for(c.parts, settings, c.keep_outs), c.min_boards) << c.what;
}

// The spacing each part keeps and the parts that cannot share a board raise
// the count above the plain area quotient.
TEST(MinBoards, SpacingAndPartsThatCannotShareABoard) {
  // Usable 95 x 95 with the edge clearance of 2.5.
  const SearchSettings settings{100, 100, 5, 2.5, 5, 5};
  auto copies = [](int n, double w, double h, bool may_turn = true) {
    std::vector<NestPart> out;
    for (int i = 0; i < n; ++i) out.push_back(part(i, rect(0, 0, w, h), {}, may_turn));
    return out;
  };
  auto flagged = [](std::vector<NestPart> parts) {
    for (NestPart& p : parts) p.spacing_b_x = true;
    return parts;
  };
  struct Case {
    const char* what;
    std::vector<NestPart> parts;
    SearchSettings settings;
    std::uint32_t min_boards;
  };
  const Case cases[] = {
      // 4 x 2304 fits 96 x 96, but 48 + 4 + 48 exceeds it either way.
      // Corner to corner two come nearer than 4 mm.
      {"four 48 mm squares 4 mm apart need a board each", copies(4, 48, 48), {100, 100, 4, 2, 4, 4}, 4},
      {"... and one without spacing", copies(4, 48, 48), {100, 100, 0, 2, 0, 0}, 1},
      {"a NaN spacing counts as none", copies(4, 48, 48), {100, 100, NAN, 2, NAN, NAN}, 1},
      {"parts flagged for the second gap keep only that", flagged(copies(4, 48, 48)), {100, 100, 4, 2, 4, 0}, 1},
      {"twelve squares each more than half the board", copies(12, 60, 60), settings, 12},
      {"unturnable parts 70 long, 46 wide: 46 + 5 + 46 exceeds 95", copies(3, 70, 46, false), settings, 3},
      {"the same turned a quarter: 46 long is less than half", copies(3, 46, 70, false), settings, 3},
      {"the same free to turn: no turn lets two share", copies(3, 70, 46), settings, 3},
      {"45 wide leaves room for 45 + 5 + 45 one above the other", copies(3, 70, 45, false), settings, 2},
      {"a part whose hole takes the other shares its board", {part(0, rect(0, 0, 60, 60), {rect(7.5, 7.5, 45, 45)}),
                                                               part(1, rect(0, 0, 33, 33))}, settings, 1},
      {"a part no hole takes and no side room: a board each", {part(0, rect(0, 0, 60, 60), {rect(10, 10, 20, 20)}),
                                                               part(1, rect(0, 0, 60, 60))}, settings, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(min_boards_for(c.parts, c.settings, {}), c.min_boards) << c.what;
}

// Large parts of any outline that cannot share a board, as boxes lying inside
// their material show, each take one; parts that can share one in some turn,
// however close the fit, do not.
TEST(MinBoards, LargePartsWhoseSolidBoxesCannotShareABoard) {
  const geometry::Polygon l_shape = test::ring({{0, 0}, {1900, 0}, {1900, 300}, {300, 300}, {300, 1000}, {0, 1000}});
  // 1100 x 900 with two 60 x 40 notches on each side, which no neighbour enters.
  auto notched = [] {
    std::vector<geometry::Point> v;
    auto side = [&](geometry::Point from, geometry::Point to, geometry::Point in) {
      v.push_back(from);
      const double length = std::hypot(to.x - from.x, to.y - from.y);
      const geometry::Point along{(to.x - from.x) / length, (to.y - from.y) / length};
      for (const double mid : {length / 3, 2 * length / 3})
        for (const auto& [t, d] : {std::pair{mid - 30, 0.0}, {mid - 30, 40.0}, {mid + 30, 40.0}, {mid + 30, 0.0}})
          v.push_back({from.x + along.x * t + in.x * d, from.y + along.y * t + in.y * d});
    };
    side({0, 0}, {1100, 0}, {0, 1});
    side({1100, 0}, {1100, 900}, {-1, 0});
    side({1100, 900}, {0, 900}, {0, -1});
    side({0, 900}, {0, 0}, {1, 0});
    return test::ring(std::move(v));
  }();
  // A 46 mm square on a 100 mm arm 5 wide: two on a 100 mm board only
  // half-lapped, their squares 8 mm apart either way (11.3 across the corners).
  const geometry::Polygon flag = test::ring({{0, 0}, {100, 0}, {100, 5}, {46, 5}, {46, 46}, {0, 46}});
  auto one_each = [](std::vector<geometry::Polygon> outlines, bool may_turn = true) {
    std::vector<NestPart> out;
    for (geometry::Polygon& o : outlines) out.push_back(part(static_cast<std::int32_t>(out.size()), std::move(o), {}, may_turn));
    return out;
  };
  const SearchSettings router{2440, 1220, 3.4, 10, 3.4, 3.4};
  struct Case {
    const char* what;
    std::vector<NestPart> parts;
    SearchSettings settings;
    std::uint32_t min_boards;
  };
  const Case cases[] = {
      {"an L-shape and a notched plate: 300 + 3.4 + 900 exceeds 1200", one_each({l_shape, notched}), router, 2},
      {"... unturned", one_each({l_shape, notched}, false), router, 2},
      {"... and on a board 10 mm longer they share it", one_each({l_shape, notched}), {2440, 1230, 3.4, 10, 3.4, 3.4},
       1},
      {"two L-shapes interlock half a turn apart", one_each({l_shape, l_shape}, false), router, 1},
      {"the plate apart from each of three L-shapes, which share", one_each({l_shape, l_shape, l_shape, notched}),
       router, 2},
      {"half-lapped flags keep the spacing across their corners", one_each({flag, flag}), {100, 100, 10, 0, 10, 10},
       1},
      {"two right triangles make one board's rectangle", one_each({test::ring({{0, 0}, {2300, 0}, {0, 1100}}),
                                                                  test::ring({{0, 0}, {2300, 0}, {0, 1100}})}),
       router, 1},
      // A hole counts as its part's area, so the window is small beside its frame.
      {"a frame whose window takes the plate", {part(0, rect(0, 0, 2000, 1100), {rect(150, 150, 1000, 600)}),
                                                part(1, rect(0, 0, 990, 590))}, router, 1},
      {"... when the clearance in the window is smaller than the spacing",
       {part(0, rect(0, 0, 2000, 1100), {rect(150, 150, 1000, 600)}), part(1, rect(0, 0, 996, 596))},
       {2440, 1220, 3.4, 10, 1.5, 3.4}, 1},
      {"a frame whose window is too small for the plate", {part(0, rect(0, 0, 2000, 1100), {rect(150, 150, 1000, 600)}),
                                                           part(1, rect(0, 0, 1010, 500))}, router, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(min_boards_for(c.parts, c.settings, {}), c.min_boards) << c.what;
}

PassResult result_of(std::size_t boards, std::size_t unplaced, std::uint64_t grouped, double last_side) {
  PassResult r;
  for (std::size_t b = 0; b < boards; ++b) {
    PlacedShape s;
    const double side = b + 1 == boards ? last_side : 10;
    s.footprint = {{0, 0}, {side, 0}, {side, 1}, {0, 1}};
    r.boards.push_back({s});
  }
  r.unplaced.assign(unplaced, 7);
  r.grouped = grouped;
  return r;
}

TEST(BetterResult, UnplacedThenBoardsThenGroupedAndLastBoardArea) {
  struct Case {
    const char* what;
    PassResult candidate, best;
    std::uint32_t min_boards;
    bool candidate_kept;
  };
  const Case cases[] = {
      {"fewer unplaced wins over more boards", result_of(3, 0, 0, 10), result_of(1, 1, 0, 10), 1, true},
      {"fewer boards", result_of(2, 0, 0, 10), result_of(3, 0, 0, 1), 1, true},
      {"last-board areas 0.0005 apart decide nothing", result_of(2, 0, 0, 10), result_of(2, 0, 0, 10.0005), 2, false},
      {"a smaller last board by more than 0.001 wins at the bound", result_of(2, 0, 0, 9), result_of(2, 0, 5, 10), 2,
       true},
      {"above the bound more grouped parts are asked first", result_of(3, 0, 0, 9), result_of(3, 0, 5, 10), 2, false},
      {"above the bound the area decides equal grouping", result_of(3, 0, 5, 9), result_of(3, 0, 5, 10), 2, true},
      {"at the bound grouping decides equal areas", result_of(2, 0, 6, 10), result_of(2, 0, 5, 10), 2, true},
      {"nothing decides: best stays", result_of(2, 0, 5, 10), result_of(2, 0, 5, 10), 2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(candidate_wins(c.candidate, c.best, c.min_boards), c.candidate_kept) << c.what;
    const PassResult kept = better_result(c.candidate, c.best, c.min_boards);
    EXPECT_EQ(kept.grouped, (c.candidate_kept ? c.candidate : c.best).grouped) << c.what;
  }
  EXPECT_EQ(last_board_area(PassResult{}), 0);
}

// The same two footprints, the last board's moved `shift` along x or y.
PassResult shifted(double shift, bool along_x, std::uint64_t grouped = 0) {
  PassResult r = result_of(2, 0, grouped, 10);
  for (Point& p : r.boards.back().front().footprint) (along_x ? p.x : p.y) += shift;
  return r;
}

TEST(BetterResult, EqualAreasGoToTheShorterReachAlongTheLongerSide) {
  struct Case {
    const char* what;
    PassResult candidate, best;
    std::uint32_t min_boards;
    bool along_x;
    bool candidate_kept;
  };
  const Case cases[] = {
      {"at the bound the shorter reach along x wins", shifted(0, true), shifted(40, true), 2, true, true},
      {"... and the longer loses", shifted(40, true), shifted(0, true), 2, true, false},
      {"along y the x reach decides nothing", shifted(0, true), shifted(40, true), 2, false, false},
      {"along y the y reach decides", shifted(0, false), shifted(40, false), 2, false, true},
      {"reaches 0.0005 apart decide nothing", shifted(0, true), shifted(0.0005, true), 2, true, false},
      {"at the bound reach comes before grouping", shifted(0, true), shifted(40, true, 9), 2, true, true},
      {"above the bound grouping comes before reach", shifted(0, true), shifted(40, true, 9), 1, true, false},
      {"above the bound reach decides equal grouping", shifted(0, true, 9), shifted(40, true, 9), 1, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(candidate_wins(c.candidate, c.best, c.min_boards, c.along_x), c.candidate_kept) << c.what;
  EXPECT_EQ(last_board_reach(shifted(40, true), true), 50);
  EXPECT_EQ(last_board_reach(shifted(40, true), false), 1);
  EXPECT_EQ(last_board_reach(PassResult{}, true), 0);
}

TEST(ArrayPlans, ChunkPairsThenSingleChunksLargestFirst) {
  using Plans = std::vector<ArrayPlan>;
  EXPECT_EQ(array_plans(3, 12), (Plans{{{2}, 1}}));
  EXPECT_EQ(array_plans(4, 12), (Plans{{{3}, 1}, {{2, 2}, 0}, {{2}, 2}}));
  EXPECT_EQ(array_plans(5, 12), (Plans{{{4}, 1}, {{3, 2}, 0}, {{3}, 2}, {{2, 2}, 1}, {{2}, 3}}));
  EXPECT_EQ(array_plans(5, 2), (Plans{{{4}, 1}, {{3, 2}, 0}}));
  EXPECT_TRUE(array_plans(2, 12).empty());
  EXPECT_TRUE(array_plans(1, 12).empty());
  EXPECT_TRUE(array_plans(0, 12).empty());
  EXPECT_TRUE(array_plans(9, 0).empty());
  EXPECT_EQ(array_plans(40, 12).size(), 12u);
}

TEST(NestSearch, NoPartsGiveTheEmptyResult) {
  auto found = nest_search({}, {}, {}, {100, 100, 2, 1, 2, 2}, {});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->boards.empty());
  EXPECT_TRUE(found->unplaced.empty());
}

// Twelve squares that each need a board of their own: the bound knows it,
// so the plain pass is the answer and no other pass runs.
TEST(NestSearch, PartsThatCannotShareABoardEndTheSearchAtThePlainPass) {
  clear_nest_caches();
  std::vector<NestPart> parts;
  for (int i = 0; i < 6; ++i) parts.push_back(part(i, rect(0, 0, 60, 60)));
  for (int i = 6; i < 12; ++i) parts.push_back(part(i, rect(0, 0, 60, 54)));
  const SearchSettings settings{100, 100, 5, 2.5, 5, 5};
  ScopedOverride pinned(set_nest_processor_count_override, 1u);
  ScopedNestProgress progress([](std::uint64_t, std::uint64_t) {}, 12);
  auto found = nest_search(parts, parts, {}, settings, {});
  pinned.change(std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->boards.size(), 12u);
  EXPECT_EQ(progress_context().passes, 1u);
}

// Discs of 92 mm need a board each, which their areas do not show (nor any
// box inside them: the bound reads none in an outline of arcs): the search
// goes on to its plans, whose blocks do not fit a board, and
// leaves them after three in a row without gain. Its steps, one a part, are
// spread over every pass: the reports keep rising and end within the count.
// On eight processors thirteen start the side passes and plans beside this
// thread; twelve are a tiny nest, run on this thread as on one processor.
// Either way the layout is the one of a single processor.
TEST(NestSearch, PlansEndAfterThreeWithoutGainWithProgressThroughEach) {
  for (const std::uint32_t count : {13u, 12u}) {
    SCOPED_TRACE(count);
    std::vector<NestPart> parts;
    for (std::uint32_t i = 0; i < count; ++i)
      parts.push_back(part(static_cast<std::int32_t>(i), *geometry::Polygon::circle(46, 46, 46)));
    const SearchSettings settings{100, 100, 5, 2.5, 5, 5};
    ASSERT_LT(min_boards_for(parts, settings, {}), count);
    const bool tiny = count <= kSmallNestItems;
    std::optional<PassResult> reference;
    for (unsigned processors : {1u, 8u}) {
      clear_nest_caches();
      ScopedOverride pinned(set_nest_processor_count_override, processors);
      std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;  // (value, passes run by then)
      ScopedNestProgress progress(
          [&](std::uint64_t done, std::uint64_t) { reports.push_back({done, progress_context().passes}); }, 1000);
      auto found = nest_search(parts, parts, {}, settings, {});
      pinned.change(std::nullopt);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->boards.size(), count);
      const std::uint64_t passes = progress_context().passes;
      if (processors == 1) {
        // The plain pass, the blocks pass, the array pass on this thread and
        // the three plans.
        EXPECT_EQ(passes, 3u + kPlanPassesWithoutGain);
        reference = std::move(*found);
      } else {
        // A tiny nest's passes all run here. Otherwise the plain pass runs here
        // and the others beside it, but which end up here depends on the
        // machine: a plan no worker claimed by the time this thread comes to it
        // runs here, and so may a side pass the budget had no worker for (on a
        // busy machine workers come up late). Never more run here than on one
        // processor.
        if (tiny) {
          EXPECT_EQ(passes, 3u + kPlanPassesWithoutGain);
        } else {
          EXPECT_GE(passes, 1u);
          EXPECT_LE(passes, 3u + kPlanPassesWithoutGain);
        }
        ASSERT_EQ(found->boards.size(), reference->boards.size());
        for (std::size_t b = 0; b < found->boards.size(); ++b) {
          ASSERT_EQ(found->boards[b].size(), reference->boards[b].size());
          for (std::size_t i = 0; i < found->boards[b].size(); ++i) {
            EXPECT_EQ(found->boards[b][i].part, reference->boards[b][i].part);
            EXPECT_EQ(found->boards[b][i].position, reference->boards[b][i].position);
          }
        }
      }
      const std::uint64_t done = progress_context().done;
      EXPECT_GE(done, count - 1);
      EXPECT_LE(done, count);
      ASSERT_FALSE(reports.empty());
      EXPECT_GE(reports.back().first, count - 1);
      // A report during the last pass: the plans are not silent.
      EXPECT_EQ(reports.back().second, passes);
      for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].first, reports[i - 1].first);
    }
  }
}

std::vector<NestPart> strip_test_parts() {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> size(10, 50);
  std::vector<NestPart> parts;
  for (int i = 0; i < 10; ++i) {
    const double w = size(rng), h = size(rng);
    parts.push_back(part(i, i % 2 == 0 ? test::ring({{0, 0}, {w, 0}, {0, h}})
                                       : test::ring({{0, 0}, {w, 0}, {0.7 * w, h}, {0.2 * w, h}})));
  }
  return parts;
}

// The threads of this process once those already joined are gone: a join
// returns as the thread exits, a moment before the system drops it from the
// list, so a count above `at_most` is read again for up to two seconds.
std::size_t running_threads(std::size_t at_most = 0) {
  std::size_t n = 0;
  for (int reads = 0; reads < 2000; ++reads) {
    n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    if (n <= at_most || at_most == 0) return n;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return n;
}

// A search's inputs, one row of a table of searches.
struct SearchRow {
  std::string name;
  std::vector<NestPart> parts, items;
  PairTable pairs;
  SearchSettings settings;
  std::vector<KeepOut> keep_outs;
};

// The instance's parts on a square board of `scale` times its strip's width,
// as the driver hands them to the search.
void add_instance_row(std::vector<SearchRow>& rows, test::StripInstance (*make)(), double scale) {
  const test::StripInstance instance = make();
  const std::vector<NestPart> parts = test::strip_instance_parts(instance);
  NestOptions options;
  options.board_width = options.board_length = instance.fixed_width * scale;
  auto work = make_work_list(parts, options.spacing);
  ASSERT_TRUE(work);
  rows.push_back({std::string(instance.name) + " " + std::to_string(scale), parts, work->items, work->pairs,
                  search_settings_of(options), {}});
}

// Two groups of rectangles and a few triangles, where a plan's pass wins on
// a 100 x 100 board.
std::vector<NestPart> two_groups_parts() {
  std::mt19937_64 rng(15);
  std::uniform_real_distribution<double> size(12, 45);
  std::vector<NestPart> parts;
  int id = 0;
  for (int g = 0; g < 2; ++g) {
    const double w = size(rng), h = size(rng);
    const int n = 4 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k) parts.push_back(part(id++, rect(0, 0, w, h)));
  }
  for (int k = 0; k < 5; ++k) parts.push_back(part(id++, test::ring({{0, 0}, {size(rng), 0}, {0, size(rng)}})));
  return parts;
}

// A nest of more than kLargeNestItems items, where plans run ahead only as
// far as the plan loop will certainly look: plates wider than half the board
// keep the plain pass off the fewest boards the area allows, so the plans
// run (and are stopped once they cannot win), beside groups of triangles and
// rectangles.
std::vector<NestPart> large_nest_parts() {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> size(14, 40);
  std::vector<NestPart> parts;
  int id = 0;
  for (int k = 0; k < 60; ++k) parts.push_back(part(id++, rect(0, 0, 165, 90)));
  for (int g = 0; g < 6; ++g) {
    const double w = size(rng), h = size(rng);
    for (int k = 0; k < 85 + static_cast<int>(rng() % 10); ++k)
      parts.push_back(part(id++, g % 2 == 0 ? test::ring({{0, 0}, {w, 0}, {0, h}}) : rect(0, 0, w, h)));
  }
  for (int k = 0; k < 20; ++k) parts.push_back(part(id++, test::ring({{0, 0}, {size(rng), 0}, {0, size(rng)}})));
  return parts;
}

// The same layout to the last bit: the same parts, turns and positions on
// the same boards, the same unplaced and grouped parts.
void expect_same_layout(const PassResult& found, const PassResult& expected) {
  EXPECT_EQ(found.unplaced, expected.unplaced);
  EXPECT_EQ(found.grouped, expected.grouped);
  ASSERT_EQ(found.boards.size(), expected.boards.size());
  for (std::size_t b = 0; b < found.boards.size(); ++b) {
    ASSERT_EQ(found.boards[b].size(), expected.boards[b].size());
    for (std::size_t i = 0; i < found.boards[b].size(); ++i) {
      const PlacedShape &a = found.boards[b][i], &e = expected.boards[b][i];
      EXPECT_EQ(a.part, e.part);
      EXPECT_EQ(a.turns, e.turns);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(a.position.x), std::bit_cast<std::uint64_t>(e.position.x));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(a.position.y), std::bit_cast<std::uint64_t>(e.position.y));
    }
  }
}

// The plan passes may start before the layouts that order them are known (on
// spare workers or on this thread while it waits), the side passes' workers go
// on to plans, and the order walk's next trials run ahead: whatever ran where,
// and whichever outcome run ahead was taken or dropped, the answer is the one
// of every pass run in turn on one processor, to the last bit, and every
// thread the search started is joined when it returns. Rows: plans of one
// group (started before the plain pass), several groups ordered by the last
// board (after it, beside the blocks' pass), the instances' boards, two groups
// where a plan wins, a large nest (only the loop's own batch run ahead),
// array blocks among random parts and keep-outs.
TEST(NestSearch, PassesStartedEarlyOrBesideGiveTheLayoutOfPassesRunInTurn) {
  std::vector<SearchRow> rows;
  {
    std::vector<NestPart> triangles;
    for (int i = 0; i < 12; ++i) triangles.push_back(part(i, test::ring({{0, 0}, {92, 0}, {0, 92}})));
    rows.push_back({"one group", triangles, triangles, {}, SearchSettings{100, 100, 5, 2.5, 5, 5}, {}});
  }
  // ALBANO's plans start after the plain pass; SWIM's blocks' pass outlasts
  // it, so this thread runs plans meanwhile, the batch after the first too.
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::albano_instance, 1.0));
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::albano_instance, 1.4));
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::swim_instance, 1.0));
  const std::vector<NestPart> groups = two_groups_parts();
  rows.push_back({"two groups", groups, groups, {}, SearchSettings{100, 100, 2, 1, 2, 2}, {}});
  const std::vector<NestPart> large = large_nest_parts();
  ASSERT_GT(large.size(), kLargeNestItems);
  rows.push_back({"a large nest", large, large, {}, SearchSettings{300, 300, 2, 1, 2, 2}, {}});
  {
    // The parts alone: the search makes its own blocks.
    const test::Request r = test::seeded_request(test::SetKind::Arrays, 3, 20);
    rows.push_back({"arrays", r.parts, r.parts, {}, test::request_settings(r), r.options.keep_outs});
  }
  {
    // A strip, whose walk finds better orders: trials ahead are dropped
    // where one before them stays. The walk alone, without the packing of
    // the strip's end and the compaction.
    NestOptions options;
    options.board_width = 600;
    options.board_length = 60;
    const std::vector<NestPart> parts = strip_test_parts();
    rows.push_back({"strip", parts, parts, {}, test::settings_for(options), {}});
  }
  ScopedOverride end_work(set_strip_end_work_override, 0.0);
  ScopedOverride compact_work(set_strip_compact_work_override, 0.0);
  for (const SearchRow& row : rows) {
    std::optional<PassResult> in_turn;
    for (unsigned processors : {1u, 6u, 12u}) {
      SCOPED_TRACE(row.name + " on " + std::to_string(processors) + " processors");
      clear_nest_caches();
      ScopedOverride pinned(set_nest_processor_count_override, processors);
      const std::size_t threads_before = running_threads();
      auto found = nest_search(row.parts, row.items, row.pairs, row.settings, row.keep_outs);
      // At most as many as before: a thread that freed an earlier row's
      // boards may end meanwhile.
      EXPECT_LE(running_threads(threads_before), threads_before);
      pinned.change(std::nullopt);
      ASSERT_TRUE(found);
      if (!in_turn) {
        in_turn = std::move(*found);
        continue;
      }
      ASSERT_NO_FATAL_FAILURE(expect_same_layout(*found, *in_turn));
    }
  }
}

// The plain pass, whose layout every answer waits for, has the workers its
// crew wants before the passes beside it take theirs from what is left: on
// five processors (four workers beside the caller, the array and blocks
// passes wanting one each and crews of their own) its crew has three from
// its first placement on, and the layout is the one of one processor.
TEST(NestSearch, ThePlainPassCrewHasItsWorkersBeforeThePassesBesideIt) {
  std::vector<SearchRow> rows;
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::jakobs1_instance, 1.0));
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::mao_like_instance, 1.0));
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::frames_like_instance, 1.0));
  for (const SearchRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<PassResult> alone;
    {
      clear_nest_caches();
      ScopedOverride pinned(set_nest_processor_count_override, 1u);
      auto found = nest_search(row.parts, row.items, row.pairs, row.settings, row.keep_outs);
      ASSERT_TRUE(found);
      alone = std::move(*found);
    }
    clear_nest_caches();
    ScopedOverride pinned(set_nest_processor_count_override, 5u);
    ASSERT_EQ(placement_crew_wanted(row.items), 3u);
    // Progress is counted on the search's own thread: its first step is the
    // plain pass's first part placed.
    std::optional<std::size_t> first_workers;
    auto found = [&] {
      const ScopedNestProgress progress(
          [&](std::uint64_t, std::uint64_t) {
            if (PlacementCrew* crew = installed_placement_crew(); crew != nullptr && !first_workers)
              first_workers = crew->workers();
          },
          row.parts.size());
      return nest_search(row.parts, row.items, row.pairs, row.settings, row.keep_outs);
    }();
    ASSERT_TRUE(found);
    ASSERT_TRUE(first_workers);
    EXPECT_EQ(*first_workers, 3u);
    ASSERT_NO_FATAL_FAILURE(expect_same_layout(*found, *alone));
  }
}

// A plan's pass stops once the layouts already known show it cannot win
// (more boards, or as many with fewer parts grouped), and the loop takes
// that as a plan without gain: the answer is, to the last bit, the one of
// plans run whole, on one processor and on several. Rows: instances whose
// plans end on as many boards as the best with fewer parts grouped (ALBANO
// at 1.4, SHIRTS at 1.2) or on more boards (ALBANO at 1.0, TROUSERS at 1.2),
// and groups where a plan wins on fewer boards, or on as many.
TEST(NestSearch, PlansStoppedOnceTheyCannotWinGiveTheLayoutOfPlansRunWhole) {
  std::vector<SearchRow> rows;
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::albano_instance, 1.4));
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::albano_instance, 1.0));
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::shirts_instance, 1.2));
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::trousers_instance, 1.2));
  const std::vector<NestPart> groups = two_groups_parts();
  rows.push_back({"two groups", groups, groups, {}, SearchSettings{100, 100, 2, 1, 2, 2}, {}});
  // Groups of rectangles and a few triangles on a square board where a plan
  // wins on as many boards as the best: seed 8 by grouping more parts, seed 5
  // by a less full last board at the same grouping.
  for (const std::uint64_t seed : {8u, 5u}) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> size(12, 45);
    std::vector<NestPart> parts;
    int id = 0;
    const int groups = 2 + static_cast<int>(rng() % 3);
    for (int g = 0; g < groups; ++g) {
      const double w = size(rng), h = size(rng);
      const int n = 3 + static_cast<int>(rng() % 9);
      for (int k = 0; k < n; ++k) parts.push_back(part(id++, rect(0, 0, w, h)));
    }
    const int singles = static_cast<int>(rng() % 8);
    for (int k = 0; k < singles; ++k) parts.push_back(part(id++, test::ring({{0, 0}, {size(rng), 0}, {0, size(rng)}})));
    const double side = 80 + static_cast<double>(rng() % 60);
    rows.push_back({"groups, seed " + std::to_string(seed), parts, parts, {}, SearchSettings{side, side, 2, 1, 2, 2}, {}});
  }
  for (const SearchRow& row : rows) {
    ScopedOverride pass_bounds(set_pass_bounds_enabled, false);
    ScopedOverride pinned(set_nest_processor_count_override, 1u);
    clear_nest_caches();
    auto whole = nest_search(row.parts, row.items, row.pairs, row.settings, row.keep_outs);
    ASSERT_TRUE(whole) << row.name;
    pass_bounds.change(true);
    for (unsigned processors : {1u, 6u}) {
      SCOPED_TRACE(row.name + " on " + std::to_string(processors) + " processors");
      pinned.change(processors);
      clear_nest_caches();
      auto bounded = nest_search(row.parts, row.items, row.pairs, row.settings, row.keep_outs);
      ASSERT_TRUE(bounded);
      ASSERT_NO_FATAL_FAILURE(expect_same_layout(*bounded, *whole));
    }
  }
}

// The layout returned is the winner of the passes' layouts as the search
// compares them (plain, blocks, arrays, then each plan run to its end), folded
// in that order by the search's own comparison, to the last bit, on one
// processor and on six. The rows are drawn so that each pass wins somewhere,
// so a winning layout dropped on its way fails here. The order walk is left
// out (its cost bound at none).
TEST(NestSearch, TheWinningPassesLayoutIsTheOneReturned) {
  std::vector<SearchRow> rows;
  for (const test::SetKind kind : {test::SetKind::Rectangles, test::SetKind::Irregular, test::SetKind::Pairs,
                                   test::SetKind::HolesAndFillers, test::SetKind::Arrays})
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
      const test::Request r = test::seeded_request(kind, seed, 24);
      rows.push_back({std::string(test::set_name(kind)) + ", seed " + std::to_string(seed), r.parts, r.parts, {},
                      test::request_settings(r), r.options.keep_outs});
    }
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::albano_instance, 1.0));
  ASSERT_NO_FATAL_FAILURE(add_instance_row(rows, test::swim_instance, 1.0));
  const std::vector<NestPart> groups = two_groups_parts();
  rows.push_back({"two groups", groups, groups, {}, SearchSettings{100, 100, 2, 1, 2, 2}, {}});
  // Groups of identical rectangles or triangles on a small board, where the
  // a plan wins (seed 11) or the array pass does, on a board fewer than the
  // plain pass and than any plan (18).
  for (const std::uint64_t seed : {11u, 18u}) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> size(12, 45);
    std::vector<NestPart> parts;
    int id = 0;
    const int count = 1 + static_cast<int>(rng() % 3);
    for (int g = 0; g < count; ++g) {
      const double w = size(rng), h = size(rng);
      const bool triangles = rng() % 2 == 0;
      const int n = 3 + static_cast<int>(rng() % 12);
      for (int k = 0; k < n; ++k)
        parts.push_back(part(id++, triangles ? test::ring({{0, 0}, {w, 0}, {0, h}}) : rect(0, 0, w, h)));
    }
    const double side = 70 + static_cast<double>(rng() % 60);
    rows.push_back({"groups, seed " + std::to_string(seed), parts, parts, {},
                    SearchSettings{side, side * 0.8, 4, 1, 4, static_cast<double>(rng() % 3)}, {}});
  }
  ScopedOverride no_walk(set_order_walk_work_override, 0.0);
  std::map<SearchPass, int> wins;
  for (const SearchRow& row : rows) {
    const std::uint32_t min_boards = min_boards_for(row.parts, row.settings, row.keep_outs);
    const bool along_x = !(row.settings.area_length > row.settings.area_width);
    for (unsigned processors : {1u, 6u}) {
      SCOPED_TRACE(row.name + " on " + std::to_string(processors) + " processors");
      std::vector<std::pair<SearchPass, PassResult>> seen;
      ScopedOverride watch(set_pass_watch,
                           PassWatch([&](SearchPass pass, const PassResult& layout) { seen.emplace_back(pass, layout); }));
      ScopedOverride pinned(set_nest_processor_count_override, processors);
      clear_nest_caches();
      auto found = nest_search(row.parts, row.items, row.pairs, row.settings, row.keep_outs);
      pinned.change(std::nullopt);
      watch.change(PassWatch{});
      ASSERT_TRUE(found);
      ASSERT_FALSE(seen.empty());
      ASSERT_EQ(seen.front().first, SearchPass::plain);
      std::size_t winner = 0;
      for (std::size_t i = 1; i < seen.size(); ++i)
        if (candidate_wins(seen[i].second, seen[winner].second, min_boards, along_x)) winner = i;
      ASSERT_NO_FATAL_FAILURE(expect_same_layout(*found, seen[winner].second));
      if (processors == 1) ++wins[seen[winner].first];
    }
  }
  for (const SearchPass pass : {SearchPass::plain, SearchPass::blocks, SearchPass::arrays, SearchPass::plan})
    EXPECT_GT(wins[pass], 0) << "no row where pass " << static_cast<int>(pass) << " wins";
}

// A nest of a few items whose plain pass lands on the fewest boards runs no
// pass beside it: the side passes wait for the plain pass's word, which drops
// them, so only the plain pass's placements are ever searched, on six
// processors as on one. Where the plain pass needs a board more, the side
// passes begin at once (not after the wait, far longer than the test), and the
// layout is the one of the passes run in turn.
TEST(NestSearch, ASmallNestItsPlainPassSettlesRunsNoPassBesideIt) {
  ScopedOverride waits(set_side_start_delay_override, std::chrono::microseconds{std::chrono::minutes(10)});
  struct Row {
    const char* what;
    std::vector<NestPart> parts;
    SearchSettings settings;
    bool settled;
  };
  std::vector<Row> rows;
  {
    // Six combs of 300 deep notches side by side on one board.
    std::vector<NestPart> combs;
    for (int i = 0; i < 6; ++i) combs.push_back(part(i, test::comb(1100, 260, 200, 300)));
    rows.push_back({"six combs on one board", combs, SearchSettings{2440, 1220, 3.4, 10, 3.4, 3.4}, true});
  }
  {
    // A disc each, which the areas do not show (nor any box inside the
    // discs: the bound reads none in an outline of arcs).
    std::vector<NestPart> discs;
    for (int i = 0; i < 12; ++i) discs.push_back(part(i, *geometry::Polygon::circle(46, 46, 46)));
    rows.push_back({"twelve discs, one a board", discs, SearchSettings{100, 100, 5, 2.5, 5, 5}, false});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_LE(row.parts.size(), kSmallNestItems);
    std::optional<PassResult> in_turn;
    std::size_t remembered_in_turn = 0;
    for (unsigned processors : {1u, 6u}) {
      SCOPED_TRACE(processors);
      clear_nest_caches();
      ScopedOverride pinned(set_nest_processor_count_override, processors);
      const auto start = std::chrono::steady_clock::now();
      auto found = nest_search(row.parts, row.parts, {}, row.settings, {});
      const auto took = std::chrono::steady_clock::now() - start;
      pinned.change(std::nullopt);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->boards.size() <= min_boards_for(row.parts, row.settings, {}), row.settled);
      // Far within the wait the side passes were given.
      EXPECT_LT(took, std::chrono::minutes(5));
      if (!in_turn) {
        in_turn = std::move(*found);
        remembered_in_turn = placement_cache_size();
        continue;
      }
      ASSERT_NO_FATAL_FAILURE(expect_same_layout(*found, *in_turn));
      if (row.settled) {
        EXPECT_EQ(placement_cache_size(), remembered_in_turn);
      }
    }
  }
}

// Combs that nest as their boxes from the start are settled as the cheap
// first pass settles them, on the calling thread alone: with the side passes
// free to start at once, six processors remember the placements one does.
TEST(NestSearch, PartsThatComeAsTheirBoxesAreSettledBeforeAnyPassBeside) {
  ScopedOverride waits(set_side_start_delay_override, std::chrono::microseconds{0});
  std::vector<NestPart> combs;
  for (int i = 0; i < 6; ++i) combs.push_back(part(i, test::comb(1100, 260, 200, 311)));
  const SearchSettings settings{2440, 1220, 3.4, 10, 3.4, 3.4};
  std::optional<std::size_t> remembered_alone;
  for (unsigned processors : {1u, 6u}) {
    SCOPED_TRACE(processors);
    clear_nest_caches();
    ScopedOverride pinned(set_nest_processor_count_override, processors);
    auto found = nest_search(combs, combs, {}, settings, {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->boards.size(), 1u);
    if (!remembered_alone) remembered_alone = placement_cache_size();
    EXPECT_EQ(placement_cache_size(), *remembered_alone);
  }
}

// A nest of a few items of few corners runs its whole search on the calling
// thread: while any pass's layout is watched, six processors run no thread
// beside it, and the layout is the one of one processor. One item more, or
// more corners, keeps its crew and side passes. The side passes may start at
// once, so only the rule keeps the small nests' threads from starting.
TEST(NestSearch, ATinyNestRunsItsWholeSearchOnTheCallingThread) {
  ScopedOverride waits(set_side_start_delay_override, std::chrono::microseconds{0});
  auto triangles = [](int count) {
    std::vector<NestPart> parts;
    for (int i = 0; i < count; ++i) parts.push_back(part(i, test::ring({{0, 0}, {92, 0}, {0, 92}})));
    return parts;
  };
  std::vector<NestPart> combs;
  for (int i = 0; i < 9; ++i) combs.push_back(part(i, test::comb(1100, 280, 230, 311)));
  std::vector<NestPart> l_shapes;
  for (int i = 0; i < 12; ++i)
    l_shapes.push_back(part(i, test::ring({{0, 0}, {92, 0}, {92, 20}, {20, 20}, {20, 92}, {0, 92}})));
  const SearchSettings small_board{100, 100, 5, 2.5, 5, 5};
  struct Row {
    const char* what;
    std::vector<NestPart> parts;
    SearchSettings settings;
    bool tiny;
  };
  const std::vector<Row> rows{
      {"twelve triangles, two a board", triangles(12), small_board, true},
      {"nine combs that nest as their boxes, one more than a board holds", combs,
       SearchSettings{2440, 1220, 3.4, 10, 3.4, 3.4}, true},
      {"thirteen triangles", triangles(13), small_board, false},
      {"twelve L-shapes of six corners", l_shapes, small_board, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::optional<PassResult> alone;
    for (unsigned processors : {1u, 6u}) {
      SCOPED_TRACE(processors);
      clear_nest_caches();
      // The threads of the rows before are gone first.
      const std::size_t before = running_threads(1);
      std::size_t most = 0;
      std::size_t watched = 0;
      ScopedOverride watch(set_pass_watch, PassWatch([&](SearchPass, const PassResult&) {
                             ++watched;
                             most = std::max(most, running_threads());
                           }));
      ScopedOverride pinned(set_nest_processor_count_override, processors);
      auto found = nest_search(row.parts, row.parts, {}, row.settings, {});
      pinned.change(std::nullopt);
      watch.change(PassWatch{});
      ASSERT_TRUE(found);
      ASSERT_GT(watched, 0u);
      if (processors == 1 || row.tiny) {
        EXPECT_EQ(most, before);
      } else {
        EXPECT_GT(most, before);
      }
      if (!alone) {
        alone = std::move(*found);
        continue;
      }
      ASSERT_NO_FATAL_FAILURE(expect_same_layout(*found, *alone));
    }
  }
}

TEST(NestSearch, APlainPassOnTheFewestBoardsIsTheAnswer) {
  std::vector<NestPart> parts;
  for (int i = 0; i < 8; ++i) parts.push_back(part(i, rect(0, 0, 20, 20)));
  const SearchSettings settings{100, 100, 2, 1, 2, 2};
  std::optional<PassResult> reference;
  for (unsigned processors : {1u, 0u}) {
    clear_nest_caches();
    ScopedOverride pinned(set_nest_processor_count_override,
                          processors == 0 ? std::nullopt : std::optional<unsigned>(processors));
    ScopedNestProgress progress([](std::uint64_t, std::uint64_t) {}, 8);
    auto found = nest_search(parts, parts, {}, settings, {});
    pinned.change(std::nullopt);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->boards.size(), 1u);
    EXPECT_TRUE(found->unplaced.empty());
    if (processors == 1) {
      EXPECT_EQ(progress_context().passes, 1u);
      reference = std::move(*found);
    } else {
      ASSERT_EQ(found->boards.size(), reference->boards.size());
      ASSERT_EQ(found->boards[0].size(), reference->boards[0].size());
      for (std::size_t i = 0; i < found->boards[0].size(); ++i) {
        EXPECT_EQ(found->boards[0][i].part, reference->boards[0][i].part);
        EXPECT_EQ(found->boards[0][i].position, reference->boards[0][i].position);
      }
    }
  }
}

// Ten seeded trapezoids and triangles, 10 to 50 mm across.

// Ten seeded parts on a strip 60 mm wide: after the plain pass the
// search walks over changed orders. Its answer reaches no further along the
// strip than the plain pass's (here less far), passes the layout check, is
// the same on one processor and all, and its progress keeps rising through
// the trials to the end of its steps.
TEST(NestSearch, OnAStripOrderTrialsKeepOnlyALayoutThatBeatsThePlainPass) {
  const std::vector<NestPart> parts = strip_test_parts();
  NestOptions options;
  options.board_width = 600;
  options.board_length = 60;
  const SearchSettings settings = test::settings_for(options);
  clear_nest_caches();
  auto plain = run_nest_pass(parts, settings, {}, {}, {});
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->boards.size(), 1u);
  std::optional<PassResult> reference;
  // The compaction at the end moves parts too; a few of its moves are enough
  // under the sanitizers.
  ScopedOverride compact_work(set_strip_compact_work_override, 1e7);
  for (unsigned processors : {1u, 0u}) {
    clear_nest_caches();
    ScopedOverride pinned(set_nest_processor_count_override,
                          processors == 0 ? std::nullopt : std::optional<unsigned>(processors));
    std::vector<std::uint64_t> reports;
    ScopedNestProgress progress([&](std::uint64_t done, std::uint64_t) { reports.push_back(done); }, 1000);
    auto found = nest_search(parts, parts, {}, settings, {});
    pinned.change(std::nullopt);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->boards.size(), 1u);
    EXPECT_TRUE(found->unplaced.empty());
    EXPECT_LT(last_board_reach(*found, true), last_board_reach(*plain, true) - 0.001);
    EXPECT_GT(progress_context().passes, 1u + kOrderTrialsWithoutGain);
    ASSERT_FALSE(reports.empty());
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
    EXPECT_GE(reports.back(), 9u);
    EXPECT_LE(progress_context().done, 10u);
    NestResult result;
    result.boards.push_back({{}, {options.board_width, options.board_length}});
    for (const PlacedShape& s : found->boards[0])
      result.boards[0].placements.push_back({s.position.x, s.position.y, s.part, s.turns});
    result.unplaced = found->unplaced;
    const auto problems = layout_check::check_layout(parts, options, result);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
    if (!reference) {
      reference = std::move(*found);
      continue;
    }
    ASSERT_EQ(found->boards[0].size(), reference->boards[0].size());
    for (std::size_t i = 0; i < found->boards[0].size(); ++i) {
      EXPECT_EQ(found->boards[0][i].part, reference->boards[0][i].part);
      EXPECT_EQ(found->boards[0][i].position, reference->boards[0][i].position);
    }
  }
}

// A strip of a hundred items in eight shapes: each trial places most of them
// again, so the walk's cost bound ends it after a few trials, well before the
// trials without a better answer would; the answer still reaches no further
// than the plain pass's.
TEST(NestSearch, OnAStripOfManyItemsTheWalksCostBoundEndsIt) {
  const std::vector<NestPart> parts = test::strip_parts(21);
  double area = 0;
  for (const NestPart& p : parts) area += std::fabs(p.outline->signed_area());
  NestOptions options;
  options.board_length = 400;
  options.board_width = 4 * area / options.board_length;
  const SearchSettings settings = test::settings_for(options);
  clear_nest_caches();
  auto plain = run_nest_pass(parts, settings, {}, {}, {});
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->boards.size(), 1u);
  ScopedNestProgress progress([](std::uint64_t, std::uint64_t) {}, parts.size());
  // The walk alone: the packing and the compaction after it place no pass.
  ScopedOverride end_work(set_strip_end_work_override, 0.0);
  ScopedOverride compact_work(set_strip_compact_work_override, 0.0);
  auto found = nest_search(parts, parts, {}, settings, {});
  end_work.change(std::nullopt);
  compact_work.change(std::nullopt);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->boards.size(), 1u);
  EXPECT_TRUE(found->unplaced.empty());
  EXPECT_LE(last_board_reach(*found, true), last_board_reach(*plain, true) + 0.001);
  // The plain pass, the walk's first trial (its order again) and the few the bound allows.
  EXPECT_GE(progress_context().passes, 2u);
  EXPECT_LT(progress_context().passes, 2u + kOrderTrialsWithoutGain);
}

// A cancel while the strip's order trials run ends the search with Cancelled.
TEST(NestSearch, ACancelDuringTheOrderTrialsEndsTheSearch) {
  const std::vector<NestPart> parts = strip_test_parts();
  const SearchSettings settings{600, 60, 0, 0, 0, 0};
  clear_nest_caches();
  CancelToken token;
  auto found = run_with_token(&token, [&] {
    ScopedNestProgress progress(
        [&](std::uint64_t, std::uint64_t) {
          if (progress_context().passes >= 4) token.cancel();
        },
        1000);
    return nest_search(parts, parts, {}, settings, {});
  });
  ASSERT_FALSE(found);
  EXPECT_TRUE(found.error().is_cancelled());
}

TEST(NestSearch, ACancelledTokenEndsTheSearchWithEveryThreadJoined) {
  clear_nest_caches();
  const test::Request r = test::seeded_request(test::SetKind::Irregular, 3, 60);
  CancelToken token;
  token.cancel();
  auto found = run_with_token(&token, [&] {
    return nest_search(r.parts, r.items, r.pairs, test::request_settings(r), r.options.keep_outs);
  });
  ASSERT_FALSE(found);
  EXPECT_TRUE(found.error().is_cancelled());
}

// A band: the ring between two arcs about the origin, each drawn through
// `arc_points` corners.
geometry::Polygon band(double inner, double width, double span, int arc_points) {
  std::vector<geometry::Point> v;
  for (int i = 0; i < arc_points; ++i) {
    const double a = span * i / (arc_points - 1);
    v.push_back({(inner + width) * std::cos(a), (inner + width) * std::sin(a)});
  }
  for (int i = arc_points - 1; i >= 0; --i) {
    const double a = span * i / (arc_points - 1);
    v.push_back({inner * std::cos(a), inner * std::sin(a)});
  }
  return test::ring(std::move(v));
}

// The passes a search of the bands on one processor places beyond those of
// the same search whose order walk stops after its first trial.
std::uint64_t walk_trials_beyond_the_first(int arc_points) {
  std::mt19937_64 rng(25);
  std::uniform_real_distribution<double> inner(300, 700), width(80, 160), span(0.8, 1.6);
  std::vector<NestPart> parts;
  for (std::int32_t id = 0; id < 25; ++id) parts.push_back(test::part(id, band(inner(rng), width(rng), span(rng), arc_points)));
  NestOptions options;
  options.board_width = 2440;
  options.board_length = 1220;
  options.spacing = 3.4;
  options.margin = 10;
  const SearchSettings settings = test::settings_for(options);
  ScopedOverride pinned(set_nest_processor_count_override, 1u);
  auto passes = [&](std::optional<double> walk_work) -> std::uint64_t {
    ScopedOverride work(set_order_walk_work_override, walk_work);
    clear_nest_caches();
    ScopedNestProgress progress([](std::uint64_t, std::uint64_t) {}, parts.size());
    auto found = nest_search(parts, parts, {}, settings, {});
    EXPECT_TRUE(found);
    if (!found) return 0;
    EXPECT_TRUE(found->unplaced.empty());
    EXPECT_EQ(found->boards.size(), 2u);
    return progress_context().passes;
  };
  const std::uint64_t first_only = passes(0.0);
  const std::uint64_t walked = passes(std::nullopt);
  EXPECT_GE(walked, first_only);
  return walked - std::min(walked, first_only);
}

// Off a strip the walk over orders counts the parts' corners in its cost:
// curved bands drawn with many corners, whose trials each cost a long pass
// and which the walk never packs onto fewer boards, get a trial or two; the
// same bands drawn with few corners get the walk's usual run.
TEST(NestSearch, OffAStripTheWalkOverPartsOfManyCornersIsShort) {
  EXPECT_LE(walk_trials_beyond_the_first(160), 2u);
  EXPECT_GE(walk_trials_beyond_the_first(8), 4u);
}

}  // namespace
}  // namespace kolvo::nest
