/*
 * Checks which job items are accepted and which sentence a refused one gets, covering placeholder
 * names in decal payloads, parameter keys, decal finishes and the values merged from stock and
 * item. A small tray product with a known form lets the expected messages be written out in full,
 * and it records the settings that reach its own check so a test can inspect the merge. Items that
 * break two rules at once pin the order of the checks, since the earlier rule's message must win.
 * The last test sends the products of the real packs through the same checks and derives the
 * expected sentences from their forms.
 */
#include "design/item_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/float_text.h"
#include "document/settings/settings_schema.h"
#include "product/defined_pack.h"

namespace kolvo::design {
namespace item_check_test {

using mark_base::Settings;
using mark_base::SettingValue;

// A tray whose item form offers WIDTH (10..100) and STYLE (plain, ribbed) and
// whose whole form adds the stock key T (1..20). Its own check fails when the
// tray is not wider than its board is thick, and it keeps the settings it was
// last checked with.
class TrayProduct final : public product::Product {
 public:
  // With `form_fails` set, both schema getters return the "bad_form" error, which lets a test tell
  // whether a check got as far as asking for the form.
  explicit TrayProduct(bool form_fails = false) : form_fails_(form_fails) {}
  std::string_view id() const override { return "tray"; }
  std::string title() const override { return "Tray"; }
  std::string description() const override { return {}; }
  product::CatalogEntry catalog_entry() const override { return {"misc", "Misc", std::nullopt, false}; }
  bool publishable() const override { return false; }
  std::optional<part::Vec3> front() const override { return std::nullopt; }
  bool pictured_from_below() const override { return false; }
  std::vector<std::string> related() const override { return {}; }
  std::vector<product::StockRole> stock_roles() const override { return {}; }
  bool fills_offcuts() const override { return false; }
  // Like the other members that would build something, this returns an error instead of an empty
  // list. A check that came to depend on one of them would fail visibly with "not_built".
  Result<std::vector<part::CutListEntry>> cut_pieces(const Settings&) const override { return none(); }
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const Settings&) const override {
    return none();
  }
  // The item form plus the stock's T. The split matters to the tests: an item may not set T
  // itself, yet a T coming from the stock is still held to the range 1 to 20 given here.
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override {
    if (form_fails_) return fail("tray: the form cannot be read", "bad_form");
    document::SettingsSchema schema = item_form();
    schema.entries.push_back(document::number_setting(document::setting_def("T", "Board", "T", "Thickness."), 5, 1, 20).value());
    return std::make_shared<const document::SettingsSchema>(std::move(schema));
  }
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override {
    if (form_fails_) return fail("tray: the form cannot be read", "bad_form");
    return std::make_shared<const document::SettingsSchema>(item_form());
  }
  // The settings are recorded before they are judged, so `last_checked` is also up to date after a
  // refusal.
  Status check(const Settings& settings) const override {
    *last_checked_ = settings;
    // The fallbacks 50 and 5 equal the form's defaults, so a missing key is judged as its default
    // would be. Equality is refused too: WIDTH 12 with T 12 fails.
    if (settings.number("WIDTH", 50) <= settings.number("T", 5)) return fail("the tray is too narrow for its board");
    return ok();
  }
  Result<std::vector<std::string>> warnings(const Settings&) const override { return none(); }
  Result<std::vector<product::ReadoutRow>> readouts(const Settings&) const override { return none(); }
  Result<std::optional<product::InsideSize>> inside_size(const Settings&) const override { return none(); }
  std::vector<product::PresetRecord> presets() const override { return {}; }
  Result<std::optional<product::PresetRecord>> preset(std::string_view, const Settings&) const override {
    return none();
  }
  std::optional<std::string> presets_param() const override { return std::nullopt; }
  std::vector<std::pair<std::string, std::string>> renamed_params() const override { return {}; }
  std::vector<product::RetiredRecord> retired_params() const override { return {}; }
  Result<std::vector<part::TabSlotMate>> tab_slot_mates(const Settings&) const override { return none(); }
  bool is_built_upside_down(const Settings&) const override { return false; }
  std::map<std::string, std::int32_t> assembly_numbers(const Settings&) const override { return {}; }
  Result<std::vector<std::shared_ptr<const product::PrintedModel>>> printed_models(const Settings&) const override {
    return none();
  }
  Result<product::FittingList> fitting(const Settings&) const override { return none(); }
  bool fitting_is_trivial() const override { return true; }
  Result<std::optional<part::FoldFrame>> fold_frame(const Settings&) const override { return none(); }
  Result<product::Subassemblies> subassembly_plan(const Settings&) const override { return none(); }
  Result<std::optional<product::PlacedParts>> linked_assembly(const Settings&) const override { return none(); }
  Result<std::optional<product::PlacedParts>> assembly(const Settings&) const override { return none(); }
  Result<std::optional<product::PlacedParts>> assembly_with_decals(
      const Settings&, const std::vector<std::shared_ptr<const product::Decal>>&) const override {
    return none();
  }
  Result<std::optional<part::Frame3>> stacking_frame(const Settings&) const override { return none(); }

