#include "nest/search/placement_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "base/cancellation.h"
#include "nest/nest_driver.h"
#include "nest/search/nest_caches.h"
#include "nest/search/placement_cache.h"
#include "nest/search/worker_pool.h"
#include "nest/tests/layout_check/layout_check.h"
#include "nest/tests/test_shapes.h"
#include "tests/support/scoped_override.h"

namespace kolvo::nest {
namespace placement_search_test {

using test_support::ScopedOverride;
using test::part;
using test::rect;

TEST(BetterCandidate, TiesByScoreThenLowerYThenLowerX) {
  struct Case {
    const char* what;
    Candidate best, c;
    bool replaces;
  };
  const Case cases[] = {
      {"scores 10.0 and 10.4 are equal: the lower y wins", {0, 5, 10.0}, {0, 4, 10.4}, true},
      {"... and a higher y loses", {0, 4, 10.0}, {0, 5, 10.4}, false},
      {"10.5 beats 10.0 whatever the position", {0, 0, 10.0}, {50, 50, 10.5}, true},
      {"a lower score by 0.5 loses even lower down", {0, 50, 10.5}, {0, 0, 10.0}, false},
      {"x within 1e-6: the first stays", {5.0, 3.0, 1}, {4.9999995, 3.0, 1}, false},
      {"x lower by more: the second wins", {5.0, 3.0, 1}, {4.0, 3.0, 1}, true},
      {"y within 1e-6 counts as equal", {5.0, 3.0, 1}, {4.0, 3.0000005, 1}, true},
      {"identical: the first stays", {1, 1, 1}, {1, 1, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(better_candidate(c.c, c.best), c.replaces) << c.what;
}

TEST(GrowthPenalty, FourPerMillimetrePastThePileAlongTheLongerSide) {
  const SearchSettings wide{200, 100, 3, 5, 3, 0};
  const SearchSettings tall{100, 200, 3, 5, 3, 0};
  EXPECT_EQ(pile_end({}, wide), 5);  // an empty board: the edge clearance
  PlacedShape placed;
  placed.outline = {{5, 5}, {45, 5}, {45, 75}, {5, 75}};
  placed.footprint = placed.outline;
  placed.part = 0;
  const std::vector<Obstacle> one = obstacles_of({placed});
  EXPECT_EQ(pile_end(one, wide), 45);
  EXPECT_EQ(pile_end(one, tall), 75);
  auto shape = build_part_shape(part(1, rect(0, 0, 20, 10)), 0, wide);
  ASSERT_TRUE(shape && *shape);
  struct Case {
    const char* what;
    Candidate at;
    const SearchSettings& settings;
    double pile;
    double penalty;
  };
  const Case cases[] = {
      {"within the pile: free", {10, 80, 0}, wide, 45, 0},
      {"ending exactly at the pile's end: free", {25, 0, 0}, wide, 45, 0},
      {"10 mm past: 40", {35, 0, 0}, wide, 45, 40},
      {"on a tall area y counts, not x", {150, 70, 0}, tall, 75, 4 * 5},
  };
  for (const Case& c : cases) EXPECT_EQ(growth_penalty(c.at, **shape, c.settings, c.pile), c.penalty) << c.what;
}

// Copies of a part often come with polygons of their own (a hole list made
// per copy): equal in value, they are one shape to prepare, and they nest as
// copies sharing their polygons do, bit for bit.
TEST(PreparedShapes, PartsAlikeInValueShareOneShapeAndNestAsPartsSharingTheirPolygons) {
  const auto frame = [] { return test::ring({{0, 0}, {40, 0}, {40, 30}, {0, 30}}); };
  const auto window = [] { return test::ring({{10, 8}, {10, 22}, {30, 22}, {30, 8}}); };
  std::vector<NestPart> own;     // every copy with polygons of its own
  std::vector<NestPart> shared;  // every copy with the first copy's polygons
  for (std::int32_t i = 0; i < 12; ++i) {
    own.push_back(part(i, frame(), {window()}));
    NestPart copy = own.front();
    copy.id = i;
    shared.push_back(copy);
  }
  own.push_back(part(12, rect(0, 0, 8, 8)));  // small enough for a window
  shared.push_back(own.back());
  NestOptions options;
  options.board_width = 130;
  options.board_length = 100;
  options.spacing = 2;
  options.margin = 3;
  // One worker: side by side, an orientation may be prepared ahead for a
  // search that ends before it needs it, and how many are depends on the
  // machine's load, not on the shapes.
  const ScopedOverride one_worker(set_nest_processor_count_override, 1u);
  clear_nest_caches();
  auto by_own = nest_parts_on_boards(own, options);
  ASSERT_TRUE(by_own) << by_own.error().text();
  const std::size_t prepared_for_own = prepared_shape_count();
  clear_nest_caches();
  auto by_shared = nest_parts_on_boards(shared, options);
  ASSERT_TRUE(by_shared) << by_shared.error().text();
  EXPECT_EQ(*by_own, *by_shared);
  // As many shapes prepared as for copies sharing one set of polygons.
  EXPECT_EQ(prepared_for_own, prepared_shape_count());
  EXPECT_GT(prepared_for_own, 0u);
  EXPECT_GE(by_own->boards.size(), 2u);  // the copies fill more than one board
  EXPECT_TRUE(by_own->unplaced.empty());
}

TEST(ColumnStep, HalfTheSpacingBetweenOneAndFive) {
  EXPECT_EQ(column_step(3), 1.5);
  EXPECT_EQ(column_step(0), 1);
  EXPECT_EQ(column_step(40), 5);
  EXPECT_EQ(column_step(-2), 1);
}

TEST(SearchPlacement, AnEmptyBoardGivesTheCornerAndTheFirstOfIdenticalOrientations) {
  const SearchSettings settings{200, 100, 3, 5, 3, 0};
  auto found = search_placement(part(4, rect(10, 20, 20, 20)), {}, settings, nullptr, 0);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->position, (Point{5, 5}));
  EXPECT_EQ((*found)->turns, 0);  // a square is the same in every orientation
  EXPECT_EQ((*found)->part, 4);
  EXPECT_EQ((*found)->outline, (Ring{{5, 5}, {25, 5}, {25, 25}, {5, 25}}));
  EXPECT_EQ((*found)->footprint, (*found)->outline);
}

TEST(SearchPlacement, TooLargeOrUnturnableGivesNoPlaceAndLeavesTheMapAlone) {
  const SearchSettings settings{200, 100, 3, 5, 3, 0};
  ShapeCacheMap map;
  // 95 wide fits the 190 x 90 area only when turned; both 200 x 200 never.
  auto tall = search_placement(part(1, rect(0, 0, 20, 150), {}, false), {}, settings, &map, 1);
  ASSERT_TRUE(tall);
  EXPECT_FALSE(*tall);
  auto huge = search_placement(part(2, rect(0, 0, 200, 200)), {}, settings, &map, 2);
  ASSERT_TRUE(huge);
  EXPECT_FALSE(*huge);
  EXPECT_TRUE(map.caches.empty());
  auto turned = search_placement(part(3, rect(0, 0, 20, 150)), {}, settings, &map, 3);
  ASSERT_TRUE(turned && *turned);
  EXPECT_EQ((*turned)->turns % 2, 1);
  // The two quarter-turned orientations fit, and are one region: one is searched.
  EXPECT_EQ(map.caches.size(), 1u);
}

// Only the orientations that are distinct regions are searched: a half turn
// repeats a rectangle, a centred hole and a disc's circle, not an L or an
// off-centre hole; a part that may only take half turns has one left. The
// second search of each, its congruences known from the first, the same.
TEST(SearchPlacement, AHalfTurnOfASymmetricPartIsNotSearchedAgain) {
  const SearchSettings settings{300, 300, 3, 5, 3, 0};
  struct Case {
    const char* what;
    NestPart part;
    std::size_t searched;
  };
  const geometry::Polygon l_shape = test::ring({{0, 0}, {60, 0}, {60, 15}, {15, 15}, {15, 50}, {0, 50}});
  for (const Case& c : {Case{"a rectangle", part(1, rect(0, 0, 40, 20)), 2},
                        Case{"a rectangle that only half turns", part(2, rect(0, 0, 40, 20), {}, false), 1},
                        Case{"a centred hole", part(3, rect(0, 0, 40, 20), {rect(10, 5, 20, 10)}), 2},
                        Case{"an off-centre hole", part(4, rect(0, 0, 40, 20), {rect(5, 5, 20, 10)}), 4},
                        Case{"an L", part(5, l_shape), 4}})
    for (const char* search : {"first", "second"}) {
      ShapeCacheMap map;
      auto found = search_placement(c.part, {}, settings, &map, 1);
      ASSERT_TRUE(found && *found) << c.what << ", " << search;
      EXPECT_EQ(map.caches.size(), c.searched) << c.what << ", " << search;
    }
}

TEST(ShapeCacheMap, ABoardKeepsTheCachesOfItsMostRecentlySearchedShapesOnly) {
  // Many distinct shapes searched on one board: it keeps a bounded number of
  // caches, the latest ones, whatever the number of shapes.
  ShapeCacheMap map;
  for (std::uint64_t shape = 0; shape < 3 * kShapeCachesPerBoard; ++shape) {
    map.put_back({shape, 0}, ShapeSearchCache{});
    EXPECT_LE(map.caches.size(), kShapeCachesPerBoard);
  }
  map.put_back({2 * kShapeCachesPerBoard + 1, 0}, ShapeSearchCache{});  // searched again: the newest
  map.put_back({1000, 1}, ShapeSearchCache{});
  ASSERT_EQ(map.caches.size(), kShapeCachesPerBoard);
  EXPECT_TRUE(map.caches.contains({2 * kShapeCachesPerBoard + 1, 0}));
  EXPECT_TRUE(map.caches.contains({1000, 1}));
  EXPECT_FALSE(map.caches.contains({2 * kShapeCachesPerBoard, 0}));  // the oldest went
  EXPECT_TRUE(map.caches.contains({3 * kShapeCachesPerBoard - 1, 0}));

  // Through the search itself: 40 shapes on one empty board.
  ShapeCacheMap searched;
  for (std::int32_t id = 0; id < 40; ++id) {
    auto found = search_placement(part(id, rect(0, 0, 10 + id, 10)), {}, {200, 100, 3, 5, 3, 0}, &searched,
                                  static_cast<std::uint64_t>(id));
    ASSERT_TRUE(found && *found);
  }
  EXPECT_LE(searched.caches.size(), kShapeCachesPerBoard);
}

TEST(SearchPlacement, ACancelledTokenOnEntryCancelsBeforeAnything) {
  CancelToken token;
  token.cancel();
  ShapeCacheMap map;
  auto found = run_with_token(&token, [&] {
    return search_placement(part(1, rect(0, 0, 10, 10)), {}, {200, 100, 3, 5, 3, 0}, &map, 1);
  });
  ASSERT_FALSE(found);
  EXPECT_TRUE(found.error().is_cancelled());
  EXPECT_TRUE(map.caches.empty());
}

// A crowded board and a part to place on it.
struct Crowd {
  SearchSettings settings{600, 400, 3, 5, 3, 0};
  std::vector<PlacedShape> shapes;
  std::vector<Obstacle> obstacles;
  NestPart next;
  explicit Crowd(int count) {
    std::mt19937_64 rng(7);
    NestOptions options;
    options.board_width = settings.area_width;
    options.board_length = settings.area_length;
    options.spacing = options.in_hole_clearance = 3;
    options.margin = 5;
    std::vector<NestPart> parts;
    for (int i = 0; i < count; ++i) parts.push_back(test::random_part(i, rng));
    test::greedy_place(parts, options, 5, &shapes);
    obstacles = obstacles_of(shapes);
    next = test::random_part(count, rng);
  }
};

TEST(SearchPlacement, TheSameAnswerForEveryWorkerCountAndCacheState) {
  const Crowd crowd(40);
  std::optional<PlacedShape> reference;
  ShapeCacheMap map;
  for (unsigned p : {1u, 2u, 4u, 3u, 1u}) {
    ScopedOverride pinned(set_nest_processor_count_override, p);
    for (ShapeCacheMap* m : {static_cast<ShapeCacheMap*>(nullptr), &map}) {
      auto found = search_placement(crowd.next, crowd.obstacles, crowd.settings, m, 9);
      ASSERT_TRUE(found);
      ASSERT_TRUE(*found);
      if (!reference) reference = **found;
      EXPECT_EQ((*found)->position, reference->position) << p;
      EXPECT_EQ((*found)->turns, reference->turns) << p;
      EXPECT_EQ((*found)->outline, reference->outline) << p;
    }
  }
  // The caches of the first call stay under (key, turns) for the later ones.
  for (const auto& [key, cache] : map.caches) EXPECT_EQ(key.first, 9u);
  // One cache an orientation searched; a symmetric part's repeats are not.
  EXPECT_GE(map.caches.size(), 1u);
  EXPECT_LE(map.caches.size(), crowd.next.may_quarter_turn ? 4u : 2u);
}

TEST(SearchPlacement, ACancelDuringTheSearchGivesCancelledOrTheFullAnswerAndPutsTheCachesBack) {
  const Crowd crowd(40);
  ScopedOverride pinned(set_nest_processor_count_override, 4);
  auto reference = search_placement(crowd.next, crowd.obstacles, crowd.settings, nullptr, 0);
  ASSERT_TRUE(reference && *reference);
  int cancelled = 0;
  for (int delay_us : {0, 300, 2000, 8000}) {
    ShapeCacheMap map;
    CancelToken token;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      token.cancel();
    });
    auto found = run_with_token(&token, [&] {
      return search_placement(crowd.next, crowd.obstacles, crowd.settings, &map, 1);
    });
    canceller.join();
    if (!found) {
      ASSERT_TRUE(found.error().is_cancelled());
      ++cancelled;
    } else {
      ASSERT_TRUE(*found);
      EXPECT_EQ((*found)->position, (*reference)->position);
    }
    // Whatever the cancelled searches left in the caches, a later search agrees.
    auto again = search_placement(crowd.next, crowd.obstacles, crowd.settings, &map, 1);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->position, (*reference)->position) << delay_us;
    EXPECT_EQ((*again)->turns, (*reference)->turns) << delay_us;
  }
  EXPECT_GT(cancelled, 0);
}

// Places the parts one by one where search_placement puts them.
NestResult nest_greedily(const std::vector<NestPart>& parts, const NestOptions& options, bool cached) {
  const SearchSettings settings = test::settings_for(options);
  std::vector<PlacedShape> shapes;
  ShapeCacheMap map;
  NestResult result;
  result.boards.push_back({{}, {options.board_width, options.board_length}});
  for (const NestPart& p : parts) {
    auto found = cached ? place_with_cache(p, shapes, settings)
                        : search_placement(p, obstacles_of(shapes), settings, &map, static_cast<std::uint64_t>(p.id));
    EXPECT_TRUE(found);
    if (!found || !*found) {
      result.unplaced.push_back(static_cast<std::uint32_t>(p.id));
      continue;
    }
    result.boards[0].placements.push_back({(*found)->position.x, (*found)->position.y, p.id, (*found)->turns});
    shapes.push_back(std::move(**found));
    map = {};  // the board changed: its caches no longer hold
  }
  return result;
}

TEST(SearchPlacement, SeededLayoutsPassTheLayoutCheckAndAgreeAcrossWorkersAndTheCache) {
  for (std::uint64_t seed : {1u, 2u}) {
    std::mt19937_64 rng(seed);
    NestOptions options;
    options.board_width = 300;
    options.board_length = 200;
    options.spacing = options.in_hole_clearance = 3;
    options.margin = 5;
    std::vector<NestPart> parts;
    for (int i = 0; i < 14; ++i) parts.push_back(test::random_part(i, rng));
    parts = sorted_nest_parts(parts);
    clear_placement_cache();
    std::optional<NestResult> reference;
    // Board caches at 1, 2 and 4 workers, then the placement cache cold and warm.
    const std::pair<unsigned, bool> runs[] = {{1, false}, {2, false}, {4, false}, {4, true}, {1, true}};
    for (auto [p, cached] : runs) {
      ScopedOverride pinned(set_nest_processor_count_override, p);
      {
        NestResult result = nest_greedily(parts, options, cached);
        EXPECT_EQ(layout_check::check_layout(parts, options, result), std::vector<std::string>{}) << seed;
        if (!reference) reference = result;
        EXPECT_EQ(result, *reference) << seed << " P " << p << (cached ? " cached" : "");
      }
    }
  }
}

}  // namespace
}  // namespace kolvo::nest
