/*
 * Reads the leaf values of CAM records (numbers, strings, booleans, enumeration names, string maps
 * and free-form objects) from answer text, a parsed tree or a buffered value, and words the
 * failures. Whole numbers of up to 64 signed bits pass through one range-checking helper per
 * source, working in std::int64_t, and the width's own method then narrows the result. Tree
 * readings that go down into objects share a per-thread level counter, raised for as long as a
 * ValueDepth lives. Buffered readings may move strings out of their argument, so a buffered value
 * is to be read once.
 */
#include "cam_client/decode/cam_record.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>
#include <string>

#include "api_model/json_value_reader.h"
#include "base/float_text.h"

namespace kolvo::cam_client {

// Signed and unsigned integers are fetched by separate cases, because 18446744073709551615 fetched
// as a signed 64-bit number would be printed as -1. String contents go into the message as they
// are, without escaping.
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
    // These two kinds have no word of their own and leave the switch for the generic "value" at
    // the end.
    case ordered_json::value_t::binary:
    case ordered_json::value_t::discarded: break;
  }
  return "value";
}

Unexpected<Error> value_invalid_type(const ordered_json& value, std::string_view what) {
  return fail("invalid type: " + describe_value(value) + ", expected " + std::string(what));
}

// is_number() holds for integers as well as floats, so a tree integer 3 reads as 3.0. An integer
// beyond 2^53 may be rounded to the nearest double.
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
  // The unsigned test has to come first: nlohmann's is_number_integer() is also true for unsigned
  // numbers, and 18446744073709551615 taken as signed would become -1 and could pass the range
  // check below.
  if (v.is_number_unsigned()) {
    const std::uint64_t n = v.get<std::uint64_t>();
    // Casting max is exact because each caller passes a non-negative one. min needs no test here,
    // since no caller passes one above 0.
    if (n > static_cast<std::uint64_t>(max)) return fail("invalid value: " + describe_value(v) + ", expected " + std::string(what));
    return static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) {
    const std::int64_t n = v.get<std::int64_t>();
    // For u8 the range is 0 to 255, so a stored -1 stops here with "invalid value: integer `-1`,
    // expected u8".
    if (n < min || n > max) return fail("invalid value: " + describe_value(v) + ", expected " + std::string(what));
    return n;
  }
  return value_invalid_type(v, what);
}

}  // namespace

Result<std::int32_t> I32Form::value(const ordered_json& v) const {
  KOLVO_TRY(std::int64_t n, whole_value(v, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(), "i32"));
  // whole_value has already held the number to the 32-bit range, so the narrowing loses nothing.
  return static_cast<std::int32_t>(n);
}

Result<std::uint8_t> U8Form::value(const ordered_json& v) const {
  KOLVO_TRY(std::int64_t n, whole_value(v, 0, 255, "u8"));
  return static_cast<std::uint8_t>(n);
}

Result<std::int64_t> I64Form::value(const ordered_json& v) const {
  return whole_value(v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), "i64");
}

Result<double> F64Form::buffered(BufferedValue& v) const {
  if (!v.is_number()) return buffered_invalid_type(v, "f64");
  return v.as_double();
}

Result<std::string> TextForm::buffered(BufferedValue& v) const {
  if (v.kind != BufferedValue::Kind::Text) return buffered_invalid_type(v, "a string");
  // The string is moved, not copied, which leaves the buffered value with unspecified text.
  return std::move(v.text);
}

Result<bool> BoolForm::buffered(BufferedValue& v) const {
  if (v.kind != BufferedValue::Kind::Boolean) return buffered_invalid_type(v, "a boolean");
  return v.boolean;
}

namespace {

// The buffered counterpart of whole_value: a float stays the wrong type,
// whatever its value, as it was in the text.
Result<std::int64_t> whole_buffered(const BufferedValue& v, std::int64_t min, std::int64_t max,
                                    std::string_view what) {
  if (v.kind == BufferedValue::Kind::Unsigned) {
    if (v.unsigned_value > static_cast<std::uint64_t>(max))
      return fail("invalid value: " + describe_buffered(v) + ", expected " + std::string(what));
    return static_cast<std::int64_t>(v.unsigned_value);
  }
  if (v.kind == BufferedValue::Kind::Signed) {
    if (v.signed_value < min || v.signed_value > max)
      return fail("invalid value: " + describe_buffered(v) + ", expected " + std::string(what));
    return v.signed_value;
  }
  return buffered_invalid_type(v, what);
}

}  // namespace

