// A product's values and evaluation scope from its settings: which keys are
// read (exactly), which sources win, presets, fixed values and roles.
#include "document/settings/product_scope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "document/settings/product_values.h"

namespace kolvo::document {
namespace product_scope_test {

using definition::Definition;
using definition::NamedValues;
using definition::NumberDef;
using definition::ParamDef;
using definition::Preset;
using definition::Scalar;

// A value with its kind, so that the text 12 and the number 12 differ.
std::string described(const ExprValue& value) {
  switch (value.kind()) {
    case ExprValue::Kind::Num:
      return value.to_text();
    case ExprValue::Kind::Bool:
      return value.as_bool() ? "true" : "false";
    case ExprValue::Kind::Text:
      return "'" + value.as_text() + "'";
    case ExprValue::Kind::List: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.as_list().size(); ++i) {
        if (i > 0) out += ", ";
        out += described(value.as_list()[i]);
      }
      return out + "]";
    }
  }
  return "?";
}

std::string value_of(const ValueMap& values, std::string_view name) {
  // A missing name gives "absent" and an empty text gives two quotes, so the two cannot be
  // confused.
  const ExprValue* value = values.find(name);
  return value ? described(*value) : "absent";
}

// Writes the whole map as one string, so two maps can be compared at once and an unexpected extra
// name shows up.
std::string all_of(const ValueMap& values) {
  std::string out;
  for (const auto& [name, value] : values) out += name + "=" + described(value) + "; ";
  return out;
}

ParamDef number_param(double value) {
  ParamDef p;
  p.number = NumberDef{value, 0, 1000, std::nullopt};
  return p;
}

// A product with two stock keys, a number, two list parameters and two stock roles. KERF is not
// among its stock keys, and the role "walls" covers the part "side", so role and part names can
// differ.
Definition boxed() {
  Definition d;
  d.stock = {"T", "TOOL"};
  d.params.insert_or_assign("W", number_param(100));
  ParamDef layout;
  layout.int_list = definition::IntListDef{{2, 2, 2}, 1, 9};
  d.params.insert_or_assign("LAYOUT", layout);
  ParamDef labels;
  labels.string_list = definition::StringListDef{definition::TextTable{{"a", "A"}, {"b", "B"}}, {"a"}};
  d.params.insert_or_assign("LABELS", labels);
  d.stock_roles.insert_or_assign("walls", definition::StockRoleDef{"Walls", {"side"}});
  d.stock_roles.insert_or_assign("lid", definition::StockRoleDef{"Lid", {"lid"}});
  return d;
}

const NamedValues kNoFixed;

TEST(ProductScope, ReadsExactlyTheKeysTheProductCanSee) {
  const Definition d = boxed();
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  mark_base::Settings settings({{"W", 120.0},
                           {"T", 5.0},
                           {"walls:T", 6.0},
                           {"lid:T", 3.0},
                           {"lid:KERF", mark_base::SettingValue::List{0.1}},
                           {"walls:MATERIAL", "oak"},
                           {"SHEET_W", 900.0},
                           {"KERF", 0.1},
                           {"LAYOUT", "3,4"}},
                          record);
  auto scope = product_scope(d, kNoFixed, settings);
  ASSERT_TRUE(scope) << scope.error().message;
  // Comparing whole sets catches an extra key as well as a missing one. KERF is noted although the
  // product does not list it; TOOL is absent from the settings and not noted, while the equally
  // absent LABELS is, because list parameters are read whether or not they are given.
  EXPECT_EQ(record->keys(), (std::set<std::string>{"KERF", "LABELS", "LAYOUT", "T", "W", "lid:T", "walls:T"}));
  const ValueMap& values = scope->values();
  EXPECT_EQ(value_of(values, "walls:T"), "6");
  EXPECT_EQ(value_of(values, "lid:T"), "3");
  EXPECT_EQ(value_of(values, "lid:KERF"), "absent");     // a list under a role name is ignored
  EXPECT_EQ(value_of(values, "walls:MATERIAL"), "absent");  // not a key the product sees
  EXPECT_EQ(value_of(values, "SHEET_W"), "absent");
  EXPECT_EQ(value_of(values, "MAKER_URL"), "''");
  EXPECT_EQ(value_of(values, "LAYOUT"), "[3, 4]");
  EXPECT_EQ(value_of(values, "LABELS"), "['a']");
  EXPECT_EQ(value_of(values, "W"), "120");
  EXPECT_EQ(value_of(values, "TOOL"), "3.175");
  EXPECT_TRUE(scope->memo().empty());
  EXPECT_TRUE(scope->stack().empty());
  // The scope refers to the caller's definition and does not copy it, so the definition has to
  // outlive the scope.
  EXPECT_EQ(&scope->definition(), &d);

  // The role stocks reach the scope's own names.
  EXPECT_EQ(*scope->part_thickness("lid"), 3.0);
  // A role's thickness is reached by the role's name; the plain "t" stays the product's own 5.
  EXPECT_EQ(*scope->number("stock.walls.t"), 6.0);
  EXPECT_EQ(*scope->number("t"), 5.0);
}

