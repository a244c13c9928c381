/*
 * Converts single TOML values into the C++ types that definitions use, or gives an error carrying
 * the value's region. Each function checks the kind before touching the payload, since the
 * accessors throw on a wrong kind. List and map readers are made by handing a single-value reader
 * to list_form or map_form, so a change to a single-value reader also changes the collections
 * built on it.
 */
#include "definition/value_forms.h"

#include <limits>

#include "definition/record_reader.h"

namespace kolvo::definition {

Read<Scalar> read_scalar(const TomlValue& value) {
  switch (value.kind()) {
    case TomlValue::Kind::Boolean:
      return Scalar::boolean(value.as_boolean());
    case TomlValue::Kind::Integer:
      // A double holds integers exactly only up to 2^53 in size: 9007199254740993 becomes
      // 9007199254740992.
      return Scalar::number(static_cast<double>(value.as_integer()));
    case TomlValue::Kind::Float:
      return Scalar::number(value.as_float());
    case TomlValue::Kind::String:
      return Scalar::text(value.as_string());
    // Arrays, tables and datetimes end here. A datetime parsed with datetimes_as_text is already a
    // string and is read as text above.
    default:
      return read_fail("data did not match any variant of untagged enum Scalar", value.region());
  }
}

Read<bool> toml_value_to_bool(const TomlValue& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.as_boolean();
}

Read<std::string> toml_value_to_text(const TomlValue& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.as_string();
}

// Integers are accepted as well, so 3 and 3.0 give the same number. The count and whole readers
// below do not do the reverse: they refuse 3.0.
Read<double> toml_value_to_number(const TomlValue& value) {
  if (value.is_integer()) return static_cast<double>(value.as_integer());
  if (value.is_float()) return value.as_float();
  return invalid_type(value, "f64");
}

Read<std::uint64_t> toml_value_to_count(const TomlValue& value) {
  if (!value.is_integer()) return invalid_type(value, "usize");
  // Must come before the cast, which would turn -1 into 18446744073709551615.
  if (value.as_integer() < 0)
    return read_fail("invalid value: integer `" + std::to_string(value.as_integer()) + "`, expected usize",
                     value.region());
  return static_cast<std::uint64_t>(value.as_integer());
}

Read<std::int32_t> toml_value_to_whole(const TomlValue& value) {
  if (!value.is_integer()) return invalid_type(value, "i32");
  const std::int64_t whole = value.as_integer();
  // Compared in 64 bits before narrowing: 2147483647 passes and 2147483648 is refused.
  if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
    return read_fail("invalid value: integer `" + std::to_string(whole) + "`, expected i32", value.region());
  return static_cast<std::int32_t>(whole);
}

Read<std::vector<std::string>> toml_value_to_string_list(const TomlValue& value) {
  return list_form(toml_value_to_text)(value);
}
// Every element is read by itself, so one list may mix booleans, numbers and texts.
Read<std::vector<Scalar>> toml_value_to_scalar_list(const TomlValue& value) {
  return list_form(read_scalar)(value);
}
Read<std::vector<double>> toml_value_to_number_list(const TomlValue& value) {
  return list_form(toml_value_to_number)(value);
}
Read<std::vector<std::int32_t>> toml_value_to_whole_list(const TomlValue& value) {
  return list_form(toml_value_to_whole)(value);
}
Read<TextTable> toml_value_to_text_map(const TomlValue& value) {
  return map_form<OrderedMap>(toml_value_to_text)(value);
}
Read<NamedValues> toml_value_to_scalar_map(const TomlValue& value) {
  return map_form<OrderedMap>(read_scalar)(value);
}

// Returns a copy of the entries. They keep their own regions, but the region of the table itself
// is not part of the result.
Read<TomlTable> toml_value_to_table(const TomlValue& value) {
  if (!value.is_table()) return invalid_type(value, "a map");
  return value.as_table();
}
Read<std::vector<TomlTable>> toml_value_to_table_list(const TomlValue& value) {
  return list_form(toml_value_to_table)(value);
}
// Accepts every kind and keeps the region, for callers that need a reader but want the value
// unchanged.
Read<TomlValue> toml_value_copy(const TomlValue& value) { return value; }

Read<SpecTable> toml_value_to_node(const TomlValue& value) {
  if (!value.is_table()) return invalid_type(value, "a map");
  Result<SpecTable> node = SpecTable::from_node(value.as_table());
  // Only the message is taken from the node's error; the position reported is that of the whole
  // table.
  if (!node) return read_fail(node.error().message, value.region());
  return std::move(node).value();
}
Read<std::vector<SpecTable>> toml_value_to_node_list(const TomlValue& value) {
  return list_form(toml_value_to_node)(value);
}

}  // namespace kolvo::definition