// Tries the token as unsigned, then as signed, then as a float, and the first reading that
// succeeds decides the result or the message. With the u8 range, 300 reads as unsigned and fails
// as a wrong value, while -5 fails the unsigned reading, reads as signed and falls below min. Like
// whole_value, it relies on a max that is not negative.
Result<std::int64_t> read_whole_text(JsonReader& in, std::int64_t min, std::int64_t max, std::string_view what) {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind != api_model::JsonKind::Integer) return in.invalid_type(what);
  auto wrong_value = [&](const std::string& found) {
    return in.fail_at_token("invalid value: integer `" + found + "`, expected " + std::string(what));
  };
  // A reading that fails leaves the reader before the token for the next try.
  if (Result<std::uint64_t> n = in.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64")) {
    if (*n > static_cast<std::uint64_t>(max)) return wrong_value(std::to_string(*n));
    return static_cast<std::int64_t>(*n);
  }
  if (Result<std::int64_t> n = in.read_integer(std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max(), "i64")) {
    // A plain 0 was already taken by the unsigned reading, so a zero that arrives here was written
    // -0.
    if (*n == 0) return in.fail_at_token("invalid type: floating point `-0.0`, expected " + std::string(what));
    // Only the lower bound is tested: what reaches this line is negative, and so cannot exceed
    // max.
    if (*n < min) return wrong_value(std::to_string(*n));
    return *n;
  }
  // Only an integer too wide for both 64-bit readings comes this far, such as
  // 18446744073709551616. It is read as a double just to be quoted in the message, so this path
  // ends in failure even when the reading succeeds.
  KOLVO_TRY(double n, in.read_number());
  return in.fail_at_token("invalid type: floating point `" + format_debug(n) + "`, expected " + std::string(what));
}

Result<std::int32_t> I32Form::text(JsonReader& in) const {
  KOLVO_TRY(std::int64_t n, read_whole_text(in, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max(), "i32"));
  return static_cast<std::int32_t>(n);
}

Result<std::uint8_t> U8Form::text(JsonReader& in) const {
  KOLVO_TRY(std::int64_t n, read_whole_text(in, 0, 255, "u8"));
  return static_cast<std::uint8_t>(n);
}

Result<std::int64_t> I64Form::text(JsonReader& in) const {
  return read_whole_text(in, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                         "i64");
}

// Repeats the steps of read_whole_text instead of calling it, because that function returns a
// signed 64-bit number and cannot carry values above 9223372036854775807.
Result<std::uint64_t> U64Form::text(JsonReader& in) const {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind != api_model::JsonKind::Integer) return in.invalid_type("u64");
  if (Result<std::uint64_t> n = in.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64")) return *n;
  if (Result<std::int64_t> n = in.read_integer(std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max(), "i64")) {
    if (*n == 0) return in.fail_at_token("invalid type: floating point `-0.0`, expected u64");
    // With non-negative numbers and -0 already dealt with, the number is negative here; -3 gives
    // "invalid value: integer `-3`, expected u64".
    return in.fail_at_token("invalid value: integer `" + std::to_string(*n) + "`, expected u64");
  }
  KOLVO_TRY(double n, in.read_number());
  return in.fail_at_token("invalid type: floating point `" + format_debug(n) + "`, expected u64");
}

Result<std::uint64_t> U64Form::value(const ordered_json& v) const {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A tree built from C++ signed integers can hold a non-negative number under the signed kind, so
  // the sign is tested rather than the kind alone.
  if (v.is_number_integer()) {
    const std::int64_t n = v.get<std::int64_t>();
    if (n < 0) return fail("invalid value: " + describe_value(v) + ", expected u64");
    return static_cast<std::uint64_t>(n);
  }
  return value_invalid_type(v, "u64");
}

Result<std::uint64_t> U64Form::buffered(BufferedValue& v) const {
  if (v.kind == BufferedValue::Kind::Unsigned) return v.unsigned_value;
  // The Signed kind is refused without looking at the number, so this reading counts on
  // non-negative integers being held as Unsigned.
  if (v.kind == BufferedValue::Kind::Signed)
    return fail("invalid value: " + describe_buffered(v) + ", expected u64");
  return buffered_invalid_type(v, "u64");
}

Result<std::uint8_t> U8Form::buffered(BufferedValue& v) const {
  // The shared helper bounds the number to 0 through 255 before the cast; 256 fails there instead
  // of wrapping to 0.
  KOLVO_TRY(std::int64_t n, whole_buffered(v, 0, 255, "u8"));
  return static_cast<std::uint8_t>(n);
}

Result<std::int32_t> I32Form::buffered(BufferedValue& v) const {
  KOLVO_TRY(std::int64_t n, whole_buffered(v, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(), "i32"));
  return static_cast<std::int32_t>(n);
}

Result<std::int64_t> I64Form::buffered(BufferedValue& v) const {
  return whole_buffered(v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                        "i64");
}

Unexpected<Error> sequence_too_long(std::size_t length, std::size_t count) {
  return fail("invalid length " + std::to_string(length) + ", expected " + std::to_string(count) +
              (count == 1 ? " element in sequence" : " elements in sequence"));
}

}  // namespace kolvo::cam_client

