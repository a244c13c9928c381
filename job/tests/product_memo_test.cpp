// The store of product computations: what makes two keys the same, what a
// product that goes takes with it, the bounds, and the built pieces it serves
// (equal to a fresh build, never for settings that record their reads).
#include "job/product_memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/cancellation.h"
#include "geometry/polygon.h"
#include "job/piece_cache.h"
#include "product/tests/stub_product.h"

namespace kolvo::job {
namespace product_memo_test {

// One plate W wide; counts its builds.
class CountedPlate final : public product::test::PlainProduct {
 public:
  CountedPlate() : PlainProduct("plate") {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    ++builds;
    std::vector<part::CutListEntry> parts;
    parts.push_back({part::PartGeometry("plate", geometry::Polygon::rect(0, 0, s.number("W", 50), 30).value(), 5), 2});
    return parts;
  }
  mutable int builds = 0;
};

using Memo = ProductMemo<int>;

TEST(ProductMemo, KeysAreTheInstanceTheSettingsBitForBitAndTheExtraText) {
  Memo memo(16, 1 << 20);
  auto product = std::make_shared<CountedPlate>();
  auto other = std::make_shared<CountedPlate>();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  memo.keep(product, {{"W", 0.0}}, "", 1, 1);
  memo.keep(product, {{"W", nan}, {"NAME", "a"}}, "", 2, 1);
  memo.keep(product, {{"W", 0.0}}, "order 7", 3, 1);

  EXPECT_EQ(memo.find(product, {{"W", 0.0}}, ""), 1);
  EXPECT_EQ(memo.find(product, {{"W", nan}, {"NAME", "a"}}, ""), 2);  // a NaN is the same NaN
  EXPECT_EQ(memo.find(product, {{"W", 0.0}}, "order 7"), 3);
  EXPECT_EQ(memo.find(product, {{"W", -0.0}}, ""), std::nullopt);    // -0 prints differently
  EXPECT_EQ(memo.find(product, {{"W", "0"}}, ""), std::nullopt);     // a text is no number
  EXPECT_EQ(memo.find(product, {{"W", 0.0}, {"X", 1.0}}, ""), std::nullopt);
  EXPECT_EQ(memo.find(product, {{"W", mark_base::SettingValue::List{0.0}}}, ""), std::nullopt);
  EXPECT_EQ(memo.find(other, {{"W", 0.0}}, ""), std::nullopt);       // another instance of the same id
  EXPECT_EQ(memo.counts().hits, 3u);
  EXPECT_EQ(memo.counts().misses, 5u);
}

TEST(ProductMemo, TheSecondKeyTakesTheKeysLeftOutAsAbsent) {
  Memo memo(16, 1 << 20);
  auto product = std::make_shared<CountedPlate>();
  const std::vector<std::string> left_out{"SHEET_L", "SHEET_W"};
  memo.keep(product, {{"W", 1.0}}, "any", 7, 1);
  EXPECT_EQ(memo.find_first(product, {{"SHEET_L", 600.0}, {"W", 1.0}}, "", "any", left_out), 7);
  EXPECT_EQ(memo.find_first(product, {{"W", 1.0}, {"SHEET_W", "x"}}, "", "any", left_out), 7);
  EXPECT_EQ(memo.find_first(product, {{"SHEET_L", 600.0}, {"W", 2.0}}, "", "any", left_out), std::nullopt);
  EXPECT_EQ(memo.find_first(product, {{"SHEET_L", 600.0}, {"W", 1.0}, {"X", 0.0}}, "", "any", left_out),
            std::nullopt);
  EXPECT_EQ(memo.find_first(product, {{"SHEET_L", 600.0}, {"W", 1.0}}, "", "other", left_out), std::nullopt);
  EXPECT_TRUE(memo.holds(product, {{"SHEET_L", 1.0}, {"W", 1.0}}, "any", left_out));
  EXPECT_FALSE(memo.holds(product, {{"SHEET_L", 1.0}, {"W", 1.0}}, "any"));
  // The whole key is looked up first.
  memo.keep(product, {{"SHEET_L", 600.0}, {"W", 1.0}}, "", 8, 1);
  EXPECT_EQ(memo.find_first(product, {{"SHEET_L", 600.0}, {"W", 1.0}}, "", "any", left_out), 8);
  EXPECT_EQ(memo.counts().hits, 3u);
  EXPECT_EQ(memo.counts().misses, 3u);
}

TEST(ProductMemo, AProductThatGoesTakesItsEntriesAndTheBoundsDropTheLeastRecentlyUsed) {
  Memo memo(3, 100);
  auto product = std::make_shared<CountedPlate>();
  {
    auto gone = std::make_shared<CountedPlate>();
    memo.keep(gone, {{"W", 1.0}}, "", 1, 10);
  }
  memo.keep(product, {{"W", 2.0}}, "", 2, 10);  // the gone product's entry is dropped here
  EXPECT_EQ(memo.counts().entries, 1u);
  memo.keep(product, {{"W", 3.0}}, "", 3, 10);
  memo.keep(product, {{"W", 4.0}}, "", 4, 10);
  EXPECT_EQ(memo.find(product, {{"W", 2.0}}, ""), 2);  // now the most recent
  memo.keep(product, {{"W", 5.0}}, "", 5, 10);  // over three entries: W 3 goes
  EXPECT_EQ(memo.find(product, {{"W", 3.0}}, ""), std::nullopt);
  EXPECT_EQ(memo.find(product, {{"W", 2.0}}, ""), 2);
  memo.keep(product, {{"W", 6.0}}, "", 6, 85);  // over 100 bytes: the oldest go until it fits
  EXPECT_LE(memo.counts().bytes, 100u);
  EXPECT_EQ(memo.find(product, {{"W", 6.0}}, ""), 6);
  memo.keep(product, {{"W", 7.0}}, "", 7, 101);  // larger than the whole store: not kept
  EXPECT_EQ(memo.find(product, {{"W", 7.0}}, ""), std::nullopt);
  memo.clear();
  EXPECT_EQ(memo.counts().entries, 0u);
}

// A store cut into parts (kShardFrom entries or more) keeps the bounds of the
// whole: each part its share of the entries, its most recent ones, and the
// bytes across all parts, so that one entry as large as the bound is kept
// however the others lie.
TEST(ProductMemo, AStoreInPartsKeepsTheWholeStoresBoundsAndItsMostRecentEntries) {
  auto product = std::make_shared<CountedPlate>();
  const auto width = [](int i) { return mark_base::Settings::Map{{"W", static_cast<double>(i)}}; };
  {
    Memo memo(kShardFrom, std::size_t{1} << 30);
    const int kept = static_cast<int>(4 * kShardFrom);
    for (int i = 0; i < kept; ++i) memo.keep(product, width(i), "", i, 1);
    EXPECT_LE(memo.counts().entries, kShardFrom);
    EXPECT_GE(memo.counts().entries, kShardFrom / 2);  // the parts share the keys
    // The last keeps, fewer than a part holds, are each among its part's most recent.
    const int recent = static_cast<int>(kShardFrom / kShards);
    for (int i = kept - recent; i < kept; ++i) EXPECT_EQ(memo.find(product, width(i), ""), i) << i;
    EXPECT_EQ(memo.find(product, width(0), ""), std::nullopt);
  }
  {
    Memo memo(kShardFrom, 1000);
    for (int i = 0; i < 300; ++i) {
      memo.keep(product, width(i), "", i, 10);
      ASSERT_LE(memo.counts().bytes, 1000u) << "after keep " << i;
    }
    EXPECT_EQ(memo.counts().entries, 100u);
    memo.keep(product, width(1000), "", 1000, 1000);  // the whole bound: every other entry goes
    EXPECT_EQ(memo.find(product, width(1000), ""), 1000);
    EXPECT_EQ(memo.counts().entries, 1u);
    EXPECT_EQ(memo.counts().bytes, 1000u);
    memo.keep(product, width(1001), "", 1001, 1001);  // larger than the whole store: not kept
    EXPECT_EQ(memo.find(product, width(1001), ""), std::nullopt);
    memo.clear();
    EXPECT_EQ(memo.counts().entries, 0u);
    EXPECT_EQ(memo.counts().bytes, 0u);
  }
}

// Lookups compare and copy outside the store's lock, while other threads keep
// and the bounds drop: a value found is always the one kept under the settings
// asked for, and the counts add up to the lookups made. Both a store of one
// part (its entries bound drops) and one in parts (its bytes bound drops
// across them).
TEST(ProductMemo, ThreadsLookingUpWhileOthersKeepAndDropFindOnlyTheirOwnSettingsValues) {
  // Each bound holds 24 of the 10-byte values, fewer than the widths asked
  // for: drops all along.
  const std::pair<std::size_t, std::size_t> bounds[] = {{24, 1000}, {kShardFrom, 240}};
  for (const auto& [entries, bytes] : bounds) {
    SCOPED_TRACE(entries);
    Memo memo(entries, bytes);
    auto product = std::make_shared<CountedPlate>();
    constexpr int kThreads = 8;
    constexpr int kRounds = 3000;
    constexpr int kWidths = 40;
    std::atomic<int> wrong{0};
    std::atomic<std::uint64_t> found{0};
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          for (int r = 0; r < kRounds; ++r) {
            const int width = (r * 7 + t * 13) % kWidths;
            const mark_base::Settings::Map settings{{"W", static_cast<double>(width)}, {"H", 30.0}};
            if (std::optional<int> got = r % 2 == 0 ? memo.find(product, settings, "")
                                                     : memo.find_first(product, settings, "", "any", {})) {
              ++found;
              if (*got != width * 10) ++wrong;
            } else {
              memo.keep(product, settings, "", width * 10, 10);
            }
          }
        });
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(found.load(), 0u);
    const ProductMemoCounts counts = memo.counts();
    EXPECT_EQ(counts.hits, found.load());
    EXPECT_EQ(counts.hits + counts.misses, std::uint64_t{kThreads} * kRounds);
    EXPECT_LE(counts.entries, 24u);
    EXPECT_LE(counts.bytes, 240u);
  }
}

