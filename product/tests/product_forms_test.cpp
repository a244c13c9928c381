/*
 * Checks how a product definition becomes the settings form a user fills in. Most tests write a
 * small TOML definition, build a DefinedProduct from it, ask for its schema and compare the
 * entries' keys, defaults and `when` texts with expected values. The order of the entries is part
 * of what is tested, so the helpers return key lists in schema order and the expected lists are
 * put together block by block. Two shared definitions serve several tests, which edit their text
 * before parsing. The other tests call the functions for single entries directly or load the
 * packaged boxes.
 */
#include "product/product_forms.h"

#include <gtest/gtest.h>

#include "document/settings/stock_settings.h"
#include "mark_base/maker_identity.h"
#include "product/defined_pack.h"
#include "product/defined_product.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"

namespace kolvo::product {
namespace product_forms_test {

using document::SettingEntry;
using document::SettingsSchema;

// The text passes through parsing, reading and building, and each stage needs the result of the
// one before. The checks are EXPECT because gtest's ASSERT macros return without a value and
// cannot stand in a function that returns one. A failed stage is therefore recorded but does not
// stop the helper, so callers pass text that all three stages accept.
DefinedProduct product_of(std::string_view text) {
  auto root = definition::parse_toml(text);
  EXPECT_TRUE(root.has_value());
  auto definition = definition::read_definition(*root);
  EXPECT_TRUE(definition.has_value()) << definition.error().message;
  auto product = DefinedProduct::from_definition(std::move(definition).value());
  EXPECT_TRUE(product.has_value()) << product.error().message;
  return std::move(product).value();
}

// Keeps the schema's order and any duplicates, so comparing the result also catches an entry that
// moved or appears twice.
std::vector<std::string> keys_of(const SettingsSchema& schema) {
  std::vector<std::string> keys;
  for (const SettingEntry& entry : schema.entries) keys.push_back(entry.key());
  return keys;
}

// The pointer refers into `schema.entries`, so the schema must outlive it and stay unmodified. A
// missing key gives null, which some tests expect as the proof that an entry is left out.
const SettingEntry* entry_of(const SettingsSchema& schema, std::string_view key) {
  for (const SettingEntry& entry : schema.entries) {
    if (entry.key() == key) return &entry;
  }
  return nullptr;
}

// The order matters: whole-schema comparisons use this list as one block, and the entry test below
// indexes by the same positions.
const std::vector<std::string> kMakerKeys{"MAKER_MARK",     "MAKER_NAME", "MAKER_URL",        "MAKER_QR", "MAKER_QR_EC",
                                          "MAKER_MARK_ART", "MAKER_LOGO", "MAKER_LETTERMARK", "SERIAL_NO"};

// Flattens the blocks in the order given. Nothing is sorted or dropped, so the expected list shows
// exactly where each block must stand.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(MakerMarkEntries, NineEntriesInOrderEachChoiceDefaultAnOption) {
  auto entries = maker_mark_entries();
  ASSERT_TRUE(entries.has_value()) << entries.error().message;
  std::vector<std::string> keys;
  for (const SettingEntry& entry : *entries) {
    keys.push_back(entry.key());
    EXPECT_EQ(entry.def.group, "Production") << entry.key();
    // `choice()` is null for an entry that is not a choice, so text entries skip these checks.
    // Options and labels are parallel lists, which is why their sizes must agree.
    if (const document::ChoiceSetting* choice = entry.choice()) {
      EXPECT_EQ(choice->options.size(), choice->labels.size()) << entry.key();
      EXPECT_NE(std::find(choice->options.begin(), choice->options.end(), choice->default_value),
                choice->options.end())
          << entry.key();
    }
  }
  EXPECT_EQ(keys, kMakerKeys);
  // The fixed indices here and below are positions in kMakerKeys: 3 is MAKER_QR, 6 is MAKER_LOGO
  // and 8 is SERIAL_NO. Inserting or moving a maker entry means changing them too.
  const SettingEntry& qr = (*entries)[3];
  ASSERT_NE(qr.choice(), nullptr);
  EXPECT_EQ(qr.choice()->options,
            (std::vector<std::string>{"no", "logo", "yes", "logo_qr", "only", "logo_only", "qr_logo"}));
  // A label belongs to the option at the same index, so "Text + QR" is shown for `yes` and "QR"
  // for `only`.
  EXPECT_EQ(qr.choice()->labels[2], "Text + QR");
  EXPECT_EQ(qr.choice()->labels[4], "QR");
  EXPECT_EQ(qr.def.label, (*entries)[0].def.label);
  // The form offers what the marks engrave when the maker gives nothing.
  ASSERT_NE((*entries)[1].text(), nullptr);
  EXPECT_EQ((*entries)[1].text()->default_value, mark_base::kDefaultMakerName);
  EXPECT_EQ((*entries)[2].text()->default_value, mark_base::kDefaultMakerAddress);
  // The default address must carry no scheme such as a leading "https" part.
  EXPECT_EQ((*entries)[2].text()->default_value.find("://"), std::string::npos);
  EXPECT_EQ((*entries)[6].text()->widget, "file");
  EXPECT_EQ((*entries)[8].text()->widget, "text");
}

// `{extra}` stands above the first table header because TOML assigns later keys to the table
// opened last. Lines put there become keys of the product itself. The two decorations differ in
// `before_stock`, which lets the order test tell their places apart.
constexpr std::string_view kFormProduct = R"(
id = "form"
category = "misc"
stock = ["T", "TOOL"]
param_sets = ["identity"]
identity_defaults = { MAKER_MARK = "no", MAKER_NAME = "Ann" }
{extra}

[params.L]
group = "Size"
label = "Length"
number = { default = 100, min = 10, max = 200 }

[params.ROUND]
when = true
choice = { yes = "Yes", no = "No" }
default = "no"

[[decorations]]
prefix = "TOP_"
group = "Top"
style = "none"
before_stock = true

[[decorations]]
prefix = "SIDE_"
group = "Sides"
style = "none"
)";

