/*
 * Finds the values of an item that nothing reads and moves them to the item's retained set, with a
 * finding for each. A key counts as known when the product's form declares it or a decal's payload
 * names it. The key and removal helpers also serve the trial repairs.
 */
#include "design/repair/unknown_params.h"

#include "design/item_check.h"
#include "design/repair/value_text.h"

namespace kolvo::design::repair {

std::set<std::string> product_param_keys(const product::Product& product) {
  std::set<std::string> keys;
  Result<std::shared_ptr<const document::SettingsSchema>> schema = product.item_settings_schema();
  // A failed form yields no keys, so callers then see every value as undeclared.
  if (!schema || !*schema) return keys;
  for (const document::SettingEntry& entry : (*schema)->entries) keys.insert(entry.key());
  return keys;
}

std::set<std::string> decal_read_names(const std::vector<document::Decal>& decals) {
  std::set<std::string> names;
  for (const document::Decal& decal : decals) {
    for (std::string& name : decal_placeholder_names(decal.payload)) names.insert(std::move(name));
  }
  return names;
}

document::ParamSet without_key(const document::ParamSet& set, std::string_view key) {
  document::ParamSet kept;
  for (const auto& [name, value] : set) {
    if (name != key) kept.insert_or_assign(name, value);
  }
  return kept;
}

void sweep_unknown_params(ItemRepairContext& context, const product::Product& product, document::ParamSet& values,
                          const std::set<std::string>& reads, std::string_view reason) {
  const std::set<std::string> keys = product_param_keys(product);
  // Keys are collected first, because the loop below replaces `values` while it works and would
  // invalidate an iteration over it.
  std::vector<std::string> unknown;
  for (const auto& [key, value] : values) {
    if (!keys.contains(key) && !reads.contains(key)) unknown.push_back(key);
  }
  for (const std::string& key : unknown) {
    const document::ParamValue* found = values.find(key);
    if (found == nullptr) continue;
    // Copied before the removal: `found` points into the set that the next line overwrites.
    const document::ParamValue removed = *found;
    values = without_key(values, key);
    retain(context.retained, key, removed);
    store::push_repair_issue(context.report, IssueKind::UNKNOWN_PARAM, context.position, key,
                             std::string(product.id()) + ": " + std::string(reason) + "; " +
                                 param_value_text(removed) + " kept aside");
  }
}

}  // namespace kolvo::design::repair
