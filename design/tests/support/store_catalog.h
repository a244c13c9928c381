// Products and a catalog for the store's tests: a product that reports an id,
// a settings form and a preset parameter and builds nothing, so that a save
// can tell which of an item's values are files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/catalog.h"
#include "product/product.h"
#include "product/tests/stub_product.h"

namespace kolvo::design::store::testing {

class SchemaProduct final : public product::test::StubProduct {
 public:
  // No entries: the settings form fails (as a product without one does).
  SchemaProduct(std::string id, std::optional<std::vector<document::SettingEntry>> entries,
                std::optional<std::string> preset = std::nullopt)
      : StubProduct(std::move(id), {"misc", "Misc", std::nullopt, false}),
        entries_(std::move(entries)),
        preset_(std::move(preset)) {}
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override {
    if (!entries_) return fail("a stub builds nothing", "not_built");
    return std::make_shared<const product::SettingsSchema>(product::SettingsSchema{*entries_, {}});
  }
  std::optional<std::string> presets_param() const override { return preset_; }

 private:
  std::optional<std::vector<document::SettingEntry>> entries_;
  std::optional<std::string> preset_;
};

// A catalog whose one pack ships these products (each made afresh on request).
Catalog catalog_of(std::vector<std::shared_ptr<const SchemaProduct>> products);

// A Text entry with that widget ("file" or "text").
document::SettingEntry text_entry(std::string key, std::string widget, std::string default_value = "");

}  // namespace kolvo::design::store::testing
