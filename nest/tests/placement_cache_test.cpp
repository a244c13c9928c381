#include "nest/search/placement_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <latch>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/cancellation.h"
#include "nest/search/board.h"
#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace placement_cache_test {

using test::part;
using test::rect;

const SearchSettings kSettings{300, 200, 3, 5, 3, 0};

PlacedShape wall() {
  PlacedShape s;
  s.outline = {{5, 5}, {100, 5}, {100, 195}, {5, 195}};
  s.footprint = s.outline;
  s.position = {5, 5};
  s.part = 0;
  return s;
}

TEST(PlaceWithCache, AnIdenticalPartIsAnsweredFromTheCacheWithItsOwnId) {
  clear_placement_cache();
  const std::vector<PlacedShape> board{wall()};
  auto first = place_with_cache(part(1, rect(0, 0, 30, 20)), board, kSettings);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(placement_cache_size(), 1u);
  auto second = place_with_cache(part(2, rect(0, 0, 30, 20)), board, kSettings);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(placement_cache_size(), 1u);
  EXPECT_EQ((*second)->position, (*first)->position);
  EXPECT_EQ((*second)->part, 2);
  // The stored entry keeps its own id.
  auto stored = lookup_placement(placement_key(part(3, rect(0, 0, 30, 20)), board, kSettings));
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->part, 1);
}

TEST(PlaceWithCache, NoPlaceIsRememberedAndCancelledSearchesAreNot) {
  clear_placement_cache();
  const NestPart too_big = part(1, rect(0, 0, 400, 400));
  auto none = place_with_cache(too_big, {}, kSettings);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto stored = lookup_placement(placement_key(too_big, {}, kSettings));
  ASSERT_TRUE(stored);
  EXPECT_FALSE(*stored);

  CancelToken token;
  token.cancel();
  const NestPart small = part(2, rect(0, 0, 10, 10));
  auto cancelled = run_with_token(&token, [&] { return place_with_cache(small, {}, kSettings); });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().is_cancelled());
  EXPECT_FALSE(lookup_placement(placement_key(small, {}, kSettings)));
  auto found = place_with_cache(small, {}, kSettings);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(placement_cache_size(), 2u);
}

// A memory turns its newer generation older once it holds half the bound:
// the older one goes at the next turn, except what a lookup used meanwhile.
TEST(PlacementMemory, AFullGenerationTurnsOlderAndWhatWasUsedSurvives) {
  PlacementMemory memory;
  const std::uint64_t half = kPlacementMemoryEntries / 2;
  for (std::uint64_t i = 0; i < half; ++i) memory.store({i, 0}, std::nullopt);
  EXPECT_EQ(memory.size(), half);
  // Storing under a present key changes no count.
  memory.store({0, 0}, std::nullopt);
  EXPECT_EQ(memory.size(), half);
  memory.store({half, 0}, wall());  // the first turn
  EXPECT_EQ(memory.size(), half + 1);
  ASSERT_TRUE(memory.lookup({0, 0}));  // from the older one, copied to the newer
  for (std::uint64_t i = half + 1; memory.size() < 2 * half; ++i) memory.store({i, 0}, std::nullopt);
  memory.store({3 * half, 0}, std::nullopt);  // the second turn
  EXPECT_LE(memory.size(), kPlacementMemoryEntries);
  EXPECT_TRUE(memory.lookup({0, 0}));
  EXPECT_FALSE(memory.lookup({1, 0}));
  const auto kept = memory.lookup({half, 0});
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ((*kept)->outline, wall().outline);
  memory.clear();
  EXPECT_EQ(memory.size(), 0u);
  EXPECT_EQ(memory.bytes(), 0u);
}

// Large outcomes turn the generations by their bytes long before the count.
TEST(PlacementMemory, BytesBoundTheMemory) {
  PlacementMemory memory;
  PlacedShape large = wall();
  large.outline.assign(1 << 16, Point{1, 2});
  const std::size_t each = placement_entry_bytes(large);
  ASSERT_GT(each, std::size_t{1} << 20);
  const std::size_t stores = 2 * kPlacementMemoryBytes / each;
  for (std::uint64_t i = 0; i < stores; ++i) {
    memory.store({i, 0}, large);
    ASSERT_LE(memory.bytes(), kPlacementMemoryBytes) << i;
  }
  EXPECT_LT(memory.size(), stores);
  EXPECT_TRUE(memory.lookup({stores - 1, 0}));
  EXPECT_FALSE(memory.lookup({0, 0}));
}

