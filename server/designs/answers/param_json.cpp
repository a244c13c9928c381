/*
 * Converts JSON parameter values to settings values and back, choosing by the kind each one holds.
 * Incoming objects go through json_params_to_map, which hands each member to json_to_param_value;
 * outgoing ones are built member by member with param_value_to_json. Both single-value functions
 * call themselves for the elements of a list.
 */
#include "server/designs/answers/param_json.h"

// g++ 12 cannot follow a std::optional holding a variant with a vector member
// through the switch below and warns that the vector may be uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <cmath>
#include <cstdint>
#include <string>

#include "api_model/json_text.h"

namespace kolvo::server {

using nlohmann::ordered_json;

std::optional<mark_base::SettingValue> json_to_param_value(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::null: return std::nullopt;
    case ordered_json::value_t::boolean: return mark_base::SettingValue(std::string(value.get<bool>() ? "true" : "false"));
    case ordered_json::value_t::number_integer:
      return mark_base::SettingValue(static_cast<double>(value.get<std::int64_t>()));
    case ordered_json::value_t::number_unsigned:
      return mark_base::SettingValue(static_cast<double>(value.get<std::uint64_t>()));
    case ordered_json::value_t::number_float: return mark_base::SettingValue(value.get<double>());
    case ordered_json::value_t::string: return mark_base::SettingValue(value.get<std::string>());
    case ordered_json::value_t::array: {
      mark_base::SettingValue::List list;
      list.reserve(value.size());
      for (const ordered_json& element : value) {
        // A dropped null moves the later elements up: [1, null, 2] gives a list of two, with 2 at
        // index 1.
        if (std::optional<mark_base::SettingValue> converted = json_to_param_value(element)) list.push_back(*converted);
      }
      return mark_base::SettingValue(std::move(list));
    }
    case ordered_json::value_t::object: {
      Result<std::string> text = api_model::json_value_text(value);
      // An object that cannot be written as text still gives a value, so the conversion itself
      // does not fail.
      return mark_base::SettingValue(text ? *text : std::string("{}"));
    }
    default: return std::nullopt;  // binary and discarded values never come from the reader
  }
}

mark_base::Settings json_params_to_map(const ordered_json& object) {
  mark_base::Settings::Map map;
  if (object.is_object()) {
    for (const auto& [key, value] : object.items()) {
      // A null member leaves no entry, so the map cannot tell it from a key that was not sent.
      if (std::optional<mark_base::SettingValue> converted = json_to_param_value(value))
        map.insert_or_assign(key, std::move(*converted));
    }
  }
  return mark_base::Settings(std::move(map));
}

ordered_json param_value_to_json(const mark_base::SettingValue& value) {
  if (const double* number = value.number_if()) {
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    // Must come before the cast below, since converting NaN or an infinity to an integer is
    // undefined.
    if (!std::isfinite(*number)) return nullptr;
    // The bound also keeps the cast in range: 3.0 goes out as 3, 3.5 stays a float, and so does
    // 1e300, whole but too large.
    if (std::trunc(*number) == *number && std::fabs(*number) <= kExactIntegers)
      return static_cast<std::int64_t>(*number);
    return *number;
  }
  if (const std::string* text = value.text_if()) return *text;
  // What is neither number nor text is taken to be a list, and list_if is dereferenced on that
  // ground.
  ordered_json list = ordered_json::array();
  for (const mark_base::SettingValue& element : *value.list_if()) list.push_back(param_value_to_json(element));
  return list;
}

ordered_json param_set_to_json(const document::ParamSet& params) {
  ordered_json object = ordered_json::object();
  for (const auto& [key, value] : params) object[key] = param_value_to_json(value);
  return object;
}

ordered_json param_map_to_json(const mark_base::Settings& params) {
  ordered_json object = ordered_json::object();
  for (const auto& [key, value] : params.values()) object[key] = param_value_to_json(value);
  return object;
}

}  // namespace kolvo::server