TEST(PieceCache, ServesAFreshBuildsPiecesAndBuildsEverySettingsThatRecordTheirReads) {
  clear_piece_cache();
  auto plate = std::make_shared<CountedPlate>();
  const mark_base::Settings wide({{"W", 80.0}});
  auto first = built_product_pieces(plate, wide);
  auto again = built_product_pieces(plate, wide);
  ASSERT_TRUE(first);
  ASSERT_TRUE(again);
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(*again, plate->cut_pieces_with_tab_marks(wide).value());
  EXPECT_EQ(plate->builds, 2);  // one for the store, one for the comparison

  auto narrow = built_product_pieces(plate, mark_base::Settings({{"W", 40.0}}));
  ASSERT_TRUE(narrow);
  EXPECT_NE(*narrow, *first);

  const mark_base::Settings recorded({{"W", 80.0}}, std::make_shared<mark_base::ReadKeyRecord>());
  ASSERT_TRUE(built_product_pieces(plate, recorded));
  EXPECT_TRUE(recorded.read_keys()->contains("W"));
  EXPECT_EQ(plate->builds, 4);
  EXPECT_EQ(piece_cache_counts().hits, 1u);
  EXPECT_FALSE(built_product_pieces(nullptr, wide));
  clear_piece_cache();
}

