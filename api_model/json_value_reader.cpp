#include "api_model/json_value_reader.h"

#include <cstdint>
#include <string>
#include <iterator>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

namespace kolvo::api_model {

using nlohmann::ordered_json;

Result<ordered_json> read_json_value(JsonReader& in, RepeatedKeys repeated) {
  KOLVO_TRY(JsonKind kind, in.peek());
  switch (kind) {
    case JsonKind::Null:
      KOLVO_TRY_STATUS(in.read_null());
      return ordered_json();
    case JsonKind::Boolean: {
      KOLVO_TRY(bool value, in.read_bool());
      return ordered_json(value);
    }
    case JsonKind::Integer: {
      // A failed read leaves the reader before the token: the wider kinds try it next.
      if (Result<std::int64_t> value = in.read_integer(INT64_MIN, INT64_MAX, "i64")) return ordered_json(*value);
      if (Result<std::uint64_t> value = in.read_unsigned(UINT64_MAX, "u64")) return ordered_json(*value);
      KOLVO_TRY(double value, in.read_number());
      return ordered_json(value);
    }
    case JsonKind::Float: {
      KOLVO_TRY(double value, in.read_number());
      return ordered_json(value);
    }
    case JsonKind::String: {
      KOLVO_TRY(std::string value, in.read_string());
      return ordered_json(std::move(value));
    }
    case JsonKind::Array: {
      KOLVO_TRY_STATUS(in.begin_array());
      ordered_json array = ordered_json::array();
      for (;;) {
        KOLVO_TRY(bool more, in.next_element());
        if (!more) return array;
        KOLVO_TRY(ordered_json element, read_json_value(in, repeated));
        array.get_ref<ordered_json::array_t&>().push_back(std::move(element));
      }
    }
    case JsonKind::Object: {
      KOLVO_TRY_STATUS(in.begin_object());
      ordered_json object = ordered_json::object();
      auto& members = object.get_ref<ordered_json::object_t&>();
      // The object's own find is a linear scan: a body of a million members
      // would take hours to read through it, so repeated keys are found here.
      std::unordered_map<std::string, std::size_t> places;
      for (;;) {
        KOLVO_TRY(std::optional<std::string> key, in.next_key());
        if (!key) return object;
        const std::size_t key_at = in.key_offset();
        auto [place, fresh] = places.try_emplace(*key, members.size());
        if (!fresh && repeated == RepeatedKeys::Refuse) return in.fail_at(key_at, "duplicate field `" + *key + "`");
        KOLVO_TRY(ordered_json member, read_json_value(in, repeated));
        if (fresh)
          members.emplace_back(std::move(*key), std::move(member));
        else
          std::next(members.begin(), static_cast<std::ptrdiff_t>(place->second))->second = std::move(member);
      }
    }
  }
  return in.invalid_type("a value");
}

Result<ordered_json> read_json_value_text(std::string_view text) {
  JsonReader in(text);
  KOLVO_TRY(ordered_json value, read_json_value(in));
  KOLVO_TRY_STATUS(in.finish());
  return value;
}

}  // namespace kolvo::api_model
