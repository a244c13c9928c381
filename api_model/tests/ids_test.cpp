/*
 * Checks typed ids at compile time and at run time. The static_asserts refuse silent conversion
 * and mixing of kinds, so a conversion that slips in stops the build instead of failing a test.
 * The tests then show that comparing, ordering, hashing and the JSON form all go by the id's text
 * alone.
 */
#include "api_model/ids.h"

#include <concepts>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include <gtest/gtest.h>

namespace kolvo::api_model {
namespace {

// An id is made only on purpose, and one kind never stands for another.
static_assert(!std::convertible_to<std::string, ItemId>);
static_assert(!std::convertible_to<const char*, ItemId>);
static_assert(!std::convertible_to<ItemId, std::string>);
static_assert(!std::convertible_to<ItemId, std::string_view>);
static_assert(!std::convertible_to<ItemId, StockId>);
// Explicit construction is refused too, so changing the kind takes a deliberate step through
// text().
static_assert(!std::constructible_from<StockId, ItemId>);
static_assert(!std::equality_comparable_with<ItemId, StockId>);
static_assert(!std::equality_comparable_with<ItemId, std::string>);
static_assert(!std::equality_comparable_with<DecalId, PieceKey>);

TEST(Ids, CompareOrderAndHashByTheirBytes) {
  EXPECT_EQ(ItemId("a1"), ItemId(std::string("a1")));
  // The view covers two bytes of "a1x", so the id has to go by the view's length and not by a
  // terminating zero.
  EXPECT_EQ(ItemId(std::string_view("a1x").substr(0, 2)), ItemId("a1"));
  EXPECT_NE(ItemId("a1"), ItemId("A1"));
  EXPECT_NE(ItemId("a"), ItemId("a "));
  EXPECT_LT(StockId("stock-1"), StockId("stock-2"));
  EXPECT_LT(StockId("Z"), StockId("a"));  // bytes, not letters
  EXPECT_TRUE(DecalId().empty());
  EXPECT_FALSE(DecalId("d").empty());

  const std::map<PieceKey, int> ordered = {{PieceKey("1/front#0"), 2}, {PieceKey("0/front#1"), 1}};
  EXPECT_EQ(ordered.begin()->first.text(), "0/front#1");
  std::unordered_set<ItemId> seen = {ItemId("a"), ItemId("b")};
  EXPECT_FALSE(seen.insert(ItemId("a")).second);
  EXPECT_TRUE(seen.insert(ItemId("c")).second);
  EXPECT_EQ(std::hash<ItemId>{}(ItemId("x")), std::hash<std::string>{}("x"));
}

TEST(Ids, ReadAndWriteThePlainStringOfTheWire) {
  JsonReader text_in(R"("0f3b-\u00e9")");
  Result<ItemId> read = read_id<ItemId>(text_in);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->text(), "0f3b-\xc3\xa9");

  // null is refused like the other non-strings: read_id does not treat it as an absent id.
  for (const char* other : {"12", "null", "[\"a\"]"}) {
    JsonReader in(other);
    EXPECT_FALSE(read_id<StockId>(in)) << other;
  }

  JsonSink sink;
  ObjectWriter object(sink);
  ASSERT_TRUE(json_field_id(object, "item_id", ItemId("a\"b")));
  // A default id is still written as a member, not left out.
  ASSERT_TRUE(json_field_id(object, "stock", StockId()));
  ASSERT_TRUE(json_end_object(object));
  Result<std::string> written = std::move(sink).take();
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, R"({"item_id":"a\"b","stock":""})");

  EXPECT_EQ(id_text(std::optional<DecalId>()), std::nullopt);
  EXPECT_EQ(id_text(std::optional<DecalId>(DecalId("d1"))), std::optional<std::string>("d1"));
}

}  // namespace
}  // namespace kolvo::api_model