namespace kolvo::cam_client {

namespace {
// The number of ValueDepth objects now alive on this thread. Readings on different threads do not
// count against each other.
thread_local int value_depth = 0;
}  // namespace

// The level is counted even when it is over the bound, so the destructor's decrement matches on
// failure paths too. With a bound of 127, the 127th open level passes and the 128th is over.
ValueDepth::ValueDepth() : over_(++value_depth > kCamMaxDepth) {}
ValueDepth::~ValueDepth() { --value_depth; }
// The constructor cannot report failure itself, so a caller checks this before going deeper. The
// object must be a named local that lives through the nested reading, since a temporary would give
// its level back at once.
Status ValueDepth::status() const {
  if (over_) return fail("recursion limit exceeded");
  return ok();
}
// Asks without counting: with 120 levels open under a bound of 127, a value of 7 levels fits and
// one of 8 does not.
bool ValueDepth::fits(int levels) { return value_depth + levels <= kCamMaxDepth; }

std::string expected_names(const std::vector<std::string_view>& names) {
  auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string text = "one of ";
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (at > 0) text += ", ";
    text += quoted(names[at]);
  }
  return text;
}

// The match is exact, case included, and the position found is the code. Codes are 8 bits wide, so
// a table must stay within 256 names or later positions would wrap onto earlier codes.
std::optional<std::uint8_t> EnumNames::find(std::string_view name) const {
  for (std::size_t at = 0; at < names.size(); ++at)
    if (names[at] == name) return static_cast<std::uint8_t>(at);
  return std::nullopt;
}

// Serves the tree and buffered readings, whose messages carry no position. The text reading calls
// find() itself so that it can place the failure at the name.
Result<std::uint8_t> EnumNames::from_name(std::string_view name) const {
  std::optional<std::uint8_t> code = find(name);
  if (!code) return fail("unknown variant `" + std::string(name) + "`, expected " + expected_names(names));
  return *code;
}

Result<std::uint8_t> EnumNames::text(JsonReader& in) const {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind == api_model::JsonKind::String) {
    // Noted before the string is read, because reading moves the offset past the name and the
    // failure belongs at its start.
    const std::size_t start = in.offset();
    KOLVO_TRY(std::string name, in.read_string());
    std::optional<std::uint8_t> code = find(name);
    if (!code) return in.fail_at(start, "unknown variant `" + name + "`, expected " + expected_names(names));
    return *code;
  }
  if (kind != api_model::JsonKind::Object) return in.fail_at_token("expected value");
  KOLVO_TRY_STATUS(in.begin_object());
  KOLVO_TRY(std::optional<std::string> name, in.next_key());
  // No key means the object was empty and its closing brace has been consumed, so one step back
  // points at that brace.
  if (!name) return in.fail_at(in.offset() - 1, "expected value");
  // The name is judged before its member value is read, so an unknown name holding 5 is reported
  // as an unknown variant, not as a wrong type.
  std::optional<std::uint8_t> code = find(*name);
  if (!code)
    return in.fail_at(in.key_offset(), "unknown variant `" + *name + "`, expected " + expected_names(names));
  KOLVO_TRY(api_model::JsonKind member, in.peek());
  if (member != api_model::JsonKind::Null) return in.invalid_type("unit");
  KOLVO_TRY_STATUS(in.read_null());
  // This call is needed even after a good member: it consumes the closing brace, leaving the
  // reader after the object, or finds a second key, which is refused.
  KOLVO_TRY(std::optional<std::string> second, in.next_key());
  if (second) return in.fail_at(in.key_offset(), "expected value");
  return *code;
}

Result<std::uint8_t> EnumNames::value(const ordered_json& v) const {
  std::string name;
  // Stays null when the name came as a plain string, so the unit check at the end applies to the
  // object shape only.
  const ordered_json* member = nullptr;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object()) {
    // Checked before begin() is used, since an empty object has no first member to look at.
    if (v.size() != 1) return fail("invalid value: map, expected map with a single key");
    name = v.begin().key();
    member = &v.begin().value();
  } else {
    return value_invalid_type(v, "string or map");
  }
  KOLVO_TRY(std::uint8_t code, from_name(name));
  if (member && !member->is_null()) return value_invalid_type(*member, "unit");
  return code;
}

// Checks in the same order as value(): shape, member count, name, then member value. Nothing is
// moved out of the buffered value.
Result<std::uint8_t> EnumNames::buffered(BufferedValue& v) const {
  if (v.kind == BufferedValue::Kind::Text) return from_name(v.text);
  if (v.kind != BufferedValue::Kind::Map) return buffered_invalid_type(v, "string or map");
  if (v.map.size() != 1) return fail("invalid value: map, expected map with a single key");
  KOLVO_TRY(std::uint8_t code, from_name(v.map.front().key));
  const BufferedValue& member = v.map.front().value;
  const bool unit = member.is_unit() || (member.kind == BufferedValue::Kind::Map && member.map.empty());
  if (!unit) return buffered_invalid_type(member, "unit");
  return code;
}