// An open asks for every item's build in each of its steps, in item order: a
// design of 2,000 items of their own settings, walked twice, is built once.
// (A store of fewer entries than the items, least recently used dropped,
// keeps none of them to the second walk.)
TEST(PieceCache, EveryItemOfALargeDesignWalkedTwiceInOrderIsBuiltOnce) {
  clear_piece_cache();
  auto plate = std::make_shared<CountedPlate>();
  constexpr int kItems = 2000;
  for (int walk = 0; walk < 2; ++walk)
    for (int i = 0; i < kItems; ++i)
      ASSERT_TRUE(built_product_pieces(plate, mark_base::Settings({{"W", 20.0 + i * 0.5}})));
  EXPECT_EQ(plate->builds, kItems);
  EXPECT_EQ(piece_cache_counts().hits, static_cast<std::uint64_t>(kItems));
  clear_piece_cache();
}

// A plate W wide whose build takes a while, fails for a W under 10, and
// cancels the calling thread's token at the build numbered `cancel_at`;
// counts its builds from every thread.
class SlowPlate final : public product::test::PlainProduct {
 public:
  SlowPlate() : PlainProduct("slow plate") {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    const int build = ++builds;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (build == cancel_at) {
      if (std::optional<CancelToken> token = current_cancel_token()) token->cancel();
      return fail(std::string(kCancelledText));
    }
    if (s.number("W", 50) < 10) return fail("the plate is too narrow");
    std::vector<part::CutListEntry> parts;
    parts.push_back({part::PartGeometry("plate", geometry::Polygon::rect(0, 0, s.number("W", 50), 30).value(), 5), 1});
    return parts;
  }
  mutable std::atomic<int> builds{0};
  int cancel_at = 0;
};