// A thread's installed memory is asked first and keeps its placements when
// the process-wide one forgets them; the process-wide one takes every store
// too, and a fresh installed memory is given what it finds there. Another
// thread without an installed memory asks the process-wide one alone.
TEST(PlacementMemory, AnInstalledMemoryIsAskedBeforeTheProcessWideOne) {
  clear_placement_cache();
  const NestPart small = part(1, rect(0, 0, 30, 20));
  const PlacementKey key = placement_key(small, {wall()}, kSettings);
  const auto own = std::make_shared<PlacementMemory>();
  {
    const ScopedPlacementMemory installed(own);
    EXPECT_EQ(&current_placement_memory(), own.get());
    ASSERT_TRUE(place_with_cache(small, {wall()}, kSettings));
    EXPECT_EQ(placement_cache_size(), 1u);
    {
      const ScopedPlacementMemory process_wide(nullptr);
      EXPECT_EQ(placement_cache_size(), 1u);
      clear_placement_cache();
    }
    EXPECT_EQ(&current_placement_memory(), own.get());
    EXPECT_TRUE(lookup_placement(key));
  }
  EXPECT_FALSE(lookup_placement(key));
  store_placement(key, wall());
  const auto fresh = std::make_shared<PlacementMemory>();
  {
    const ScopedPlacementMemory installed(fresh);
    const auto found = lookup_placement(key);
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->outline, wall().outline);
  }
  EXPECT_TRUE(fresh->lookup(key));
  std::optional<std::size_t> seen;
  std::thread([&] { seen = placement_cache_size(); }).join();
  EXPECT_EQ(seen, 1u);
  clear_placement_cache();
}

bool same_bands(const EdgeBands& a, const EdgeBands& b) {
  if (a.count() != b.count() || a.min_x != b.min_x || a.max_x != b.max_x || a.min_y != b.min_y ||
      a.max_y != b.max_y || a.bands_per_unit != b.bands_per_unit)
    return false;
  for (std::size_t i = 0; i < a.count(); ++i) {
    if (a.band(i).size() != b.band(i).size()) return false;
    for (std::size_t j = 0; j < a.band(i).size(); ++j)
      if (!(a.band(i)[j].from == b.band(i)[j].from && a.band(i)[j].to == b.band(i)[j].to)) return false;
  }
  return true;
}

// A shape's obstacle comes from memory the second time, the same as the one
// built; a shape moved by a hair, or with a hole, is another obstacle.
TEST(PlacementMemory, ObstaclesAreRememberedByTheirRings) {
  PlacementMemory memory;
  PlacedShape holed = wall();
  holed.holes = {{{20, 20}, {40, 20}, {40, 40}, {20, 40}}};
  PlacedShape moved = wall();
  moved.outline[0].x = std::nextafter(moved.outline[0].x, 0.0);
  for (const PlacedShape& shape : {wall(), holed, moved}) {
    const Obstacle built = Obstacle::from_placed(shape);
    for (int twice = 0; twice < 2; ++twice) {
      const Obstacle remembered = memory.obstacle(shape);
      EXPECT_EQ(remembered.outline, built.outline);
      EXPECT_EQ(remembered.hull, built.hull);
      EXPECT_TRUE(same_bands(remembered.bands, built.bands));
      EXPECT_TRUE(same_bands(remembered.columns, built.columns));
      EXPECT_TRUE(same_bands(remembered.hull_bands, built.hull_bands));
      EXPECT_EQ(remembered.core.min_x, built.core.min_x);
      EXPECT_EQ(remembered.core.max_y, built.core.max_y);
      ASSERT_EQ(remembered.holes.size(), built.holes.size());
      for (std::size_t h = 0; h < built.holes.size(); ++h) {
        EXPECT_EQ(remembered.holes[h].points, built.holes[h].points);
        EXPECT_TRUE(same_bands(remembered.holes[h].bands(), built.holes[h].bands()));
      }
    }
  }
  EXPECT_EQ(memory.obstacle_count(), 3u);
  EXPECT_GT(memory.obstacle_bytes(), 0u);
  EXPECT_NE(obstacle_key(wall()), obstacle_key(holed));
  EXPECT_NE(obstacle_key(wall()), obstacle_key(moved));

  PlacedShape large = wall();
  large.outline.clear();
  for (int i = 0; i < 4096; ++i) large.outline.push_back({i * 0.1, (i % 2) * 0.05});
  large.outline.push_back({409.6, 100});
  large.outline.push_back({0, 100});
  const std::size_t each = obstacle_entry_bytes(Obstacle::from_placed(large));
  const std::size_t stores = 2 * kObstacleMemoryBytes / each + 2;
  for (std::size_t i = 0; i < stores; ++i) {
    large.outline.back().x = static_cast<double>(i);
    (void)memory.obstacle(large);
    ASSERT_LE(memory.obstacle_bytes(), kObstacleMemoryBytes) << i;
  }
  EXPECT_LT(memory.obstacle_count(), stores);
  memory.clear();
  EXPECT_EQ(memory.obstacle_count(), 0u);
}

