/*
 * Checks one job item before it is built: its parameter names, the finishes its decals ask for,
 * and its values against the product's forms. There are two ways in. check_item needs the stock
 * and judges the merged settings, ending with the product's own check, while check_item_values
 * looks only at what the item itself gives. Both go through check_item_params, which also rejects
 * an item without a product, and each stops at the first failure.
 */
#include "design/item_check.h"

#include <algorithm>
#include <map>
#include <memory>

#include "document/settings/settings_validation.h"

namespace kolvo::design {
namespace {

// Plain ASCII ranges do not depend on the locale and accept any char value, whereas std::isalnum
// is undefined for negative ones.
bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

mark_base::Settings order_settings(const mark_base::Settings& stock, const mark_base::Settings& overrides, const std::string& order) {
  mark_base::Settings merged = mark_base::merge_settings(stock, overrides);
  // Set after the merge, so the item's order number holds even if the stock or the overrides carry
  // an ORDER_NO.
  merged.set("ORDER_NO", mark_base::SettingValue(order));
  return merged;
}

bool is_shared_stock_param(std::string_view key) {
  return std::find(std::begin(kSharedStockParams), std::end(kSharedStockParams), key) !=
         std::end(kSharedStockParams);
}

// Finds names in single braces, each listed once in order of first appearance: "{A}-{B}-{A}" gives
// A, B. Doubled braces are not placeholders, so "{{A}}" gives nothing.
std::vector<std::string> decal_placeholder_names(std::string_view payload) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < payload.size()) {
    // A brace right after another one belongs to a doubled pair and cannot start a name.
    if (payload[i] != '{' || (i > 0 && payload[i - 1] == '{')) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < payload.size() && is_name_char(payload[end])) ++end;
    // At least one name character is required, so "{}" is no placeholder, and neither is "{A B}",
    // where the scan stops at the blank.
    const bool closed = end > i + 1 && end < payload.size() && payload[end] == '}';
    if (!closed || (end + 1 < payload.size() && payload[end + 1] == '}')) {
      // Moves on by one character only, so a brace inside the rejected stretch can still open a
      // name: "{A {B}" gives B.
      ++i;
      continue;
    }
    std::string name(payload.substr(i + 1, end - i - 1));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    i = end + 1;
  }
  return names;
}

// Accepts a key that is in the product's item form, in extra, or named by a placeholder in one of
// the item's decals. Only names are judged here, not values.
Status check_item_params(const JobItem& item, const std::set<std::string>& extra) {
  // Every key is looked at for a shared stock key first, so that one is
  // reported even when another key would not be accepted.
  for (const auto& [key, value] : item.params.values()) {
    if (is_shared_stock_param(key)) {
      return fail("item sets \"" + key + "\", a shared stock parameter \u2014 a part is always cut from the board "
                  "it nests on; set " + key + " under the job's stock: instead");
    }
  }
  if (!item.product) return fail("the item has no product");
  KOLVO_TRY(std::shared_ptr<const document::SettingsSchema> schema, item.product->item_settings_schema());
  std::set<std::string, std::less<>> accepted(extra.begin(), extra.end());
  for (const document::SettingEntry& entry : schema->entries) accepted.insert(entry.key());
  for (const document::Decal& decal : item.decals) {
    // A decal reading "No {SERIAL}" lets the item set SERIAL even though the product's form does
    // not know it.
    for (std::string& name : decal_placeholder_names(decal.payload)) accepted.insert(std::move(name));
  }
  for (const auto& [key, value] : item.params.values()) {
    if (!accepted.contains(key)) {
      return fail(std::string(item.product->id()) + " item sets an unknown parameter \"" + key + "\"");
    }
  }
  return ok();
}

Status check_item(const JobItem& item, const mark_base::Settings& stock, const std::set<std::string>& extra) {
  // Has to come first: it refuses an item without a product, and the calls on item.product below
  // rely on that.
  KOLVO_TRY_STATUS(check_item_params(item, extra));
  // The first decal of a block that asks a finish fixes it for the block.
  std::map<std::string_view, document::FillFinish> block_finish;
  for (const document::Decal& decal : item.decals) {
    // Inherit asks for nothing, so such a decal neither fixes the finish of its block nor
    // conflicts with it.
    if (decal.fill_finish == document::FillFinish::Inherit) continue;
    // try_emplace leaves an existing entry alone, so later decals are compared with the first
    // finish asked. The keys are views of the decals' own block names, which outlive this map.
    auto [at, first] = block_finish.try_emplace(decal.block, decal.fill_finish);
    if (!first && at->second != decal.fill_finish) {
      return fail("the decals in block " + decal.block + " ask it both " + std::string(document::fill_finish_name(at->second)) +
                  " and " + std::string(document::fill_finish_name(decal.fill_finish)) +
                  "; give the block one finish, or put the decals in blocks of their own");
    }
  }
  const mark_base::Settings settings = order_settings(stock, item.params, item.order);
  // The merged settings also hold stock values and the order number, so they are validated against
  // the product's full form and not the item form used for the names.
  KOLVO_TRY(std::shared_ptr<const document::SettingsSchema> schema, item.product->product_settings_schema());
  KOLVO_TRY_STATUS(document::validate_settings(schema->entries, settings));
  return item.product->check(settings);
}

// The match is exact, so a lower-case "l" or an empty text is refused.
Status check_decal_fields(const document::Decal& decal) {
  constexpr std::string_view kLevels[] = {"L", "M", "Q", "H"};
  constexpr std::string_view kEncodings[] = {"compact", "verbatim"};
  if (std::find(std::begin(kLevels), std::end(kLevels), decal.qr_level) == std::end(kLevels))
    return fail("unknown decal qr_level: " + decal.qr_level + " (L, M, Q or H)");
  if (std::find(std::begin(kEncodings), std::end(kEncodings), decal.qr_encoding) == std::end(kEncodings))
    return fail("unknown decal qr_encoding: " + decal.qr_encoding + " (compact or verbatim)");
  return ok();
}

Status check_item_values(const JobItem& item) {
  if (!item.product) return fail("the item has no product");
  // A product that cannot give its form leaves the values to its build,
  // which refuses them in its own words.
  if (Result<std::shared_ptr<const document::SettingsSchema>> schema = item.product->item_settings_schema()) {
    // The size choice is the product's own key even where its form leaves it out.
    std::set<std::string> size_key;
    // presets_param may give no key; the set is then empty and only the form and the decals decide
    // which names are accepted.
    if (std::optional<std::string> key = item.product->presets_param()) size_key.insert(std::move(*key));
    // Names go before values, so an unknown key is reported ahead of a bad value under a known
    // one.
    KOLVO_TRY_STATUS(check_item_params(item, size_key));
    KOLVO_TRY_STATUS(document::check_given_settings((*schema)->entries, item.params));
  }
  return ok();
}

Status check_item_for_stock(const JobItem& item, const mark_base::Settings& stock) { return check_item(item, stock, {}); }

}  // namespace kolvo::design
