// A product's settings forms: every entry in form order (parameters, vents and
// decorations, stock keys, named standard parameter sets) with its hidden
// keys, and the item's form, which leaves board and machining keys to the
// stock. Each call builds a fresh schema.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "document/settings/settings_schema.h"

namespace kolvo::product {

class DefinedProduct;

// The nine maker's-mark entries, group "Production"; the name and address
// defaults are what the marks engrave when the maker gives none.
Result<std::vector<document::SettingEntry>> maker_mark_entries();

// The number entry with a new default, everything else kept; the range is
// checked again ("{key}: min ({min}) > max ({max})",
// "{key}: default {d} outside [{min}, {max}]") and a counting entry's default must be whole
// ("{key}: a count's default {d} is not whole").
Result<document::SettingEntry> number_setting_with_default(const document::SettingEntry& entry, double default_value);

// The entry of a stock key as this product offers it: the standard schema's
// first entry of that key ("no stock key {key}" without one), a number entry
// with the product's `stock_defaults` value as its default.
Result<document::SettingEntry> stock_entry_with_product_default(const document::SettingsSchema& standard,
                                                              const DefinedProduct& product, std::string_view key);

// The condition under which a parameter that presets fix is offered: none
// when the product has no presets parameter or no preset sets the parameter.
std::optional<std::string> preset_condition(const DefinedProduct& product, std::string_view param);

// The product's whole form. Fails with the first entry builder's message,
// "no stock key {key}" or "no parameter set {name}".
Result<document::SettingsSchema> product_settings_schema(const DefinedProduct& product);

// The board and machining keys that belong to the stock, not to an item.
inline constexpr std::string_view kStockOnlyKeys[] = {"T",         "TOOL",      "KERF",      "MATERIAL",
                                                      "JOINT_FIT", "FIT_LOOSE", "FIT_TIGHT", "MACHINING",
                                                      "CURVE_TOL", "TAB_RECESS", "SCORE_EDGES"};

// The product's form without the stock-only keys, in entries and hidden keys.
Result<document::SettingsSchema> item_settings_schema(const DefinedProduct& product);

}  // namespace kolvo::product
