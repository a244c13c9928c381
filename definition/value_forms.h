// The value forms every definition record is built from. Each adds no key to
// an error's path (the table reader that asked does). Messages:
// "invalid type: {found}, expected {form}" with the forms' expected texts
// "a boolean", "a string", "f64", "i32", "usize", "a sequence", "a map";
// "invalid value: integer `{}`, expected {}" for an integer out of range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "definition/definition.h"
#include "definition/read_error.h"

namespace kolvo::definition {

// A boolean, an integer or float (to the nearest double), or a text; else
// "data did not match any variant of untagged enum Scalar".
Read<Scalar> read_scalar(const TomlValue& value);
Read<bool> toml_value_to_bool(const TomlValue& value);
// A string (a datetime has become its text when the document was parsed).
Read<std::string> toml_value_to_text(const TomlValue& value);
// An integer (to the nearest double) or a float.
Read<double> toml_value_to_number(const TomlValue& value);
// An integer of 0 or more.
Read<std::uint64_t> toml_value_to_count(const TomlValue& value);
// An integer within the 32-bit signed range.
Read<std::int32_t> toml_value_to_whole(const TomlValue& value);

Read<std::vector<std::string>> toml_value_to_string_list(const TomlValue& value);
Read<std::vector<Scalar>> toml_value_to_scalar_list(const TomlValue& value);
Read<std::vector<double>> toml_value_to_number_list(const TomlValue& value);
Read<std::vector<std::int32_t>> toml_value_to_whole_list(const TomlValue& value);
Read<TextTable> toml_value_to_text_map(const TomlValue& value);
Read<NamedValues> toml_value_to_scalar_map(const TomlValue& value);

// Entries in text order ("a map" otherwise).
Read<TomlTable> toml_value_to_table(const TomlValue& value);
Read<std::vector<TomlTable>> toml_value_to_table_list(const TomlValue& value);
Read<TomlValue> toml_value_copy(const TomlValue& value);

// SpecTable::from_node; its message becomes the error's.
Read<SpecTable> toml_value_to_node(const TomlValue& value);
Read<std::vector<SpecTable>> toml_value_to_node_list(const TomlValue& value);

}  // namespace kolvo::definition
