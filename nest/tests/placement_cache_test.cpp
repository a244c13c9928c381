#include "nest/search/placement_cache.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/cancellation.h"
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
