#include "nest/search/two_generations.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace kolvo::nest {
namespace {

using Store = TwoGenerations<std::unordered_map<int, std::string>>;

std::optional<std::string> find(Store& store, int key) {
  return store.find([key](auto& map) { return map.find(key); });
}

// Stores past the bound: the store never holds more than the bound, and the
// latest half (the newer generation's worth and more) is all still found.
TEST(TwoGenerations, HoldsNoMoreThanItsBoundAndKeepsTheLatest) {
  Store store(8);
  for (int k = 0; k < 100; ++k) {
    store.emplace(k, std::to_string(k));
    EXPECT_LE(store.size(), 8u) << k;
  }
  for (int k = 96; k < 100; ++k) EXPECT_EQ(find(store, k), std::to_string(k)) << k;
  EXPECT_EQ(find(store, 0), std::nullopt);
  EXPECT_EQ(find(store, 91), std::nullopt);
}

// An entry asked for since the last turn survives the next one, however long
// ago it was stored; one not asked for goes at its second turn. So a nest's
// own shapes outlive the many others made between its nests, where emptying
// the store when full would drop them all at once.
TEST(TwoGenerations, WhatWasAskedForSurvivesTheTurn) {
  Store store(8);
  store.emplace(-1, "kept");
  store.emplace(-2, "dropped");
  for (int k = 0; k < 40; ++k) {
    store.emplace(k, std::to_string(k));
    if (k % 3 == 0) {
      EXPECT_EQ(find(store, -1), "kept") << k;
    }
    EXPECT_LE(store.size(), 8u) << k;
  }
  EXPECT_EQ(find(store, -1), "kept");
  EXPECT_EQ(find(store, -2), std::nullopt);
}

// The finder decides the entry (as a store keyed by a hash does, comparing
// the keys in full), and clear() empties both generations.
TEST(TwoGenerations, TheFinderPicksAmongEntriesOfOneHash) {
  TwoGenerations<std::unordered_multimap<int, std::string>> store(16);
  store.emplace(7, "first");
  store.emplace(7, "second");
  for (int k = 0; k < 8; ++k) store.emplace(100 + k, "other");  // both now in the older generation
  const auto named = [](const std::string& text) {
    return [text](auto& map) {
      const auto [from, to] = map.equal_range(7);
      for (auto it = from; it != to; ++it)
        if (it->second == text) return it;
      return map.end();
    };
  };
  EXPECT_EQ(store.find(named("second")), "second");
  EXPECT_EQ(store.find(named("first")), "first");
  EXPECT_EQ(store.find(named("third")), std::nullopt);
  store.clear();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(store.find(named("first")), std::nullopt);
}

// After age(), what nothing found or stored since is the older generation
// and take_older() hands it out, the rest kept; take_all() hands out both. An
// age past the bound drops the older first, so the store stays within it.
TEST(TwoGenerations, AgeingLeavesTheEntriesNotAskedForSinceToTake) {
  Store store(8);
  for (int k = 0; k < 3; ++k) store.emplace(k, std::to_string(k));
  store.age();
  EXPECT_EQ(find(store, 1), "1");  // asked for again
  store.emplace(9, "9");           // stored since
  const auto older = store.take_older();
  EXPECT_EQ(older.size(), 2u);
  EXPECT_TRUE(older.contains(0) && older.contains(2));
  EXPECT_EQ(store.size(), 2u);
  EXPECT_EQ(find(store, 1), "1");
  EXPECT_EQ(find(store, 9), "9");
  EXPECT_EQ(find(store, 0), std::nullopt);
  store.age();
  const auto all = store.take_all();
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ(store.size(), 0u);
  // Ageing full generations keeps to the bound.
  for (int k = 0; k < 7; ++k) store.emplace(k, std::to_string(k));
  store.age();
  for (int k = 10; k < 13; ++k) store.emplace(k, std::to_string(k));
  store.age();
  EXPECT_LE(store.size(), 8u);
  EXPECT_EQ(find(store, 12), "12");
}

}  // namespace
}  // namespace kolvo::nest