// The 7 is the length of `{extra}`. An empty `extra` leaves a blank line, which TOML ignores.
std::string form_text(std::string_view extra) {
  std::string text(kFormProduct);
  text.replace(text.find("{extra}"), 7, extra);
  return text;
}

// Each decoration adds these eight keys in this order, with its prefix in front, so "TOP_" gives
// TOP_DECOR through TOP_BORDER.
std::vector<std::string> decoration_keys(std::string_view prefix) {
  std::vector<std::string> keys;
  for (const char* key : {"DECOR", "PATTERN", "PATTERN_SIZE", "PATTERN_LOOK", "LOGO_ART", "LOGO", "LOGO_SIZE", "BORDER"}) {
    keys.push_back(std::string(prefix) + key);
  }
  return keys;
}

// With `stock_first`, T and TOOL lead the form. Without it they follow the product's own
// parameters and the TOP_ block marked `before_stock`, but still precede SIDE_. The maker's keys
// come after the decorations, and `bottom_branding` adds SIZING behind them.
TEST(ProductSettingsSchema, StockKeysStandFirstOrAfterTheProductsOwnEntries) {
  const auto top = decoration_keys("TOP_");
  const auto side = decoration_keys("SIDE_");
  struct Case {
    const char* extra;
    std::vector<std::string> keys;
  } cases[] = {
      {"stock_first = true", joined({{"T", "TOOL", "L", "ROUND"}, top, side, kMakerKeys})},
      {"", joined({{"L", "ROUND"}, top, {"T", "TOOL"}, side, kMakerKeys})},
      {"stock_first = true\nparam_sets = [\"identity\", \"bottom_branding\"]",
       joined({{"T", "TOOL", "L", "ROUND"}, top, side, kMakerKeys, {"SIZING"}})},
  };
  for (const Case& c : cases) {
    std::string text = form_text(c.extra);
    // A case naming its own parameter sets replaces the text's.
    if (std::string_view(c.extra).find("param_sets") != std::string_view::npos) {
      // TOML forbids defining a key twice, so the original line must go. The search text closes
      // the bracket right after "identity" and so cannot match the case's longer list; 26 is its
      // length with the newline.
      text.erase(text.find("param_sets = [\"identity\"]\n"), 26);
    }
    auto schema = product_settings_schema(product_of(text));
    ASSERT_TRUE(schema.has_value()) << c.extra << ": " << schema.error().message;
    EXPECT_EQ(keys_of(*schema), c.keys) << c.extra;
    EXPECT_TRUE(schema->hidden.empty());
  }
}

