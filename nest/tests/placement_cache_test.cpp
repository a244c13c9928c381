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

TEST(PlacementCache, TheStoreAfterTheLimitEmptiesTheMapFirst) {
  clear_placement_cache();
  for (std::uint64_t i = 0; i < kPlacementCacheLimit; ++i) store_placement({i, 0}, std::nullopt);
  EXPECT_EQ(placement_cache_size(), kPlacementCacheLimit);
  EXPECT_TRUE(lookup_placement({0, 0}));
  // Storing under a present key at the limit empties the map as well.
  store_placement({kPlacementCacheLimit, 0}, wall());
  EXPECT_EQ(placement_cache_size(), 1u);
  EXPECT_FALSE(lookup_placement({0, 0}));
  EXPECT_TRUE(lookup_placement({kPlacementCacheLimit, 0}));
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
