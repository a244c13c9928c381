/*
 * Builds BufferedValue trees from two sources, a JsonReader over text and an nlohmann value tree,
 * and turns them back into JSON. Both builders recurse through arrays and objects and keep members
 * in order; the first failure is returned at once and drops the partly built value. Both also
 * store a non-negative integer as Unsigned, so later readers see one form whichever source it came
 * from. The functions share no state beyond their arguments.
 */
#include "cam_client/decode/buffered.h"

#include <cstdint>
#include <limits>
#include <string>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "base/float_text.h"

namespace kolvo::cam_client {

using api_model::JsonKind;
using api_model::JsonReader;
using nlohmann::ordered_json;

// Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992. A value that is not a
// number gives 0.0, the same as a real zero, so check is_number() first where that matters.
double BufferedValue::as_double() const {
  switch (kind) {
    case Kind::Unsigned: return static_cast<double>(unsigned_value);
    case Kind::Signed: return static_cast<double>(signed_value);
    case Kind::Float: return float_value;
    default: return 0.0;
  }
}

std::string describe_buffered(const BufferedValue& value) {
  using Kind = BufferedValue::Kind;
  switch (value.kind) {
    case Kind::Unit: return "null";
    case Kind::Boolean: return value.boolean ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned: return "integer `" + std::to_string(value.unsigned_value) + "`";
    case Kind::Signed: return "integer `" + std::to_string(value.signed_value) + "`";
    case Kind::Float: return "floating point `" + format_debug(value.float_value) + "`";
    case Kind::Text: return "string \"" + value.text + "\"";
    case Kind::Sequence: return "sequence";
    case Kind::Map: return "map";
  }
  // Reached only if kind holds no listed enumerator; leaving out a default lets the compiler warn
  // when a new kind is not handled.
  return "value";
}

// A Signed -3 with what = "a string" gives "invalid type: integer `-3`, expected a string".
Unexpected<Error> buffered_invalid_type(const BufferedValue& value, std::string_view what) {
  return fail("invalid type: " + describe_buffered(value) + ", expected " + std::string(what));
}

namespace {

// The fields belonging to other kinds keep their defaults.
BufferedValue of_kind(BufferedValue::Kind kind) {
  BufferedValue value;
  value.kind = kind;
  return value;
}

// An integer literal as the kind its sign and size give it. A reading that
// fails leaves the reader before the token, so the wider kinds try it next.
Result<BufferedValue> read_integer_literal(JsonReader& in) {
  BufferedValue value;
  // Widest exact fit first: 18446744073709551615 is taken here, -5 by the signed reading, and
  // 18446744073709551616 or -9223372036854775809 falls through to a double.
  if (Result<std::uint64_t> n = in.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64")) {
    value.kind = BufferedValue::Kind::Unsigned;
    value.unsigned_value = *n;
    return value;
  }
  if (Result<std::int64_t> n =
          in.read_integer(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), "i64")) {
    // Every literal without a sign was taken above, so a zero here was "-0":
    // a float, as a signed zero has no integer form.
    if (*n == 0) {
      value.kind = BufferedValue::Kind::Float;
      // The literal must be -0.0: converting the integer 0 would lose the sign.
      value.float_value = -0.0;
      return value;
    }
    value.kind = BufferedValue::Kind::Signed;
    value.signed_value = *n;
    return value;
  }
  // The errors of the two integer readings were dropped; a failure of this last one is what the
  // caller gets.
  KOLVO_TRY(double n, in.read_number());
  value.kind = BufferedValue::Kind::Float;
  value.float_value = n;
  return value;
}

}  // namespace

Result<BufferedValue> read_buffered(JsonReader& in) {
  using Kind = BufferedValue::Kind;
  KOLVO_TRY(JsonKind kind, in.peek());
  switch (kind) {
    case JsonKind::Null:
      KOLVO_TRY_STATUS(in.read_null());
      return of_kind(Kind::Unit);
    case JsonKind::Boolean: {
      BufferedValue value = of_kind(Kind::Boolean);
      KOLVO_TRY(value.boolean, in.read_bool());
      return value;
    }
    case JsonKind::Integer: return read_integer_literal(in);
    case JsonKind::Float: {
      BufferedValue value = of_kind(Kind::Float);
      KOLVO_TRY(value.float_value, in.read_number());
      return value;
    }
    case JsonKind::String: {
      BufferedValue value = of_kind(Kind::Text);
      KOLVO_TRY(value.text, in.read_string());
      return value;
    }
    case JsonKind::Array: {
      // Recursion is bounded: begin_array counts the level against the bound.
      KOLVO_TRY_STATUS(in.begin_array());
      BufferedValue value = of_kind(Kind::Sequence);
      for (;;) {
        KOLVO_TRY(bool more, in.next_element());
        if (!more) return value;
        KOLVO_TRY(BufferedValue element, read_buffered(in));
        value.sequence.push_back(std::move(element));
      }
    }
    case JsonKind::Object: {
      KOLVO_TRY_STATUS(in.begin_object());
      BufferedValue value = of_kind(Kind::Map);
      for (;;) {
        // An empty optional ends the object. A member whose key is the empty string still holds a
        // value, so it is read as usual.
        KOLVO_TRY(std::optional<std::string> key, in.next_key());
        if (!key) return value;
        KOLVO_TRY(BufferedValue member, read_buffered(in));
        // Earlier keys are not searched, so {"a":1,"a":2} keeps both pairs and leaves the choice
        // to whoever reads them.
        value.map.push_back(BufferedMember{std::move(*key), std::move(member), false});
      }
    }
  }
  return in.invalid_type("a value");
}

