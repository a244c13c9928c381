#include "nest/search/packed_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "nest/search/part_shape.h"
#include "nest/tests/test_shapes.h"

namespace kolvo::nest {
namespace packed_cache_test {

using test::part;
using test::placed_at;
using test::rect;

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same_bits(const Point& a, const Point& b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y); }
bool same_bits(const Bounds& a, const Bounds& b) {
  return same_bits(a.min_x, b.min_x) && same_bits(a.min_y, b.min_y) && same_bits(a.max_x, b.max_x) &&
         same_bits(a.max_y, b.max_y);
}

// Every part of the two caches a search reads, as the same bits; a hole
// whose starts are not known only as not known.
void expect_same(const ShapeSearchCache& got, const ShapeSearchCache& want, const std::string& what) {
  EXPECT_TRUE(same_bits(got.collision_bounds, want.collision_bounds)) << what;
  EXPECT_EQ(got.placed_forgotten, want.placed_forgotten) << what;
  EXPECT_EQ(got.hole_starts_known, want.hole_starts_known) << what;
  EXPECT_EQ(got.columns, want.columns) << what;
  EXPECT_EQ(got.rows, want.rows) << what;
  EXPECT_EQ(got.frontier_columns, want.frontier_columns) << what;
  EXPECT_EQ(got.column_slots, want.column_slots) << what;
  EXPECT_EQ(got.frontier_slots, want.frontier_slots) << what;
  auto same_rows = [&](const ColumnRowFits& a, const ColumnRowFits& b, const char* which) {
    ASSERT_EQ(a.size(), b.size()) << what << ", " << which;
    if (a.size() > 0) {  // no columns hold no rows, of any width
      EXPECT_EQ(a.width(), b.width()) << what << ", " << which;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a.scanned(i), b.scanned(i)) << what << ", " << which << " " << i;
      EXPECT_TRUE(std::ranges::equal(a.fit(i), b.fit(i))) << what << ", " << which << " " << i;
    }
  };
  same_rows(got.column_rows, want.column_rows, "column");
  same_rows(got.frontier_rows, want.frontier_rows, "frontier column");
  EXPECT_EQ(got.corner_offsets, want.corner_offsets) << what;
  EXPECT_EQ(got.corner_fit, want.corner_fit) << what;
  ASSERT_EQ(got.hole_starts.size(), want.hole_starts.size()) << what;
  for (std::size_t i = 0; i < want.hole_starts.size(); ++i) {
    ASSERT_EQ(got.hole_starts[i].size(), want.hole_starts[i].size()) << what << ", obstacle " << i;
    for (std::size_t j = 0; j < want.hole_starts[i].size(); ++j) {
      const HoleStarts& a = got.hole_starts[i][j];
      const HoleStarts& b = want.hole_starts[i][j];
      EXPECT_EQ(a.known, b.known) << what << ", hole " << i << "." << j;
      if (!a.known || !b.known) continue;
      EXPECT_TRUE(same_bits(a.reach, b.reach)) << what << ", hole " << i << "." << j;
      ASSERT_EQ(a.starts.size(), b.starts.size()) << what << ", hole " << i << "." << j;
      for (std::size_t k = 0; k < a.starts.size(); ++k)
        EXPECT_TRUE(same_bits(a.starts[k], b.starts[k])) << what << ", hole " << i << "." << j;
    }
  }
  ASSERT_EQ(got.settled.size(), want.settled.size()) << what;
  for (const auto& [key, start] : want.settled) {
    const auto found = got.settled.find(key);
    ASSERT_NE(found, got.settled.end()) << what << ": a settled start is missing";
    const SettledStart& s = found->second;
    EXPECT_TRUE(same_bits(s.position, start.position)) << what;
    EXPECT_TRUE(same_bits(s.swept, start.swept)) << what;
    EXPECT_EQ(s.score_known, start.score_known) << what;
    EXPECT_TRUE(same_bits(s.score, start.score)) << what;
    EXPECT_TRUE(same_bits(s.scored, start.scored)) << what;
    EXPECT_EQ(s.first_known, start.first_known) << what;
    EXPECT_TRUE(same_bits(s.first_height, start.first_height)) << what;
    EXPECT_TRUE(same_bits(s.first_gap, start.first_gap)) << what;
    EXPECT_EQ(s.first_by_gap, start.first_by_gap) << what;
    EXPECT_EQ(s.settled, start.settled) << what;
  }
}

TEST(PackedSearchCache, AnEmptyCacheComesBackEmpty) {
  EXPECT_EQ(PackedSearchCache().bytes(), 0u);
  const ShapeSearchCache empty = PackedSearchCache().unpack();
  expect_same(empty, ShapeSearchCache{}, "nothing packed");
  expect_same(PackedSearchCache(ShapeSearchCache{}).unpack(), ShapeSearchCache{}, "an empty cache");
}

