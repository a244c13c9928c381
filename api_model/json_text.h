// The JSON text of every answer, error body and event frame of the server,
// and of its client's requests: compact, members in the order written (the
// record's declaration order), numbers in base/float_text's JSON form, strings
// escaping only the quotation mark, the reverse solidus and bytes below 0x20.
//
// Two forms build the same bytes: the direct form writes into one growing
// buffer (JsonSink, ObjectWriter); the value form builds an
// nlohmann::ordered_json tree (insertion order, integer or float kind kept)
// that json_write_value writes by the same rules. nlohmann never writes text.
//
// A text that is not valid UTF-8 fails the writing rather than make invalid
// JSON, as does a buffer grown past its limit. Failures are sticky: a failed
// sink takes nothing more and every later call returns the first failure,
// which the caller answers instead of a half-written record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace kolvo::api_model {

// The answer body cap.
inline constexpr std::size_t kMaxJsonBytes = std::size_t{256} << 20;

class JsonSink {
 public:
  explicit JsonSink(std::size_t reserve = 128, std::size_t limit = kMaxJsonBytes);

  const std::string& text() const { return text_; }
  // Or the first failure.
  Result<std::string> take() &&;
  bool failed() const { return error_.has_value(); }
  Status status() const;
  // The first failure stays.
  Status fail(Error error);

  // Counted against the limit.
  Status raw(std::string_view bytes);
  Status raw(char byte);
  // Fails when the text is not valid UTF-8.
  Status string(std::string_view text);
  Status integer(std::int64_t value);
  Status unsigned_integer(std::uint64_t value);
  Status number(double value);  // "null" when not finite
  Status boolean(bool value);
  Status null();

 private:
  std::string text_;
  std::size_t limit_;
  std::optional<Error> error_;
};

// Appends with no checks: for texts the program itself composes. Outside
// texts go through JsonSink.
void write_json_string(std::string& out, std::string_view text);

// Empty: opened as "{}" with no members to come; First: before the first
// member; Rest: after it.
enum class MemberState : std::uint8_t { Empty, First, Rest };

// "{" on opening (or "{}" at once when opened empty), members through the
// json_field_* writers, "}" through json_end_object. The sink must outlive the
// writer.
class ObjectWriter {
 public:
  explicit ObjectWriter(JsonSink& sink, bool empty = false);
  JsonSink& sink() { return *sink_; }
  MemberState state() const { return state_; }
  // The separator unless first, the name and the colon; the value comes next.
  Status key(std::string_view name);

 private:
  JsonSink* sink_;
  MemberState state_;
};

// "[" on opening, json_next_element before each element, "]" through
// json_end_array.
class ArrayWriter {
 public:
  explicit ArrayWriter(JsonSink& sink);
  JsonSink& sink() { return *sink_; }
  Status next();  // the separator before every element but the first

 private:
  JsonSink* sink_;
  bool first_ = true;
};

Status json_field_i32(ObjectWriter& object, std::string_view name, std::int32_t value);
Status json_field_i64(ObjectWriter& object, std::string_view name, std::int64_t value);
Status json_field_f64(ObjectWriter& object, std::string_view name, double value);
Status json_field_opt_f64(ObjectWriter& object, std::string_view name, std::optional<double> value);
Status json_field_opt_i32(ObjectWriter& object, std::string_view name, std::optional<std::int32_t> value);
Status json_field_bool(ObjectWriter& object, std::string_view name, bool value);
Status json_field_str(ObjectWriter& object, std::string_view name, std::string_view value);
Status json_field_opt_string(ObjectWriter& object, std::string_view name, const std::optional<std::string>& value);
Status json_field_null(ObjectWriter& object, std::string_view name);
Status json_field_string_list(ObjectWriter& object, std::string_view name, const std::vector<std::string>& value);
Status json_field_i32_list(ObjectWriter& object, std::string_view name, const std::vector<std::int32_t>& value);
Status json_field_f64_list(ObjectWriter& object, std::string_view name, const std::vector<double>& value);
// Members in the value's own order; fails when it is not an object.
Status json_write_map(ObjectWriter& object, std::string_view name, const nlohmann::ordered_json& value);
Status json_field_value(ObjectWriter& object, std::string_view name, const nlohmann::ordered_json& value);
// The caller then writes the object's or array's members.
Result<ObjectWriter> json_begin_object(ObjectWriter& object, std::string_view name, bool empty = false);
Result<ArrayWriter> json_begin_array(ObjectWriter& object, std::string_view name);
// An array element that is an object.
Result<ObjectWriter> json_begin_object(ArrayWriter& array, bool empty = false);
Status json_end_object(ObjectWriter& object);
Status json_end_array(ArrayWriter& array);

// Objects in member order, integers as integers, floats in the JSON number
// form, non-finite floats as null. Binary and discarded values fail, as does
// a tree nested deeper than 512 levels.
Status json_write_value(JsonSink& sink, const nlohmann::ordered_json& value);
Result<std::string> json_value_text(const nlohmann::ordered_json& value);

// The value form's setters store one member in `object` (an object, or null,
// which becomes an empty one) as the direct twin writes it: an unset optional
// and a non-finite float as null, integers as integers, floats as floats.
// Nothing is checked until the value is written.
void value_field_i32(nlohmann::ordered_json& object, std::string_view name, std::int32_t value);
void value_field_i64(nlohmann::ordered_json& object, std::string_view name, std::int64_t value);
void value_field_f64(nlohmann::ordered_json& object, std::string_view name, double value);
void value_field_opt_f64(nlohmann::ordered_json& object, std::string_view name, std::optional<double> value);
void value_field_opt_i32(nlohmann::ordered_json& object, std::string_view name, std::optional<std::int32_t> value);
void value_field_bool(nlohmann::ordered_json& object, std::string_view name, bool value);
void value_field_str(nlohmann::ordered_json& object, std::string_view name, std::string_view value);
void value_field_opt_string(nlohmann::ordered_json& object, std::string_view name,
                            const std::optional<std::string>& value);
void value_field_null(nlohmann::ordered_json& object, std::string_view name);
void value_field_string_list(nlohmann::ordered_json& object, std::string_view name,
                             const std::vector<std::string>& value);
void value_field_value(nlohmann::ordered_json& object, std::string_view name, const nlohmann::ordered_json& value);
// A new empty object or array with room for `room` members or elements; the
// reference stays valid until `object` changes.
nlohmann::ordered_json& value_field_object(nlohmann::ordered_json& object, std::string_view name, std::size_t room);
nlohmann::ordered_json& value_field_array(nlohmann::ordered_json& object, std::string_view name, std::size_t room);
// Array elements: a new object with room for `room` members, or a scalar.
nlohmann::ordered_json& value_push_object(nlohmann::ordered_json& array, std::size_t room);
void value_push_str(nlohmann::ordered_json& array, std::string_view value);
void value_push_i32(nlohmann::ordered_json& array, std::int32_t value);
void value_push_f64(nlohmann::ordered_json& array, double value);

// The compact answer: every string value longer than 256 bytes (elements and
// member values; never member names) becomes its compact_replacement. Walks
// without recursion.
inline constexpr std::size_t kCompactStringBytes = 256;
void shorten_long_strings(nlohmann::ordered_json& value);

// "<{length} bytes, {16 hex digits}>": SipHash-1-3 under the zero key of the
// text's bytes and one byte 0xFF, lower case, zero-padded.
std::string compact_replacement(std::string_view text);

}  // namespace kolvo::api_model