TEST(ProductScope, DefaultsOfListParametersAreReadAndNoted) {
  const Definition d = boxed();
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  auto scope = product_scope(d, kNoFixed, mark_base::Settings({}, record));
  ASSERT_TRUE(scope) << scope.error().message;
  EXPECT_EQ(value_of(scope->values(), "LAYOUT"), "[2, 2, 2]");
  // Even with an empty map the two list parameters are noted; the missing scalar keys, such as W
  // and T, are not.
  EXPECT_EQ(record->keys(), (std::set<std::string>{"LABELS", "LAYOUT"}));
  EXPECT_FALSE(record->contains("MAKER_URL"));
  EXPECT_EQ(value_of(scope->values(), "MAKER_URL"), "''");
}

TEST(ProductScope, AListUnderARoleNameIsNeitherReadNorGathered) {
  const Definition d = boxed();
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  auto scope = product_scope(d, kNoFixed, mark_base::Settings({{"walls:T", mark_base::SettingValue::List{6.0}}}, record));
  // The scope is still built: the list under walls:T is passed over, and the role takes the plain
  // thickness of 5, as the last check shows.
  ASSERT_TRUE(scope) << scope.error().message;
  EXPECT_FALSE(record->contains("walls:T"));
  EXPECT_EQ(value_of(scope->values(), "walls:T"), "absent");
  EXPECT_EQ(*scope->number("stock.walls.t"), 5.0);
}

TEST(ProductScope, SecondBuildEqualsTheFirstAndReadsNothingNew) {
  const Definition d = boxed();
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  mark_base::Settings settings({{"W", "140"}, {"walls:T", 6.0}, {"JOINT_FIT", "tight"}}, record);
  auto first = product_scope(d, kNoFixed, settings);
  ASSERT_TRUE(first);
  // A copy taken before the second build; fetching the keys afterwards would compare the record
  // with itself.
  const std::set<std::string> after_first = record->keys();
  auto second = product_scope(d, kNoFixed, settings);
  ASSERT_TRUE(second);
  EXPECT_EQ(all_of(first->values()), all_of(second->values()));
  EXPECT_EQ(first->cut_params(), second->cut_params());
  EXPECT_EQ(record->keys(), after_first);
  EXPECT_EQ(first->cut_params().joint_fit, -0.2);
}

TEST(ProductScope, ThreadsSharingOneReadSetEndWithTheOneThreadSet) {
  const Definition d = boxed();
  const mark_base::Settings::Map map{{"W", 120.0}, {"walls:T", 6.0}, {"lid:KERF", mark_base::SettingValue::List{}},
                                {"SHEET_W", 900.0}, {"FIT_LOOSE", 0.3}};
  // The set from a single build is the reference that the shared record has to match; a key that
  // depended on timing would make the two differ.
  auto alone = std::make_shared<mark_base::ReadKeyRecord>();
  ASSERT_TRUE(product_scope(d, kNoFixed, mark_base::Settings(map, alone)));

  auto shared = std::make_shared<mark_base::ReadKeyRecord>();
  const mark_base::Settings settings(map, shared);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    // The eight threads use one Settings object and one record, 160 builds in all, so keys are
    // noted concurrently.
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        if (!product_scope(d, kNoFixed, settings)) ++failures;
      }
    });
  }
  // The checks read what the threads write, so they wait for the join; the threads themselves just
  // count failures in an atomic.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(shared->keys(), alone->keys());
  EXPECT_FALSE(shared->is_broken());
}

