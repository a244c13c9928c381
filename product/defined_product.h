// One product of a pack: its definition as read and the shelf it is offered
// on. Nothing is evaluated up front; every operation works from the
// definition. The only implementation of Product and ProductSource.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/once_cell.h"
#include "product/catalog_entry.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"
#include "product/pack.h"
#include "product/product.h"

namespace kolvo::definition {
struct ProductEntry;
}  // namespace kolvo::definition

namespace kolvo::product {

struct DerivedFrom {
  definition::NamedValues fixed_values;               // parameter values the product fixes
  std::vector<std::string> hidden_params;  // base parameters it does not show
  std::optional<std::vector<std::string>> kept_parts;  // base parts it is made of
  friend bool operator==(const DerivedFrom&, const DerivedFrom&) = default;
};

class DefinedProduct final : public Product, public ProductSource {
 public:
  // "a product has an id" without an id; "no shelf {category}" when no shelf
  // matches the category (an absent category counts as the empty text).
  static Result<DefinedProduct> from_definition(definition::Definition definition);
  // From a pack reader's entry: resolved presets become the definition's, and a
  // derived product keeps what it fixes.
  static Result<DefinedProduct> from_entry(definition::ProductEntry entry);

  DefinedProduct clone() const { return *this; }

  const definition::Definition& definition() const { return definition_; }
  const std::optional<DerivedFrom>& derived() const { return derived_; }

  // The settings with a derived product's fixed values written over them;
  // shares the settings' read-key record.
  Settings with_fixed_values(const Settings& settings) const;
  // The scope every operation starts from: the settings as given (callers merge
  // identity defaults where needed) plus a derived product's fixed values.
  // Records the keys read; must not outlive this product's definition.
  Result<definition::EvalScope> scope(const Settings& settings) const;
  // Every part of a base product; only the kept base parts of a derived one.
  bool keeps_part(std::string_view part) const;

  // Product
  std::string_view id() const override;
  std::string title() const override;
  std::string description() const override;
  CatalogEntry catalog_entry() const override { return catalog_entry_.clone(); }
  bool publishable() const override;
  std::optional<part::Vec3> front() const override;
  bool pictured_from_below() const override;
  std::vector<std::string> related() const override { return definition_.related; }
  std::vector<StockRole> stock_roles() const override;
  bool fills_offcuts() const override { return definition_.fills_offcuts; }
  Result<std::vector<part::CutListEntry>> cut_pieces(const Settings& settings) const override;
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const Settings& settings) const override;
  Result<std::shared_ptr<const SettingsSchema>> product_settings_schema() const override;
  Result<std::shared_ptr<const SettingsSchema>> item_settings_schema() const override;
  Status check(const Settings& settings) const override;
  Result<std::vector<std::string>> warnings(const Settings& settings) const override;
  Result<std::vector<ReadoutRow>> readouts(const Settings& settings) const override;
  Result<std::optional<InsideSize>> inside_size(const Settings& settings) const override;
  std::vector<PresetRecord> presets() const override;
  Result<std::optional<PresetRecord>> preset(std::string_view preset_id, const Settings& settings) const override;
  std::optional<std::string> presets_param() const override;
  std::vector<std::pair<std::string, std::string>> renamed_params() const override;
  std::vector<RetiredRecord> retired_params() const override;
  Result<std::vector<part::TabSlotMate>> tab_slot_mates(const Settings& settings) const override;
  bool is_built_upside_down(const Settings& settings) const override;
  std::map<std::string, std::int32_t> assembly_numbers(const Settings& settings) const override;
  Result<std::vector<std::shared_ptr<const PrintedModel>>> printed_models(const Settings& settings) const override;
  Result<FittingList> fitting(const Settings& settings) const override;
  bool fitting_is_trivial() const override { return definition_.fitting.trivial; }
  Result<std::optional<part::FoldFrame>> fold_frame(const Settings& settings) const override;
  Result<Subassemblies> subassembly_plan(const Settings& settings) const override;
  Result<std::optional<PlacedParts>> linked_assembly(const Settings& settings) const override;
  Result<std::optional<PlacedParts>> assembly(const Settings& settings) const override;
  Result<std::optional<PlacedParts>> assembly_with_decals(
      const Settings& settings, const std::vector<std::shared_ptr<const Decal>>& decals) const override;
  Result<std::optional<part::Frame3>> stacking_frame(const Settings& settings) const override;

  // ProductSource
  std::unique_ptr<Product> into_product() && override;
  std::unique_ptr<Product> product() const override;
  std::unique_ptr<Product> instantiate() const override { return product(); }

 private:
  DefinedProduct(definition::Definition definition, CatalogEntry catalog_entry)
      : definition_(std::move(definition)), catalog_entry_(std::move(catalog_entry)) {}

  definition::Definition definition_;
  CatalogEntry catalog_entry_;
  std::optional<DerivedFrom> derived_;
  // Made once, on first use: every design answer asks for each item's form.
  using SchemaResult = std::optional<Result<std::shared_ptr<const SettingsSchema>>>;
  geometry::OnceCell<SchemaResult> product_schema_;
  geometry::OnceCell<SchemaResult> item_schema_;
};

}  // namespace kolvo::product