// Threads that ask for one build at once wait for the first one's and share
// its outcome, a failure included, instead of each building it: one build
// for them all. A cancelled build is not shared: those that waited build it
// again, once. Each row: the plate's width, the build that is cancelled (0:
// none), and the builds made.
TEST(PieceCache, ThreadsAskingForOneBuildAtOnceShareOneBuild) {
  struct Case {
    double width;
    int cancel_at;
    int builds;
  };
  for (const Case& c : std::vector<Case>{{80, 0, 1}, {5, 0, 1}, {80, 1, 2}}) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << ", cancelled build " << c.cancel_at);
    clear_piece_cache();
    auto plate = std::make_shared<SlowPlate>();
    plate->cancel_at = c.cancel_at;
    const mark_base::Settings settings({{"W", c.width}});
    constexpr int kThreads = 8;
    std::vector<std::optional<Result<std::vector<part::CutListEntry>>>> got(kThreads);
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          CancelToken own;  // each thread's own, so a cancel reaches only its builder
          got[t] = run_with_token(&own, [&] { return built_product_pieces(plate, settings); });
        });
    }
    EXPECT_EQ(plate->builds.load(), c.builds);
    int cancelled = 0;
    for (const auto& one : got) {
      ASSERT_TRUE(one.has_value());
      if (c.width < 10) {
        ASSERT_FALSE(*one);
        EXPECT_EQ(one->error().message, "the plate is too narrow");
      } else if (!*one) {
        EXPECT_EQ(one->error().message, kCancelledText);
        ++cancelled;
      } else {
        ASSERT_EQ(one->value().size(), 1u);
        EXPECT_EQ(one->value()[0].geometry.outline.bounds().max_x, c.width);
      }
    }
    EXPECT_EQ(cancelled, c.cancel_at == 0 ? 0 : 1);
  }
  clear_piece_cache();
}

// A plate whose length is the board's length over ten where the build looks at
// it (`looks`), else its own 30 mm; W wide either way.
class BoardReadingPlate final : public product::test::PlainProduct {
 public:
  enum class Looks { never, by_accessor, by_raw_lookup, at_every_value, through_a_merge };
  explicit BoardReadingPlate(Looks looks) : PlainProduct("plate"), looks_(looks) {}
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    ++builds;
    double length = 30;
    const auto board = [](const mark_base::SettingValue* v) {
      return v != nullptr && v->number_if() ? *v->number_if() / 10 : 30.0;
    };
    switch (looks_) {
      case Looks::never: break;
      case Looks::by_accessor: length = s.number("SHEET_L", 300) / 10; break;
      case Looks::by_raw_lookup: length = board(s.find("SHEET_L")); break;  // as a {SHEET_L} text fills in
      case Looks::at_every_value: {
        const auto& values = s.values();
        const auto found = values.find("SHEET_L");
        length = board(found == values.end() ? nullptr : &found->second);
        break;
      }
      case Looks::through_a_merge: {
        const mark_base::Settings merged = mark_base::merge_settings(mark_base::Settings({{"KERF", 0.1}}), s);
        length = merged.number("SHEET_L", 300) / 10;
        break;
      }
    }
    std::vector<part::CutListEntry> parts;
    parts.push_back(
        {part::PartGeometry("plate", geometry::Polygon::rect(0, 0, s.number("W", 50), length).value(), 5), 1});
    return parts;
  }
  mutable int builds = 0;

 private:
  Looks looks_;
};