TEST(ProductScope, FailuresOfTheValuesEndIt) {
  Definition d;
  // The default "fancy" is not a style, so building the decoration's entries fails although the
  // settings give the valid "logo": a given value does not hide a bad default.
  d.decorations.push_back(definition::DecorationDef{"TOP_", "Top", "fancy", false, std::nullopt});
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  auto scope = product_scope(d, kNoFixed, mark_base::Settings({{"TOP_DECOR", "logo"}}, record));
  ASSERT_FALSE(scope);
  EXPECT_EQ(scope.error().message, "TOP_DECOR: default 'fancy' is not one of [none, pattern, logo, logo_pattern]");
  // Its keys were never collected, so they were never read.
  EXPECT_FALSE(record->contains("TOP_DECOR"));

  Definition flat;
  flat.stock = {"T"};
  // A thickness of 0 is refused instead of being replaced by the default, and the settings need no
  // record to be read.
  auto thin = product_scope(flat, kNoFixed, mark_base::Settings({{"T", 0.0}}));
  ASSERT_FALSE(thin);
  EXPECT_EQ(thin.error().message, "materialThickness must be > 0, got 0.0");
}

TEST(ProductScope, DecorationAndVentKeysAreRead) {
  Definition d;
  d.decorations.push_back(definition::DecorationDef{"TOP_", "Top", "none", false, std::nullopt});
  definition::VentDef vent;
  vent.pattern = false;
  vent.web = 2;
  vent.size = NumberDef{6, 2, 30, std::nullopt};
  d.vents.push_back(vent);
  // The role covers no parts, and its prefixed keys are still read: main:TOP_BORDER for a
  // decoration entry, and main:TOOL although TOOL is not among the stock keys.
  d.stock_roles.insert_or_assign("main", definition::StockRoleDef{"Main", {}});
  auto record = std::make_shared<mark_base::ReadKeyRecord>();
  auto scope = product_scope(
      d, kNoFixed,
      mark_base::Settings({{"TOP_DECOR", "pattern"}, {"VENT_SIZE", "8"}, {"main:TOP_BORDER", 2.0}, {"main:TOOL", 6.0}},
                     record));
  ASSERT_TRUE(scope) << scope.error().message;
  // The record holds the four given keys alone; decoration and vent entries that fall back to
  // defaults, such as TOP_PATTERN, are in the values but not noted.
  EXPECT_EQ(record->keys(), (std::set<std::string>{"TOP_DECOR", "VENT_SIZE", "main:TOOL", "main:TOP_BORDER"}));
  EXPECT_EQ(value_of(scope->values(), "TOP_DECOR"), "'pattern'");
  EXPECT_EQ(value_of(scope->values(), "TOP_PATTERN"), "'hex'");
  EXPECT_EQ(value_of(scope->values(), "VENT_SIZE"), "8");
  EXPECT_EQ(value_of(scope->values(), "VENT_EDGE"), "'clip'");
  EXPECT_EQ(value_of(scope->values(), "main:TOOL"), "6");
}

// Feeds product_values directly, without Settings, so these tests cover which source wins apart
// from which keys are read.
GivenValues given(std::initializer_list<std::pair<std::string, ExprValue>> pairs) { return GivenValues(pairs); }

TEST(ProductValues, SourcesInTheirOrder) {
  Definition d;
  d.stock = {"T", "TOOL"};
  auto plain = product_values(d, kNoFixed, {});
  ASSERT_TRUE(plain) << plain.error().message;
  // The two MAKER_ keys are present although the definition does not mention them. The map runs in
  // name order, which keeps the string stable.
  EXPECT_EQ(all_of(plain->values), "MAKER_MARK='yes'; MAKER_URL=''; T=5; TOOL=3.175; ");
  EXPECT_EQ(plain->cut.material_thickness, 5.0);

  // The product's own stock default beats the built-in 5 and has to reach both the value map and
  // the cut parameters, or the two would use different thicknesses.
  d.stock_defaults.insert_or_assign("T", 3);
  d.identity_defaults.insert_or_assign("MAKER_MARK", "no");
  auto defaulted = product_values(d, kNoFixed, {});
  ASSERT_TRUE(defaulted);
  EXPECT_EQ(value_of(defaulted->values, "T"), "3");
  EXPECT_EQ(value_of(defaulted->values, "MAKER_MARK"), "'no'");
  EXPECT_EQ(defaulted->cut.material_thickness, 3.0);
  auto given_mark = product_values(d, kNoFixed, given({{"MAKER_MARK", ExprValue::text("yes")}}));
  EXPECT_EQ(value_of(given_mark->values, "MAKER_MARK"), "'yes'");

  // TOOL is part of the values even where the product does not list it, unlike T.
  Definition no_tool;
  no_tool.stock = {"KERF"};
  auto tool = product_values(no_tool, kNoFixed, {});
  ASSERT_TRUE(tool);
  EXPECT_EQ(value_of(tool->values, "TOOL"), "3.175");
  EXPECT_EQ(value_of(tool->values, "KERF"), "0.2");
  EXPECT_EQ(value_of(tool->values, "T"), "absent");
}