TEST(ProductSettingsSchema, ProductDefaultsAndConditions) {
  auto schema = product_settings_schema(product_of(form_text("stock_defaults = { T = 3 }")));
  ASSERT_TRUE(schema.has_value()) << schema.error().message;
  ASSERT_NE(entry_of(*schema, "T")->number(), nullptr);
  EXPECT_EQ(entry_of(*schema, "T")->number()->default_value, 3.0);
  // The identity default of a choice is its default; of a text, nothing changes.
  EXPECT_EQ(entry_of(*schema, "MAKER_MARK")->choice()->default_value, "no");
  EXPECT_EQ(entry_of(*schema, "MAKER_NAME")->text()->default_value, mark_base::kDefaultMakerName);
  // A parameter's own `when` as text, even a literal truth value.
  EXPECT_EQ(entry_of(*schema, "ROUND")->def.when, "true");
  EXPECT_EQ(entry_of(*schema, "L")->def.when, std::nullopt);
  EXPECT_EQ(entry_of(*schema, "L")->def.group, "Size");
  auto standard = document::settings_schema();
  EXPECT_EQ(entry_of(*schema, "TOOL")->number()->default_value, entry_of(*standard, "TOOL")->number()->default_value);
}

// These definitions still build a product; the mistakes surface only when the schema is made. That
// is why product_of can be used here and the error is read from product_settings_schema.
TEST(ProductSettingsSchema, FailuresNameTheirCause) {
  // Each case edits one line of the form product.
  struct Case {
    const char* line;
    const char* replacement;
    const char* message;
  } cases[] = {
      {"param_sets = [\"identity\"]", "param_sets = [\"identity\"]\nstock_defaults = { T = 31 }",
       "T: default 31 outside [0.1, 30]"},
      {"MAKER_MARK = \"no\"", "MAKER_QR = \"both\"",
       "MAKER_QR: default 'both' is not one of [no, logo, yes, logo_qr, only, logo_only, qr_logo]"},
      {"stock = [\"T\", \"TOOL\"]", "stock = [\"T\", \"SPINDLE\"]", "no stock key SPINDLE"},
      {"param_sets = [\"identity\"]", "param_sets = [\"identity\", \"branding\"]", "no parameter set branding"},
  };
  for (const Case& c : cases) {
    std::string text = form_text("");
    // `line` must match the form product's text exactly: if it is not found, `replace` gets npos
    // as its position and throws std::out_of_range.
    text.replace(text.find(c.line), std::string_view(c.line).size(), c.replacement);
    auto schema = product_settings_schema(product_of(text));
    ASSERT_FALSE(schema.has_value()) << c.replacement;
    EXPECT_EQ(schema.error().message, c.message);
  }
}

TEST(ProductSettingsSchema, UnmarkedHidesTheFourMarkKeysButListsThem) {
  auto schema = product_settings_schema(product_of(form_text("unmarked = true")));
  ASSERT_TRUE(schema.has_value()) << schema.error().message;
  // `hidden` is a set of keys kept beside the entries, so hiding a key does not remove its entry.
  // The other five maker keys, such as MAKER_NAME, are not in it.
  EXPECT_EQ(schema->hidden, (std::set<std::string>{"MAKER_MARK", "MAKER_QR", "MAKER_QR_EC", "MAKER_MARK_ART"}));
  EXPECT_NE(entry_of(*schema, "MAKER_QR"), nullptr);
}

