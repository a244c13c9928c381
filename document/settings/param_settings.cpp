/*
 * Turns parameter definitions into settings entries and supplies the fixed choices, fonts and
 * default values that go with them. param_setting picks a builder by the kind the definition has
 * filled in; named core parameters lead to ready-made entries, and choices can be extended from
 * the built-in tables. Builders that depend on a definition or a caller's default can return an
 * error, while those whose table and default are both fixed here return the entry directly. The
 * tables are constant, and the functions keep no state between calls.
 */
#include "document/settings/param_settings.h"

#include <algorithm>
#include <utility>

#include "base/float_text.h"
#include "mark_base/line_font.h"
#include "definition/expr/decimal_text.h"

namespace kolvo::document {

namespace {

// Defaults name the first column, such as "hex" for patterns and vents, so renaming a value means
// changing those defaults too. The second column is the label.
constexpr ChoiceOption kTilings[] = {
    {"hex", "Hex"},
    {"cairo", "Cairo (pentagons)"},
    {"triangles", "Triangles"},
    {"squares", "Squares"},
    {"rhombille", "Tumbling blocks"},
    {"asanoha", "Asanoha (hemp leaf)"},
    {"kisrhombille", "Kisrhombille (hex rays)"},
    {"trihexagonal", "Hexagons and triangles"},
    {"octagons", "Octagons and squares"},
    {"brick", "Brick"},
    {"basketweave", "Basketweave"},
};

constexpr ChoiceOption kFretwork[] = {
    {"sunburst", "Sunburst"},
    {"skyline", "Skyline"},
    {"chevrons", "Chevrons"},
    {"starfield", "Starfield"},
    {"waves", "Waves (seigaiha)"},
    {"harlequin", "Harlequin"},
    {"eight_stars", "Eight-point stars"},
    {"shippo", "Shippō (interlocking circles)"},
    {"deco_fans", "Art-deco fans"},
    {"slatted_cubes", "Slatted cubes"},
    {"striped_blocks", "Striped blocks"},
    {"halftone", "Halftone dots"},
    {"pebbles", "Pebbles"},
    {"network", "Network"},
    {"circuit", "Circuit traces"},
};

constexpr ChoiceOption kPatternLook[] = {{"outline", "Outlines"}, {"filled", "Filled cells"}, {"inverted", "Inverted"}};
constexpr ChoiceOption kPatternEdge[] = {{"clip", "Cut off at the edge"}, {"whole", "Whole holes only"}};
constexpr ChoiceOption kLogoArt[] = {
    {"logo", "Shop logo"}, {"lettermark", "Shop lettermark"}, {"own", "Own SVG"}, {"none", "None"}};
constexpr ChoiceOption kQrEncoding[] = {
    {"compact", "Compact (upper-case url host)"}, {"verbatim", "Verbatim (exact text)"}};
constexpr ChoiceOption kQrLevel[] = {
    {"L", "Low (7%)"}, {"M", "Medium (15%)"}, {"Q", "Quartile (25%)"}, {"H", "High (30%)"}};

// Choices built from fixed tables can only fail on a caller's default.
SettingEntry fixed_entry(SettingDef def, std::span<const ChoiceOption> options, std::string_view default_value) {
  Result<SettingEntry> entry = fixed_choice(std::move(def), options, default_value);
  // Callers must pass a default from their own table, since this function has no way to return an
  // error.
  assert(entry.has_value() && "a fixed choice with its own default");
  return std::move(*entry);
}

void append_options(std::span<const ChoiceOption> options, std::vector<std::string>& values,
                    std::vector<std::string>& labels) {
  // Both lists grow in step because a value and its label are paired by position. Existing
  // elements stay, so several tables can be chained.
  for (const ChoiceOption& option : options) {
    values.emplace_back(option.value);
    labels.emplace_back(option.label);
  }
}

void append_table(const definition::TextTable& table, std::vector<std::string>& values,
                  std::vector<std::string>& labels) {
  for (const auto& [value, label] : table) {
    values.push_back(value);
    labels.push_back(label);
  }
}

Result<SettingEntry> number_param(SettingDef def, const definition::NumberDef& number, bool count) {
  // Copied because the definition is moved into the entry on the next line and the error below
  // still needs the key.
  const std::string key = def.key;
  KOLVO_TRY(SettingEntry entry, number_setting(std::move(def), number.default_value, number.min, number.max));
  // A count starts as an ordinary number entry and is then converted, so both kinds take their
  // default and range the same way.
  if (count) {
    KOLVO_TRY(SettingEntry whole, count_setting(std::move(entry)));
    entry = std::move(whole);
  }
  if (number.zero) {
    // A name for zero needs 0 inside the range: 0 to 10 accepts it, 2 to 10 refuses it.
    if (number.min > 0 || number.max < 0) {
      return fail(key + ": names its zero \"" + *number.zero + "\" but 0 is outside [" +
                  format_display(number.min) + ", " + format_display(number.max) + "]");
    }
    // std::get throws for any other alternative, so number_setting and count_setting must both
    // leave a NumberSetting here.
    std::get<NumberSetting>(entry.data).zero = number.zero;
  }
  return entry;
}

Result<SettingEntry> string_list_param(SettingDef def, const definition::StringListDef& list) {
  std::vector<std::string> values, labels;
  append_table(list.options, values, labels);
  for (const std::string& element : list.default_value) {
    // The first default element that is not an option value ends the build with its name in the
    // error; an empty default list passes.
    if (std::find(values.begin(), values.end(), element) == values.end()) {
      return fail(def.key + ": default element '" + element + "' is not one of " + bracketed_list(values));
    }
  }
  return SettingEntry{std::move(def), ChoiceListSetting{std::move(values), std::move(labels), list.default_value}};
}

// Maps a core name to its ready-made entry. Only maker_art looks at the param's declared default;
// the other kinds keep the default built into their entry.
Result<SettingEntry> core_param(std::string_view key, SettingDef def, const definition::ParamDef& param,
                                const std::string& core) {
  const std::string group = param.group.value_or(std::string());
  if (core == "font") {
    // The key FONT takes a fixed label and help in place of the declared ones, while a font under
    // another key keeps its own definition.
    if (key == "FONT") return engraving_font_setting(group);
    return font_setting(std::move(def));
  }
  if (core == "maker_art") {
    std::string_view base = key;
    // logo_art_setting adds "_ART" itself, so the ending comes off first: "MAKER_ART" is passed as
    // "MAKER" and comes back as "MAKER_ART", not "MAKER_ART_ART".
    if (base.ends_with("_ART")) base.remove_suffix(4);
    // Only a text default is used; a number, a flag or no default at all gives "lettermark".
    const std::string* text = param.default_value ? param.default_value->as_text() : nullptr;
    return logo_art_setting(base, group, text ? std::string_view(*text) : std::string_view("lettermark"));
  }
  if (core == "qr_ec_level") {
    return fixed_entry(setting_def(key, group, "QR redundancy",
                                   "error correction: higher survives more wear but needs more, smaller modules"),
                       kQrLevel, "L");
  }
  if (core == "qr_encoding") return qr_encoding_setting(key, group);
  if (core == "pattern_look") return pattern_look_setting(key, group);
  if (core == "pattern_edge") {
    return fixed_entry(setting_def(key, group, "Pattern edge", param.help.value_or(std::string())), kPatternEdge,
                       "clip");
  }
  return fail("param " + std::string(key) + ": no core parameter " + core);
}

Result<SettingEntry> choice_param(SettingDef def, const definition::ParamDef& param) {
  std::vector<std::string> values, labels;
  // The param's own options come first and the named lists follow in the order given, which
  // matters because the first value is the default when none is declared. An own option "none"
  // ahead of "tilings" starts at "none"; an empty own table with "tilings" starts at "hex".
  append_table(*param.choice, values, labels);
  for (const std::string& list : param.choice_lists) {
    if (list == "tilings") {
      append_options(kTilings, values, labels);
    } else if (list == "fretwork") {
      append_options(kFretwork, values, labels);
    } else {
      return fail("param " + def.key + ": no choice list " + list);
    }
  }
  std::string default_value;
  if (param.default_value) {
    // Choice values are texts, so a number or flag default is converted first and has to match an
    // option as scalar_text writes it.
    default_value = scalar_text(*param.default_value);
  } else if (!values.empty()) {
    default_value = values.front();
  }
  return choice_setting_def(std::move(def), std::move(values), std::move(labels), default_value);
}

}  // namespace

// The spans returned here and below view tables with static storage, so they stay valid for the
// whole run.
std::span<const ChoiceOption> tiling_options() { return kTilings; }
std::span<const ChoiceOption> fretwork_options() { return kFretwork; }
std::span<const ChoiceOption> pattern_edge_options() { return kPatternEdge; }

Result<SettingEntry> fixed_choice(SettingDef def, std::span<const ChoiceOption> options,
                                  std::string_view default_value) {
  std::vector<std::string> values, labels;
  append_options(options, values, labels);
  return choice_setting_def(std::move(def), std::move(values), std::move(labels), default_value);
}

Result<SettingEntry> param_setting(std::string_view key, const definition::ParamDef& param) {
  SettingDef def = setting_def(key, param.group.value_or(std::string()), param.label.value_or(std::string()),
                               param.help.value_or(std::string()));
  // The kinds are tried in this order and the first one present wins, so a definition that fills
  // in two is read as the earlier. Each branch returns, so the definition is moved at most once.
  // Named choice lists count only when the choice itself is set.
  if (param.number) return number_param(std::move(def), *param.number, false);
  if (param.count) return number_param(std::move(def), *param.count, true);
  if (param.text) return text_setting(std::move(def), *param.text, param.widget.value_or("text"));
  if (param.int_list) {
    return int_list_setting(std::move(def), param.int_list->default_value, param.int_list->min, param.int_list->max);
  }
  if (param.string_list) return string_list_param(std::move(def), *param.string_list);
  if (param.text_list) return SettingEntry{std::move(def), TextListSetting{*param.text_list}};
  if (param.core) return core_param(key, std::move(def), param, *param.core);
  if (param.choice) return choice_param(std::move(def), param);
  return fail("param " + std::string(key) + ": no number, choice or core");
}

SettingEntry qr_encoding_setting(std::string_view key, std::string_view group) {
  return fixed_entry(setting_def(key, group, "QR encoding",
                                 "compact upper-cases a url's scheme/host for a smaller code; verbatim keeps the exact "
                                 "text"),
                     kQrEncoding, "compact");
}

Result<SettingEntry> logo_art_setting(std::string_view base_key, std::string_view group,
                                      std::string_view default_value) {
  // The default comes from the caller, so this goes through fixed_choice, which can report an art
  // name outside the table, and not through fixed_entry, which asserts.
  return fixed_choice(setting_def(std::string(base_key) + "_ART", group, "Logo art",
                                  "the shop's logo, the shop's lettermark, the SVG below, or none"),
                      kLogoArt, default_value);
}

SettingEntry font_setting(SettingDef def) {
  std::vector<std::string> names;
  for (const mark_base::LineFont& font : mark_base::line_fonts()) names.push_back(font.name);
  // Copied before the names are moved away below; each font is labelled with its own name.
  std::vector<std::string> labels = names;
  Result<SettingEntry> entry = choice_setting_def(std::move(def), std::move(names), std::move(labels), "Hershey-Sans");
  assert(entry.has_value() && "the font table holds Hershey-Sans");
  return std::move(*entry);
}

SettingEntry pattern_look_setting(std::string_view key, std::string_view group) {
  return fixed_entry(setting_def(key, group, "Pattern look",
                                 "trace each cell's outline, fill each cell, or invert: fill the lines between the "
                                 "cells and leave the cells bare"),
                     kPatternLook, "outline");
}

SettingEntry engraving_font_setting(std::string_view group) {
  return font_setting(setting_def("FONT", group, "Engraving font", "single-stroke font for the engraved text"));
}

ExprValue param_default_value(const definition::Scalar& value) {
  if (const bool* flag = value.as_bool()) return ExprValue::boolean(*flag);
  if (const double* number = value.as_num()) return ExprValue::num(*number);
  // Reading the text without a test relies on a scalar being a flag, a number or a text, with the
  // first two handled above.
  const std::string& text = *value.as_text();
  // Text that parses as a number becomes one, so an expression gets a numeric value even when the
  // default was declared as text.
  if (std::optional<double> number = definition::text_to_number(text)) return ExprValue::num(*number);
  return ExprValue::text(text);
}

std::string scalar_text(const definition::Scalar& value) {
  if (const bool* flag = value.as_bool()) return *flag ? "true" : "false";
  // Numbers are written by format_display, the same formatting the error messages use, so a
  // default reads alike in both places.
  if (const double* number = value.as_num()) return format_display(*number);
  return *value.as_text();
}

// A declared default wins over the fallback. Without one, use_fallback decides: true returns the
// fallback even when it is empty, and false returns "custom" whatever the fallback holds.
std::string param_default_text(const definition::ParamDef& param, std::string_view fallback, bool use_fallback) {
  if (param.default_value) return scalar_text(*param.default_value);
  return use_fallback ? std::string(fallback) : std::string("custom");
}

}  // namespace kolvo::document