TEST(ProductValues, GivenTextsBecomeNumbersExceptForTextParameters) {
  Definition d;
  d.stock = {"T"};
  d.params.insert_or_assign("W", number_param(100));
  ParamDef choice;
  choice.choice = definition::TextTable{{"12", "Twelve"}, {"24", "Twenty-four"}};
  choice.default_value = Scalar::text("24");
  d.params.insert_or_assign("SIZE", choice);
  ParamDef text;
  text.text = "hello";
  d.params.insert_or_assign("NAME", text);
  d.decorations.push_back(definition::DecorationDef{"TOP_", "Top", "none", false, std::nullopt});
  auto defaults = product_values(d, kNoFixed, {});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(value_of(defaults->values, "SIZE"), "24");  // a choice's plain default, read as a number
  EXPECT_EQ(value_of(defaults->values, "NAME"), "'hello'");
  EXPECT_EQ(value_of(defaults->values, "TOP_DECOR"), "'none'");
  EXPECT_EQ(value_of(defaults->values, "TOP_BORDER"), "1.5");
  // The text "12" goes to four keys. For the number W, the choice SIZE and the stock key T it
  // becomes a number; for the free text NAME it stays text, so a name made of digits is left
  // alone. "logo" does not read as a number and stays as it is.
  auto values = product_values(d, kNoFixed,
                               given({{"NAME", ExprValue::text("12")},
                                      {"SIZE", ExprValue::text("12")},
                                      {"T", ExprValue::text("12")},
                                      {"TOP_DECOR", ExprValue::text("logo")},
                                      {"W", ExprValue::text("12")}}));
  ASSERT_TRUE(values) << values.error().message;
  EXPECT_EQ(value_of(values->values, "W"), "12");
  EXPECT_EQ(value_of(values->values, "SIZE"), "12");
  EXPECT_EQ(value_of(values->values, "T"), "12");
  EXPECT_EQ(value_of(values->values, "NAME"), "'12'");
  EXPECT_EQ(value_of(values->values, "TOP_DECOR"), "'logo'");
}

Definition with_presets() {
  Definition d;
  ParamDef size;
  size.presets = true;
  size.choice = definition::TextTable{{"small", "Small"}, {"large", "Large"}};
  d.params.insert_or_assign("SIZE", size);
  d.params.insert_or_assign("W", number_param(100));
  d.params.insert_or_assign("H", number_param(50));
  ParamDef style;
  style.choice = definition::TextTable{{"plain", "Plain"}, {"fancy", "Fancy"}};
  style.default_value = Scalar::text("plain");
  d.params.insert_or_assign("STYLE", style);
  std::vector<Preset> presets;
  presets.push_back(Preset{"small", "Small", std::nullopt, NamedValues{{"W", Scalar::number(60)}, {"H", Scalar::number(30)}}});
  // Three presets share the id "large" and are tried in order: one has a condition on STYLE, one
  // names a value that does not exist, and one has no condition. W tells them apart: 300, 400 or
  // 200.
  presets.push_back(Preset{"large", "Large (fancy)", "STYLE == 'fancy'", NamedValues{{"W", Scalar::number(300)}}});
  presets.push_back(Preset{"large", "Large (broken)", "NOWHERE == 'x'", NamedValues{{"W", Scalar::number(400)}}});
  // Given as text, so the lookup below also covers turning a preset's text into a number.
  presets.push_back(Preset{"large", "Large", std::nullopt, NamedValues{{"W", Scalar::text("200")}}});
  d.presets = definition::Presets{definition::Presets::List{presets}};
  return d;
}

