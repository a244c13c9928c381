// A form's fields read from a JSON Schema's "properties" in document order,
// and their grouping into tabs. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"
#include "client/calls_catalog.h"

namespace kolvo::client {

struct ChoiceOption {
  std::string value;
  std::string label;
  friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;
};

// Options in "enum" order.
struct ChoiceKind {
  std::vector<ChoiceOption> options;
  std::string default_value;
  friend bool operator==(const ChoiceKind&, const ChoiceKind&) = default;
};

// `widget` names the editor ("text" unless the schema names another).
struct TextKind {
  std::string default_value;
  std::string widget = "text";
  friend bool operator==(const TextKind&, const TextKind&) = default;
};

// `min` and `max` bound each element.
struct IntListKind {
  std::vector<std::int64_t> values;
  std::int64_t min = -2147483648LL;
  std::int64_t max = 2147483647LL;
  friend bool operator==(const IntListKind&, const IntListKind&) = default;
};

// Bounds are infinite when the schema gives none.
struct NumberKind {
  std::optional<std::string> zero_text;  // "x-zero"
  double default_value = 0;
  double min = 0;
  double max = 0;
  bool integer = false;
  friend bool operator==(const NumberKind&, const NumberKind&) = default;
};

using FieldKind = std::variant<ChoiceKind, TextKind, IntListKind, NumberKind>;

struct FormFieldSpec {
  std::string key;
  std::string group;
  std::string label;
  std::string description;
  std::optional<std::string> when;  // kept verbatim, never evaluated here
  FieldKind kind;
  friend bool operator==(const FormFieldSpec&, const FormFieldSpec&) = default;
};

// `source` is the caller's mark of which schema it came from.
struct FormGroup {
  std::string title;
  std::vector<FormFieldSpec> fields;
  std::uint8_t source = 0;
  friend bool operator==(const FormGroup&, const FormGroup&) = default;
};

// In display order. Only a text that is not one JSON value (trailing
// characters included) fails, with the reader's line and column; without an
// object "properties" no field.
Result<std::vector<FormFieldSpec>> form_from_schema(std::string_view schema_text);

// Each field to the group whose title equals its `group` byte for byte, a
// new title a new group at the end; every group gets `source`.
std::vector<FormGroup> group_form_fields(std::span<const FormFieldSpec> fields, std::uint8_t source);

// The text form values are compared in: a string's characters, else compact
// JSON; a text reading whole as a number (sign, digits, point, exponent, or
// inf, infinity, nan in any case) as format_debug writes the double ("12" and
// 12 both give "12.0", 0.00001 gives "1e-5", "nan" "NaN").
std::string json_value_text(const nlohmann::ordered_json& value);

// Never without presets; for a choice field, when every preset sets its key
// to values that all differ (by json_value_text: 10 and "10" are one), or
// every preset's id is one of its option values.
bool preset_driven_field(std::span<const SizePresetView> presets, const FormFieldSpec& field);

}  // namespace kolvo::client
