// A JSON value held in memory for the CAM readers: the members of a project
// or part state that belong to its flattened record, set aside while the
// answer text is read, and event payloads converted from their value tree.
// Its kinds stay as the text gave them, so a record read from it accepts and
// refuses exactly what the text reader would:
//   integer literal, not negative        unsigned 64-bit
//   negative integer literal             signed 64-bit
//   fraction or exponent, an integer
//   too large for 64 bits, and -0        64-bit float
//   null                                 unit
//   object                               map: pairs in text order, a key given
//                                        twice giving two pairs
// Every way of building one bounds its nesting at kCamMaxDepth levels, so
// walking and releasing it may recurse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "base/result.h"

namespace kolvo::cam_client {

// Arrays and objects nest at most this deep in a CAM answer, the outermost
// counting as the first level; the value of an unknown key, passed over
// unread, is not counted.
inline constexpr int kCamMaxDepth = 127;

struct BufferedMember;

struct BufferedValue {
  enum class Kind : std::uint8_t { Boolean, Unsigned, Signed, Float, Text, Unit, Sequence, Map };
  Kind kind = Kind::Unit;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0.0;
  std::string text;
  std::vector<BufferedValue> sequence;
  std::vector<BufferedMember> map;

  bool is_unit() const { return kind == Kind::Unit; }
  bool is_number() const { return kind == Kind::Unsigned || kind == Kind::Signed || kind == Kind::Float; }
  // The nearest double of any number kind.
  double as_double() const;
};

// One pair of a map. A reader of flattened pairs marks the pairs it takes;
// the rest stay for the other record or are released with the list.
struct BufferedMember {
  std::string key;
  BufferedValue value;
  bool taken = false;
};

using BufferedPairs = std::vector<BufferedMember>;

// What a value is called in messages: "null", "boolean `true`", "integer
// `-3`", "floating point `3.0`", "string \"x\"", "sequence", "map".
std::string describe_buffered(const BufferedValue& value);
Unexpected<Error> buffered_invalid_type(const BufferedValue& value, std::string_view what);

// One whole value of answer text at the reader's position, nesting counted
// against the reader's bound.
Result<BufferedValue> read_buffered(api_model::JsonReader& in);

// An event payload's value tree in buffered form: null to unit, a boolean to
// a boolean, a non-negative integer to unsigned, a negative one to signed,
// any other number to a float, an array to a sequence, an object to a map of
// its members in order. Deeper than kCamMaxDepth fails "recursion limit
// exceeded"; a discarded value "value is missing".
Result<BufferedValue> json_value_to_buffered(const nlohmann::ordered_json& value);

// The other way, for a free-form member: a map's key given twice keeps its
// first place and takes the later value.
nlohmann::ordered_json buffered_to_json(const BufferedValue& value);

}  // namespace kolvo::cam_client