// Row fits of every length up to a few words, one row differing from its
// run at each place in turn, and runs of each value: the runs are found
// eight rows at a time, so a run ending at any byte of a word comes back.
TEST(PackedSearchCache, RowFitsComeBackWhereverTheirRunsEnd) {
  constexpr std::size_t kWidth = 40;
  std::vector<std::vector<std::int8_t>> fits;  // one per column, as scanned
  for (std::size_t length = 0; length <= 27; ++length)
    for (const std::int8_t value : {std::int8_t{-1}, std::int8_t{0}, std::int8_t{1}}) {
      const std::vector<std::int8_t> plain(length, value);
      fits.push_back(plain);
      for (std::size_t at = 0; at < length; ++at) {
        std::vector<std::int8_t> odd = plain;
        odd[at] = static_cast<std::int8_t>(value == 1 ? -1 : value + 1);
        fits.push_back(std::move(odd));
      }
    }
  ShapeSearchCache cache;
  cache.rows.assign(kWidth, 0.0);
  cache.column_rows = ColumnRowFits(2 * fits.size(), kWidth);
  const std::int8_t* first_rows = nullptr;
  std::size_t first_column = 0;
  for (std::size_t i = 0; i < fits.size(); ++i) {
    // Every other column is scanned, and one in four of those then forgotten.
    const std::span<std::int8_t> fit = cache.column_rows.start(2 * i, fits[i].size());
    std::ranges::copy(fits[i], fit.begin());
    if (first_rows == nullptr && !fit.empty()) {
      first_rows = fit.data();
      first_column = 2 * i;
    }
    if (i % 4 == 3) cache.column_rows.forget(2 * i);
  }
  // The columns' rows fill several blocks, and those given first stay put.
  ASSERT_GT(fits.size() / 2 * kWidth, 4 * kRowFitBytes);
  ASSERT_NE(first_rows, nullptr);
  EXPECT_EQ(cache.column_rows.fit(first_column).data(), first_rows);
  cache.frontier_rows = ColumnRowFits(3, kWidth);
  const std::span<std::int8_t> alternating = cache.frontier_rows.start(0, kWidth);
  for (std::size_t i = 0; i < kWidth; ++i) alternating[i] = static_cast<std::int8_t>(static_cast<int>(i % 3) - 1);
  cache.frontier_rows.start(2, 0);
  cache.frontier_rows.set_known(2, 9);  // rows newly known fit
  ASSERT_TRUE(std::ranges::equal(cache.frontier_rows.fit(2), std::vector<std::int8_t>(9, 1)));
  ASSERT_TRUE(std::ranges::equal(cache.column_rows.fit(2 * 5), fits[5]));
  expect_same(PackedSearchCache(cache).unpack(), cache, "handmade rows");
}

// Caches as a board's searches leave them: a frame with holes (whose starts
// the searches come to know), parts placed between searches (so that rows
// become unknown and settled starts go), in several shapes and turns. Each
// unpacks to the cache it packed, and searched on, the two go on alike.
TEST(PackedSearchCache, ACacheUnpacksAsItWasAndSearchesOnAlike) {
  const SearchSettings settings{300, 200, 3, 2, 3, 0};
  std::mt19937_64 rng(7);
  auto frame = build_part_shape(part(90, rect(0, 0, 90, 70), {rect(10, 10, 45, 40), rect(52, 12, 80, 58)}), 0,
                                settings);
  ASSERT_TRUE(frame && *frame);
  const double step = 2.5;
  for (int trial = 0; trial < 6; ++trial) {
    const std::string what = "trial " + std::to_string(trial);
    // Small parts, some of which fit the frame's holes.
    auto shape = build_part_shape(trial % 2 == 0 ? part(1, rect(0, 0, 12 + trial, 9)) : test::random_part(70 + trial, rng),
                                  trial % 4, settings);
    ASSERT_TRUE(shape && *shape) << what;
    const PartShape& s = **shape;
    std::vector<Obstacle> board{Obstacle::from_placed(placed_at(**frame, 4, 4, 0))};
    ShapeSearchCache cache = make_search_cache(s, step);
    ASSERT_TRUE(search_shape(s, board, settings, step, &cache)) << what;
    for (int k = 0; k < 8; ++k) {
      auto next = build_part_shape(test::random_part(k, rng), k % 2, settings);
      ASSERT_TRUE(next) << what;
      if (!*next) continue;
      auto places = search_shape(**next, board, settings, step, nullptr);
      ASSERT_TRUE(places) << what;
      if (places->empty()) continue;
      board.push_back(Obstacle::from_placed(placed_at(**next, places->front().x, places->front().y, k + 1)));
      forget_near(cache, board.back().bounds);
      cache.placed_forgotten = board.size() - 1;
      ASSERT_TRUE(search_shape(s, board, settings, step, &cache)) << what;

      const PackedSearchCache packed(cache);
      ShapeSearchCache unpacked = packed.unpack();
      expect_same(unpacked, cache, what + ", after part " + std::to_string(k));
      // The next part's search through each gives the same places and
      // leaves the two alike.
      auto through_packed = search_shape(s, board, settings, step, &unpacked);
      auto through_kept = search_shape(s, board, settings, step, &cache);
      ASSERT_TRUE(through_packed && through_kept) << what;
      EXPECT_EQ(*through_packed, *through_kept) << what << ", after part " << k;
      expect_same(unpacked, cache, what + ", searched again after part " + std::to_string(k));
    }
    EXPECT_GE(board.size(), 4u) << what;
    // The fixture reaches what the packing must carry: rows known and
    // unknown, settled starts, and a hole's starts known.
    EXPECT_FALSE(cache.settled.empty()) << what;
    bool rows_known = false;
    for (std::size_t c = 0; c < cache.column_rows.size(); ++c)
      rows_known = rows_known || (cache.column_rows.scanned(c) && !cache.column_rows.fit(c).empty());
    EXPECT_TRUE(rows_known) << what;
    if (trial % 2 == 0) {
      EXPECT_TRUE(cache.hole_starts_known) << what;
    }
  }
}

}  // namespace packed_cache_test
}  // namespace kolvo::nest
