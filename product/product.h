// The interface through which the system asks anything of a product: catalog
// texts and flags, settings forms, pieces to cut, checks, readouts, assembly
// and guide data. A Product is immutable and caches nothing; operations taking
// settings evaluate the definition anew, and any number of threads may call
// one at once. Results are owned by the caller. An operation whose machinery
// the program lacks fails with "internal error: …" (code "not_built").
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/decal.h"
#include "document/settings/settings_schema.h"
#include "mark_base/settings.h"
#include "product/catalog_entry.h"
#include "product/item_pieces.h"
#include "product/product_records.h"
#include "part/tab_slot_mate.h"

namespace kolvo::part {
struct PlacedPart;
}  // namespace kolvo::part

namespace kolvo::product {

// Records of the layers above (a placed 3-D part, a printed-part model) come
// behind shared handles so this interface does not depend on them.
using SettingsSchema = document::SettingsSchema;
using Decal = document::Decal;
struct PrintedModel;

using Settings = mark_base::Settings;
using PlacedParts = std::vector<std::shared_ptr<const part::PlacedPart>>;

class Product {
 public:
  virtual ~Product() = default;

  // Catalog identity, texts and flags.
  virtual std::string_view id() const = 0;
  virtual std::string title() const = 0;
  virtual std::string description() const = 0;
  virtual CatalogEntry catalog_entry() const = 0;
  virtual bool publishable() const = 0;
  virtual std::optional<part::Vec3> front() const = 0;
  virtual bool pictured_from_below() const = 0;
  virtual std::vector<std::string> related() const = 0;
  virtual std::vector<StockRole> stock_roles() const = 0;
  virtual bool fills_offcuts() const = 0;

  // The pieces to cut for one item, without and with the joints' tab marks.
  virtual Result<std::vector<part::CutListEntry>> cut_pieces(const Settings& settings) const = 0;
  virtual Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const Settings& settings) const = 0;

  // Settings forms; the item form leaves out the board and machining keys.
  virtual Result<std::shared_ptr<const SettingsSchema>> product_settings_schema() const = 0;
  virtual Result<std::shared_ptr<const SettingsSchema>> item_settings_schema() const = 0;

  // Checks, warnings, readouts. `check` passes or gives the first failure text.
  virtual Status check(const Settings& settings) const = 0;
  virtual Result<std::vector<std::string>> warnings(const Settings& settings) const = 0;
  virtual Result<std::vector<ReadoutRow>> readouts(const Settings& settings) const = 0;

  // Inside size, presets, renamed and retired parameters.
  virtual Result<std::optional<InsideSize>> inside_size(const Settings& settings) const = 0;
  virtual std::vector<PresetRecord> presets() const = 0;
  virtual Result<std::optional<PresetRecord>> preset(std::string_view preset_id, const Settings& settings) const = 0;
  virtual std::optional<std::string> presets_param() const = 0;
  virtual std::vector<std::pair<std::string, std::string>> renamed_params() const = 0;
  virtual std::vector<RetiredRecord> retired_params() const = 0;

  // Mates, upside-down build, assembly numbers (empty on any failure), printed models.
  virtual Result<std::vector<part::TabSlotMate>> tab_slot_mates(const Settings& settings) const = 0;
  virtual bool is_built_upside_down(const Settings& settings) const = 0;
  virtual std::map<std::string, std::int32_t> assembly_numbers(const Settings& settings) const = 0;
  virtual Result<std::vector<std::shared_ptr<const PrintedModel>>> printed_models(const Settings& settings) const = 0;

  // Fitting texts, fold frame, sub-assemblies, linked copies, assembly, stacking.
  virtual Result<FittingList> fitting(const Settings& settings) const = 0;
  virtual bool fitting_is_trivial() const = 0;
  virtual Result<std::optional<part::FoldFrame>> fold_frame(const Settings& settings) const = 0;
  virtual Result<Subassemblies> subassembly_plan(const Settings& settings) const = 0;
  virtual Result<std::optional<PlacedParts>> linked_assembly(const Settings& settings) const = 0;
  virtual Result<std::optional<PlacedParts>> assembly(const Settings& settings) const = 0;
  virtual Result<std::optional<PlacedParts>> assembly_with_decals(
      const Settings& settings, const std::vector<std::shared_ptr<const Decal>>& decals) const = 0;
  virtual Result<std::optional<part::Frame3>> stacking_frame(const Settings& settings) const = 0;
};

}  // namespace kolvo::product