// The parameters cover the different ways presets can touch a value: W is set by a plain and a
// conditional preset, H by two plain ones and D by none. Two presets share the id `small`.
constexpr std::string_view kPresetProduct = R"(
id = "sized"
category = "misc"

[params.SIZE]
label = "Size"
presets = true

[params.LID]
choice = { none = "None", full = "Full" }
default = "none"

[params.W]
number = { default = 50, min = 10, max = 200 }

[params.H]
number = { default = 20, min = 10, max = 200 }

[params.D]
number = { default = 20, min = 10, max = 200 }

[[presets]]
id = "small"
label = "Small"
set = { W = 40, H = 15 }

[[presets]]
id = "small"
label = "Small, lidded"
when = "LID == 'full'"
set = { W = 45 }

[[presets]]
id = "large"
label = "Large"
set = { H = 90 }
)";

TEST(ProductSettingsSchema, PresetsChoiceAndConditions) {
  DefinedProduct product = product_of(kPresetProduct);
  auto schema = product_settings_schema(product);
  ASSERT_TRUE(schema.has_value()) << schema.error().message;
  const document::ChoiceSetting* size = entry_of(*schema, "SIZE")->choice();
  ASSERT_NE(size, nullptr);
  // SIZE lists no options itself; they come from the preset ids. The repeated `small` appears
  // once, under its first label, and `custom` is added at the end.
  EXPECT_EQ(size->options, (std::vector<std::string>{"small", "large", "custom"}));
  EXPECT_EQ(size->labels, (std::vector<std::string>{"Small", "Large", "Custom"}));
  EXPECT_EQ(size->default_value, "small");
  // Fixed by presets without a condition: offered only for a custom size,
  // even though the third preset leaves it free.
  EXPECT_EQ(entry_of(*schema, "H")->def.when, "SIZE == 'custom'");
  // One term per preset that sets W, joined as text without simplifying. For `large` both terms
  // are false, so `not` makes W editable; for `small` the first term is true and W is withheld
  // whatever LID is.
  EXPECT_EQ(entry_of(*schema, "W")->def.when, "not (SIZE == 'small' or (SIZE == 'small' and (LID == 'full')))");
  EXPECT_EQ(entry_of(*schema, "D")->def.when, std::nullopt);
  EXPECT_EQ(entry_of(*schema, "SIZE")->def.when, std::nullopt);
}

TEST(PresetCondition, PresetsWithConditionsJoinTheirTerms) {
  DefinedProduct product = product_of(R"(
id = "p"
category = "misc"
[params.SIZE]
presets = true
[[presets]]
id = "small"
label = "S"
set = { W = 1 }
[[presets]]
id = "large"
label = "L"
when = "LID == 'full'"
set = { W = 2 }
)");
  // The product declares neither LID nor W, since only the condition's text is compared here. By
  // that text, W is offered at `large` while LID is not `full`, because the preset then does not
  // apply.
  EXPECT_EQ(preset_condition(product, "W"), "not (SIZE == 'small' or (SIZE == 'large' and (LID == 'full')))");
  // A parameter that no preset sets gets no condition at all, and neither does one in a product
  // without presets.
  EXPECT_EQ(preset_condition(product, "H"), std::nullopt);
  EXPECT_EQ(preset_condition(product_of("id = \"q\"\ncategory = \"misc\"\n"), "W"), std::nullopt);
}

