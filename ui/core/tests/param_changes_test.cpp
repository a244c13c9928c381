// The change set of one edited item parameter: the edited member alone, or a
// size preset's companions that replace only values some preset uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/core/param_changes.h"

namespace kolvo::ui {
namespace param_changes_test {

using nlohmann::ordered_json;

// The two members between id and params stay blank and unset, so presets made here differ in those
// two alone.
client::SizePresetView preset(std::string id, ordered_json params) {
  return client::SizePresetView{std::move(id), "", std::nullopt, std::move(params)};
}

// "S" is both this field's key and one of its choice values, so {"S", "S"} below reads as key S
// set to choice S. There is no "custom" choice here; the second test builds its own selector for
// that.
const client::FormFieldSpec kSelector{"S", "", "", "", std::nullopt, client::ChoiceKind{{{"S", "Small"}, {"L", "Large"}}, "S"}};
const client::FormFieldSpec kWidth{"W", "", "", "", std::nullopt, client::NumberKind{}};

// D is in both presets but has no field in kFields, so a D in an expected result shows that
// companions come from the preset's params, not from the form's fields.
const std::vector<client::SizePresetView> kPresets = {
    preset("small", ordered_json{{"S", "S"}, {"W", 100}, {"D", 80}}),
    preset("large", ordered_json{{"S", "L"}, {"W", 200}, {"D", 160}}),
};
const std::vector<client::FormFieldSpec> kFields = {kSelector, kWidth};

// A companion is written when the item lacks it or its present value is one that some preset
// holds. Another value counts as the user's own and gets no entry.
TEST(ItemParamChanges, PresetCompanionsKeepTheUsersOwnValues) {
  struct Case {
    const char* name;
    std::vector<client::SizePresetView> presets;
    std::vector<client::FormFieldSpec> fields;
    ordered_json params;
    std::string key;
    ordered_json value;
    // The changes alone, not the item after the edit: a companion missing here keeps whatever the
    // item holds.
    ordered_json expected;
  };
  // In the first case W 100 is small's width, so large's 200 replaces it, while D 95 is neither 80
  // nor 160 and stays. The last two cases show that the preset must be unambiguous: with two
  // presets at S = "L" neither W is taken, and a preset without S blocks the companions although
  // "a" alone matches.
  const std::vector<Case> cases = {
      {"the user's depth stays", kPresets, kFields, ordered_json{{"S", "S"}, {"W", 100}, {"D", 95}}, "S", "L",
       ordered_json{{"S", "L"}, {"W", 200}}},
      {"a string 100 and 80.0 read as preset values", kPresets, kFields,
       ordered_json{{"S", "S"}, {"W", "100"}, {"D", 80.0}}, "S", "L", ordered_json{{"S", "L"}, {"W", 200}, {"D", 160}}},
      {"members the item lacks are taken", kPresets, kFields, ordered_json::object(), "S", "L",
       ordered_json{{"S", "L"}, {"W", 200}, {"D", 160}}},
      {"a value naming no preset", kPresets, kFields, ordered_json{{"S", "S"}}, "S", "X", ordered_json{{"S", "X"}}},
      {"a number field is no selector", kPresets, kFields, ordered_json{{"S", "S"}}, "W", 150, ordered_json{{"W", 150}}},
      {"no presets", {}, kFields, ordered_json{{"S", "S"}}, "S", "L", ordered_json{{"S", "L"}}},
      {"presets sharing the selector's value",
       {preset("a", ordered_json{{"S", "L"}, {"W", 1}}), preset("b", ordered_json{{"S", "L"}, {"W", 2}})}, kFields,
       ordered_json::object(), "S", "L", ordered_json{{"S", "L"}}},
      {"a preset lacking the selector",
       {preset("a", ordered_json{{"S", "L"}, {"W", 1}}), preset("b", ordered_json{{"W", 2}})}, kFields,
       ordered_json::object(), "S", "L", ordered_json{{"S", "L"}}},
  };
  for (const Case& c : cases) {
    const ordered_json changes = item_param_changes(c.presets, c.fields, c.params, c.key, c.value);
    // Comparing dumps also checks member order, edited key first, and tells 200 from 200.0, which
    // JSON equality would accept as the same number.
    EXPECT_EQ(changes.dump(), c.expected.dump()) << c.name;
  }
}

// A value the current preset holds, typed where the selector offers
// "custom": the edit takes the selector there instead of being refused.
TEST(ItemParamChanges, APresetHeldValueEditedLeavesThePresetForCustom) {
  const client::FormFieldSpec selector{
      "S", "", "", "", std::nullopt, client::ChoiceKind{{{"S", "Small"}, {"L", "Large"}, {"custom", "Custom"}}, "S"}};
  const std::vector<client::FormFieldSpec> fields = {selector, kWidth};
  // In the first case small holds W, so S moves to "custom"; the item has no depth of its own, so
  // small's 80 is written out with it. An item already at "custom", or with no S, has no preset to
  // leave.
  const struct {
    const char* name;
    ordered_json params;
    std::string key;
    ordered_json expected;
  } cases[] = {
      {"held by small, depth from the preset", ordered_json{{"S", "S"}}, "W",
       ordered_json{{"W", 150}, {"S", "custom"}, {"D", 80}}},
      {"the item's own depth stays", ordered_json{{"S", "S"}, {"W", 100}, {"D", 95}}, "W",
       ordered_json{{"W", 150}, {"S", "custom"}}},
      {"already custom", ordered_json{{"S", "custom"}, {"W", 120}}, "W", ordered_json{{"W", 150}}},
      {"a value no preset holds", ordered_json{{"S", "S"}}, "X", ordered_json{{"X", 150}}},
      {"no selector value", ordered_json::object(), "W", ordered_json{{"W", 150}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item_param_changes(kPresets, fields, c.params, c.key, 150).dump(), c.expected.dump()) << c.name;
  }
  // The catalog's shape: the selector's options are the presets' ids, and
  // the presets hold only the sizes.
  const client::FormFieldSpec size{"SIZE", "", "", "", std::nullopt,
                                   client::ChoiceKind{{{"small", "Small"}, {"desk", "Desk"}, {"custom", "Custom"}}, "small"}};
  // Neither preset has SIZE among its params, so the current one is found by id: "desk" gives W
  // 220 and H 40 when L becomes 320.
  const std::vector<client::SizePresetView> sizes = {preset("small", ordered_json{{"L", 200}, {"W", 150}, {"H", 50}}),
                                                     preset("desk", ordered_json{{"L", 300}, {"W", 220}, {"H", 40}})};
  const client::FormFieldSpec length{"L", "", "", "", std::nullopt, client::NumberKind{}};
  EXPECT_EQ(item_param_changes(sizes, std::vector<client::FormFieldSpec>{size, length}, ordered_json{{"SIZE", "desk"}},
                               "L", 320)
                .dump(),
            ordered_json({{"L", 320}, {"SIZE", "custom"}, {"W", 220}, {"H", 40}}).dump());
  // Without a "custom" choice the form has nowhere to go: the edit alone.
  EXPECT_EQ(item_param_changes(kPresets, kFields, ordered_json{{"S", "S"}}, "W", 150).dump(),
            ordered_json({{"W", 150}}).dump());
}

TEST(ItemParamChanges, ValuesMatchByTheirText) {
  EXPECT_TRUE(values_match(ordered_json("100"), ordered_json(100)));
  EXPECT_TRUE(values_match(ordered_json(80.0), ordered_json(80)));
  EXPECT_TRUE(values_match(ordered_json(true), ordered_json("true")));
  EXPECT_FALSE(values_match(ordered_json("101"), ordered_json(100)));
  // A missing value is distinct from a stored null: it does not match even JSON null.
  EXPECT_FALSE(values_match(std::nullopt, ordered_json(nullptr)));
}

}  // namespace param_changes_test
}  // namespace kolvo::ui
