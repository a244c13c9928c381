#include "ui/core/param_changes.h"

#include <string>

#include "ui/core/card_choices.h"

namespace kolvo::ui {

using nlohmann::ordered_json;

bool values_match(const std::optional<ordered_json>& a, const ordered_json& b) {
  return a && json_value_text(*a) == json_value_text(b);
}

namespace {

std::optional<ordered_json> member(const ordered_json& object, const std::string& key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  return *found;
}

}  // namespace

ordered_json item_param_changes(std::span<const client::SizePresetView> presets,
                                std::span<const client::FormFieldSpec> fields, const ordered_json& item_params,
                                std::string_view key, const ordered_json& value) {
  const std::string edited(key);
  ordered_json changes = ordered_json::object();
  changes[edited] = value;
  if (!presets_distinct_on(presets, fields, key)) return changes;
  for (const client::SizePresetView& preset : presets) {
    if (!values_match(member(preset.params, edited), value)) continue;
    for (const auto& [name, preset_value] : preset.params.items()) {
      if (name == edited) continue;
      const std::optional<ordered_json> current = member(item_params, name);
      bool take = !current.has_value();
      // A value some preset uses was the preset's; any other the user chose.
      for (const client::SizePresetView& other : presets) {
        if (take) break;
        take = values_match(member(other.params, name), *current);
      }
      if (take) changes[name] = preset_value;
    }
  }
  return changes;
}

}  // namespace kolvo::ui