  // Holds an empty `Settings` until the first check, and is overwritten by each later one.
  const Settings& last_checked() const { return *last_checked_; }

 private:
  static document::SettingsSchema item_form() {
    document::SettingsSchema schema;
    schema.entries.push_back(document::number_setting(document::setting_def("WIDTH", "Size", "Width", "Width."), 50, 10, 100).value());
    schema.entries.push_back(
        document::choice_setting_def(document::setting_def("STYLE", "Size", "Style", "Style."), {"plain", "ribbed"}, {"Plain", "Ribbed"},
                           "plain")
            .value());
    return schema;
  }
  // Returns the bare error wrapper, which converts to a `Result` of whatever value type the caller
  // declares, so one helper serves all these signatures.
  static Unexpected<Error> none() { return fail("a test tray builds nothing", "not_built"); }
  bool form_fails_;
  // `check` is const, but constness of the pointer does not reach the object it points to, so the
  // settings can be replaced without `mutable`. Allocating here means there is an object to read
  // even before a check has run.
  std::shared_ptr<Settings> last_checked_ = std::make_shared<Settings>();
};

// Position and size are the same for all test decals; only payload, block and finish vary. The
// finish is assigned afterwards because it is not among the arguments passed to `create`.
document::Decal decal(std::string payload, std::string block = "", document::FillFinish finish = document::FillFinish::Inherit) {
  document::Decal made = document::Decal::create("base", "text", payload, 0, 0, 10, 10, 0, block);
  made.fill_finish = finish;
  return made;
}

// Each item gets its own tray, so recorded settings cannot mix between items. `JobItem::create`
// must succeed even for unknown keys and out-of-range values such as WIDTH 500, because refusing
// those is the job of the checks under test.
JobItem tray_item(Settings::Map params, std::vector<document::Decal> decals = {}, bool form_fails = false) {
  JobItem item = JobItem::create(std::make_shared<TrayProduct>(form_fails), Settings(std::move(params)), 1).value();
  item.decals = std::move(decals);
  return item;
}

// Folds success into the word "ok", so one expected string per table row covers both outcomes.
std::string message_of(const Status& status) { return status ? std::string("ok") : status.error().message; }

TEST(DecalPlaceholderNames, SingleBracesOnlyEachNameOnceInOrder) {
  struct Case {
    std::string payload;
    std::vector<std::string> names;
  };
  // A doubled brace on either side disqualifies a name, so "{{A}" and "{A}}" both give nothing. A
  // stray brace further off does no harm: in "x{A}y}" the character y separates it from the
  // placeholder. Repeats are dropped at their later position, so B, A, B, a_1 becomes B, A, a_1.
  // Hyphens and spaces are not name characters.
  const Case cases[] = {
      {"{A}{B}", {"A", "B"}},             // side by side, both found
      {"{B} {A} {B} {a_1}", {"B", "A", "a_1"}},
      {"{{A}} {B}", {"B"}},               // doubled braces are a mark template
      {"{{A}", {}},
      {"{A}}", {}},
      {"{A}{{B}}", {"A"}},
      {"{}", {}},                         // a name needs one character at least
      {"{A-B} { A} {A", {}},
      {"x{A}y}", {"A"}},
      {"{\xC3\xA9}", {}},                // only ASCII letters
      {"", {}},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the payload
  // printed with it identifies the row.
  for (const Case& each : cases) EXPECT_EQ(decal_placeholder_names(each.payload), each.names) << each.payload;
}

TEST(CheckItemParams, AcceptsFormExtraAndPlaceholderKeys) {
  struct Case {
    std::string what;
    Settings::Map params;
    std::vector<document::Decal> decals;
    // Keys the caller admits on top of the form's keys and the decals' placeholders. They do not
    // override the ban on shared stock keys.
    std::set<std::string> extra;
    std::string answer;
  };
  // Shared stock keys are looked for first, over all parameters: with AAA and T set, T is reported
  // although AAA sorts ahead of it. KERF is refused too, though the tray's form does not mention
  // it. Among unknown keys the lowest in byte order is named, and since capitals sort before small
  // letters "Zed" comes before "apple"; WIDTH is a form key and is passed over.
  const Case cases[] = {
      {"no values", {}, {}, {}, "ok"},
      {"form keys", {{"WIDTH", 60}, {"STYLE", "ribbed"}}, {}, {}, "ok"},
      {"an extra key", {{"SERIAL", 3}}, {}, {"SERIAL"}, "ok"},
      {"a placeholder of the second decal", {{"NAME", "Ann"}}, {decal("hi"), decal("to {NAME}")}, {}, "ok"},
      {"a mark template name is no placeholder", {{"NAME", "Ann"}}, {decal("to {{NAME}}")}, {},
       "tray item sets an unknown parameter \"NAME\""},
      {"a shared stock key", {{"KERF", 0.2}}, {}, {},
       "item sets \"KERF\", a shared stock parameter \u2014 a part is always cut from the board it nests on; set "
       "KERF under the job's stock: instead"},
      {"a shared key wins over an unknown key sorting first", {{"AAA", 1}, {"T", 6}}, {}, {},
       "item sets \"T\", a shared stock parameter \u2014 a part is always cut from the board it nests on; set T "
       "under the job's stock: instead"},
      {"an extra key does not admit a shared key", {{"TOOL", 3}}, {}, {"TOOL"},
       "item sets \"TOOL\", a shared stock parameter \u2014 a part is always cut from the board it nests on; set "
       "TOOL under the job's stock: instead"},
      {"matching is case-sensitive", {{"t", 6}}, {}, {}, "tray item sets an unknown parameter \"t\""},
      {"the first unknown key in byte order", {{"apple", 1}, {"Zed", 2}, {"WIDTH", 20}}, {}, {},
       "tray item sets an unknown parameter \"Zed\""},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(message_of(check_item_params(tray_item(each.params, each.decals), each.extra)), each.answer)
        << each.what;
  }
}

TEST(CheckItemParams, PassesOnTheFormsErrorEvenWithoutValues) {
  // There are no parameters to look up, yet the form is still requested and its error returned,
  // message and code unchanged.
  const Status answer = check_item_params(tray_item({}, {}, /*form_fails=*/true), {});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message, "tray: the form cannot be read");
  EXPECT_EQ(answer.error().code, "bad_form");
  // A shared key is still reported before the form is asked for.
  EXPECT_EQ(message_of(check_item_params(tray_item({{"T", 6}}, {}, true), {})).substr(0, 15), "item sets \"T\", ");
}

TEST(CheckItem, ABlockTakesOneFinish) {
  // The finishes are named in the order the decals ask for them, so outline followed by fill reads
  // "both outline and fill".
  const auto clash = [](std::string block, std::string first, std::string later) {
    return "the decals in block " + block + " ask it both " + first + " and " + later +
           "; give the block one finish, or put the decals in blocks of their own";
  };
  struct Case {
    std::string what;
    std::vector<document::Decal> decals;
    std::string answer;
  };
  // Inherit is compatible with either finish, so it neither sets a block's finish nor clashes with
  // it. In the third row the b2 decal stands between the two b1 decals, and the clash must still
  // be found, so comparing neighbours would not be enough. Decals with an empty block name share
  // one finish as well.
  const Case cases[] = {
      {"inherit never clashes",
       {decal("a", "b1", document::FillFinish::Inherit), decal("b", "b1", document::FillFinish::Fill), decal("c", "b1", document::FillFinish::Inherit),
        decal("d", "b1", document::FillFinish::Fill)},
       "ok"},
      {"other blocks may differ", {decal("a", "b1", document::FillFinish::Fill), decal("b", "b2", document::FillFinish::Outline)}, "ok"},
      {"fill then outline",
       {decal("a", "b1", document::FillFinish::Fill), decal("b", "b2", document::FillFinish::Fill), decal("c", "b1", document::FillFinish::Outline)},
       clash("b1", "fill", "outline")},
      {"the empty block is a block too",
       {decal("a", "", document::FillFinish::Outline), decal("b", "", document::FillFinish::Inherit), decal("c", "", document::FillFinish::Fill)},
       clash("", "outline", "fill")},
      {"blocks compare exactly", {decal("a", "B1", document::FillFinish::Outline), decal("b", "b1", document::FillFinish::Fill)}, "ok"},
  };
  for (const Case& each : cases) {
    // The tray item sets no parameters and the stock is empty, so a row without a clash gets
    // through the later checks at the form's defaults and ends in "ok".
    EXPECT_EQ(message_of(check_item_for_stock(tray_item({}, each.decals), Settings())), each.answer) << each.what;
  }
}

TEST(CheckItem, ChecksTheMergedSettingsInOrder) {
  // WIDTH is given here so that an item's own WIDTH has something to override.
  const Settings stock(Settings::Map{{"T", 6}, {"WIDTH", 40}});
  struct Case {
    std::string what;
    Settings::Map params;
    Settings stock;
    std::string answer;
  };
  // Item values are laid over the stock's and the result is checked against the whole form. That
  // is why a stock T of 30 is refused even when the item sets nothing. With WIDTH 12 and T 12 both
  // values are within their ranges, so the refusal comes from the tray's own comparison. In the
  // last row WIDTH 500 is out of range too, but the unknown key "wat" is reported first.
  const Case cases[] = {
      {"at the defaults", {}, Settings(), "ok"},
      {"an item value over the stock's", {{"WIDTH", 80}}, stock, "ok"},
      {"a value outside its range", {{"WIDTH", 500}}, stock, "WIDTH = 500 is outside [10, 100]"},
      {"an unknown choice", {{"STYLE", "wavy"}}, stock, "STYLE = 'wavy' is not one of [plain, ribbed]"},
      {"the stock's own value is checked too", {}, Settings(Settings::Map{{"T", 30}}),
       "T = 30 is outside [1, 20]"},
      {"the product's check sees the stock's thickness", {{"WIDTH", 12}}, Settings(Settings::Map{{"T", 12}}),
       "the tray is too narrow for its board"},
      {"the keys come before the finishes and the form", {{"WIDTH", 500}, {"wat", 1}}, stock,
       "tray item sets an unknown parameter \"wat\""},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(message_of(check_item(tray_item(each.params), each.stock, {})), each.answer) << each.what;
  }
  // Decal finishes are looked at before the values.
  EXPECT_EQ(message_of(check_item_for_stock(tray_item({{"WIDTH", 500}}, {decal("a", "x", document::FillFinish::Fill),
                                                                          decal("b", "x", document::FillFinish::Outline)}),
                                            stock))
                .substr(0, 20),
            "the decals in block ");
}

TEST(CheckItem, TheProductSeesTheOrderNumberAndTheStocksReadRecord) {
  // Collects the keys read through the settings that carry it. The stock is built with this
  // record, and the merged settings must carry the same one.
  auto read = std::make_shared<mark_base::ReadKeyRecord>();
  // The stock has an ORDER_NO of its own so the test can tell whether the item's order replaces
  // it.
  const Settings stock(Settings::Map{{"T", 6}, {"ORDER_NO", "stock's"}}, read);
  for (const std::string order : {"A-17", ""}) {
    JobItem item = tray_item({{"WIDTH", 30}});
    item.order = order;
    ASSERT_TRUE(check_item(item, stock, {{"SERIAL"}})) << order;
    // The downcast is valid because `tray_item` puts a `TrayProduct` into each item it makes.
    const auto& tray = static_cast<const TrayProduct&>(*item.product);
    // Must end the test on null, since the next statement dereferences the result.
    ASSERT_NE(tray.last_checked().find("ORDER_NO"), nullptr);
    EXPECT_EQ(*tray.last_checked().find("ORDER_NO"), SettingValue(order));  // empty for none, never the stock's
    EXPECT_EQ(*tray.last_checked().find("WIDTH"), SettingValue(30));
    // Compares with the very record given to the stock: a copy would collect the reads where the
    // stock's holder could not see them.
    EXPECT_EQ(tray.last_checked().read_keys(), read);
  }
  // The tray's check read WIDTH from the merged settings, and the note has to appear in the
  // stock's record.
  EXPECT_TRUE(read->contains("WIDTH"));  // what the check read is noted on the stock
  // The item's order went into the merged settings only. Had it been written to the stock, the
  // second pass would have left this value empty.
  EXPECT_FALSE(stock.values().at("ORDER_NO").text_if()->empty());
}

TEST(CheckItem, AFailingWholeFormIsPassedOn) {
  // The item form fails first; a product whose item form reads fine but whose
  // whole form fails is not possible with this tray, so the item-form path
  // stands for both.
  EXPECT_EQ(message_of(check_item_for_stock(tray_item({}, {}, true), Settings())), "tray: the form cannot be read");
}

// Every compiled-in product: an item at its defaults is accepted, or refused
// only because a check it reaches is not built yet (walled boxes stop at the
// assembly grids and the crown check until those land); a number past its
// range, a choice it does not offer and a retired key each give their
// sentence.
TEST(CheckItem, EveryCatalogProduct) {
  // `ranges` and `choices` count the forms that offered something to test. Without them the loops
  // below could pass having compared nothing.
  std::size_t products = 0, accepted = 0, ranges = 0, choices = 0;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      // Shared ownership lets the several items made below refer to the same product.
      std::shared_ptr<const product::Product> made = source->instantiate();
      const std::string id(made->id());
      ++products;
      auto form = made->item_settings_schema();
      ASSERT_TRUE(form.has_value()) << id << ": " << form.error().message;
      const JobItem plain = JobItem::create(made, Settings(), 1).value();
      const Status at_defaults = check_item_for_stock(plain, Settings());
      // A refusal is tolerated only with the code "not_built"; other errors at default values fail
      // the test.
      EXPECT_TRUE(at_defaults || at_defaults.error().code == "not_built") << id << ": " << message_of(at_defaults);
      if (at_defaults) ++accepted;

      for (const document::SettingEntry& entry : (*form)->entries) {
        // A maximum may be infinite, and infinity plus one is no value past the range, so such
        // entries are skipped. The first bounded number of each form is enough, hence the break.
        // With a maximum of 100 the item sets 101, and the sentence must quote both ends of the
        // range.
        if (const document::NumberSetting* number = entry.number(); number && std::isfinite(number->max)) {
          const double past = number->max + 1;
          ++ranges;
          JobItem item = JobItem::create(made, Settings(Settings::Map{{entry.key(), past}}), 1).value();
          // The numbers go through `format_display` so that they are spelled as in the check's
          // message, whatever the form's limits are.
          EXPECT_EQ(message_of(check_item_for_stock(item, Settings())),
                    entry.key() + " = " + format_display(past) + " is outside [" + format_display(number->min) +
                        ", " + format_display(number->max) + "]")
              << id;
          break;
        }
      }
      for (const document::SettingEntry& entry : (*form)->entries) {
        // One choice per form is tried, with a text assumed not to be among its options. The
        // expected list comes from the form itself, so changed options need no edit here.
        if (entry.choice()) {
          ++choices;
          JobItem item = JobItem::create(made, Settings(Settings::Map{{entry.key(), "no-such-choice"}}), 1).value();
          EXPECT_EQ(message_of(check_item_for_stock(item, Settings())),
                    entry.key() + " = 'no-such-choice' is not one of " + document::bracketed_list(entry.choice()->options))
              << id;
          break;
        }
      }
      for (const product::RetiredRecord& retired : made->retired_params()) {
        // A retired key the form no longer offers; a retired value of a live key is the repair's matter.
        const bool offered = std::any_of((*form)->entries.begin(), (*form)->entries.end(),
                                         [&](const document::SettingEntry& entry) { return entry.key() == retired.param; });
        // Both kinds would get a different answer: a key still offered is not unknown, and a
        // shared stock key is refused with its own sentence.
        if (offered || is_shared_stock_param(retired.param)) continue;
        JobItem item = JobItem::create(made, Settings(Settings::Map{{retired.param, retired.value}}), 1).value();
        EXPECT_EQ(message_of(check_item_for_stock(item, Settings())),
                  id + " item sets an unknown parameter \"" + retired.param + "\"");
      }
    }
  }
  EXPECT_GT(products, 0u);
  // Most products are whole: a check that stopped everything at not_built
  // would pass the loop above unnoticed.
  EXPECT_GE(accepted * 2, products) << accepted << " of " << products << " accepted";
  EXPECT_GT(ranges, 0u);
  EXPECT_GT(choices, 0u);
}

}  // namespace
}  // namespace kolvo::design