// A build that never looked at the board's size serves every board size; one
// that looked at it by any way (a raw lookup as a text's {SHEET_L} makes, the
// whole map, a merge) is built again for a new size and never served stale.
// Every other setting still keys the build.
TEST(PieceCache, ABuildThatNeverReadTheBoardSizeServesEverySize) {
  using Looks = BoardReadingPlate::Looks;
  const struct {
    Looks looks;
    bool reads_board;
  } cases[] = {{Looks::never, false},
               {Looks::by_accessor, true},
               {Looks::by_raw_lookup, true},
               {Looks::at_every_value, true},
               {Looks::through_a_merge, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.looks));
    clear_piece_cache();
    auto plate = std::make_shared<BoardReadingPlate>(c.looks);
    const auto settings = [](double w, double board_length, double board_width) {
      return mark_base::Settings({{"W", w}, {"SHEET_L", board_length}, {"SHEET_W", board_width}});
    };
    ASSERT_TRUE(built_product_pieces(plate, settings(80, 600, 400)));
    EXPECT_EQ(plate->builds, 1);
    for (const mark_base::Settings& now : {settings(80, 610, 400), settings(80, 610, 420), settings(80, 600, 400)}) {
      const int before = plate->builds;
      auto served = built_product_pieces(plate, now);
      ASSERT_TRUE(served);
      const int built_for_it = plate->builds - before;
      EXPECT_EQ(*served, plate->cut_pieces_with_tab_marks(now).value());
      if (!c.reads_board) {
        EXPECT_EQ(built_for_it, 0);
      }
      EXPECT_TRUE(product_pieces_kept(plate, now));
    }
    // Built: 600, 610, and 610 by 420 where the build reads the board; 600 alone where not.
    EXPECT_EQ(piece_cache_counts().misses, c.reads_board ? 3u : 1u);
    // Another width is another build, whatever the board.
    const int before = plate->builds;
    auto other = built_product_pieces(plate, settings(90, 610, 400));
    ASSERT_TRUE(other);
    EXPECT_EQ(plate->builds, before + 1);
    EXPECT_EQ(shared_product_pieces(plate, settings(90, 650, 400)).has_value(), true);
    EXPECT_EQ(plate->builds, before + 1 + (c.reads_board ? 1 : 0));
  }
  clear_piece_cache();
}

// The key watch sees every way a build can look at a watched key, the raw
// lookup and the whole map included, through copies and merges of the
// watched settings; other keys and the read-key record's rules are untouched.
TEST(KeyWatch, SeesEveryLookAtItsKeys) {
  const auto watched = [](std::shared_ptr<mark_base::KeyWatch>& watch) {
    watch = std::make_shared<mark_base::KeyWatch>(std::vector<std::string>{"SHEET_L"});
    mark_base::Settings s({{"SHEET_L", 600.0}, {"W", 80.0}}, std::make_shared<mark_base::ReadKeyRecord>());
    s.set_watch(watch);
    return s;
  };
  std::shared_ptr<mark_base::KeyWatch> watch;
  {
    const mark_base::Settings s = watched(watch);
    (void)s.number("W", 0);
    (void)s.find("W");
    (void)s.text("OTHER", "");
    const mark_base::Settings copy = s;
    (void)copy.number("H", 0);
    EXPECT_FALSE(watch->touched());
    (void)copy.find("SHEET_L");
    EXPECT_TRUE(watch->touched());
    EXPECT_FALSE(s.read_keys()->contains("SHEET_L"));  // a raw lookup notes no read key
  }
  for (const auto& look : std::vector<std::function<void(const mark_base::Settings&)>>{
           [](const mark_base::Settings& s) { (void)s.number("SHEET_L", 0); },
           [](const mark_base::Settings& s) { (void)s.text_or_number("SHEET_L", ""); },
           [](const mark_base::Settings& s) { (void)s.int_list("SHEET_L", {}); },
           [](const mark_base::Settings& s) { (void)s.values(); },
           [](const mark_base::Settings& s) { (void)mark_base::merge_settings(mark_base::Settings(), s).number("SHEET_L", 0); },
           [](const mark_base::Settings& s) {
             (void)mark_base::merge_settings(s, mark_base::Settings({{"SHEET_L", 1.0}})).find("SHEET_L");
           },
       }) {
    const mark_base::Settings s = watched(watch);
    look(s);
    EXPECT_TRUE(watch->touched());
  }
  // A merge alone looks at nothing; a merge of two watched settings counts
  // as a look at every key of both.
  const mark_base::Settings s = watched(watch);
  (void)mark_base::merge_settings(s, mark_base::Settings({{"X", 1.0}}));
  EXPECT_FALSE(watch->touched());
  std::shared_ptr<mark_base::KeyWatch> second;
  const mark_base::Settings t = watched(second);
  (void)mark_base::merge_settings(s, t);
  EXPECT_TRUE(watch->touched());
  EXPECT_TRUE(second->touched());
}

}  // namespace product_memo_test
}  // namespace kolvo::job
