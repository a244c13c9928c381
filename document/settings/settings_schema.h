// The schema record of every settings form and its checked builders; forms,
// default maps, validation and the JSON schema all read this one record.
//
// Invariants of every entry the builders make:
//  1. min <= max, and a Number default lies in [min, max] (no NaN anywhere);
//  2. an integer Number has whole default, min and max;
//  3. an IntList default has every element in [min, max];
//  4. a Choice or ChoiceList has one label per option and its default(s) among
//     the options, compared byte for byte.
// A builder fails with one sentence starting with the entry's key. Schemas are
// plain values, built fresh by every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/expr_value.h"

namespace kolvo::document {

using definition::ExprValue;

// The kinds in tag order: the tag is the variant index of SettingEntry::data.
enum class SettingKind : std::uint8_t { Number = 0, Choice = 1, Text = 2, IntList = 3, ChoiceList = 4, TextList = 5 };

struct SettingDef {
  std::string key;    // "SHEET_W", "TOP_DECOR"
  std::string group;  // display name, "Board"
  std::string label;
  std::string help;                 // one sentence
  std::optional<std::string> when;  // expression over other keys; absent: always applies
  friend bool operator==(const SettingDef&, const SettingDef&) = default;
};

struct NumberSetting {
  std::optional<std::string> zero;  // caption shown for the value 0
  double default_value = 0.0;
  double min = 0.0;
  double max = 0.0;
  bool integer = false;
  friend bool operator==(const NumberSetting&, const NumberSetting&) = default;
};

struct ChoiceSetting {
  std::vector<std::string> options;
  std::vector<std::string> labels;  // one per option
  std::string default_value;
  friend bool operator==(const ChoiceSetting&, const ChoiceSetting&) = default;
};

// A client's bounds, as the JSON schema states them (maxLength, maxItems) and
// the schema check enforces them: a one-line text as many characters as any
// request string; a list as many elements as any product row (rows and ribs
// stop at 1000); the shop's art a quarter of what the settings file may hold,
// so both pieces of art and every other setting fit it.
inline constexpr std::size_t kSettingTextChars = 4096;
inline constexpr std::size_t kSettingListItems = 1000;
inline constexpr std::size_t kSettingArtChars = 256 * 1024;

struct TextSetting {
  std::string default_value;
  std::string widget;  // "text" (one line) or "file" (an SVG file picker)
  // Code points; 0: no bound of its own. A file picker holds the file's path
  // or its markup, as much as the shop's art may be.
  std::size_t max_chars = 0;
  // A name or label engraved or printed on one line: a line break or control
  // character in it is refused, as the window's one-line field never sends one.
  bool one_line = false;
  friend bool operator==(const TextSetting&, const TextSetting&) = default;
};

struct IntListSetting {
  std::vector<std::int32_t> default_value;
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::size_t max_items = kSettingListItems;
  friend bool operator==(const IntListSetting&, const IntListSetting&) = default;
};

struct ChoiceListSetting {
  std::vector<std::string> options;
  std::vector<std::string> labels;
  std::vector<std::string> default_value;
  std::size_t max_items = kSettingListItems;
  friend bool operator==(const ChoiceListSetting&, const ChoiceListSetting&) = default;
};

struct TextListSetting {
  std::vector<std::string> default_value;
  std::size_t max_items = kSettingListItems;
  std::size_t max_chars = kSettingTextChars;  // of each element
  friend bool operator==(const TextListSetting&, const TextListSetting&) = default;
};

struct SettingEntry {
  using Data = std::variant<NumberSetting, ChoiceSetting, TextSetting, IntListSetting, ChoiceListSetting, TextListSetting>;

  SettingDef def;
  Data data;

  SettingKind kind() const { return static_cast<SettingKind>(data.index()); }
  const std::string& key() const { return def.key; }
  // Null for another kind.
  const NumberSetting* number() const { return std::get_if<NumberSetting>(&data); }
  const ChoiceSetting* choice() const { return std::get_if<ChoiceSetting>(&data); }
  const TextSetting* text() const { return std::get_if<TextSetting>(&data); }
  const IntListSetting* int_list() const { return std::get_if<IntListSetting>(&data); }
  const ChoiceListSetting* choice_list() const { return std::get_if<ChoiceListSetting>(&data); }
  const TextListSetting* text_list() const { return std::get_if<TextListSetting>(&data); }

  friend bool operator==(const SettingEntry&, const SettingEntry&) = default;
};

struct SettingsSchema {
  std::vector<SettingEntry> entries;  // form order; the JSON export numbers them by position
  std::set<std::string> hidden;       // keys exported as hidden; empty as built
  friend bool operator==(const SettingsSchema&, const SettingsSchema&) = default;
};

// Stock and product settings groups in form order ("Board"/"board" ...
// "Branding"/"branding").
struct SettingsGroup {
  std::string_view name;
  std::string_view id;
};
std::span<const SettingsGroup> settings_groups();

SettingDef setting_def(std::string_view key, std::string_view group, std::string_view label, std::string_view help);

// Fails with "{key}: min ({min}) > max ({max})" when the bounds cross or either
// is NaN, then with "{key}: default {d} outside [{min}, {max}]" when the default
// is outside them or NaN. Infinite bounds are accepted.
Result<SettingEntry> number_setting(SettingDef def, double default_value, double min, double max);

// Marks a Number entry whole-numbered. Checks the default, then min, then max:
// "{key}: a count's {default|min|max} {v} is not whole" (NaN is not whole);
// an entry of another kind fails with "{key}: a count must be a number setting".
Result<SettingEntry> count_setting(SettingEntry entry);

// `max_chars` by default kSettingArtChars for a file picker, kSettingTextChars
// otherwise.
SettingEntry text_setting(SettingDef def, std::string_view default_value, std::string_view widget,
                          std::optional<std::size_t> max_chars = std::nullopt);
// The same, held to one line (`TextSetting::one_line`).
SettingEntry one_line_text_setting(SettingDef def, std::string_view default_value,
                                   std::optional<std::size_t> max_chars = std::nullopt);

// "{key}: min ({min}) > max ({max})", then the first element out of bounds:
// "{key}: default element {e} outside [{min}, {max}]".
Result<SettingEntry> int_list_setting(SettingDef def, std::vector<std::int32_t> default_value, std::int32_t min,
                                      std::int32_t max, std::size_t max_items = kSettingListItems);

// "{key}: options and labels differ in size", then
// "{key}: default '{d}' is not one of [a, b, ...]".
Result<SettingEntry> choice_setting_def(SettingDef def, std::vector<std::string> options,
                                        std::vector<std::string> labels, std::string_view default_value);

// "[a, b]"; "[]" for none.
std::string bracketed_list(const std::vector<std::string>& texts);

// The entry's default as a settings value (an IntList as a list of numbers).
mark_base::SettingValue setting_default_value(const SettingEntry& entry);

// Every entry's default under its key, a later entry replacing an earlier one
// of the same key. The map has no read-key record.
mark_base::Settings default_settings(std::span<const SettingEntry> entries);

ExprValue expr_value_of(const mark_base::SettingValue& value);

// Nothing for a name it does not know.
using NameLookup = std::function<std::optional<ExprValue>(std::string_view name)>;

// Parses and evaluates the condition, every name answered by `lookup`. Fails
// with the parser's message, "no value for {name}", an evaluation error, or
// "expected true or false, got {v}" for a result that is not a truth value.
Result<bool> when_holds(std::string_view condition, const NameLookup& lookup);

}  // namespace kolvo::document
