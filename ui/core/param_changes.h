// What one edited item parameter sends: the edited member, and when the
// parameter picks a size preset, that preset's other values too, except those
// the user set to a value no preset uses. Pure work on copies.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/calls_catalog.h"
#include "client/forms/form_schema.h"

namespace kolvo::ui {

// False for no `a`; else by json_value_text: "12", 12 and 12.0 match; true
// and "true" match.
bool values_match(const std::optional<nlohmann::ordered_json>& a, const nlohmann::ordered_json& b);

// key → value first; when `key` is a preset selector naming a preset, that
// preset's other members the item lacks or holds at some preset's value.
// Editing a value of the current preset where the selector offers "custom"
// (the only place the form shows it) takes the selector to "custom" with the
// preset's values the item lacks.
nlohmann::ordered_json item_param_changes(std::span<const client::SizePresetView> presets,
                                          std::span<const client::FormFieldSpec> fields,
                                          const nlohmann::ordered_json& item_params, std::string_view key,
                                          const nlohmann::ordered_json& value);

}  // namespace kolvo::ui
