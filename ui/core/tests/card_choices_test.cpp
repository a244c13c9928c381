/*
 * Checks the functions that turn client views into choices and comparable values: texts for JSON
 * values, ids paired with labels, a form field's default as JSON, and whether size presets can be
 * told apart by a choice field. The preset cases follow the same rule as the text cases, so 10 and
 * "10" count as one value. The tests share no state, and small builders fill the views from a few
 * arguments.
 */
#include "ui/core/card_choices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kolvo::ui {
namespace card_choices_test {

using Json = nlohmann::ordered_json;

// The room flag decides whether an item is offered at all, while its place in the list gives the
// number in its label.
client::DesignItemView item(std::string id, std::string product, std::int32_t quantity, bool room) {
  client::DesignItemView view;
  view.id = client::ItemId(std::move(id));
  view.product = std::move(product);
  view.quantity = quantity;
  view.room = room;
  return view;
}

TEST(JsonValueText, ComparesNumbersAndTheirTextsAlike) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Json value;
    std::string text;
  };
  // Number texts go through a double and come back in one spelling, so 12 and "12" both give 12.0
  // and can be compared as texts. Too large a value becomes inf and too small a one 0.0: 0.1e-330
  // is 1e-331, below the smallest double, while 1000e-325 is 1e-322 and still fits. A text that is
  // not wholly a number, such as " 12", "1e" or "0x10", stays as it is.
  const Case cases[] = {
      {12, "12.0"},
      {"12", "12.0"},
      {-3, "-3.0"},
      {1.5, "1.5"},
      {0.00001, "1e-5"},
      {"0.0001", "0.0001"},
      {1e16, "1e16"},
      {"1E16", "1e16"},
      {"+7", "7.0"},
      {".5", "0.5"},
      {"5.", "5.0"},
      {"NaN", "NaN"},
      {"-nan", "NaN"},
      {"inf", "inf"},
      {"-Infinity", "-inf"},
      {"1e400", "inf"},
      {"-1e400", "-inf"},
      {"1e-400", "0.0"},
      {"0.1e-330", "0.0"},
      {"1000e-325", "1e-322"},
      {"0." + std::string(400, '0') + "1", "0.0"},
      {std::string(400, '9'), "inf"},
      {"1e99999999999999999999", "inf"},
      {"1e-99999999999999999999", "0.0"},
      {inf, "null"},  // a JSON number cannot hold it: nlohmann writes null
      {"abc", "abc"},
      {"", ""},
      {" 12", " 12"},
      {"1e", "1e"},
      {"0x10", "0x10"},
      {"infinit", "infinit"},
      {true, "true"},
      {"true", "true"},
      {nullptr, "null"},
      {Json::array({1, 2}), "[1,2]"},
      {Json{{"a", 1}}, R"({"a":1})"},
  };
  // The dump in the failure message keeps the quotes, so the number 12 and the text "12" can be
  // told apart there.
  for (const Case& c : cases) EXPECT_EQ(json_value_text(c.value), c.text) << c.value.dump();
}

TEST(FitsInChoices, RoomyItemsButItselfWithTheirPositionAmongAll) {
  const std::vector<client::DesignItemView> items = {item("a", "box", 1, true), item("b", "divider", 3, false),
                                                     item("c", "tray", 2, true)};
  // The tray is the first choice left but keeps the number 3, because positions count the divider
  // without room and the item asked about too.
  EXPECT_EQ(fits_in_choices(items, client::ItemId("a")), (CardChoices{{"c", "3. tray  \u00d72"}}));
  EXPECT_EQ(fits_in_choices(items, client::ItemId("b")), (CardChoices{{"a", "1. box  \u00d71"}, {"c", "3. tray  \u00d72"}}));
  // An id that matches no item excludes nothing, so both roomy items stay.
  EXPECT_EQ(fits_in_choices(items, client::ItemId("missing")).size(), 2U);
  EXPECT_TRUE(fits_in_choices({}, client::ItemId("a")).empty());
}

TEST(CardChoices, StocksRolesAndMountsOfAPart) {
  std::vector<client::StockView> stocks(2);
  stocks[0].id = "s1";
  stocks[0].name = "Birch 6";
  stocks[1].id = "s2";
  stocks[1].name = "MDF 3";
  EXPECT_EQ(stock_choices(stocks), (CardChoices{{"s1", "Birch 6"}, {"s2", "MDF 3"}}));

  std::vector<client::ProductSummary> products(2);
  products[0].id = "box";
  products[0].stock_roles = {{"lid", "Lid"}};
  // The second product repeats the id "box" to show that the first match supplies the roles.
  products[1].id = "box";
  products[1].stock_roles = {{"other", "Other"}};
  EXPECT_EQ(product_stock_roles(products, "box"), (std::vector<client::StockRoleView>{{"lid", "Lid"}}));
  EXPECT_TRUE(product_stock_roles(products, "tray").empty());

  std::vector<client::Mount> mounts(6);
  for (std::size_t i = 0; i < mounts.size(); ++i) mounts[i].part = (i == 0 || i == 2 || i == 5) ? "back" : "side";
  mounts[5].diameter = 4.0;
  std::vector<std::size_t> found;
  // next_part_mount takes this position by reference and moves it past the mount it returns. The
  // caller starts it at 0 and calls until nothing comes back, which leaves it at the end of the
  // list.
  std::size_t next = 0;
  while (std::optional<IndexedMount> mount = next_part_mount(mounts, "back", next)) {
    found.push_back(mount->index);
    // The diameter was set on mount 5 alone, so this shows that the index and the mount handed
    // back belong together.
    if (mount->index == 5) {
      EXPECT_EQ(mount->mount.diameter, 4.0);
    }
  }
  EXPECT_EQ(found, (std::vector<std::size_t>{0, 2, 5}));
  EXPECT_EQ(next, mounts.size());
  // The finished walk left next at the end, where a search for any part would fail. Starting again
  // at 0 makes the missing "lid" the reason for the empty result.
  next = 0;
  EXPECT_FALSE(next_part_mount(mounts, "lid", next));
}

