// The new-item builder on a small product form: defaults, given values laid
// over them, the maker fill, the size preset and its refusal, the quantity,
// the stocks; the maker profile without its QR code; the `when` check of given
// values; and one unit at the defaults falling back without the QR code.
#include "server/designs/lookups/new_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry/polygon.h"
#include "product/tests/stub_product.h"

namespace kolvo::server {
namespace new_item_test {

using nlohmann::ordered_json;

// Builds items from one small form product and compares the resulting parameters and the refusals
// word for word. form() supplies the single schema that FormProduct serves for both the item and
// the product, and the condition test reads it directly. The builder starts from the form's
// defaults, lets a size preset set its values, lays the given values over them, and fills maker
// parameters that are blank or at their default from the maker profile. The last tests cover the
// way back when a maker's QR code keeps the parts from being built. This helper uses the key as
// its label and leaves the condition out unless one is given.
document::SettingDef def(std::string key, std::optional<std::string> when = std::nullopt) {
  document::SettingDef d = document::setting_def(key, "Size", key, "");
  d.when = std::move(when);
  return d;
}

// The defaults are chosen for the cases below. MAKER_URL has a default that isn't empty, to show
// that a default also gives way to the maker's value. MAKER_QR_EC lacks "Q", so that a profile can
// hold a value that doesn't fit. LID_DEPTH depends on T, which is not in the form and has to come
// from the design.
std::shared_ptr<const document::SettingsSchema> form() {
  auto schema = std::make_shared<document::SettingsSchema>();
  schema->entries.push_back(document::number_setting(def("W"), 100, 10, 1000).value());
  schema->entries.push_back(document::number_setting(def("H"), 40, 10, 1000).value());
  schema->entries.push_back(document::choice_setting_def(def("SIZE"), {"custom", "small"}, {"Custom", "Small"}, "custom").value());
  schema->entries.push_back(document::choice_setting_def(def("LID"), {"no", "yes"}, {"No", "Yes"}, "no").value());
  schema->entries.push_back(document::text_setting(def("LID_TEXT", "LID == 'yes'"), "", "text"));
  schema->entries.push_back(document::number_setting(def("LID_DEPTH", "LID == 'yes' and T > 10"), 3, 0, 50).value());
  schema->entries.push_back(document::text_setting(def("MAKER_NAME"), "", "text"));
  schema->entries.push_back(document::text_setting(def("MAKER_URL"), "https://kolvo.example", "text"));
  schema->entries.push_back(document::choice_setting_def(def("MAKER_QR"), {"no", "yes", "url"}, {"N", "Y", "U"}, "no").value());
  schema->entries.push_back(document::choice_setting_def(def("MAKER_QR_EC"), {"L", "M"}, {"L", "M"}, "L").value());
  return schema;
}

// A box whose size preset "small" sets W 50 and H 20 while LID is "no", and
// whose parts fail to build with the maker's QR code on.
class FormProduct final : public product::test::StubProduct {
 public:
  FormProduct() : StubProduct("form-box", {"misc", "Misc", std::nullopt, false}) {}
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override { return form(); }
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override { return form(); }
  std::optional<std::string> presets_param() const override { return "SIZE"; }
  // A preset that doesn't apply is a successful answer with nothing in it, not a failure. A
  // missing LID counts as "no", so the preset applies then.
  Result<std::optional<product::PresetRecord>> preset(std::string_view id, const product::Settings& s) const override {
    if (id != "small" || s.text("LID", "no") != "no") return std::optional<product::PresetRecord>();
    return std::optional<product::PresetRecord>(
        product::PresetRecord{"small", "Small", std::nullopt, mark_base::Settings({{"H", 20.0}, {"W", 50.0}})});
  }
  Status check(const product::Settings&) const override { return ok(); }
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    // Any value but "no" fails, "url" included. UnitItemAtDefaults below relies on this to make
    // the first attempt fail.
    if (s.text("MAKER_QR", "no") != "no") return fail("no room for the maker's QR code");
    std::vector<part::CutListEntry> parts;
    parts.push_back({part::PartGeometry("wall", geometry::Polygon::rect(0, 0, s.number("W", 1), 40).value(), 5), 1});
    return parts;
  }
  Result<std::vector<part::CutListEntry>> cut_pieces(const product::Settings& s) const override {
    return cut_pieces_with_tab_marks(s);
  }
};

std::shared_ptr<const product::Product> box() { return std::make_shared<FormProduct>(); }

// Gives null when the item lacks the parameter, which is how the tests tell a removed value from
// one at its default. The pointer is into the item, so the item has to outlive it.
const mark_base::SettingValue* param(const design::JobItem& item, std::string_view key) { return item.params.find(key); }

TEST(BuildNewItem, LaysGivenValuesAndTheMakerProfileOverTheDefaults) {
  const mark_base::Settings maker({{"MAKER_NAME", "Ada"},
                              {"MAKER_URL", "https://ada.example"},
                              {"MAKER_QR_EC", "Q"},  // not a choice of the form: skipped
                              {"MAKER_LOGO", "logo.svg"}});  // not a parameter of the product
  // Each key takes a different path: W replaces its default 100, the null removes H instead of
  // leaving it at 40, and the name of two spaces counts as blank.
  const ordered_json given = {{"W", 120}, {"H", nullptr}, {"LID", "yes"}, {"MAKER_NAME", "  "},
                              {"MAKER_URL", "https://mine.example"}};
  EditResult<design::JobItem> item = build_new_item(box(), NewItemSpec{}, &given, maker);
  ASSERT_TRUE(item) << item.error().text();
  EXPECT_EQ(*param(*item, "W"), mark_base::SettingValue(120.0));
  EXPECT_EQ(param(*item, "H"), nullptr);  // null takes it away
  EXPECT_EQ(*param(*item, "LID"), mark_base::SettingValue("yes"));
  EXPECT_EQ(*param(*item, "MAKER_NAME"), mark_base::SettingValue("Ada"));  // blank takes the maker's
  EXPECT_EQ(*param(*item, "MAKER_URL"), mark_base::SettingValue("https://mine.example"));  // given wins
  // The profile's "Q" was skipped without a refusal, so the form's default stays.
  EXPECT_EQ(*param(*item, "MAKER_QR_EC"), mark_base::SettingValue("L"));
  EXPECT_EQ(param(*item, "MAKER_LOGO"), nullptr);
  EXPECT_EQ(item->quantity, 1u);
  EXPECT_TRUE(item->enabled);

  // At the default, the maker's value replaces it; a choice takes one of its options.
  const mark_base::Settings qr({{"MAKER_URL", "https://ada.example"}, {"MAKER_QR", "url"}, {"MAKER_QR_EC", "M"}});
  // A null pointer for the given values means that none were given, so each maker parameter is
  // still at its default and open to the profile.
  EditResult<design::JobItem> filled = build_new_item(box(), NewItemSpec{}, nullptr, qr);
  ASSERT_TRUE(filled);
  EXPECT_EQ(*param(*filled, "MAKER_URL"), mark_base::SettingValue("https://ada.example"));
  EXPECT_EQ(*param(*filled, "MAKER_QR"), mark_base::SettingValue("url"));
  EXPECT_EQ(*param(*filled, "MAKER_QR_EC"), mark_base::SettingValue("M"));
}

TEST(BuildNewItem, TheSizePresetSetsItsValuesAndRefusesOthersGiven) {
  const ordered_json small = {{"SIZE", "small"}};
  EditResult<design::JobItem> item = build_new_item(box(), NewItemSpec{}, &small, {});
  ASSERT_TRUE(item);
  // The preset's 50 and 20 have replaced the form's defaults of 100 and 40.
  EXPECT_EQ(*param(*item, "W"), mark_base::SettingValue(50.0));
  EXPECT_EQ(*param(*item, "H"), mark_base::SettingValue(20.0));

  // This W is 1e-10 away from the preset's 50, which counts as equal, so giving it is no conflict.
  const ordered_json close = {{"SIZE", "small"}, {"W", 50.0000000001}};
  EXPECT_TRUE(build_new_item(box(), NewItemSpec{}, &close, {}));
  // 25.5 lies within H's range of 10 to 1000, so the schema accepts it and the refusal comes from
  // the preset alone.
  const ordered_json other = {{"SIZE", "small"}, {"H", 25.5}};
  EXPECT_EQ(build_new_item(box(), NewItemSpec{}, &other, {}).error(),
            EditFailure::invalid("H 25.5 is not used: SIZE small sets H to 20; set SIZE to custom to give H yourself"));
  const ordered_json text = {{"SIZE", "small"}, {"W", "wide"}};
  // A value its schema refuses is refused as such, before the preset is asked.
  EXPECT_EQ(build_new_item(box(), NewItemSpec{}, &text, {}).error(),
            EditFailure::invalid("W = 'wide' is not a number; W takes a number in [10, 1000]"));

  // Custom, or a preset that does not apply, leaves the given values alone.
  for (const ordered_json& free : {ordered_json{{"SIZE", "custom"}, {"W", 300}},
                                   ordered_json{{"SIZE", "small"}, {"LID", "yes"}, {"W", 300}}}) {
    EditResult<design::JobItem> kept = build_new_item(box(), NewItemSpec{}, &free, {});
    ASSERT_TRUE(kept) << kept.error().text();
    EXPECT_EQ(*param(*kept, "W"), mark_base::SettingValue(300.0));
  }
}

TEST(BuildNewItem, ChecksTheQuantityAndAssignsTheSpec) {
  // The quantity is signed, so a negative number reaches the check and is reported as it is. Too
  // small and too large have different sentences, and 100001 is the first value over the upper
  // limit.
  for (const auto& [quantity, message] : std::vector<std::pair<std::int64_t, std::string>>{
           {0, "quantity must be >= 1, got 0"},
           {-3, "quantity must be >= 1, got -3"},
           {100001, "quantity must be between 1 and 100000, got 100001"}}) {
    NewItemSpec spec;
    spec.quantity = quantity;
    EXPECT_EQ(build_new_item(box(), spec, nullptr, {}).error(), EditFailure::invalid(message));
  }
  NewItemSpec spec;
  spec.quantity = 3;
  spec.stock = " oak ";
  // The stock ids are trimmed and the roles are not: " s2 " becomes "s2", while " Bottom" keeps
  // its space. The lid's stock is only white space, an em space included, so that role is dropped.
  spec.stock_roles = std::map<std::string, std::string>{{"walls", " s2 "}, {"lid", " \u2003"}, {" Bottom", "s3"}};
  spec.order = "A-7";
  spec.placing = document::OrderPlacing::fixed(100, 200);
  spec.decals = {document::Decal::create("wall", "text", "Hi", 0, 0, 10, 5, 0, "logo")};
  spec.enabled = false;
  EditResult<design::JobItem> item = build_new_item(box(), spec, nullptr, {});
  ASSERT_TRUE(item);
  EXPECT_EQ(item->quantity, 3u);
  EXPECT_EQ(item->stock, "oak");
  EXPECT_EQ(item->stock_roles, (std::map<std::string, std::string>{{" Bottom", "s3"}, {"walls", "s2"}}));
  EXPECT_EQ(item->order, "A-7");
  EXPECT_EQ(item->placing, document::OrderPlacing::fixed(100, 200));
  EXPECT_EQ(item->decals, spec.decals);
  EXPECT_FALSE(item->enabled);

  design::JobItem blank = *item;
  // No roles given leaves the item's roles as they are, whereas a blank stock clears the one it
  // had.
  assign_item_stocks(blank, "  ", std::nullopt);
  EXPECT_EQ(blank.stock, std::nullopt);  // blank is the default stock
  EXPECT_EQ(blank.stock_roles, item->stock_roles);
}

TEST(WithoutMakerQr, GivesTheProfileWithoutItsCodeOnlyWhenTheCodeIsOn) {
  const mark_base::Settings base(mark_base::Settings::Map{{"MAKER_NAME", "Ada"}});
  const auto with = [&](mark_base::SettingValue qr) {
    mark_base::Settings values = base;
    values.set("MAKER_QR", std::move(qr));
    return values;
  };
  // An empty result means that there is no code to take out, so a second attempt would be no
  // different. That holds for a missing value, for "no", and for a number, which is not text.
  EXPECT_FALSE(without_maker_qr(base, nullptr));
  EXPECT_FALSE(without_maker_qr(with("no"), nullptr));
  EXPECT_FALSE(without_maker_qr(with(1.0), nullptr));
  // Any text other than exactly "no" counts as on, even an empty one or "No" with a capital.
  for (const char* on : {"yes", "url", "", "No"}) {
    SCOPED_TRACE(on);
    const std::optional<mark_base::Settings> plain = without_maker_qr(with(on), nullptr);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->values(), base.values());
  }
  // Naming MAKER_QR among the given values, even as null, makes it the caller's own choice, and
  // the profile's code is then not taken out. Other given keys, such as W below, make no
  // difference.
  const ordered_json asked = {{"MAKER_QR", nullptr}};
  EXPECT_FALSE(without_maker_qr(with("yes"), &asked));
  const ordered_json other = {{"W", 1}};
  EXPECT_TRUE(without_maker_qr(with("yes"), &other));
}

