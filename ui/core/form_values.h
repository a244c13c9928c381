// The value rules of the parameter and settings forms: which settings
// section a field belongs to, the values a field's `when` condition sees,
// the texts of numbers and integer lists as the forms show them, the reading
// of an integer list the user typed, and the summary of a stock's sheet from
// its settings. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/forms/form_schema.h"

namespace kolvo::ui {

// The key of one of the seven settings sections ("Board" is "board", "Joint
// fit" is "joint", ...), labels compared exactly; none for any other label.
std::optional<std::string_view> settings_section_key(std::string_view label);

// A field's group label with its section: the section's key, "item" for the
// item's own group (the first group that is no section), or "".
struct FieldSectionKey {
  std::string label;
  std::string key;
  friend bool operator==(const FieldSectionKey&, const FieldSectionKey&) = default;
};
std::vector<FieldSectionKey> field_section_keys(std::span<const client::FormFieldSpec> fields);

// The value a `when` condition sees for `key`: the form's value, else the
// default of the first field with the key (form_field_json), else the
// caller's surrounding value, else none. Always a copy. A non-object source
// is read as empty.
std::optional<nlohmann::ordered_json> resolve_when_value(const nlohmann::ordered_json& values,
                                                         std::span<const client::FormFieldSpec> fields,
                                                         const nlohmann::ordered_json& around,
                                                         std::string_view key);

// Whether a field's condition holds for these sources (a field without one
// always shows).
bool field_condition_holds(const client::FormFieldSpec& field, const nlohmann::ordered_json& values,
                           std::span<const client::FormFieldSpec> fields, const nlohmann::ordered_json& around);

// "0 ({zero label})" when a zero label is given and the value is within one
// double epsilon of 0; otherwise the shortest plain decimal text ("1",
// "0.25", "-2.5", a 1e21 in full).
std::string format_number_text(const std::optional<std::string>& zero_label, double value);

// "3, -1, 12"; "" for no values.
std::string join_integer_list(std::span<const std::int64_t> values);

// The whole numbers among JSON values: integers as they are, floating-point
// numbers cut toward zero when that fits in 64 bits; everything else passed
// over.
std::vector<std::int64_t> json_integer_values(const nlohmann::ordered_json& values);

// The integers of a typed list, split at commas and Unicode white space
// (empty pieces skipped); each piece an optional sign and decimal digits
// whose value lies within [min, max]. None when any piece fails.
std::optional<std::vector<std::int64_t>> parse_integer_list(std::string_view text, std::int64_t min,
                                                            std::int64_t max);

// The sheet of a stock as its settings give it. Missing or non-number sizes
// read 0; texts are none unless the value is a JSON string.
struct StockSheetSummary {
  std::optional<std::string> MATERIAL;
  std::optional<std::string> SCORE_EDGES;
  std::optional<std::string> MACHINING;
  double SHEET_W = 0.0;  // mm
  double SHEET_L = 0.0;  // mm
  double T = 0.0;        // mm
  friend bool operator==(const StockSheetSummary&, const StockSheetSummary&) = default;
};
StockSheetSummary stock_sheet_summary(const nlohmann::ordered_json& settings);

}  // namespace kolvo::ui
