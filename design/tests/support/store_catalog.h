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

namespace kolvo::design::store::testing {

class SchemaProduct final : public product::Product {
 public:
  // No entries: the settings form fails (as a product without one does).
  SchemaProduct(std::string id, std::optional<std::vector<SettingEntry>> entries,
                std::optional<std::string> preset = std::nullopt)
      : id_(std::move(id)), entries_(std::move(entries)), preset_(std::move(preset)) {}
  std::string_view id() const override { return id_; }
  std::string title() const override { return id_; }
  std::string description() const override { return {}; }
  product::CatalogEntry catalog_entry() const override { return {"misc", "Misc", std::nullopt, false}; }
  bool publishable() const override { return false; }
  std::optional<product::Vec3> front() const override { return std::nullopt; }
  bool pictured_from_below() const override { return false; }
  std::vector<std::string> related() const override { return {}; }
  std::vector<product::StockRole> stock_roles() const override { return {}; }
  bool fills_offcuts() const override { return false; }
  Result<std::vector<product::CutListEntry>> cut_pieces(const product::Settings&) const override { return none(); }
  Result<std::vector<product::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    return none();
  }
  Result<std::shared_ptr<const product::SettingsSchema>> product_settings_schema() const override {
    if (!entries_) return none();
    return std::make_shared<const product::SettingsSchema>(product::SettingsSchema{*entries_, {}});
  }
  Result<std::shared_ptr<const product::SettingsSchema>> item_settings_schema() const override { return none(); }
  Status check(const product::Settings&) const override { return none(); }
  Result<std::vector<std::string>> warnings(const product::Settings&) const override { return none(); }
  Result<std::vector<product::ReadoutRow>> readouts(const product::Settings&) const override { return none(); }
  Result<std::optional<product::InsideSize>> inside_size(const product::Settings&) const override { return none(); }
  std::vector<product::PresetRecord> presets() const override { return {}; }
  Result<std::optional<product::PresetRecord>> preset(std::string_view, const product::Settings&) const override {
    return none();
  }
  std::optional<std::string> presets_param() const override { return preset_; }
  std::vector<std::pair<std::string, std::string>> renamed_params() const override { return {}; }
  std::vector<product::RetiredRecord> retired_params() const override { return {}; }
  Result<std::vector<product::TabSlotMate>> tab_slot_mates(const product::Settings&) const override { return none(); }
  bool is_built_upside_down(const product::Settings&) const override { return false; }
  std::map<std::string, std::int32_t> assembly_numbers(const product::Settings&) const override { return {}; }
  Result<std::vector<std::shared_ptr<const product::PrintedModel>>> printed_models(
      const product::Settings&) const override {
    return none();
  }
  Result<product::FittingList> fitting(const product::Settings&) const override { return none(); }
  bool fitting_is_trivial() const override { return true; }
  Result<std::optional<product::FoldFrame>> fold_frame(const product::Settings&) const override { return none(); }
  Result<product::Subassemblies> subassembly_plan(const product::Settings&) const override { return none(); }
  Result<std::optional<product::PlacedParts>> linked_assembly(const product::Settings&) const override {
    return none();
  }
  Result<std::optional<product::PlacedParts>> assembly(const product::Settings&) const override { return none(); }
  Result<std::optional<product::PlacedParts>> assembly_with_decals(
      const product::Settings&, const std::vector<std::shared_ptr<const product::Decal>>&) const override {
    return none();
  }
  Result<std::optional<product::Frame3>> stacking_frame(const product::Settings&) const override { return none(); }

 private:
  static Unexpected<Error> none() { return fail("a stub builds nothing", "not_built"); }
  std::string id_;
  std::optional<std::vector<SettingEntry>> entries_;
  std::optional<std::string> preset_;
};

// A catalog whose one pack ships these products (each made afresh on request).
Catalog catalog_of(std::vector<std::shared_ptr<const SchemaProduct>> products);

// A Text entry with that widget ("file" or "text").
SettingEntry text_entry(std::string key, std::string widget, std::string default_value = "");

}  // namespace kolvo::design::store::testing
