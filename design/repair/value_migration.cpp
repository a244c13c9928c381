// The values of a saved item caught up with its product as it is now: stock
// settings off the item, renamed parameters under their new keys, retired
// choices replaced by what they became, the preset parameter told to keep the
// saved sizes, every declared value repaired against its entry, and what
// nothing reads taken off.
#include <string_view>

#include "design/repair/item_steps.h"
#include "design/repair/unknown_params.h"
#include "design/repair/value_text.h"

namespace kolvo::design::repair {
namespace {

// The order in which stock settings leave an item (and join its retained set).
constexpr std::string_view kItemStockKeys[] = {"T",        "TOOL",        "JOINT_FIT", "FIT_LOOSE",
                                               "FIT_TIGHT", "TAB_RECESS", "MATERIAL",  "SCORE_EDGES",
                                               "MACHINING", "KERF",       "CURVE_TOL"};

void take_off_stock_keys(ItemRepairContext& context, document::ParamSet& values) {
  for (std::string_view key : kItemStockKeys) {
    const document::ParamValue* held = values.find(key);
    if (held == nullptr) continue;
    const document::ParamValue taken = *held;
    values = without_key(values, key);
    const document::ParamValue* job = context.stock.find(key);
    if (job == nullptr || value_tree_ne(*job, taken)) retain(context.retained, std::string(key), taken);
  }
}

void apply_renames(const product::Product& product, document::ParamSet& values) {
  for (const auto& [old_key, new_key] : product.renamed_params()) {
    const document::ParamValue* held = values.find(old_key);
    if (held == nullptr) continue;
    const document::ParamValue taken = *held;
    values = without_key(values, old_key);
    if (!values.contains(new_key)) values.insert_or_assign(new_key, taken);
  }
}

void apply_retired_choices(ItemRepairContext& context, const product::Product& product, document::ParamSet& values) {
  for (const product::RetiredRecord& record : product.retired_params()) {
    const document::ParamValue* held = values.find(record.param);
    if (held == nullptr || held->text_if() == nullptr || *held->text_if() != record.value) continue;
    retain(context.retained, record.param, *held);
    values.insert_or_assign(record.param, document::ParamValue(record.becomes));
    for (const std::string& key : record.params) {
      if (const document::ParamValue* reset = values.find(key)) {
        retain(context.retained, key, *reset);
        values = without_key(values, key);
      }
    }
    // The record's settings are a key-ordered map: keys it appends come in
    // key order.
    for (const auto& [key, value] : record.values.values()) values.insert_or_assign(key, value);
    store::push_repair_issue(context.report, IssueKind::INVALID_VALUE, context.position, record.param, record.note);
  }
}

void repair_declared_values(ItemRepairContext& context, const product::Product& product, document::ParamSet& values) {
  Result<std::shared_ptr<const document::SettingsSchema>> schema = product.item_settings_schema();
  if (!schema || !*schema) return;
  std::vector<std::string> keys;
  for (const auto& [key, value] : values) keys.push_back(key);
  for (const std::string& key : keys) {
    const document::SettingEntry* entry = nullptr;
    for (const document::SettingEntry& each : (*schema)->entries) {
      if (each.key() == key) {
        entry = &each;
        break;
      }
    }
    if (entry != nullptr) repair_value_in_place(*entry, values, context.retained, context.report, context.position);
  }
}

}  // namespace

void migrate_item_values(ItemRepairContext& context, const product::Product& product, const document::CutListItem& saved,
                         document::ParamSet& values) {
  take_off_stock_keys(context, values);
  apply_renames(product, values);
  apply_retired_choices(context, product, values);
  if (std::optional<std::string> preset = product.presets_param(); preset && !values.contains(*preset)) {
    values.insert_or_assign(*preset, document::ParamValue("custom"));
  }
  repair_declared_values(context, product, values);
  sweep_unknown_params(context, product, values, decal_read_names(saved.decals), "no such parameter");
}

}  // namespace kolvo::design::repair