// Whether two obstacles hold the same rings, bands, bounds and holes.
bool same_obstacle(const Obstacle& a, const Obstacle& b) {
  if (a.outline != b.outline || a.falling != b.falling || a.hull != b.hull || a.hull_convex != b.hull_convex ||
      !same_bands(a.bands, b.bands) || !same_bands(a.columns, b.columns) || !same_bands(a.hull_bands, b.hull_bands) ||
      !(a.bounds == b.bounds) || !(a.core == b.core) || a.holes.size() != b.holes.size())
    return false;
  for (std::size_t h = 0; h < a.holes.size(); ++h)
    if (a.holes[h].points != b.holes[h].points || !same_bands(a.holes[h].bands(), b.holes[h].bands())) return false;
  return true;
}

// Boards hold the memory's own obstacles and the search reads them there:
// a searched board's list is of the memory's obstacles and follows every
// shape added after, a copied board's list is its own, and neither the
// memory's obstacle nor another board holding it changes; once the memory
// lets its obstacles go (or is full) the boards still hold theirs, and the
// memory stays within its bound.
TEST(PlacementMemory, BoardsShareRememberedObstaclesAndSearchThemWhereTheMemoryKeepsThem) {
  const auto memory = std::make_shared<PlacementMemory>();
  const ScopedPlacementMemory installed(memory);
  const PlacedShape first = wall();
  const Obstacle built = Obstacle::from_placed(first);

  BoardWork answered = open_board({});
  commit_to_board(answered, {first});
  BoardWork searched = open_board({{250, 150, 50, 50}});
  commit_to_board(searched, {first});
  const std::shared_ptr<const Obstacle> remembered = memory->shared_obstacle(first);
  EXPECT_EQ(answered.shared_obstacles.back(), remembered);
  EXPECT_EQ(searched.shared_obstacles.back(), remembered);

  // Three parts placed one after another on the searched board: each search
  // must see every shape added before it, so none overlaps another.
  for (std::int32_t id = 1; id <= 3; ++id) {
    auto placed = place_on_board(part(id, rect(0, 0, 60, 40)), 0, searched, kSettings, {}, {});
    ASSERT_TRUE(placed.has_value()) << id;
    ASSERT_TRUE(*placed) << id;
  }
  ASSERT_EQ(searched.placed.size(), 5u);
  const ObstacleList& copies = searched.obstacles();
  ASSERT_EQ(copies.size(), searched.placed.size());
  for (std::size_t k = 0; k < copies.size(); ++k) {
    EXPECT_EQ(&copies[k], searched.shared_obstacles[k].get()) << k;
    EXPECT_TRUE(same_obstacle(copies[k], Obstacle::from_placed(searched.placed[k]))) << k;
  }
  EXPECT_EQ(&copies[1], remembered.get());
  for (std::size_t k = 2; k < searched.placed.size(); ++k)
    for (std::size_t j = 0; j < k; ++j) {
      const Bounds& a = copies[k].bounds;
      const Bounds& b = copies[j].bounds;
      EXPECT_FALSE(a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y) << k << " " << j;
    }
  EXPECT_TRUE(same_obstacle(*remembered, built));
  ASSERT_EQ(answered.placed.size(), 1u);
  EXPECT_EQ(answered.shared_obstacles.size(), 1u);

  // A copy of a board, its original gone, reads its own list.
  std::optional<BoardWork> original(open_board({{250, 150, 50, 50}}));
  commit_to_board(*original, {first});
  ASSERT_EQ(original->obstacles().size(), 2u);
  BoardWork copied = *original;
  original.reset();
  ASSERT_EQ(copied.obstacles().size(), copied.placed.size());
  for (std::size_t k = 0; k < copied.placed.size(); ++k)
    EXPECT_TRUE(same_obstacle(copied.obstacles()[k], Obstacle::from_placed(copied.placed[k]))) << k;

  // The memory full of other obstacles, then emptied: the boards' stay whole.
  PlacedShape other = wall();
  for (std::size_t i = 0; i < kObstacleMemoryEntries + 10; ++i) {
    other.outline[2].y = 200.0 + static_cast<double>(i);
    (void)memory->shared_obstacle(other);
    ASSERT_LE(memory->obstacle_count(), kObstacleMemoryEntries) << i;
    ASSERT_LE(memory->obstacle_bytes(), kObstacleMemoryBytes) << i;
  }
  memory->clear();
  EXPECT_EQ(memory->obstacle_bytes(), 0u);
  EXPECT_TRUE(same_obstacle(*answered.shared_obstacles.back(), built));
  EXPECT_TRUE(same_obstacle(answered.obstacles().back(), built));
  EXPECT_TRUE(same_obstacle(searched.obstacles()[1], built));
  release_boards({});
  std::vector<BoardWork> done;
  done.push_back(std::move(answered));
  done.push_back(std::move(searched));
  release_boards(std::move(done));
}

