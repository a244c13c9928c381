/*
 * Exercises a bounded cache that renders a value on a miss and hands out shared ownership of it on
 * later lookups. Entries leave when the count or the optional byte bound is exceeded, least
 * recently used first, or when a caller drops them by age or by predicate. The tests read the
 * size, byte total and render count around these calls to tell a hit from a fresh render. One test
 * runs two threads against the same key, and the last covers the bit form used for floating-point
 * keys.
 */
#include "mark/memo_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

namespace kolvo::mark {
namespace memo_cache_test {

using Cache = MemoCache<int, std::string>;

// The value is the key in decimal, so its length, used as the weight below, is the number of
// digits.
Result<std::string> render(int key) { return std::to_string(key); }

TEST(MemoCache, SeventeenIntoSixteenEvictsTheFirst) {
  Cache cache(16);
  for (int k = 1; k <= 17; ++k) ASSERT_TRUE(cache.get_or_render(k, [k] { return render(k); }));
  EXPECT_EQ(cache.size(), 16u);
  EXPECT_FALSE(cache.contains(1));
  EXPECT_TRUE(cache.contains(2));
  const auto before = cache.render_count();
  ASSERT_TRUE(cache.get_or_render(1, [] { return render(1); }));
  EXPECT_EQ(cache.render_count(), before + 1);  // rendered afresh
}

TEST(MemoCache, ReuseProtectsAnEntry) {
  Cache cache(16);
  for (int k = 1; k <= 16; ++k) ASSERT_TRUE(cache.get_or_render(k, [k] { return render(k); }));
  // This callback fails if it is called, so a successful result proves that the stored value was
  // used. The lookup also makes key 1 the most recent, which leaves key 2 as the one to go when 17
  // arrives.
  auto again = cache.get_or_render(1, [] { return Result<std::string>(fail("must not render")); });
  ASSERT_TRUE(again);
  EXPECT_EQ(**again, "1");
  ASSERT_TRUE(cache.get_or_render(17, [] { return render(17); }));
  EXPECT_TRUE(cache.contains(1));
  EXPECT_FALSE(cache.contains(2));
}

TEST(MemoCache, AByteBoundEvictsTheOldestAndNeverStoresAValueHeavierThanItAll) {
  // Each value weighs its own length: at most 10 bytes may be held.
  Cache cache(16, 10, [](const std::string& value) { return value.size(); });
  const auto text = [](std::size_t n) { return [n] { return Result<std::string>(std::string(n, 'x')); }; };
  ASSERT_TRUE(cache.get_or_render(1, text(4)));
  ASSERT_TRUE(cache.get_or_render(2, text(4)));
  EXPECT_EQ(cache.bytes(), 8u);
  ASSERT_TRUE(cache.get_or_render(3, text(4)));  // 12 bytes: the first goes
  EXPECT_FALSE(cache.contains(1));
  EXPECT_TRUE(cache.contains(2) && cache.contains(3));
  EXPECT_EQ(cache.bytes(), 8u);

  // Eleven bytes can never fit under the bound of ten, so nothing is evicted to make room and keys
  // 2 and 3 stay.
  auto heavy = cache.get_or_render(4, text(11));  // handed out, never stored
  ASSERT_TRUE(heavy);
  EXPECT_EQ((*heavy)->size(), 11u);
  EXPECT_FALSE(cache.contains(4));
  EXPECT_TRUE(cache.contains(2) && cache.contains(3));
  EXPECT_EQ(cache.bytes(), 8u);
}

TEST(MemoCache, DropUnusedSinceKeepsOnlyWhatWasTouchedAfterTheMark) {
  Cache cache(16, 100, [](const std::string& value) { return value.size(); });
  ASSERT_TRUE(cache.get_or_render(1, [] { return render(1); }));
  ASSERT_TRUE(cache.get_or_render(2, [] { return render(2); }));
  auto held = cache.get_or_render(3, [] { return render(3); });
  // Entries are kept if their last use is later than this clock reading. Keys 1 and 3 were last
  // used before it, while 2 is looked up again and 4 is stored after it.
  const std::uint64_t mark = memo_clock_now();
  ASSERT_TRUE(cache.get_or_render(2, [] { return render(2); }));   // looked up again after the mark
  ASSERT_TRUE(cache.get_or_render(4, [] { return render(4); }));   // stored after it
  cache.drop_unused_since(mark);
  EXPECT_FALSE(cache.contains(1));
  EXPECT_FALSE(cache.contains(3));
  EXPECT_TRUE(cache.contains(2) && cache.contains(4));
  EXPECT_EQ(cache.bytes(), 2u);
  EXPECT_EQ(**held, "3");  // a dropped value stays valid for its holder
  // A reading taken now is later than every use so far, so the cache empties and its byte total
  // returns to zero.
  cache.drop_unused_since(memo_clock_now());
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
}

TEST(MemoCache, DropIfTakesWhatThePredicatePicksWithItsWeight) {
  Cache cache(16, 100, [](const std::string& value) { return value.size(); });
  // The weights are 1, 2, 1 and 2, six bytes together. Dropping the two keys above 9 takes four of
  // them away and leaves two.
  for (int key : {1, 22, 3, 44}) ASSERT_TRUE(cache.get_or_render(key, [key] { return render(key); }));
  EXPECT_EQ(cache.bytes(), 6u);
  EXPECT_EQ(cache.drop_if([](int key, const std::string&) { return key > 9; }), 2u);
  EXPECT_TRUE(cache.contains(1) && cache.contains(3));
  EXPECT_FALSE(cache.contains(22) || cache.contains(44));
  EXPECT_EQ(cache.bytes(), 2u);
  EXPECT_EQ(cache.drop_if([](int, const std::string& value) { return value == "7"; }), 0u);
  EXPECT_EQ(cache.size(), 2u);
}

TEST(MemoCache, AFailedRenderStoresNothing) {
  Cache cache(4);
  auto failed = cache.get_or_render(5, [] { return Result<std::string>(fail("unreadable image")); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "unreadable image");
  EXPECT_EQ(cache.size(), 0u);
  // The failure was not remembered, so the same key can be rendered again.
  EXPECT_TRUE(cache.get_or_render(5, [] { return render(5); }));
}

TEST(MemoCache, EvictedValuesStayValidForTheirHolders) {
  Cache cache(1);
  auto first = cache.get_or_render(1, [] { return render(1); });
  ASSERT_TRUE(cache.get_or_render(2, [] { return render(2); }));
  EXPECT_FALSE(cache.contains(1));
  EXPECT_EQ(**first, "1");
}

TEST(MemoCache, RacingThreadsGetTheStoredValue) {
  Cache cache(8);
  std::atomic<int> arrived = 0;
  Cache::Value got[2];
  auto run = [&](int which) {
    auto value = cache.get_or_render(42, [&, which] {
      // Each thread waits here until the other is rendering too. This can finish only if the cache
      // holds no lock while it calls the renderer; otherwise the second thread would never arrive
      // and the test would hang.
      ++arrived;
      while (arrived.load() < 2) std::this_thread::yield();  // both miss before either stores
      return Result<std::string>("from thread " + std::to_string(which));
    });
    // Each thread writes its own slot, and the slots are read after both joins, so they need no
    // lock.
    got[which] = value.value();
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_EQ(got[0], got[1]);  // the same shared object
  EXPECT_EQ(cache.size(), 1u);
}

TEST(MemoCache, FloatKeysCompareByBits) {
  // As doubles, the two zeros compare equal and NaN differs from itself. Comparing bits reverses
  // both, so a NaN key can be found again.
  EXPECT_NE(float_bits(0.0), float_bits(-0.0));
  EXPECT_EQ(float_bits(std::nan("")), float_bits(std::nan("")));
}

}  // namespace
}  // namespace kolvo::mark
