#include "cam_client/decode/cam_record.h"

#include <cstdint>
#include <limits>
#include <string>

#include "base/float_text.h"

namespace kolvo::cam_client {

std::string describe_value(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::null: return "null";
    case ordered_json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case ordered_json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case ordered_json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case ordered_json::value_t::number_float: return "floating point `" + format_debug(value.get<double>()) + "`";
    case ordered_json::value_t::string: return "string \"" + value.get_ref<const std::string&>() + "\"";
    case ordered_json::value_t::array: return "sequence";
    case ordered_json::value_t::object: return "map";
    case ordered_json::value_t::binary:
    case ordered_json::value_t::discarded: break;
  }
  return "value";
}

Unexpected<Error> value_invalid_type(const ordered_json& value, std::string_view what) {
  return fail("invalid type: " + describe_value(value) + ", expected " + std::string(what));
}

Result<double> F64Form::value(const ordered_json& v) const {
  if (!v.is_number()) return value_invalid_type(v, "f64");
  return v.get<double>();
}

Result<std::string> TextForm::value(const ordered_json& v) const {
  if (!v.is_string()) return value_invalid_type(v, "a string");
  return v.get<std::string>();
}

Result<bool> BoolForm::value(const ordered_json& v) const {
  if (!v.is_boolean()) return value_invalid_type(v, "a boolean");
  return v.get<bool>();
}

namespace {

// A whole number of the tree within [min, max]: a float is the wrong type
// whatever its value, an integer outside the range the wrong value.
Result<std::int64_t> whole_value(const ordered_json& v, std::int64_t min, std::int64_t max, std::string_view what) {
  if (v.is_number_unsigned()) {
    const std::uint64_t n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(max)) return fail("invalid value: " + describe_value(v) + ", expected " + std::string(what));
    return static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) {
    const std::int64_t n = v.get<std::int64_t>();
    if (n < min || n > max) return fail("invalid value: " + describe_value(v) + ", expected " + std::string(what));
    return n;
  }
  return value_invalid_type(v, what);
}

}  // namespace

Result<std::int32_t> I32Form::value(const ordered_json& v) const {
  KOLVO_TRY(std::int64_t n, whole_value(v, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(), "i32"));
  return static_cast<std::int32_t>(n);
}

Result<std::int64_t> I64Form::value(const ordered_json& v) const {
  return whole_value(v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), "i64");
}

}  // namespace kolvo::cam_client