Result<TextMapForm::Value> TextMapForm::text(JsonReader& in) const {
  Value entries;
  KOLVO_TRY_STATUS(text_fresh(in, entries));
  return entries;
}

// Adds to whatever `entries` already holds and does not clear it, so the caller passes an empty
// map. On failure the entries read so far remain in it.
Status TextMapForm::text_fresh(JsonReader& in, Value& entries) const {
  KOLVO_TRY_STATUS(in.begin_object());
  for (;;) {
    KOLVO_TRY(std::optional<std::string_view> key, in.next_key_view());
    if (!key) return ok();
    // The later value of a key given twice replaces the earlier.
    std::string& text = entries.try_emplace(std::string(*key)).first->second;
    // Reads straight into the map's own string. For {"a":"1","a":"2"} the second try_emplace finds
    // the entry already there, and this read puts "2" in place of "1".
    KOLVO_TRY_STATUS(in.read_string_into(text));
  }
}

Result<TextMapForm::Value> TextMapForm::value(const ordered_json& v) const {
  if (!v.is_object()) return value_invalid_type(v, "a map");
  // Opened after the kind check, so a value that is no object fails as a wrong type at whatever
  // depth it stands. Members must be strings, so one level covers the whole map.
  ValueDepth level;
  KOLVO_TRY_STATUS(level.status());
  Value entries;
  for (const auto& [key, member] : v.items()) {
    if (!member.is_string()) return value_invalid_type(member, "a string");
    entries.insert_or_assign(key, member.get<std::string>());
  }
  return entries;
}

// Keys and strings are moved out as the loop goes, so a failure at a later member leaves `v`
// partly emptied. No ValueDepth is opened, unlike in value().
Result<TextMapForm::Value> TextMapForm::buffered(BufferedValue& v) const {
  if (v.kind != BufferedValue::Kind::Map) return buffered_invalid_type(v, "a map");
  Value entries;
  for (BufferedMember& member : v.map) {
    if (member.value.kind != BufferedValue::Kind::Text) return buffered_invalid_type(member.value, "a string");
    entries.insert_or_assign(std::move(member.key), std::move(member.value.text));
  }
  return entries;
}

// The peek turns away other kinds before read_json_value is called, so the failure names the type
// found.
Result<JsonObjectForm::Value> JsonObjectForm::text(JsonReader& in) const {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind != api_model::JsonKind::Object) return in.invalid_type("a map");
  return api_model::read_json_value(in, api_model::RepeatedKeys::KeepFirstPlace);
}

namespace {

// The levels of arrays and objects in a value, counted without recursion and
// without going further than `limit`: past it the answer is limit + 1.
int levels_within(const ordered_json& value, int limit) {
  int deepest = 0;
  // Holds pointers into the tree with the level each would have, the outermost being 1. The vector
  // grows on the heap, so a very deep tree does not use up the call stack.
  std::vector<std::pair<const ordered_json*, int>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [at, level] = pending.back();
    pending.pop_back();
    // Scalars add no level: in [[1]] the arrays count as 1 and 2, and the number, queued at 3, is
    // dropped here. A lone scalar gives 0.
    if (!at->is_structured()) continue;
    deepest = std::max(deepest, level);
    // A child is queued only under a parent that passed this test, so the first level over the
    // bound is exactly limit + 1.
    if (deepest > limit) return deepest;
    for (const ordered_json& inner : *at) pending.emplace_back(&inner, level + 1);
  }
  return deepest;
}

}  // namespace

// Cutting the count off at kCamMaxDepth + 1 cannot change the answer, as that many levels do not
// fit even with none open. With 125 levels open under a bound of 127, {"a":[1]} adds 2 and is
// copied, while {"a":[[1]]} adds 3 and fails.
Result<JsonObjectForm::Value> JsonObjectForm::value(const ordered_json& v) const {
  if (!v.is_object()) return value_invalid_type(v, "a map");
  // nlohmann copies a value by recursion: a tree is copied only once it is
  // known to fit under the bound.
  if (!ValueDepth::fits(levels_within(v, kCamMaxDepth))) return fail("recursion limit exceeded");
  return v;
}

// Only the outermost kind is checked here; the members, whatever their kinds, are left to
// buffered_to_json.
Result<JsonObjectForm::Value> JsonObjectForm::buffered(BufferedValue& v) const {
  if (v.kind != BufferedValue::Kind::Map) return buffered_invalid_type(v, "a map");
  return buffered_to_json(v);
}

}  // namespace kolvo::cam_client