TEST(CheckParamConditions, RefusesGivenValuesWhoseConditionFails) {
  const auto schema = form();
  const mark_base::Settings defaults = document::default_settings(schema->entries);
  const mark_base::Settings lid_off(mark_base::Settings::Map{{"LID", "no"}});
  const mark_base::Settings lid_on(mark_base::Settings::Map{{"LID", "yes"}});
  document::ParamSet design;
  design.insert_or_assign("T", 18.0);
  // Captures `design` by reference, so the change of T further down applies to the checks after
  // it.
  const auto check = [&](const mark_base::Settings& item, const ordered_json& given) {
    return check_param_conditions(schema->entries, item, defaults, &given, design);
  };
  EXPECT_EQ(check(lid_off, {{"LID_TEXT", "Hi"}}).error(),
            EditFailure::invalid(
                "LID_TEXT \"Hi\" is not used while LID == 'yes' does not hold; change what it depends on first"));
  // 3.1 is refused because it differs from the default 3. The message quotes the whole condition,
  // although LID alone already fails it.
  EXPECT_EQ(check(lid_off, {{"LID_DEPTH", 3.1}}).error(),
            EditFailure::invalid("LID_DEPTH 3.1 is not used while LID == 'yes' and T > 10 does not hold; change what "
                                 "it depends on first"));
  // A boolean is worded like text, in quotes. The sixteen characters compared run up to the space
  // after the closing quote.
  EXPECT_EQ(check(lid_off, {{"LID_TEXT", true}}).error().message.substr(0, 16), "LID_TEXT \"true\" ");
  // At the default (numbers within 1e-9), null, objects and values without a
  // condition pass; so do values whose condition holds, the design's T included.
  EXPECT_TRUE(check(lid_off, {{"LID_TEXT", ""}, {"LID_DEPTH", 3.0000000001}, {"W", 5}}));
  EXPECT_TRUE(check(lid_off, {{"LID_TEXT", nullptr}, {"LID_DEPTH", ordered_json::object()}}));
  EXPECT_TRUE(check(lid_on, {{"LID_TEXT", "Hi"}, {"LID_DEPTH", 9}}));
  design.insert_or_assign("T", 6.0);
  // The same LID_DEPTH of 9 passed while T was 18. With T at 6 the part `T > 10` fails, though LID
  // is still "yes".
  EXPECT_FALSE(check(lid_on, {{"LID_DEPTH", 9}}));
  // Without given values there is nothing to refuse, whatever the conditions say.
  EXPECT_TRUE(check_param_conditions(schema->entries, lid_off, defaults, nullptr, design));
}

