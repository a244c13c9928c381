// A product and catalog for the repair tests: a product with an item form,
// renamed and retired parameters, a preset parameter, stock roles and a check
// that accepts or refuses on a predicate (counting its calls), served by a
// catalog of named packs with a pack filter.
#pragma once

#include <atomic>

#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/catalog.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "document/settings/settings_schema.h"
#include "design/store/repair_report.h"
#include "product/tests/stub_product.h"

namespace kolvo::design::store {
// Readable findings in test failures.
void PrintTo(const RepairIssue& issue, std::ostream* out);
}  // namespace kolvo::design::store

namespace kolvo::design::repair::testing {

struct FakeProductDef {
  std::string id = "box";
  std::vector<document::SettingEntry> form;  // the item form; also the whole form
  bool form_fails = false;
  std::vector<std::pair<std::string, std::string>> renamed;
  std::vector<product::RetiredRecord> retired;
  std::optional<std::string> preset;
  std::vector<std::string> roles;
  // The product's own check; none accepts everything. It may throw.
  std::function<Status(const mark_base::Settings&)> check;
  // Calls of check, shared by copies; the item pass checks items side by side.
  std::shared_ptr<std::atomic<long>> checks = std::make_shared<std::atomic<long>>(0);
};

class FakeProduct final : public product::test::StubProduct {
 public:
  explicit FakeProduct(FakeProductDef def)
      : StubProduct(def.id, {"misc", "Misc", std::nullopt, false}, def.roles), def_(std::move(def)) {}
  std::string_view id() const override { return def_.id; }
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override {
    return item_settings_schema();
  }
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override {
    if (def_.form_fails) return fail(def_.id + ": the form cannot be read");
    return std::make_shared<const document::SettingsSchema>(document::SettingsSchema{def_.form, {}});
  }
  Status check(const product::Settings& settings) const override {
    ++*def_.checks;
    return def_.check ? def_.check(settings) : ok();
  }
  std::optional<std::string> presets_param() const override { return def_.preset; }
  std::vector<std::pair<std::string, std::string>> renamed_params() const override { return def_.renamed; }
  std::vector<product::RetiredRecord> retired_params() const override { return def_.retired; }
  const FakeProductDef& def() const { return def_; }

 private:
  FakeProductDef def_;
};

struct FakePackDef {
  std::string id;
  std::string title;
  std::vector<FakeProductDef> products;
};

// A catalog of the packs in order; `renames` old id to new id; `index` the
// built-in pack index lines; `off` the pack ids the filter refuses.
Catalog fake_catalog(std::vector<FakePackDef> packs, std::map<std::string, std::string> renames = {},
                     std::map<std::string, std::string> index = {}, std::vector<std::string> off = {});

// A number entry of the item form, and a choice entry.
document::SettingEntry number_entry(std::string key, double default_value, double min, double max);
document::SettingEntry choice_entry(std::string key, std::vector<std::string> options, std::string default_value);

// A saved item of the product with the values.
document::CutListItem saved_item(std::string product, document::ParamSet params, std::int32_t quantity = 1);

// The saved values (of the stocks and the items, their retained sets
// included) that the opened design holds nowhere: not in a stock, a retained
// set, an item's values or a kept-aside item. Each as "key=value".
std::vector<std::string> lost_values(const document::Design& saved, const SessionDesign& opened);

}  // namespace kolvo::design::repair::testing