// Threads that ask at once for the obstacle of one shape, a comb of a
// thousand corners whose build takes long enough for all of them to miss,
// get the one obstacle the memory keeps: each waits for the build under way
// instead of building its own.
TEST(PlacementMemory, ThreadsAskingAtOnceShareOneBuildOfAnObstacle) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    PlacementMemory memory;
    PlacedShape shape;
    const geometry::Polygon comb = test::comb(1100, 260, 200, 300);
    for (const geometry::Point& p : comb.vertices()) shape.outline.push_back({p.x + round, p.y});
    shape.footprint = shape.outline;
    shape.part = 0;
    constexpr int kThreads = 6;
    std::vector<std::shared_ptr<const Obstacle>> got(kThreads);
    std::latch start(kThreads);
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          start.arrive_and_wait();
          got[static_cast<std::size_t>(t)] = memory.shared_obstacle(shape);
        });
    }
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_NE(got[static_cast<std::size_t>(t)], nullptr) << t;
      EXPECT_EQ(got[static_cast<std::size_t>(t)], got[0]) << t;
    }
    EXPECT_EQ(memory.obstacle_count(), 1u);
    EXPECT_EQ(got[0]->outline, Obstacle::from_placed(shape).outline);
  }
}

// Threads that miss the memory for one placement at once, as passes side by
// side do while their orders agree: one searches and the others take its
// outcome, a place or none; where its search fails nothing is kept, and each
// searches for itself, getting its own failure, none a stale answer.
TEST(PlacementMemory, ThreadsAskingAtOnceShareOneSearchOfAPlacement) {
  enum class Search { places, places_nowhere, fails };
  struct Case {
    const char* name;
    Search search;
    int searches;  // how many of the threads search
  };
  constexpr int kThreads = 5;
  const Case cases[] = {
      {"a place", Search::places, 1},
      {"no place", Search::places_nowhere, 1},
      {"a failure", Search::fails, kThreads},
  };
  const std::vector<PlacedShape> board{wall()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_placement_cache();
    const PlacementKey key = placement_key(part(1, rect(0, 0, 30, 20)), board, kSettings);
    PlacedShape place = wall();
    place.position = {120, 5};
    std::atomic<int> searched{0};
    const auto search = [&]() -> Result<std::optional<PlacedShape>, NestError> {
      ++searched;
      // Long enough for every thread to miss the memory meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (c.search == Search::fails) return fail(NestError::cancelled());
      if (c.search == Search::places_nowhere) return std::optional<PlacedShape>{};
      return std::optional<PlacedShape>{place};
    };
    std::vector<std::optional<Result<std::optional<PlacedShape>, NestError>>> got(kThreads);
    std::latch start(kThreads);
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          start.arrive_and_wait();
          got[static_cast<std::size_t>(t)].emplace(remembered_or_searched(key, search));
        });
    }
    EXPECT_EQ(searched.load(), c.searches);
    for (const auto& outcome : got) {
      ASSERT_TRUE(outcome);
      ASSERT_EQ(static_cast<bool>(*outcome), c.search != Search::fails);
      if (!*outcome) continue;
      ASSERT_EQ((**outcome).has_value(), c.search == Search::places);
      if (c.search == Search::places) {
        EXPECT_EQ((***outcome).position, place.position);
      }
    }
    const auto stored = lookup_placement(key);
    EXPECT_EQ(stored.has_value(), c.search != Search::fails);
  }
}

TEST(PlacementCache, ConcurrentCallersOfOneKeyAgree) {
  clear_placement_cache();
  const std::vector<PlacedShape> board{wall()};
  std::vector<std::optional<PlacedShape>> found(6);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 6; ++t)
      threads.emplace_back([&, t] {
        auto r = place_with_cache(part(t, rect(0, 0, 30, 20)), board, kSettings);
        if (r) found[static_cast<std::size_t>(t)] = *r;
      });
  }
  for (int t = 0; t < 6; ++t) {
    ASSERT_TRUE(found[static_cast<std::size_t>(t)]) << t;
    EXPECT_EQ(found[static_cast<std::size_t>(t)]->part, t);
    EXPECT_EQ(found[static_cast<std::size_t>(t)]->position, found[0]->position);
  }
  EXPECT_EQ(placement_cache_size(), 1u);
}

}  // namespace
}  // namespace kolvo::nest
