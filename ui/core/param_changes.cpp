#include "ui/core/param_changes.h"

#include <algorithm>
#include <string>
#include <variant>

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

namespace {

// A value the item's current preset holds, edited on a form whose selector
// offers "custom": the form shows such a value only under "custom", so the
// edit takes the selector there, and with it the preset's other values the
// item does not hold itself (they would fall back to their defaults).
void leave_the_preset(std::span<const client::SizePresetView> presets,
                      std::span<const client::FormFieldSpec> fields, const ordered_json& item_params,
                      const std::string& edited, ordered_json& changes) {
  const auto offers = [](const client::ChoiceKind& choice, std::string_view value) {
    return std::ranges::any_of(choice.options, [&](const client::ChoiceOption& o) { return o.value == value; });
  };
  for (const client::FormFieldSpec& field : fields) {
    const auto* choice = std::get_if<client::ChoiceKind>(&field.kind);
    if (choice == nullptr || field.key == edited || !offers(*choice, "custom")) continue;
    // The selector names its presets by their ids, or by a value each
    // preset holds for it.
    const bool by_id = std::ranges::any_of(presets, [&](const client::SizePresetView& p) { return offers(*choice, p.id); });
    const bool by_value = presets_distinct_on(presets, fields, field.key);
    if (!by_id && !by_value) continue;
    const std::optional<ordered_json> chosen = member(item_params, field.key);
    if (!chosen) continue;
    for (const client::SizePresetView& preset : presets) {
      const bool picked = by_value ? values_match(member(preset.params, field.key), *chosen)
                                   : json_value_text(*chosen) == preset.id;
      if (!picked || !member(preset.params, edited)) continue;
      changes[field.key] = "custom";
      for (const auto& [name, preset_value] : preset.params.items()) {
        if (name == field.key || name == edited || member(item_params, name)) continue;
        changes[name] = preset_value;
      }
      return;
    }
  }
}

}  // namespace

ordered_json item_param_changes(std::span<const client::SizePresetView> presets,
                                std::span<const client::FormFieldSpec> fields, const ordered_json& item_params,
                                std::string_view key, const ordered_json& value) {
  const std::string edited(key);
  ordered_json changes = ordered_json::object();
  changes[edited] = value;
  if (!presets_distinct_on(presets, fields, key)) {
    leave_the_preset(presets, fields, item_params, edited, changes);
    return changes;
  }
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
