// Replacing an item's body: which decal ids survive, what the fresh ids look
// like, when the maker-QR text goes, and what counts as equal parameters.
#include "server/designs/state/item_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace kolvo::server {
namespace item_body_test {

// Only the payload and the width differ between decals made here, so two calls with the same
// arguments give equal decals, and a width of 55 where the default is 40 is enough to make one
// count as changed.
document::Decal decal(const std::string& payload, double width = 40.0) {
  document::Decal d;
  d.part = "front";
  d.payload = payload;
  d.width = width;
  d.height = 20.0;
  return d;
}

// The old ids are deliberately unlike fresh ones: "id-1" has 4 characters where is_fresh_v4 wants
// 36, so a kept id cannot pass for a drawn one. The maker_qr text is set although params hold no
// MAKER_QR.
StoredItem three_decals() {
  StoredItem item;
  item.id = "item-a";
  item.body.params.set("L", 100.0);
  item.body.decals = {decal("one"), decal("two"), decal("three")};
  item.decal_ids = {"id-1", "id-2", "id-3"};
  item.maker_qr = "https://maker.example";
  return item;
}

// Checks the lower-case text form of a version 4 UUID; an upper-case hex digit fails. The length
// test comes first because the indexing at 14 and 19 below relies on it.
bool is_fresh_v4(const std::string& id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen != (id[i] == '-')) return false;
    if (!hyphen && !(std::isdigit(static_cast<unsigned char>(id[i])) || (id[i] >= 'a' && id[i] <= 'f'))) return false;
  }
  // Character 14 is the version digit, and character 19 carries the variant bits, which leave only
  // 8, 9, a or b.
  return id[14] == '4' && std::string("89ab").find(id[19]) != std::string::npos;
}

// Ids are matched by position, not by searching for the decal. Dropping "one" puts "two" at
// position 0, where it is compared with the old "one", so neither of the two remaining decals
// keeps an id.
TEST(ReplaceItemBody, DecalIdsFollowTheDecalAtEachPosition) {
  const struct {
    const char* what;
    std::vector<document::Decal> decals;
    // The old id kept at each position, or "" for a fresh one.
    std::vector<std::string> kept;
  } cases[] = {
      {"parameters moved, decals untouched", {decal("one"), decal("two"), decal("three")}, {"id-1", "id-2", "id-3"}},
      {"one decal resized", {decal("one"), decal("two", 55.0), decal("three")}, {"id-1", "", "id-3"}},
      {"the first of three dropped", {decal("two"), decal("three")}, {"", ""}},
      {"one appended", {decal("one"), decal("two"), decal("three"), decal("four")}, {"id-1", "id-2", "id-3", ""}},
      {"all dropped", {}, {}},
  };
  for (const auto& c : cases) {
    StoredItem item = three_decals();
    // The new body starts as a copy and always moves L from 100 to 250, so every case also shows
    // that a parameter change alone costs no decal its id.
    design::JobItem body = item.body;
    body.params.set("L", 250.0);
    body.decals = c.decals;
    ASSERT_TRUE(replace_item_body(item, body)) << c.what;
    ASSERT_EQ(item.decal_ids.size(), c.kept.size()) << c.what;
    // Collecting the ids in a set catches a fresh id that repeats another or equals a kept one;
    // "one appended" must end with 4 distinct ids.
    std::set<std::string> distinct;
    for (std::size_t k = 0; k < c.kept.size(); ++k) {
      if (c.kept[k].empty())
        EXPECT_TRUE(is_fresh_v4(item.decal_ids[k])) << c.what << ": " << item.decal_ids[k];
      else
        EXPECT_EQ(item.decal_ids[k], c.kept[k]) << c.what << " at " << k;
      distinct.insert(item.decal_ids[k]);
    }
    EXPECT_EQ(distinct.size(), c.kept.size()) << c.what;
    EXPECT_EQ(item.id, "item-a") << c.what;
    EXPECT_EQ(item.body.params.number("L", 0), 250.0) << c.what;
    EXPECT_EQ(item.body.decals, c.decals) << c.what;
    EXPECT_EQ(item.maker_qr, "https://maker.example") << c.what;  // MAKER_QR absent from both
  }
}

