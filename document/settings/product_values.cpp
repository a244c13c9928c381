/*
 * Builds one store of named values by writing sources over each other in a fixed order, then
 * derives the cut parameters from the finished store. Most writes replace what an earlier source
 * left, so the order of the blocks in product_values is what decides precedence. The preset is
 * chosen last because its selector and its condition read the store with the given and fixed
 * values already in it. Texts that read as numbers are mostly turned into numbers on the way in,
 * and the preset lookup turns such a number back into text to compare ids.
 */
#include "document/settings/product_values.h"

#include <map>
#include <optional>

#include "base/float_text.h"
#include "document/settings/decoration_settings.h"
#include "document/settings/param_settings.h"
#include "document/settings/settings_schema.h"
#include "document/settings/stock_settings.h"
#include "definition/expr/decimal_text.h"

namespace kolvo::document {

namespace {

using definition::Definition;
using definition::ParamDef;
using definition::Preset;

// Stores by name; the map orders by name, as the scope's values are kept.
using Store = std::map<std::string, ExprValue, std::less<>>;

const std::vector<Preset>& preset_list(const Definition& definition) {
  // Static because the function returns a reference, which must still be valid when the presets
  // are not in list form.
  static const std::vector<Preset> none;
  // Products of a pack hold their presets resolved into the list form.
  const auto* list = std::get_if<definition::Presets::List>(&definition.presets.form);
  return list ? list->presets : none;
}

// "12" becomes the number 12, while "oak" stays text.
ExprValue text_or_number(const std::string& text) {
  if (std::optional<double> number = definition::text_to_number(text)) return ExprValue::num(*number);
  return ExprValue::text(text);
}

// The default of one parameter, or nothing when it declares none.
std::optional<ExprValue> param_default(const Definition& definition, const std::string& name, const ParamDef& param) {
  // Tested before the other forms, so a preset choice takes this path whatever else it declares.
  // With presets "small" and "large" and no declared default the result is "small"; with no
  // presets at all it is "custom".
  if (param.presets) {
    const std::vector<Preset>& presets = preset_list(definition);
    return text_or_number(param_default_text(param, presets.empty() ? "" : presets.front().id, !presets.empty()));
  }
  if (param.number) return ExprValue::num(param.number->default_value);
  if (param.count) return ExprValue::num(param.count->default_value);
  if (param.text) return ExprValue::text(*param.text);
  if (param.int_list) {
    ExprValue::List list;
    for (std::int32_t element : param.int_list->default_value) list.push_back(ExprValue::num(element));
    return ExprValue::list(std::move(list));
  }
  if (param.string_list) {
    ExprValue::List list;
    for (const std::string& element : param.string_list->default_value) list.push_back(ExprValue::text(element));
    return ExprValue::list(std::move(list));
  }
  // A text list's declared default too, so that a product reading it without
  // settings that give it finds its list rather than no value.
  if (param.text_list) {
    ExprValue::List list;
    for (const std::string& element : *param.text_list) list.push_back(ExprValue::text(element));
    return ExprValue::list(std::move(list));
  }
  // A core parameter's default lives in its settings entry, so the entry is built only to read it.
  // A build failure is swallowed here and the parameter simply gets no default.
  if (param.core) {
    Result<SettingEntry> entry = param_setting(name, param);
    if (!entry) return std::nullopt;
    return expr_value_of(setting_default_value(*entry));
  }
  if (param.default_value) return scalar_value(*param.default_value);
  return std::nullopt;
}

void store_entry_defaults(Store& values, const std::vector<SettingEntry>& entries) {
  for (const SettingEntry& entry : entries) {
    values.insert_or_assign(entry.def.key, expr_value_of(setting_default_value(entry)));
  }
}

// The first preset whose id is the preset parameter's value and whose
// condition holds; a condition that cannot be evaluated does not hold.
const Preset* chosen_preset(const Definition& definition, const Store& values) {
  // The selector is the first parameter, in the definition's order, that is marked as a preset
  // choice; any further ones play no part in choosing.
  const std::string* selector = nullptr;
  for (const auto& [name, param] : definition.params) {
    if (param.presets) {
      selector = &name;
      break;
    }
  }
  if (selector == nullptr) return nullptr;
  auto current = values.find(*selector);
  if (current == values.end()) return nullptr;
  std::string id;
  if (current->second.is_text()) {
    id = current->second.as_text();
  } else if (current->second.is_num()) {
    // An id such as "12" was stored as the number 12 by text_or_number, so it is written back as
    // "12" before comparing. A truth value or a list selects nothing.
    id = format_display(current->second.as_num());
  } else {
    return nullptr;
  }
  // Holds the store by reference, so conditions see the defaults, given and fixed values, but none
  // of the values the preset itself is about to set.
  const NameLookup lookup = [&values](std::string_view name) -> std::optional<ExprValue> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
  for (const Preset& preset : preset_list(definition)) {
    // Several presets may share an id and differ in their condition. One whose condition is false
    // or fails is passed over and the search goes on to the next with that id.
    if (preset.id != id) continue;
    if (!preset.when) return &preset;
    Result<bool> holds = when_holds(*preset.when, lookup);
    if (holds && *holds) return &preset;
  }
  return nullptr;
}

}  // namespace

ExprValue scalar_value(const definition::Scalar& value) { return param_default_value(value); }

Result<ProductValues> product_values(const Definition& definition, const definition::NamedValues& fixed_values,
                                     const GivenValues& given) {
  // From here on each block may overwrite the ones before it; moving a block changes which source
  // wins.
  Store values;
  const mark_base::Settings& defaults = stock_default_settings();
  for (const std::string& key : definition.stock) {
    if (const mark_base::SettingValue* value = defaults.find(key)) values.insert_or_assign(key, expr_value_of(*value));
  }
  // TOOL gets its default even when the product's stock keys leave it out, but a value the stock
  // loop stored is kept.
  if (const mark_base::SettingValue* tool = defaults.find("TOOL"); tool != nullptr && !values.contains("TOOL")) {
    values.insert_or_assign("TOOL", expr_value_of(*tool));
  }
  const std::string* maker_mark = definition.identity_defaults.find("MAKER_MARK");
  values.insert_or_assign("MAKER_MARK", ExprValue::text(maker_mark ? *maker_mark : "yes"));
  values.insert_or_assign("MAKER_URL", ExprValue::text(""));

  for (const definition::DecorationDef& decoration : definition.decorations) {
    KOLVO_TRY(std::vector<SettingEntry> entries, decoration_settings(decoration));
    store_entry_defaults(values, entries);
    // Written after the entry defaults, so the decoration's declared style replaces any default
    // stored under the same key.
    values.insert_or_assign(decoration.prefix + "DECOR", ExprValue::text(decoration.style));
  }
  KOLVO_TRY(std::vector<SettingEntry> vent_entries, vent_settings(definition.vents));
  store_entry_defaults(values, vent_entries);
  // These come after the stock schema and the decoration and vent defaults, so the product's own
  // number wins over all three.
  for (const auto& [key, number] : definition.stock_defaults) values.insert_or_assign(key, ExprValue::num(number));

  for (const auto& [name, param] : definition.params) {
    // A parameter without a default writes nothing, so a value already stored under its name
    // stays.
    if (std::optional<ExprValue> value = param_default(definition, name, param)) {
      values.insert_or_assign(name, std::move(*value));
    }
  }
  for (const auto& [name, value] : given) {
    const ParamDef* param = definition.params.find(name);
    // Only a parameter declared as text keeps digits as text: given "12", it holds the text "12",
    // while any other name, role-scoped ones included, holds the number 12.
    const bool free_text = param != nullptr && param->text.has_value();
    if (!free_text && value.is_text()) {
      values.insert_or_assign(name, text_or_number(value.as_text()));
    } else {
      values.insert_or_assign(name, value);
    }
  }
  // Must precede the preset choice, so that a derived product which fixes the selector also fixes
  // which preset applies.
  for (const auto& [name, scalar] : fixed_values) values.insert_or_assign(name, scalar_value(scalar));

  if (const Preset* preset = chosen_preset(definition, values)) {
    for (const auto& [name, scalar] : preset->set) {
      // The preset is applied last but still yields to fixed values. If the product fixes W at 80
      // and the preset sets W to 100 and H to 40, W stays 80 and H becomes 40.
      if (fixed_values.contains(name)) continue;
      values.insert_or_assign(name, scalar_value(scalar));
    }
  }

  ValueMap ordered;
  for (auto& [name, value] : values) ordered.insert_or_assign(name, std::move(value));
  // The cut parameters are read from the finished store, preset included, and before ordered is
  // moved into the result.
  KOLVO_TRY(definition::CutParams cut, definition::CutParams::from_settings(definition::copy_stock_setting_values(ordered)));
  return ProductValues{std::move(ordered), cut};
}

}  // namespace kolvo::document
