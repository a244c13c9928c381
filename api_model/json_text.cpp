/*
 * Writes JSON text straight into a byte-limited sink, builds nlohmann trees of members and
 * elements, and shortens long strings in such trees. Object and array writers put the braces,
 * commas and colons around what they pass to one shared sink. The sink keeps its first error and
 * refuses all later output, so a failure met anywhere shows up at the end of the writing. A caller
 * opens a container, announces each member with its key or each element with `next`, writes the
 * value, and closes the container before going on with its parent.
 */
#include "api_model/json_text.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/float_text.h"
#include "base/siphash.h"
#include "base/utf8_error.h"

namespace kolvo::api_model {

using nlohmann::ordered_json;

namespace {

constexpr char kHex[] = "0123456789abcdef";
// Bounds the recursion of `write_value`. The outermost value is at depth 0, so 513 arrays nested
// in one another still pass (the innermost is at 512) and one more fails.
constexpr int kMaxWriteDepth = 512;

// The escape of one byte, or nothing when it stands for itself.
std::string_view escape_of(unsigned char byte, char (&buf)[6]) {
  // The result may point into `buf`, so it holds only until the next call with the same buffer.
  switch (byte) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  // An empty result tells the caller to copy the byte. Bytes from 0x80 up arrive unsigned and end
  // here too, so multi-byte UTF-8 goes out unescaped.
  if (byte >= 0x20) return {};
  buf[0] = '\\';
  buf[1] = 'u';
  buf[2] = '0';
  buf[3] = '0';
  buf[4] = kHex[byte >> 4];
  buf[5] = kHex[byte & 0x0f];
  return {buf, 6};
}

}  // namespace

// Copies stretches of plain bytes in one append instead of byte by byte. For `a"b` the quotation
// mark at 1 flushes `a`, adds its escape and moves `run` to 2, and the append after the loop
// brings `b`. Encoding is not checked here; `JsonSink::string` does that before calling.
void write_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;  // start of the bytes copied as they are
  char buf[6];
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string_view escape = escape_of(static_cast<unsigned char>(text[at]), buf);
    if (escape.empty()) continue;
    out.append(text.data() + run, at - run);
    out += escape;
    run = at + 1;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

// `reserve` only sets the first capacity; `limit` is what the writes are held to.
JsonSink::JsonSink(std::size_t reserve, std::size_t limit) : limit_(limit) { text_.reserve(reserve); }

// Needs an rvalue because it empties the sink. After a failure the caller gets the error and never
// the partial text.
Result<std::string> JsonSink::take() && {
  if (error_) return kolvo::fail(std::move(*error_));
  return std::move(text_);
}

Status JsonSink::status() const {
  if (error_) return kolvo::fail(*error_);
  return ok();
}

// The first error wins: a later call returns the stored one, not its own argument, so the message
// names the original cause.
Status JsonSink::fail(Error error) {
  if (!error_) error_ = std::move(error);
  return kolvo::fail(*error_);
}

Status JsonSink::raw(std::string_view bytes) {
  if (error_) return kolvo::fail(*error_);
  // Compared by subtraction so that a huge size cannot overflow a sum. It cannot wrap, because
  // every write leaves the text within the limit. With a limit of 10 and 8 bytes held, 2 more fit
  // and 3 are refused whole.
  if (bytes.size() > limit_ - text_.size())
    return fail(Error("the JSON text would be longer than " + std::to_string(limit_) + " bytes"));
  text_.append(bytes);
  return ok();
}

Status JsonSink::raw(char byte) { return raw(std::string_view(&byte, 1)); }

Status JsonSink::string(std::string_view text) {
  if (error_) return kolvo::fail(*error_);
  if (std::optional<std::string> broken = unicode::utf8_error(text))
    return fail(Error("a text is not UTF-8: " + *broken));
  // The escaped length is unknown beforehand, so the string is written first and measured after.
  // Cutting back to `before` restores the bound that the subtraction in `raw` relies on.
  const std::size_t before = text_.size();
  write_json_string(text_, text);
  if (text_.size() > limit_) {
    text_.resize(before);
    return fail(Error("the JSON text would be longer than " + std::to_string(limit_) + " bytes"));
  }
  return ok();
}

Status JsonSink::integer(std::int64_t value) {
  // The longest values, INT64_MIN with its sign and UINT64_MAX, take 20 characters, so the
  // conversion cannot run out of room and `ec` needs no check.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return raw(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

Status JsonSink::unsigned_integer(std::uint64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return raw(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

Status JsonSink::number(double value) {
  if (error_) return kolvo::fail(*error_);
  const std::size_t before = text_.size();
  append_json_number(text_, value);  // at most 24 bytes
  if (text_.size() > limit_) {
    text_.resize(before);
    return fail(Error("the JSON text would be longer than " + std::to_string(limit_) + " bytes"));
  }
  return ok();
}

Status JsonSink::boolean(bool value) { return raw(value ? std::string_view("true") : std::string_view("false")); }

Status JsonSink::null() { return raw(std::string_view("null")); }

// A constructor cannot return a status, so the result is dropped here; the sink remembers a
// failure, and `json_begin_object` asks for it right after. An object opened empty is written
// complete, closing brace included.
ObjectWriter::ObjectWriter(JsonSink& sink, bool empty)
    : sink_(&sink), state_(empty ? MemberState::Empty : MemberState::First) {
  (void)sink.raw(empty ? std::string_view("{}") : std::string_view("{"));
}

// The comma goes before each member but the first, so no trailing one ever has to be removed. An
// object opened empty already has its closing brace, and a key written now would land behind it.
Status ObjectWriter::key(std::string_view name) {
  assert(state_ != MemberState::Empty && "a member written into an object opened empty");
  if (state_ == MemberState::Rest) KOLVO_TRY_STATUS(sink_->raw(','));
  state_ = MemberState::Rest;
  KOLVO_TRY_STATUS(sink_->string(name));
  return sink_->raw(':');
}

ArrayWriter::ArrayWriter(JsonSink& sink) : sink_(&sink) { (void)sink.raw('['); }

// The first element needs no comma, yet the sink's status is still returned, so a failure while
// writing the opening bracket surfaces here.
Status ArrayWriter::next() {
  if (!first_) return sink_->raw(',');
  first_ = false;
  return sink_->status();
}

Status json_field_i32(ObjectWriter& object, std::string_view name, std::int32_t value) {
  KOLVO_TRY_STATUS(object.key(name));
  return object.sink().integer(value);
}

Status json_field_i64(ObjectWriter& object, std::string_view name, std::int64_t value) {
  KOLVO_TRY_STATUS(object.key(name));
  return object.sink().integer(value);
}

Status json_field_f64(ObjectWriter& object, std::string_view name, double value) {
  KOLVO_TRY_STATUS(object.key(name));
  return object.sink().number(value);
}

// An absent value is written as `null`; the member itself is never left out. The other optional
// fields do the same.
Status json_field_opt_f64(ObjectWriter& object, std::string_view name, std::optional<double> value) {
  KOLVO_TRY_STATUS(object.key(name));
  return value ? object.sink().number(*value) : object.sink().null();
}

Status json_field_opt_i32(ObjectWriter& object, std::string_view name, std::optional<std::int32_t> value) {
  KOLVO_TRY_STATUS(object.key(name));
  return value ? object.sink().integer(*value) : object.sink().null();
}

Status json_field_bool(ObjectWriter& object, std::string_view name, bool value) {
  KOLVO_TRY_STATUS(object.key(name));
  return object.sink().boolean(value);
}

Status json_field_str(ObjectWriter& object, std::string_view name, std::string_view value) {
  KOLVO_TRY_STATUS(object.key(name));
  return object.sink().string(value);
}

Status json_field_opt_string(ObjectWriter& object, std::string_view name, const std::optional<std::string>& value) {
  KOLVO_TRY_STATUS(object.key(name));
  return value ? object.sink().string(*value) : object.sink().null();
}

Status json_field_null(ObjectWriter& object, std::string_view name) {
  KOLVO_TRY_STATUS(object.key(name));
  return object.sink().null();
}

namespace {

// `write` gets the sink once the comma is placed and must write exactly one value. An empty list
// runs no loop and gives `[]`.
template <class T, class Write>
Status write_list(ObjectWriter& object, std::string_view name, const std::vector<T>& items, Write write) {
  KOLVO_TRY(ArrayWriter array, json_begin_array(object, name));
  for (const T& item : items) {
    KOLVO_TRY_STATUS(array.next());
    KOLVO_TRY_STATUS(write(array.sink(), item));
  }
  return json_end_array(array);
}

}  // namespace

Status json_field_string_list(ObjectWriter& object, std::string_view name, const std::vector<std::string>& value) {
  return write_list(object, name, value, [](JsonSink& sink, const std::string& item) { return sink.string(item); });
}

Status json_field_i32_list(ObjectWriter& object, std::string_view name, const std::vector<std::int32_t>& value) {
  return write_list(object, name, value, [](JsonSink& sink, std::int32_t item) { return sink.integer(item); });
}

Status json_field_f64_list(ObjectWriter& object, std::string_view name, const std::vector<double>& value) {
  return write_list(object, name, value, [](JsonSink& sink, double item) { return sink.number(item); });
}

Status json_write_map(ObjectWriter& object, std::string_view name, const ordered_json& value) {
  // Checked before the key is written, and failed through the sink, so that everything written
  // afterwards is refused as well.
  if (!value.is_object()) return object.sink().fail(Error("a map member holds a value that is not an object"));
  return json_field_value(object, name, value);
}

Status json_field_value(ObjectWriter& object, std::string_view name, const ordered_json& value) {
  KOLVO_TRY_STATUS(object.key(name));
  return json_write_value(object.sink(), value);
}

// `empty` must be decided on opening, since it settles whether the closing brace is written now or
// by `json_end_object`. The child shares the parent's sink: end it before writing the parent's
// next member, or the two would mix.
Result<ObjectWriter> json_begin_object(ObjectWriter& object, std::string_view name, bool empty) {
  KOLVO_TRY_STATUS(object.key(name));
  ObjectWriter child(object.sink(), empty);
  // Picks up a failure that the child's constructor could not report.
  KOLVO_TRY_STATUS(object.sink().status());
  return child;
}

Result<ArrayWriter> json_begin_array(ObjectWriter& object, std::string_view name) {
  KOLVO_TRY_STATUS(object.key(name));
  ArrayWriter child(object.sink());
  KOLVO_TRY_STATUS(object.sink().status());
  return child;
}

Result<ObjectWriter> json_begin_object(ArrayWriter& array, bool empty) {
  KOLVO_TRY_STATUS(array.next());
  ObjectWriter child(array.sink(), empty);
  KOLVO_TRY_STATUS(array.sink().status());
  return child;
}

Status json_end_object(ObjectWriter& object) {
  // The closing brace went out with the opening one, so only the status is left to report.
  if (object.state() == MemberState::Empty) return object.sink().status();
  return object.sink().raw('}');
}

Status json_end_array(ArrayWriter& array) { return array.sink().raw(']'); }

namespace {

Status write_value(JsonSink& sink, const ordered_json& value, int depth) {
  // Tested before anything of this value is written, so deep nesting ends in an error instead of
  // exhausting the call stack.
  if (depth > kMaxWriteDepth)
    return sink.fail(Error("a JSON value nests deeper than " + std::to_string(kMaxWriteDepth) + " levels"));
  switch (value.type()) {
    case ordered_json::value_t::null: return sink.null();
    case ordered_json::value_t::boolean: return sink.boolean(value.get<bool>());
    case ordered_json::value_t::number_integer: return sink.integer(value.get<std::int64_t>());
    // Kept apart from the signed case because values above INT64_MAX would not survive a
    // conversion to a signed integer.
    case ordered_json::value_t::number_unsigned: return sink.unsigned_integer(value.get<std::uint64_t>());
    case ordered_json::value_t::number_float: return sink.number(value.get<double>());
    // Taken by reference, which spares a copy of the string.
    case ordered_json::value_t::string: return sink.string(value.get_ref<const std::string&>());
    case ordered_json::value_t::array: {
      ArrayWriter array(sink);
      for (const ordered_json& element : value) {
        KOLVO_TRY_STATUS(array.next());
        KOLVO_TRY_STATUS(write_value(sink, element, depth + 1));
      }
      return json_end_array(array);
    }
    case ordered_json::value_t::object: {
      // An empty object is written whole here; the loop then has nothing to add and
      // `json_end_object` writes no second brace.
      ObjectWriter object(sink, value.empty());
      for (const auto& [name, member] : value.items()) {
        KOLVO_TRY_STATUS(object.key(name));
        KOLVO_TRY_STATUS(write_value(sink, member, depth + 1));
      }
      return json_end_object(object);
    }
    case ordered_json::value_t::binary: return sink.fail(Error("a binary value has no JSON text"));
    case ordered_json::value_t::discarded: return sink.fail(Error("a discarded value has no JSON text"));
  }
  // Reached only when the type is none of the listed enumerators.
  return sink.fail(Error("a JSON value of an unknown kind"));
}

ordered_json& as_object(ordered_json& object) {
  // Lets a default-constructed value, which is null, serve as the start of an object.
  if (object.is_null()) object = ordered_json::object();
  assert(object.is_object() && "a member set on a value that is not an object");
  return object;
}

// Appends a member without looking for an equal name: the records set each
// name once, and ordered_json's own operator[] would search every time.
ordered_json& put(ordered_json& object, std::string_view name, ordered_json value) {
  // The object type of `ordered_json` is a vector of pairs, so members keep the order in which
  // they are put. The returned reference holds only until a later member makes that vector grow.
  auto& members = as_object(object).get_ref<ordered_json::object_t&>();
  members.emplace_back(std::string(name), std::move(value));
  return members.back().second;
}

// JSON has no text for NaN or the infinities, so they become null in the tree.
ordered_json finite_or_null(double value) { return std::isfinite(value) ? ordered_json(value) : ordered_json(); }

}  // namespace

Status json_write_value(JsonSink& sink, const ordered_json& value) { return write_value(sink, value, 0); }

Result<std::string> json_value_text(const ordered_json& value) {
  JsonSink sink;
  KOLVO_TRY_STATUS(json_write_value(sink, value));
  // `take` is callable on an rvalue only, hence the move.
  return std::move(sink).take();
}

void value_field_i32(ordered_json& object, std::string_view name, std::int32_t value) {
  put(object, name, static_cast<std::int64_t>(value));
}
void value_field_i64(ordered_json& object, std::string_view name, std::int64_t value) { put(object, name, value); }
void value_field_f64(ordered_json& object, std::string_view name, double value) {
  put(object, name, finite_or_null(value));
}
void value_field_opt_f64(ordered_json& object, std::string_view name, std::optional<double> value) {
  // An absent value and a non-finite one both end as null, so a reader cannot tell them apart.
  put(object, name, value ? finite_or_null(*value) : ordered_json());
}
void value_field_opt_i32(ordered_json& object, std::string_view name, std::optional<std::int32_t> value) {
  put(object, name, value ? ordered_json(static_cast<std::int64_t>(*value)) : ordered_json());
}
void value_field_bool(ordered_json& object, std::string_view name, bool value) { put(object, name, value); }
void value_field_str(ordered_json& object, std::string_view name, std::string_view value) {
  put(object, name, std::string(value));
}
void value_field_opt_string(ordered_json& object, std::string_view name, const std::optional<std::string>& value) {
  put(object, name, value ? ordered_json(*value) : ordered_json());
}
void value_field_null(ordered_json& object, std::string_view name) { put(object, name, ordered_json()); }
void value_field_string_list(ordered_json& object, std::string_view name, const std::vector<std::string>& value) {
  // The reference stays good through the loop because nothing is added to `object` meanwhile.
  ordered_json& array = value_field_array(object, name, value.size());
  for (const std::string& item : value) array.push_back(item);
}
void value_field_value(ordered_json& object, std::string_view name, const ordered_json& value) {
  put(object, name, value);
}

// Returns the child in its place inside `object`, to be filled there. Finish it before adding
// another member to `object`, which may move it. Up to `room` members can be added to the child
// without moving those already in it.
ordered_json& value_field_object(ordered_json& object, std::string_view name, std::size_t room) {
  ordered_json& child = put(object, name, ordered_json::object());
  child.get_ref<ordered_json::object_t&>().reserve(room);
  return child;
}

ordered_json& value_field_array(ordered_json& object, std::string_view name, std::size_t room) {
  ordered_json& child = put(object, name, ordered_json::array());
  child.get_ref<ordered_json::array_t&>().reserve(room);
  return child;
}

// The returned reference lasts until a later push outgrows the array's capacity; the `room` given
// to `value_field_array` keeps earlier elements in place up to that count.
ordered_json& value_push_object(ordered_json& array, std::size_t room) {
  assert(array.is_array() && "an element pushed onto a value that is not an array");
  auto& elements = array.get_ref<ordered_json::array_t&>();
  elements.emplace_back(ordered_json::object());
  elements.back().get_ref<ordered_json::object_t&>().reserve(room);
  return elements.back();
}

void value_push_str(ordered_json& array, std::string_view value) {
  // `get_ref` throws on a value that is not an array, whereas the library's own `push_back` would
  // turn a null into one.
  array.get_ref<ordered_json::array_t&>().emplace_back(std::string(value));
}
void value_push_i32(ordered_json& array, std::int32_t value) {
  array.get_ref<ordered_json::array_t&>().emplace_back(static_cast<std::int64_t>(value));
}
void value_push_f64(ordered_json& array, double value) {
  array.get_ref<ordered_json::array_t&>().emplace_back(finite_or_null(value));
}

// Walks the tree with a list of its own rather than by recursion, so nesting costs heap and not
// call stack. The stored pointers stay valid because only string contents change and no container
// grows. Member names are left as they are, whatever their length.
void shorten_long_strings(ordered_json& value) {
  std::vector<ordered_json*> pending{&value};
  while (!pending.empty()) {
    ordered_json* at = pending.back();
    pending.pop_back();
    if (at->is_string()) {
      std::string& text = at->get_ref<std::string&>();
      // The size counts bytes, and a string of exactly the limit is kept. The replacement is a
      // complete new string before `text` is overwritten, so reading from it is fine.
      if (text.size() > kCompactStringBytes) text = compact_replacement(text);
    } else if (at->is_array()) {
      for (ordered_json& element : *at) pending.push_back(&element);
    } else if (at->is_object()) {
      for (auto& member : at->get_ref<ordered_json::object_t&>()) pending.push_back(&member.second);
    }
  }
}

std::string compact_replacement(std::string_view text) {
  std::string keyed;
  keyed.reserve(text.size() + 1);
  keyed.append(text);
  // The digest covers this extra byte, which never occurs in UTF-8; without it every digest would
  // come out different. The byte count in the result leaves it out.
  keyed += '\xff';
  const std::uint64_t digest = siphash13(keyed);
  std::string out = "<" + std::to_string(text.size()) + " bytes, ";
  // Takes four bits at a time from the top, giving 16 digits with leading zeros kept. A text of
  // 5000 bytes becomes `<5000 bytes, `, the 16 digits and `>`.
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(digest >> shift) & 0xf];
  out += '>';
  return out;
}

}  // namespace kolvo::api_model
