// The value rules of the parameter and settings forms. Pure; any thread.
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

// One of seven ("Board" is "board", "Joint fit" is "joint", ...), labels
// compared exactly; none for any other.
std::optional<std::string_view> settings_section_key(std::string_view label);

// `key`: the section's, "item" for the item's own group (the first no section), or "".
struct FieldSectionKey {
  std::string label;
  std::string key;
  friend bool operator==(const FieldSectionKey&, const FieldSectionKey&) = default;
};
std::vector<FieldSectionKey> field_section_keys(std::span<const client::FormFieldSpec> fields);

// What a `when` condition sees: the form's value, else the first field's
// default (form_field_json), else the caller's surrounding value. A
// non-object source reads as empty.
std::optional<nlohmann::ordered_json> resolve_when_value(const nlohmann::ordered_json& values,
                                                         std::span<const client::FormFieldSpec> fields,
                                                         const nlohmann::ordered_json& around,
                                                         std::string_view key);

// A field without a condition always shows.
bool field_condition_holds(const client::FormFieldSpec& field, const nlohmann::ordered_json& values,
                           std::span<const client::FormFieldSpec> fields, const nlohmann::ordered_json& around);

// "0 ({zero label})" with a zero label and the value within one double epsilon
// of 0; else the shortest plain decimal ("1", "0.25", "-2.5", 1e21 in full).
std::string format_number_text(const std::optional<std::string>& zero_label, double value);

// "3, -1, 12"; "" for no values.
std::string join_integer_list(std::span<const std::int64_t> values);

// Integers as they are, floats cut toward zero if they fit 64 bits; else skipped.
std::vector<std::int64_t> json_integer_values(const nlohmann::ordered_json& values);

// Split at commas and Unicode white space (empty pieces skipped); each an
// optional sign and decimal digits within [min, max]. None when any fails.
std::optional<std::vector<std::int64_t>> parse_integer_list(std::string_view text, std::int64_t min,
                                                            std::int64_t max);

// Missing or non-number sizes read 0; texts are none unless JSON strings.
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