TEST(UnitItemAtDefaults, FallsBackWithoutTheMakersCodeWhenThePartsFail) {
  document::ParamSet stock;
  stock.insert_or_assign("T", 5.0);
  const SectionValuesReader on = [] {
    return Result<mark_base::Settings>(mark_base::Settings({{"MAKER_NAME", "Ada"}, {"MAKER_QR", "yes"}}));
  };
  EditResult<design::JobItem> unit = unit_item_at_defaults(on, box(), stock);
  ASSERT_TRUE(unit) << unit.error().text();
  // The parts fail with the profile's "yes", so the item is built again from the profile without
  // its code, and the form's default "no" stands. The maker's name is still filled in, so only the
  // code was dropped.
  EXPECT_EQ(*param(*unit, "MAKER_QR"), mark_base::SettingValue("no"));
  EXPECT_EQ(*param(*unit, "MAKER_NAME"), mark_base::SettingValue("Ada"));
  EXPECT_EQ(unit->quantity, 1u);

  const SectionValuesReader off = [] { return Result<mark_base::Settings>(mark_base::Settings(mark_base::Settings::Map{{"MAKER_QR", "no"}})); };
  EXPECT_EQ(*param(unit_item_at_defaults(off, box(), stock).value(), "MAKER_QR"), mark_base::SettingValue("no"));
  // A profile that can't be read is an error with the reader's own sentence. It is not treated as
  // an empty profile.
  const SectionValuesReader broken = [] { return Result<mark_base::Settings>(fail("the maker section is unreadable")); };
  EXPECT_EQ(unit_item_at_defaults(broken, box(), stock).error(),
            EditFailure::invalid("the maker section is unreadable"));
}

}  // namespace
}  // namespace kolvo::server