TEST(ProductValues, PresetsAndFixedValues) {
  const Definition d = with_presets();
  auto first = product_values(d, kNoFixed, {});
  ASSERT_TRUE(first) << first.error().message;
  // Without a default the preset parameter takes the first preset, which applies.
  EXPECT_EQ(value_of(first->values, "SIZE"), "'small'");
  EXPECT_EQ(value_of(first->values, "W"), "60");
  EXPECT_EQ(value_of(first->values, "H"), "30");

  // The preset's values replace given ones.
  auto given_small = product_values(d, kNoFixed, given({{"W", ExprValue::num(75)}}));
  EXPECT_EQ(value_of(given_small->values, "W"), "60");

  // A false condition and one that cannot be evaluated fall through to the
  // next preset of the same id.
  auto large = product_values(d, kNoFixed, given({{"SIZE", ExprValue::text("large")}}));
  // STYLE is "plain" by default, so 300 is passed over, the condition for 400 cannot be evaluated,
  // and 200 is taken.
  EXPECT_EQ(value_of(large->values, "W"), "200");
  // The given STYLE is what the condition sees, so given values must be in place before a preset
  // is chosen.
  auto fancy = product_values(d, kNoFixed,
                              given({{"SIZE", ExprValue::text("large")}, {"STYLE", ExprValue::text("fancy")}}));
  EXPECT_EQ(value_of(fancy->values, "W"), "300");
  // An id that matches no preset is not an error, and W keeps the given 75.
  auto unknown = product_values(d, kNoFixed, given({{"SIZE", ExprValue::text("huge")}, {"W", ExprValue::num(75)}}));
  EXPECT_EQ(value_of(unknown->values, "W"), "75");

  // Fixed values win over the settings and over the preset.
  const NamedValues fixed{{"W", Scalar::number(42)}, {"STYLE", Scalar::text("fancy")}};
  // Without the fixed values this would give 200 for W and 'plain' for STYLE.
  auto pinned = product_values(d, fixed, given({{"SIZE", ExprValue::text("large")}, {"STYLE", ExprValue::text("plain")}}));
  EXPECT_EQ(value_of(pinned->values, "W"), "42");
  EXPECT_EQ(value_of(pinned->values, "STYLE"), "'fancy'");

  // With no presets at all the id becomes "custom" and W keeps its own default of 100.
  Definition none = with_presets();
  none.presets = definition::Presets{};
  auto custom = product_values(none, kNoFixed, {});
  EXPECT_EQ(value_of(custom->values, "SIZE"), "'custom'");
  EXPECT_EQ(value_of(custom->values, "W"), "100");
}

TEST(ProductValues, CoreParametersAndPlainDefaults) {
  Definition d;
  ParamDef art;
  art.core = "maker_art";
  d.params.insert_or_assign("MAKER_ART", art);
  // An unknown core leaves the name out of the values and is no failure here, whereas
  // param_setting refuses the same parameter.
  ParamDef broken;
  broken.core = "sparkle";
  d.params.insert_or_assign("SPARKLE", broken);
  ParamDef flag;
  // A default is enough without a kind: FLAG has no number, choice or core and still yields true,
  // while BARE has nothing and is absent.
  flag.default_value = Scalar::boolean(true);
  d.params.insert_or_assign("FLAG", flag);
  ParamDef bare;
  d.params.insert_or_assign("BARE", bare);
  ParamDef lines;
  lines.text_list = std::vector<std::string>{"DO NOT", "TOUCH"};
  d.params.insert_or_assign("LINES", lines);
  auto values = product_values(d, kNoFixed, {});
  ASSERT_TRUE(values) << values.error().message;
  EXPECT_EQ(value_of(values->values, "MAKER_ART"), "'lettermark'");
  EXPECT_EQ(value_of(values->values, "SPARKLE"), "absent");
  EXPECT_EQ(value_of(values->values, "FLAG"), "true");
  EXPECT_EQ(value_of(values->values, "BARE"), "absent");
  EXPECT_EQ(value_of(values->values, "LINES"), "['DO NOT', 'TOUCH']");
}

}  // namespace
}  // namespace kolvo::document
