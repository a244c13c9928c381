/*
 * Makes a product out of a definition that was read from text and answers every question about it
 * for given settings. from_entry builds one, and derived_ holds what a derived product adds: fixed
 * values, hidden parameters and a list of kept parts. Most answers are worked out by free
 * functions that receive the product itself, while scope supplies the evaluation scope with fixed
 * values and kept parts already applied. Cut pieces pass two gates, the product's checks before
 * they are made and the cut check afterwards, so both methods that return them must keep that
 * order.
 */
#include "product/defined_product.h"

#include <algorithm>
#include <utility>

#include "document/settings/product_scope.h"
#include "definition/read_definitions.h"
#include "product/assembled_item.h"
#include "product/assembly_numbers.h"
#include "product/builders/checks/assembly_steps.h"
#include "product/builders/geometry_refusal.h"
#include "product/builders/mates/item_mates.h"
#include "product/cut_piece_check.h"
#include "product/product_checks.h"
#include "product/printed_models.h"
#include "product/product_forms.h"
#include "product/readouts.h"

namespace kolvo::product {

using part::CutListEntry;
using part::FoldFrame;
using part::Frame3;
using part::TabSlotMate;
using part::Vec3;

namespace {

// A `set` table as settings: booleans become "true"/"false", numbers and texts
// stay as they are; the map orders by key and a later equal key wins.
Settings settings_from_values(const definition::NamedValues& values) {
  Settings settings;
  for (const auto& [key, scalar] : values) {
    if (const bool* flag = scalar.as_bool()) {
      settings.set(key, mark_base::SettingValue(std::string(*flag ? "true" : "false")));
    } else if (const double* number = scalar.as_num()) {
      settings.set(key, mark_base::SettingValue(*number));
    } else {
      // Read without a test: a value that is neither a boolean nor a number has to be a text.
      settings.set(key, mark_base::SettingValue(*scalar.as_text()));
    }
  }
  return settings;
}

// Returns a reference, so the empty list is static and outlives the call. A list that is found
// belongs to the definition and lives only as long as it does.
const std::vector<definition::Preset>& preset_list(const definition::Definition& definition) {
  static const std::vector<definition::Preset> none;
  // A pack's products hold their presets resolved, in the list form.
  const auto* list = std::get_if<definition::Presets::List>(&definition.presets.form);
  return list ? list->presets : none;
}

}  // namespace

Result<DefinedProduct> DefinedProduct::from_definition(definition::Definition definition) {
  // The id is required here because id() falls back to an empty view and could not report that it
  // is missing.
  if (!definition.id) return fail("a product has an id");
  // A missing category is looked up as an empty text, and a failed lookup fails the whole product.
  KOLVO_TRY(CatalogEntry shelf, find_shelf(definition.category.value_or(std::string())));
  return DefinedProduct(std::move(definition), std::move(shelf));
}

Result<DefinedProduct> DefinedProduct::from_entry(definition::ProductEntry entry) {
  // Keep the reader's resolution: a product naming a presets file holds the
  // presets of that file, not the file's name.
  entry.definition.presets = definition::Presets{definition::Presets::List{std::move(entry.resolved_presets)}};
  KOLVO_TRY(DefinedProduct product, from_definition(std::move(entry.definition)));
  // derived_ stays unset for a product that fixes, hides and drops nothing, so the other methods
  // can treat it as plain with a single test. A kept list that is present but empty still counts
  // as derived.
  if (entry.kept_parts || !entry.fixed_values.empty() || !entry.hidden_params.empty()) {
    product.derived_ =
        DerivedFrom{std::move(entry.fixed_values), std::move(entry.hidden_params), std::move(entry.kept_parts)};
  }
  return product;
}

Settings DefinedProduct::with_fixed_values(const Settings& settings) const {
  // Without fixed values the caller's settings come back as an unchanged copy, and no merge is
  // run.
  if (!derived_ || derived_->fixed_values.empty()) return settings;
  return mark_base::merge_settings(settings, settings_from_values(derived_->fixed_values));
}

Result<definition::EvalScope> DefinedProduct::scope(const Settings& settings) const {
  // product_scope is given a table of fixed values in either case; a plain product passes this
  // shared empty one.
  static const definition::NamedValues no_fixed_values;
  KOLVO_TRY(definition::EvalScope scope,
            document::product_scope(definition_, derived_ ? derived_->fixed_values : no_fixed_values, settings));
  // Kept parts are set after the scope is built, so anything that evaluates parts should get its
  // scope from here and not from product_scope directly.
  if (derived_) scope.set_kept_parts(derived_->kept_parts);
  return scope;
}

bool DefinedProduct::keeps_part(std::string_view part) const {
  // No list means every part is kept, while an empty list keeps none. With a list of "side" and
  // "base", "lid" is dropped.
  if (!derived_ || !derived_->kept_parts) return true;
  const std::vector<std::string>& kept = *derived_->kept_parts;
  return std::find(kept.begin(), kept.end(), part) != kept.end();
}

std::string_view DefinedProduct::id() const {
  return definition_.id ? std::string_view(*definition_.id) : std::string_view();
}

std::string DefinedProduct::title() const {
  if (definition_.title) return *definition_.title;
  return std::string(id());
}

std::string DefinedProduct::description() const { return definition_.description.value_or(std::string()); }

// The definition's own flag wins, even when it is false; the shelf's flag counts only when the
// definition says nothing.
bool DefinedProduct::publishable() const { return definition_.publishable.value_or(catalog_entry_.publishable); }

std::optional<Vec3> DefinedProduct::front() const {
  // A direction needs exactly three numbers. With two or four the product counts as having no
  // front, and no error is raised.
  if (!definition_.front || definition_.front->size() != 3) return std::nullopt;
  const std::vector<double>& f = *definition_.front;
  return Vec3{f[0], f[1], f[2]};
}

bool DefinedProduct::pictured_from_below() const { return definition_.pictured_from == "below"; }

std::vector<StockRole> DefinedProduct::stock_roles() const {
  std::vector<StockRole> roles;
  roles.reserve(definition_.stock_roles.size());
  for (const auto& [role, def] : definition_.stock_roles) roles.push_back(StockRole{role, def.label, def.parts});
  return roles;
}

namespace {

// An item with nothing to cut is not a cut list that happens to be empty: a
// job would take it silently and make nothing.
Status guard_pieces(const DefinedProduct& product, const std::vector<CutListEntry>& pieces) {
  // Tested before the pieces are judged, since a loop over an empty list would find nothing wrong
  // and pass.
  if (pieces.empty()) return fail(product.title() + " has no parts to cut from sheet stock.");
  return check_cut_pieces(pieces);
}

}  // namespace

// No piece leaves a product that its checks refuse or that cannot be cut as
// drawn: the checks' own sentence first, then the pieces' soundness.
// A step past the cut list (mates, numbers, tab marks) that fails inside the
// geometry library is worded for the maker too, without a part to name.
Result<std::vector<CutListEntry>> DefinedProduct::cut_pieces(const Settings& settings) const {
  // The checks run before any geometry is built, so settings the product refuses get the checks'
  // wording and not a geometry failure caused by the same values.
  KOLVO_TRY_STATUS(check(settings));
  Result<std::vector<CutListEntry>> pieces = product::cut_pieces(*this, settings, default_cut_piece_steps());
  if (!pieces) return fail(maker_geometry_refusal(definition_, settings, {}, pieces.error()));
  KOLVO_TRY_STATUS(guard_pieces(*this, *pieces));
  return pieces;
}

// Passes the same gates as cut_pieces. The marks are already on the pieces when guard_pieces runs,
// so they are judged along with the outlines and holes.
Result<std::vector<CutListEntry>> DefinedProduct::cut_pieces_with_tab_marks(const Settings& settings) const {
  KOLVO_TRY_STATUS(check(settings));
  Result<std::vector<CutListEntry>> pieces =
      product::cut_pieces_with_tab_marks(*this, settings, default_cut_piece_steps());
  if (!pieces) return fail(maker_geometry_refusal(definition_, settings, {}, pieces.error()));
  KOLVO_TRY_STATUS(guard_pieces(*this, *pieces));
  return pieces;
}

Result<std::shared_ptr<const SettingsSchema>> DefinedProduct::product_settings_schema() const {
  // The builder returns success and failure in one result type, so product_schema_ can be given
  // either. The schema is wrapped as a pointer to const, which lets holders share one object that
  // none of them can change through it.
  return *product_schema_.get([this]() -> SchemaResult {
    Result<SettingsSchema> schema = product::product_settings_schema(*this);
    if (!schema) return Result<std::shared_ptr<const SettingsSchema>>(fail(schema.error()));
    return Result<std::shared_ptr<const SettingsSchema>>(std::make_shared<const SettingsSchema>(std::move(*schema)));
  });
}

Result<std::shared_ptr<const SettingsSchema>> DefinedProduct::item_settings_schema() const {
  return *item_schema_.get([this]() -> SchemaResult {
    Result<SettingsSchema> schema = product::item_settings_schema(*this);
    if (!schema) return Result<std::shared_ptr<const SettingsSchema>>(fail(schema.error()));
    return Result<std::shared_ptr<const SettingsSchema>>(std::make_shared<const SettingsSchema>(std::move(*schema)));
  });
}

Status DefinedProduct::check(const Settings& settings) const { return check_product(*this, settings); }

Result<std::vector<std::string>> DefinedProduct::warnings(const Settings& settings) const {
  return product_warnings(*this, settings);
}

Result<std::vector<ReadoutRow>> DefinedProduct::readouts(const Settings& settings) const {
  return product_readouts(*this, settings);
}

Result<std::optional<InsideSize>> DefinedProduct::inside_size(const Settings& settings) const {
  return product_inside_size(*this, settings);
}

std::vector<PresetRecord> DefinedProduct::presets() const {
  std::vector<PresetRecord> records;
  // Conditions are copied along but not tested, so this list also holds presets that do not apply
  // to the current settings; preset() does the testing. Values go through settings_from_values, so
  // a true in the definition arrives as the text "true".
  for (const definition::Preset& preset : preset_list(definition_)) {
    records.push_back(PresetRecord{preset.id, preset.label, preset.when, settings_from_values(preset.set)});
  }
  return records;
}

Result<std::optional<PresetRecord>> DefinedProduct::preset(std::string_view preset_id,
                                                           const Settings& settings) const {
  // A condition reads the caller's settings alone; one that does not parse,
  // fails or gives no truth value only passes its preset over, so two presets
  // may share an id under different conditions.
  const document::NameLookup lookup = [&settings](std::string_view name) -> std::optional<definition::ExprValue> {
    // A name the settings lack is reported as absent, not as an empty value, and it is left to the
    // condition to fail or hold without it.
    const mark_base::SettingValue* value = settings.find(name);
    if (value == nullptr) return std::nullopt;
    return document::expr_value_of(*value);
  };
  // presets() returns fresh records that live until the loop ends, so the match can be moved out
  // without touching the definition.
  for (PresetRecord& record : presets()) {
    if (record.id != preset_id) continue;
    if (record.when) {
      // The first record whose id matches and whose condition holds wins, so order matters. Given
      // two presets "wide", the first needing a setting that is not met and the second without a
      // condition, the second is returned.
      Result<bool> holds = document::when_holds(*record.when, lookup);
      if (!holds.has_value() || !*holds) continue;
    }
    return std::optional<PresetRecord>(std::move(record));
  }
  // An unknown id is a success without a record, not a failure, so callers have to test the
  // optional as well as the result.
  return std::optional<PresetRecord>();
}

// Names the first parameter that offers presets. If that one is fixed or hidden, the answer is
// none and later parameters are not tried.
std::optional<std::string> DefinedProduct::presets_param() const {
  for (const auto& [name, param] : definition_.params) {
    if (!param.presets) continue;
    if (derived_ && (derived_->fixed_values.contains(name) ||
                     std::find(derived_->hidden_params.begin(), derived_->hidden_params.end(), name) !=
                         derived_->hidden_params.end())) {
      return std::nullopt;
    }
    return name;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> DefinedProduct::renamed_params() const {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [old_name, new_name] : definition_.renamed_params) pairs.emplace_back(old_name, new_name);
  return pairs;
}

std::vector<RetiredRecord> DefinedProduct::retired_params() const {
  std::vector<RetiredRecord> records;
  for (const definition::RetiredDef& def : definition_.retired) {
    records.push_back(
        RetiredRecord{def.param, def.value, def.becomes, def.note, def.params, settings_from_values(def.set)});
  }
  return records;
}

Result<std::vector<TabSlotMate>> DefinedProduct::tab_slot_mates(const Settings& settings) const {
  KOLVO_TRY(definition::EvalScope scope, this->scope(settings));
  return item_mates(scope);
}

bool DefinedProduct::is_built_upside_down(const Settings& settings) const {
  return built_upside_down(*this, settings);
}

// Uses the same steps as cut_pieces; with different ones the numbers could stop matching the
// pieces. The return type is a plain map, so a caller gets no error message from here.
std::map<std::string, std::int32_t> DefinedProduct::assembly_numbers(const Settings& settings) const {
  return assembly_number_map(*this, settings, default_cut_piece_steps());
}

Result<std::vector<std::shared_ptr<const PrintedModel>>> DefinedProduct::printed_models(
    const Settings& settings) const {
  return product_printed_models(*this, settings);
}

Result<FittingList> DefinedProduct::fitting(const Settings& settings) const {
  return product_fitting(*this, settings);
}

Result<std::optional<FoldFrame>> DefinedProduct::fold_frame(const Settings& settings) const {
  return product_fold_frame(*this, settings);
}

Result<Subassemblies> DefinedProduct::subassembly_plan(const Settings& settings) const {
  // The steps are evaluated in the product's own scope, so fixed values and kept parts count for
  // them as they do for mates.
  KOLVO_TRY(definition::EvalScope scope, this->scope(settings));
  const std::vector<definition::Step> steps = definition_.assembly;
  return evaluate_assembly_steps(steps, scope);
}

Result<std::optional<PlacedParts>> DefinedProduct::linked_assembly(const Settings& settings) const {
  return product_linked_assembly(*this, settings);
}

// The plain assembly is the decorated one with an empty decal list, so both go through
// product_assembly and a change there reaches both.
Result<std::optional<PlacedParts>> DefinedProduct::assembly(const Settings& settings) const {
  return assembly_with_decals(settings, {});
}

Result<std::optional<PlacedParts>> DefinedProduct::assembly_with_decals(
    const Settings& settings, const std::vector<std::shared_ptr<const Decal>>& decals) const {
  return product_assembly(*this, settings, decals);
}

Result<std::optional<Frame3>> DefinedProduct::stacking_frame(const Settings& settings) const {
  return product_stacking_frame(*this, settings);
}

// Callable only on an rvalue: the product is moved into the new object and should not be used
// afterwards. product() makes a clone instead and leaves this one intact.
std::unique_ptr<Product> DefinedProduct::into_product() && {
  return std::make_unique<DefinedProduct>(std::move(*this));
}

std::unique_ptr<Product> DefinedProduct::product() const { return std::make_unique<DefinedProduct>(clone()); }

}  // namespace kolvo::product
