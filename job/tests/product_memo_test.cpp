// The store of product computations: what makes two keys the same, what a
// product that goes takes with it, the bounds, and the built pieces it serves
// (equal to a fresh build, never for settings that record their reads).
#include "job/product_memo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "job/piece_cache.h"
#include "product/tests/stub_product.h"

namespace kolvo::job {
namespace product_memo_test {

// One plate W wide; counts its builds.
class CountedPlate final : public product::test::PlainProduct {
 public:
  CountedPlate() : PlainProduct("plate") {}
  Result<std::vector<product::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    ++builds;
    std::vector<product::CutListEntry> parts;
    parts.push_back({product::PartGeometry("plate", geometry::Polygon::rect(0, 0, s.number("W", 50), 30).value(), 5), 2});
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
  EXPECT_EQ(memo.find(product, {{"W", mark::SettingValue::List{0.0}}}, ""), std::nullopt);
  EXPECT_EQ(memo.find(other, {{"W", 0.0}}, ""), std::nullopt);       // another instance of the same id
  EXPECT_EQ(memo.counts().hits, 3u);
  EXPECT_EQ(memo.counts().misses, 5u);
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

TEST(PieceCache, ServesAFreshBuildsPiecesAndBuildsEverySettingsThatRecordTheirReads) {
  clear_piece_cache();
  auto plate = std::make_shared<CountedPlate>();
  const mark::Settings wide({{"W", 80.0}});
  auto first = built_product_pieces(plate, wide);
  auto again = built_product_pieces(plate, wide);
  ASSERT_TRUE(first);
  ASSERT_TRUE(again);
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(*again, plate->cut_pieces_with_tab_marks(wide).value());
  EXPECT_EQ(plate->builds, 2);  // one for the store, one for the comparison

  auto narrow = built_product_pieces(plate, mark::Settings({{"W", 40.0}}));
  ASSERT_TRUE(narrow);
  EXPECT_NE(*narrow, *first);

  const mark::Settings recorded({{"W", 80.0}}, std::make_shared<mark::ReadKeyRecord>());
  ASSERT_TRUE(built_product_pieces(plate, recorded));
  EXPECT_TRUE(recorded.read_keys()->contains("W"));
  EXPECT_EQ(plate->builds, 4);
  EXPECT_EQ(piece_cache_counts().hits, 1u);
  EXPECT_FALSE(built_product_pieces(nullptr, wide));
  clear_piece_cache();
}

}  // namespace product_memo_test
}  // namespace kolvo::job
