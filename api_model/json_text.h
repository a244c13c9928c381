// The JSON text of every answer, error body and event frame of the server, and
// of the requests of its client: compact (no white space), members in the order
// the writer is called (the record's declaration order), numbers through
// base/float_text's JSON form, strings escaping only the quotation mark, the
// reverse solidus and the bytes below 0x20.
//
// Two forms build the same bytes: the direct form writes members straight into
// one growing buffer (JsonSink, ObjectWriter); the value form builds an
// nlohmann::ordered_json tree (objects keep insertion order, numbers keep
// their integer or float kind) that json_write_value later writes by the same
// rules. nlohmann never writes text here.
//
// Texts are bytes: a text that is not valid UTF-8 fails the writing instead of
// making invalid JSON, and so does a buffer grown past its limit. Failures are
// sticky: once a sink has failed nothing more is written to it, every later
// call returns the first failure, and the caller answers with that failure
// instead of a half-written record.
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

// The longest text a sink grows to unless told otherwise (the answer body cap).
inline constexpr std::size_t kMaxJsonBytes = std::size_t{256} << 20;

class JsonSink {
 public:
  explicit JsonSink(std::size_t reserve = 128, std::size_t limit = kMaxJsonBytes);

  const std::string& text() const { return text_; }
  // The finished text, or the first failure.
  Result<std::string> take() &&;
  bool failed() const { return error_.has_value(); }
  Status status() const;
  // Records a failure (the first one stays).
  Status fail(Error error);

  // Plain bytes, counted against the limit.
  Status raw(std::string_view bytes);
  Status raw(char byte);
  // One text as a JSON string; fails when the text is not valid UTF-8.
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

// One text as a JSON string appended to `out`, with no checks: for texts the
// program itself composes. Writers of outside texts go through JsonSink.
void write_json_string(std::string& out, std::string_view text);

// Whether a member has been written: Empty for an object opened as "{}" with
// no members to come, First before the first member, Rest after it.
enum class MemberState : std::uint8_t { Empty, First, Rest };

// Writes one object into a sink: "{" on opening (or "{}" at once when opened
// empty), then members through the json_field_* writers, then "}" through
// json_end_object. The sink must outlive the writer.
class ObjectWriter {
 public:
  explicit ObjectWriter(JsonSink& sink, bool empty = false);
  JsonSink& sink() { return *sink_; }
  MemberState state() const { return state_; }
  // The separator unless this is the first member, the name and the colon;
  // the caller writes the value next.
  Status key(std::string_view name);

 private:
  JsonSink* sink_;
  MemberState state_;
};

// Writes one array: "[" on opening, json_next_element before each element, "]"
// through json_end_array.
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
// A member whose value is a JSON object value, its members in its own order;
// fails when the value is not an object.
Status json_write_map(ObjectWriter& object, std::string_view name, const nlohmann::ordered_json& value);
// A member holding any JSON value.
Status json_field_value(ObjectWriter& object, std::string_view name, const nlohmann::ordered_json& value);
// A member whose value is an object or an array the caller then writes.
Result<ObjectWriter> json_begin_object(ObjectWriter& object, std::string_view name, bool empty = false);
Result<ArrayWriter> json_begin_array(ObjectWriter& object, std::string_view name);
// An array element that is an object.
Result<ObjectWriter> json_begin_object(ArrayWriter& array, bool empty = false);
Status json_end_object(ObjectWriter& object);
Status json_end_array(ArrayWriter& array);

// A whole value tree: objects in their member order, integers as integers,
// floats in the JSON number form, non-finite floats as null. Binary and
// discarded values fail, and so does a tree nested deeper than 512 levels.
Status json_write_value(JsonSink& sink, const nlohmann::ordered_json& value);
// The text of a value tree on its own.
Result<std::string> json_value_text(const nlohmann::ordered_json& value);

// The value form's setters: each stores one member in `object` (an object
// value, or null, which becomes an empty object) in the same way its direct
// twin writes it: an unset optional and a non-finite float as null, integers
// as integers, floats as floats. Nothing is checked until the value is written.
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
// A member holding a new empty object or array with room for `room` members
// or elements; answers a reference to it, valid until `object` changes.
nlohmann::ordered_json& value_field_object(nlohmann::ordered_json& object, std::string_view name, std::size_t room);
nlohmann::ordered_json& value_field_array(nlohmann::ordered_json& object, std::string_view name, std::size_t room);
// Array elements: a new object with room for `room` members, or a scalar.
nlohmann::ordered_json& value_push_object(nlohmann::ordered_json& array, std::size_t room);
void value_push_str(nlohmann::ordered_json& array, std::string_view value);
void value_push_i32(nlohmann::ordered_json& array, std::int32_t value);
void value_push_f64(nlohmann::ordered_json& array, double value);

// The compact answer's transformation: every string value in the tree longer
// than 256 bytes (array elements and member values; member names never) is
// replaced by its compact_replacement. Walks without recursion.
inline constexpr std::size_t kCompactStringBytes = 256;
void shorten_long_strings(nlohmann::ordered_json& value);

// "<{length} bytes, {16 hex digits}>": the digest is SipHash-1-3 under the zero
// key of the text's bytes followed by one byte 0xFF, lower case, zero-padded.
std::string compact_replacement(std::string_view text);

}  // namespace kolvo::api_model
