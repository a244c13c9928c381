/*
 * Builds an ordered_json tree by recursive descent over a pull reader: read_json_value peeks at
 * the next token's kind, reads it and calls itself for each element and member, handing the
 * repeated-key rule down. The reader is the one state the calls share, so a caller can read a
 * value out of the middle of a larger text and go on after it. The first failure ends the whole
 * read and the partly built tree is dropped. read_json_value_text wraps this for a text that holds
 * a single value.
 */
#include "api_model/json_value_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <iterator>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/json_record.h"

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
      // 9223372036854775808 is one past the signed range and lands here; -9223372036854775809 fits
      // neither integer kind and becomes a double.
      if (Result<std::uint64_t> value = in.read_unsigned(UINT64_MAX, "u64")) return ordered_json(*value);
      KOLVO_TRY(double value, in.read_number());
      return ordered_json(value);
    }
    case JsonKind::Float: {
      KOLVO_TRY(double value, in.read_number());
      return ordered_json(value);
    }
    case JsonKind::String: {
      // A free-form value may hold a file's text (a logo's SVG).
      KOLVO_TRY(std::string value, read_long_text(in));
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
      // The object's own find is a linear scan (a body of a million members
      // would take hours), so past a few members repeated keys are found in a
      // table of places; a small object, the usual one, builds no table.
      constexpr std::size_t kScanned = 16;
      std::unordered_map<std::string, std::size_t> places;
      auto place_of = [&](const std::string& key) -> std::optional<std::size_t> {
        if (places.empty()) {
          for (std::size_t at = 0; at < members.size(); ++at)
            if (std::next(members.begin(), static_cast<std::ptrdiff_t>(at))->first == key) return at;
          return std::nullopt;
        }
        auto found = places.find(key);
        if (found == places.end()) return std::nullopt;
        return found->second;
      };
      for (;;) {
        KOLVO_TRY(std::optional<std::string> key, in.next_key());
        if (!key) return object;
        const std::size_t key_at = in.key_offset();
        // A place is an index, not an iterator, and nothing is added to this object while the
        // member's value is read, so it still holds when the value is stored.
        const std::optional<std::size_t> place = place_of(*key);
        if (place && repeated == RepeatedKeys::Refuse) return in.fail_at(key_at, "duplicate field `" + *key + "`");
        KOLVO_TRY(ordered_json member, read_json_value(in, repeated));
        if (place) {
          std::next(members.begin(), static_cast<std::ptrdiff_t>(*place))->second = std::move(member);
          continue;
        }
        // Comes before the append: the key is moved from there, and the size before it is the new
        // member's index.
        if (!places.empty()) places.emplace(*key, members.size());
        members.emplace_back(std::move(*key), std::move(member));
        // Runs once, when the 16th member goes in; from then on the table is never empty, which is
        // what place_of tests to choose between scan and table.
        if (places.empty() && members.size() == kScanned) {
          std::size_t at = 0;
          for (const auto& [name, value] : members) places.emplace(name, at++);
        }
      }
    }
  }
  return in.invalid_type("a value");
}

Result<ordered_json> read_json_value_text(std::string_view text) {
  JsonReader in(text);
  KOLVO_TRY(ordered_json value, read_json_value(in));
  // Text left over after the value is a failure of the whole.
  KOLVO_TRY_STATUS(in.finish());
  return value;
}

}  // namespace kolvo::api_model
