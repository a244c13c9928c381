// Settings entries from product parameter definitions, the core parameters'
// fixed entries, and the choice lists parameters and decorations share.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "document/settings/settings_schema.h"
#include "definition/definition.h"

namespace kolvo::document {

struct ChoiceOption {
  std::string_view value;
  std::string_view label;
};

// The eleven tilings, "hex" ... "basketweave", with their labels.
std::span<const ChoiceOption> tiling_options();
// The fifteen fretwork designs, "sunburst" ... "circuit".
std::span<const ChoiceOption> fretwork_options();
// "clip", "whole".
std::span<const ChoiceOption> pattern_edge_options();

// A choice entry over fixed options; fails only on a default not among them.
Result<SettingEntry> fixed_choice(SettingDef def, std::span<const ChoiceOption> options, std::string_view default_value);

// The kind of its first field present among number, count, text, int_list,
// string_list, text_list, core and choice. Fails with
// "param {key}: no number, choice or core", the builders' messages, the zero
// message ("{key}: names its zero \"{z}\" but 0 is outside [{min}, {max}]"),
// "{key}: default element '{e}' is not one of [...]",
// "param {key}: no core parameter {name}" or "param {key}: no choice list {name}".
Result<SettingEntry> param_setting(std::string_view key, const definition::ParamDef& param);

SettingEntry qr_encoding_setting(std::string_view key, std::string_view group);
// Key base + "_ART"; fails when the default is not one of logo, lettermark, own, none.
Result<SettingEntry> logo_art_setting(std::string_view base_key, std::string_view group,
                                      std::string_view default_value);
// The engraving fonts, in table order, each its own label; default "Hershey-Sans".
SettingEntry font_setting(SettingDef def);
// "Pattern look" over outline, filled, inverted; default "outline".
SettingEntry pattern_look_setting(std::string_view key, std::string_view group);
// FONT, "Engraving font", in the group.
SettingEntry engraving_font_setting(std::string_view group);

// Truth values and numbers as they are; a text that reads whole as a number
// becomes it.
ExprValue param_default_value(const definition::Scalar& value);

// The default as text: "true"/"false", a number in plain form ("12", "2.5"), a
// text as it is; without a default the fallback when `use_fallback`, else "custom".
std::string param_default_text(const definition::ParamDef& param, std::string_view fallback, bool use_fallback);

// A scalar as text: "true"/"false", a number in plain form, a text as it is.
std::string scalar_text(const definition::Scalar& value);

}  // namespace kolvo::document