TEST(ReplaceItemBody, AnIdMissingForAnOldDecalIsDrawnFresh) {
  StoredItem item = three_decals();
  item.decal_ids.resize(1);  // fewer ids than decals: positions 1 and 2 have no id to keep
  // The body is passed back unchanged, so a missing id is the only reason for drawing a new one.
  ASSERT_TRUE(replace_item_body(item, item.body));
  ASSERT_EQ(item.decal_ids.size(), 3u);
  EXPECT_EQ(item.decal_ids[0], "id-1");
  EXPECT_TRUE(is_fresh_v4(item.decal_ids[1]));
  EXPECT_TRUE(is_fresh_v4(item.decal_ids[2]));
}

// Absence counts as a value here: the text survives when MAKER_QR is the same before and after,
// including absent both times.
TEST(ReplaceItemBody, TheMakerQrTextGoesOnlyWhenMakerQrChanges) {
  const struct {
    const char* what;
    std::optional<std::string> before, after;
    bool kept;
  } cases[] = {
      {"yes to logo", "yes", "logo", false}, {"unchanged", "yes", "yes", true}, {"added", std::nullopt, "yes", false},
      {"removed", "yes", std::nullopt, false}, {"absent from both", std::nullopt, std::nullopt, true},
  };
  for (const auto& c : cases) {
    StoredItem item = three_decals();
    if (c.before) item.body.params.set("MAKER_QR", *c.before);
    design::JobItem body = item.body;
    // The copied body may still carry the old MAKER_QR, so the removed case needs the whole
    // settings replaced by L alone.
    if (c.after)
      body.params.set("MAKER_QR", *c.after);
    else
      body.params = mark_base::Settings({{"L", 100.0}});
    ASSERT_TRUE(replace_item_body(item, body)) << c.what;
    EXPECT_EQ(item.maker_qr.has_value(), c.kept) << c.what;
  }
  // The number 1 and the text "1" are different values, so this change of kind drops the text too.
  StoredItem number_to_text = three_decals();
  number_to_text.body.params.set("MAKER_QR", 1.0);
  design::JobItem body = number_to_text.body;
  body.params.set("MAKER_QR", "1");
  ASSERT_TRUE(replace_item_body(number_to_text, body));
  EXPECT_FALSE(number_to_text.maker_qr.has_value());
}

// Equality is by kind and then by value. Doubles follow IEEE comparison: 0 equals -0, while NaN
// differs even from itself, so settings holding a NaN are unequal to their own copy.
TEST(ParamsEqual, NumbersTextsListsAndNaN) {
  using M = mark_base::Settings::Map;
  using List = mark_base::SettingValue::List;
  const struct {
    const char* what;
    M a, b;
    bool equal;
  } cases[] = {
      {"same", {{"L", 1.0}, {"S", "x"}}, {{"L", 1.0}, {"S", "x"}}, true},
      {"number 1 and text 1", {{"L", 1.0}}, {{"L", "1"}}, false},
      {"0 and -0", {{"L", 0.0}}, {{"L", -0.0}}, true},
      {"NaN never equals itself", {{"L", std::nan("")}}, {{"L", std::nan("")}}, false},
      {"a key more", {{"L", 1.0}}, {{"L", 1.0}, {"W", 2.0}}, false},
      {"other key", {{"L", 1.0}}, {{"M", 1.0}}, false},
      {"lists", {{"P", List{1.0, 2.0}}}, {{"P", List{1.0, 2.0}}}, true},
      {"nested list element", {{"P", List{List{1.0}}}}, {{"P", List{List{2.0}}}}, false},
      {"text bytes", {{"S", "a"}}, {{"S", "A"}}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(params_equal(mark_base::Settings(c.a), mark_base::Settings(c.b)), c.equal) << c.what;
}

}  // namespace
}  // namespace kolvo::server