TEST(ItemSettingsSchema, LeavesTheStockOnlyKeysOut) {
  std::string text = form_text("stock_first = true");
  text.replace(text.find("stock = [\"T\", \"TOOL\"]"), 21,
               "stock = [\"T\", \"TOOL\", \"KERF\", \"SHEET_W\", \"MACHINING\", \"SCORE_EDGES\"]");
  DefinedProduct product = product_of(text);
  auto item = item_settings_schema(product);
  ASSERT_TRUE(item.has_value()) << item.error().message;
  // Of the six stock keys only SHEET_W stays, still in front because of `stock_first`.
  EXPECT_EQ(keys_of(*item), joined({{"SHEET_W", "L", "ROUND"}, decoration_keys("TOP_"), decoration_keys("SIDE_"),
                                    kMakerKeys}));
  // Through the product interface, as shared handles.
  auto whole = product.product_settings_schema();
  ASSERT_TRUE(whole.has_value());
  // KERF is present here, which shows that only the item's schema drops the stock-only keys.
  EXPECT_NE(entry_of(**whole, "KERF"), nullptr);
  EXPECT_EQ(keys_of(**product.item_settings_schema()), keys_of(*item));
}

TEST(ProductSettingsSchema, DerivedProductsShowOnlyWhatTheyOffer) {
  auto boxes = load_pack("boxes");
  ASSERT_TRUE(boxes.has_value()) << boxes.error().message;
  for (const DefinedProduct& product : boxes->defined_products()) {
    if (product.id() != "project_box_lid") continue;
    auto schema = product_settings_schema(product);
    ASSERT_TRUE(schema.has_value()) << schema.error().message;
    EXPECT_EQ(entry_of(*schema, "LID"), nullptr);
    // A derived product always offers the maker's identity.
    std::vector<std::string> keys = keys_of(*schema);
    // Guards the iterator arithmetic below: with fewer than nine keys, `keys.end() -
    // kMakerKeys.size()` would point before the start.
    ASSERT_GE(keys.size(), kMakerKeys.size());
    EXPECT_EQ(std::vector<std::string>(keys.end() - kMakerKeys.size(), keys.end()), kMakerKeys);
    return;
  }
  // Reached only if the loop found no such product, so renaming or removing it cannot make the
  // test pass without checking anything.
  FAIL() << "no project_box_lid";
}

TEST(StockEntryWithProductDefault, CopiesOrRedefaultsTheStandardEntry) {
  auto standard = document::settings_schema();
  ASSERT_TRUE(standard.has_value());
  DefinedProduct product = product_of("id = \"s\"\ncategory = \"misc\"\nstock_defaults = { T = 3, MATERIAL = 2 }\n");
  EXPECT_EQ(stock_entry_with_product_default(*standard, product, "T")->number()->default_value, 3.0);
  // Not a number entry: the standard entry unchanged.
  EXPECT_EQ(*stock_entry_with_product_default(*standard, product, "MATERIAL"), *entry_of(*standard, "MATERIAL"));
  EXPECT_EQ(*stock_entry_with_product_default(*standard, product, "KERF"), *entry_of(*standard, "KERF"));
  EXPECT_EQ(stock_entry_with_product_default(*standard, product, "NOPE").error().message, "no stock key NOPE");
}

TEST(NumberSettingWithDefault, KeepsTheEntryAndChecksTheDefault) {
  auto base = document::number_setting(document::setting_def("N", "g", "n", "h"), 2, 0, 10);
  ASSERT_TRUE(base.has_value());
  // Set to a recognisable value so the test can see that changing the default carries the entry's
  // other fields over.
  std::get<document::NumberSetting>(base->data).zero = "off";
  auto moved = number_setting_with_default(*base, 4);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->number()->default_value, 4.0);
  EXPECT_EQ(moved->number()->zero, "off");
  EXPECT_EQ(number_setting_with_default(*base, 11).error().message, "N: default 11 outside [0, 10]");
  auto count = document::count_setting(*base);
  ASSERT_TRUE(count.has_value());
  // 2.5 lies within 0 to 10, so it is refused only because a count must be whole; 3 passes and the
  // entry stays an integer one.
  EXPECT_EQ(number_setting_with_default(*count, 2.5).error().message, "N: a count's default 2.5 is not whole");
  EXPECT_TRUE(number_setting_with_default(*count, 3)->number()->integer);
}

}  // namespace
}  // namespace kolvo::product