TEST(FormFieldJson, EachKindAsItsJsonValue) {
  client::FormFieldSpec number{"W", "", "", "", std::nullopt, client::NumberKind{std::nullopt, 12.5, 0, 100, false}};
  EXPECT_EQ(form_field_json(number), Json(12.5));
  std::get<client::NumberKind>(number.kind).default_value = std::numeric_limits<double>::quiet_NaN();
  // nlohmann keeps a NaN as a number in memory and writes null only when dumping, so is_null
  // proves that the function itself stores null for a default that is not finite.
  EXPECT_TRUE(form_field_json(number).is_null());
  std::get<client::NumberKind>(number.kind).default_value = -std::numeric_limits<double>::infinity();
  EXPECT_TRUE(form_field_json(number).is_null());
  const client::FormFieldSpec choice{"LID", "", "", "", std::nullopt, client::ChoiceKind{{{"flat", "Flat"}}, "flat"}};
  EXPECT_EQ(form_field_json(choice), Json("flat"));
  const client::FormFieldSpec text{"NAME", "", "", "", std::nullopt, client::TextKind{"hello", "text"}};
  EXPECT_EQ(form_field_json(text), Json("hello"));
  const client::FormFieldSpec list{"HOLES", "", "", "", std::nullopt, client::IntListKind{{3, -1}, -5, 5}};
  EXPECT_EQ(form_field_json(list), Json::array({3, -1}));
}

client::SizePresetView preset(std::string id, Json params) {
  client::SizePresetView view;
  view.id = std::move(id);
  // The label is copied from view.id because the parameter id has already been moved from.
  view.label = view.id;
  view.params = std::move(params);
  return view;
}

// Two questions are asked of the same presets: whether one key separates them, and whether the
// form offers any selector for them. The second can hold without the first, as when the presets s
// and l lack SIZE but their ids are both among its options.
TEST(PresetSelector, DistinctValuesOrPresetIdsAmongTheOptions) {
  const client::FormFieldSpec size{"SIZE", "", "", "", std::nullopt,
                                   client::ChoiceKind{{{"s", "S"}, {"m", "M"}, {"l", "L"}}, "s"}};
  const client::FormFieldSpec width{"W", "", "", "", std::nullopt, client::NumberKind{}};
  const client::FormFieldSpec empty_choice{"E", "", "", "", std::nullopt, client::ChoiceKind{}};
  const std::vector<client::FormFieldSpec> form = {width, size};
  struct Case {
    const char* name;
    std::vector<client::SizePresetView> presets;
    const char* key;
    bool distinct;
    bool selector;
  };
  // A key separates the presets when it belongs to a choice field, every preset has it and the
  // texts differ. W with 1 and 2 fails because it is a number field. An empty preset list answers
  // false to both questions, though no two of its values clash.
  const Case cases[] = {
      {"distinct texts", {preset("a", {{"SIZE", "s"}}), preset("b", {{"SIZE", "m"}})}, "SIZE", true, true},
      {"10 and \"10\" read alike", {preset("a", {{"SIZE", 10}}), preset("b", {{"SIZE", "10"}})}, "SIZE", false,
       false},
      {"10 and 10.5 differ", {preset("a", {{"SIZE", 10}}), preset("b", {{"SIZE", 10.5}})}, "SIZE", true, true},
      {"one preset lacks the key", {preset("a", {{"SIZE", "s"}}), preset("b", Json::object())}, "SIZE", false,
       false},
      {"a number field does not count", {preset("a", {{"W", 1}}), preset("b", {{"W", 2}})}, "W", false, false},
      {"ids among the options", {preset("s", Json::object()), preset("l", Json::object())}, "SIZE", false, true},
      {"one id not an option", {preset("s", Json::object()), preset("xl", Json::object())}, "SIZE", false, false},
      {"no presets", {}, "SIZE", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(presets_distinct_on(c.presets, form, c.key), c.distinct) << c.name;
    EXPECT_EQ(presets_have_selector(c.presets, form), c.selector) << c.name;
  }
  const std::vector<client::SizePresetView> two = {preset("s", Json::object()), preset("m", Json::object())};
  // The ids s and m would fit the SIZE options, but with an empty form there is no field to select
  // them by.
  EXPECT_FALSE(presets_have_selector(two, {}));
  // A choice without options never takes the presets by their ids.
  const std::vector<client::FormFieldSpec> bare = {empty_choice};
  EXPECT_FALSE(presets_have_selector(two, bare));
}

}  // namespace card_choices_test
}  // namespace kolvo::ui