namespace {

// depth is the number of arrays and objects around this value, 0 for the root.
Result<BufferedValue> convert(const ordered_json& value, int depth) {
  using Kind = BufferedValue::Kind;
  switch (value.type()) {
    case ordered_json::value_t::null: return of_kind(Kind::Unit);
    case ordered_json::value_t::boolean: {
      BufferedValue out = of_kind(Kind::Boolean);
      out.boolean = value.get<bool>();
      return out;
    }
    case ordered_json::value_t::number_unsigned: {
      BufferedValue out = of_kind(Kind::Unsigned);
      out.unsigned_value = value.get<std::uint64_t>();
      return out;
    }
    case ordered_json::value_t::number_integer: {
      const std::int64_t n = value.get<std::int64_t>();
      // A tree built in code can hold a non-negative number as a signed integer; 5 must become
      // Unsigned here just as it does when read from text.
      BufferedValue out = of_kind(n < 0 ? Kind::Signed : Kind::Unsigned);
      if (n < 0)
        out.signed_value = n;
      else
        out.unsigned_value = static_cast<std::uint64_t>(n);
      return out;
    }
    case ordered_json::value_t::number_float: {
      BufferedValue out = of_kind(Kind::Float);
      out.float_value = value.get<double>();
      return out;
    }
    case ordered_json::value_t::string: {
      BufferedValue out = of_kind(Kind::Text);
      out.text = value.get_ref<const std::string&>();
      return out;
    }
    case ordered_json::value_t::array: {
      // The outermost container has depth 0, so with a limit of 127 the 127th level passes at
      // depth 126 and the 128th fails. Scalars are not checked and may sit inside the deepest
      // permitted level.
      if (depth >= kCamMaxDepth) return fail("recursion limit exceeded");
      BufferedValue out = of_kind(Kind::Sequence);
      out.sequence.reserve(value.size());
      for (const ordered_json& element : value) {
        KOLVO_TRY(BufferedValue item, convert(element, depth + 1));
        out.sequence.push_back(std::move(item));
      }
      return out;
    }
    case ordered_json::value_t::object: {
      if (depth >= kCamMaxDepth) return fail("recursion limit exceeded");
      BufferedValue out = of_kind(Kind::Map);
      out.map.reserve(value.size());
      for (const auto& [key, member] : value.items()) {
        KOLVO_TRY(BufferedValue item, convert(member, depth + 1));
        out.map.push_back(BufferedMember{key, std::move(item), false});
      }
      return out;
    }
    // Neither has a counterpart among the buffered kinds, so both end in the error below.
    case ordered_json::value_t::binary:
    case ordered_json::value_t::discarded: break;
  }
  return fail("value is missing");
}

}  // namespace

Result<BufferedValue> json_value_to_buffered(const ordered_json& value) { return convert(value, 0); }

// Recurses without a depth check of its own, relying on the bound kept when the value was built.
ordered_json buffered_to_json(const BufferedValue& value) {
  using Kind = BufferedValue::Kind;
  switch (value.kind) {
    case Kind::Unit: return ordered_json();
    case Kind::Boolean: return ordered_json(value.boolean);
    case Kind::Unsigned: return ordered_json(value.unsigned_value);
    case Kind::Signed: return ordered_json(value.signed_value);
    case Kind::Float: return ordered_json(value.float_value);
    case Kind::Text: return ordered_json(value.text);
    case Kind::Sequence: {
      // Made an array explicitly, so an empty sequence comes back as [] and not as null; the map
      // case does the same for {}.
      ordered_json out = ordered_json::array();
      for (const BufferedValue& element : value.sequence) out.push_back(buffered_to_json(element));
      return out;
    }
    case Kind::Map: {
      ordered_json out = ordered_json::object();
      auto& members = out.get_ref<ordered_json::object_t&>();
      // The object's own lookup is a linear scan; a set of places keeps a
      // large map linear.
      std::unordered_map<std::string_view, std::size_t> places;
      for (const BufferedMember& member : value.map) {
        // members.size() is the index a new key will get. For a:1, b:2, a:3 the places are a=0 and
        // b=1; the third pair finds a at 0 and overwrites it, giving {"a":3,"b":2}. The views
        // point at keys in value.map, which does not change here, and not at those in members,
        // which move as it grows.
        auto [place, fresh] = places.try_emplace(member.key, members.size());
        if (fresh)
          members.emplace_back(member.key, buffered_to_json(member.value));
        else
          std::next(members.begin(), static_cast<std::ptrdiff_t>(place->second))->second = buffered_to_json(member.value);
      }
      return out;
    }
  }
  return ordered_json();
}

}  // namespace kolvo::cam_client
