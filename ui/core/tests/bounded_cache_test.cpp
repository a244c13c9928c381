#include "ui/core/bounded_cache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/layout_views.h"
#include "ui/core/sheet_levels.h"

namespace kolvo::ui {
namespace {

// A flattening of about `bytes` bytes: one path, one polyline.
FlattenedSheet flat_of(std::size_t bytes) {
  FlattenedSheet flat;
  flat.polylines.push_back({PathPolyline(bytes / sizeof(double), 1.0)});
  flat.boxes.push_back({0.0, 0.0, 1.0, 1.0});
  return flat;
}

PieceOutline outline_of(const std::string& id, std::size_t path_bytes) {
  return PieceOutline{id, 10.0, 20.0, std::string(path_bytes, 'L')};
}

struct Filled {
  std::size_t size = 0;
  std::size_t bytes = 0;
  CacheBound bound;
  bool kept_in_use = false;
  bool kept_newest = false;
};

// Each of the window's caches, filled far past its bounds with entries light
// (the count binds) or heavy (the bytes bind) while one entry stays in use.
struct CacheCase {
  const char* name;
  std::function<Filled()> fill;
};

template <class Cache, class Key, class Make>
Filled fill_cache(Cache cache, std::size_t inserts, Key in_use, std::function<Key(std::size_t)> key_of, Make make) {
  cache.insert_or_assign(in_use, make(in_use));
  Key last = in_use;
  for (std::size_t i = 0; i < inserts; ++i) {
    last = key_of(i);
    cache.insert_or_assign(last, make(last), [&](const Key& key) { return key == in_use; });
  }
  return {cache.size(), cache.bytes(), cache.bound(), cache.contains(in_use), cache.contains(last)};
}

TEST(WindowCaches, StayWithinCountAndBytesAndKeepWhatIsInUse) {
  const CacheBound levels = kSheetLevelCacheBound;
  const CacheBound outlines = kPieceOutlineCacheBound;
  const std::vector<CacheCase> cases = {
      {"sheet levels, light",
       [] {
         return fill_cache(new_sheet_level_cache(), 200, std::int32_t{0},
                           std::function<std::int32_t(std::size_t)>([](std::size_t i) { return static_cast<std::int32_t>(i) + 1; }),
                           [](std::int32_t) { return flat_of(1024); });
       }},
      {"sheet levels, heavy",
       [levels] {
         return fill_cache(new_sheet_level_cache(), 6, std::int32_t{0},
                           std::function<std::int32_t(std::size_t)>([](std::size_t i) { return -static_cast<std::int32_t>(i) - 1; }),
                           [levels](std::int32_t) { return flat_of(levels.bytes / 3); });
       }},
      {"piece outlines, light",
       [outlines] {
         return fill_cache(new_piece_outline_cache(), outlines.entries + 64, std::string("shown/lid#0"),
                           std::function<std::string(std::size_t)>([](std::size_t i) { return "item-" + std::to_string(i) + "/side#0"; }),
                           [](const std::string& id) { return outline_of(id, 200); });
       }},
      {"piece outlines, heavy",
       [outlines] {
         return fill_cache(new_piece_outline_cache(), 16, std::string("shown/lid#0"),
                           std::function<std::string(std::size_t)>([](std::size_t i) { return "item-" + std::to_string(i) + "/side#0"; }),
                           [outlines](const std::string& id) { return outline_of(id, outlines.bytes / 5); });
       }},
  };
  for (const CacheCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Filled filled = c.fill();
    EXPECT_GT(filled.size, 1u);
    EXPECT_LE(filled.size, filled.bound.entries);
    EXPECT_LE(filled.bytes, filled.bound.bytes);
    EXPECT_TRUE(filled.kept_in_use);
    EXPECT_TRUE(filled.kept_newest);
  }
}

TEST(BoundedCache, DropsTheLeastRecentlyUsedAndWeighsReplacementsAgain) {
  const auto weigh = [](const std::string&, const std::string& value) { return value.size(); };
  BoundedCache<std::string, std::string> cache(CacheBound{3, 100}, weigh);
  cache.insert_or_assign("a", "1");
  cache.insert_or_assign("b", "2");
  cache.insert_or_assign("c", "3");
  cache.touch("a");
  cache.insert_or_assign("d", "4");  // "b" was used least recently
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("b"));
  EXPECT_TRUE(cache.contains("c"));
  ASSERT_NE(cache.find("d"), nullptr);
  EXPECT_EQ(*cache.find("d"), "4");

  // Replacing a value counts its new weight only; the bytes bound then drops
  // the oldest until it holds again.
  cache.insert_or_assign("a", std::string(60, 'x'));
  EXPECT_EQ(cache.bytes(), 62u);
  cache.insert_or_assign("d", std::string(30, 'w'));
  EXPECT_EQ(cache.bytes(), 91u);
  cache.insert_or_assign("c", std::string(20, 'y'));  // 110 bytes: "a", the oldest, goes
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_FALSE(cache.contains("a"));
  EXPECT_EQ(cache.bytes(), 50u);

  // A new entry heavier than the bound stays (it is the one just asked for)
  // while everything else goes.
  cache.insert_or_assign("e", std::string(150, 'z'));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.bytes(), 150u);
  cache.clear();
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_TRUE(cache.empty());
}

TEST(BoundedCache, EntriesInUseStayEvenAboveTheBound) {
  BoundedCache<int, int> cache(CacheBound{2, 1000}, [](int, int) { return std::size_t{1}; });
  const auto in_use = [](int key) { return key < 3; };
  for (int key = 0; key < 6; ++key) cache.insert_or_assign(key, key, in_use);
  // 0, 1 and 2 are in use and the newest (5) is the one just stored.
  EXPECT_EQ(cache.size(), 4u);
  for (int key : {0, 1, 2, 5}) EXPECT_TRUE(cache.contains(key)) << key;
  EXPECT_EQ(cache.bytes(), 4u);
}

}  // namespace
}  // namespace kolvo::ui
