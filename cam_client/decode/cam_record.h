// One field table per CAM record, read from each of the CAM application's
// three sources with the same result for the same input, except where noted:
//   answer text     over the strict pull reader, nesting bounded at 127 levels,
//                   every message ending " at line L column C"; an array form
//                   longer than its record fails "trailing characters" at the
//                   first extra element.
//   buffered value  (decode/buffered.h) the members a flattened record set
//                   aside, and converted event payloads; an array form longer
//                   than its record fails, after its fields are read, "invalid
//                   length {n}, expected {N} elements in sequence".
//   event value     a parsed value tree (nlohmann::ordered_json), bounded at
//                   the same 127 levels; an array form longer than its record
//                   fails "invalid length {n}, expected fewer elements in
//                   array"; an object holds each key once.
// All three share the object and array rules: members taken in their order,
// unknown keys skipped whole, a key met twice "duplicate field `k`" (under
// its name or its alias, naming the field by its name), a required key absent
// "missing field `k`", a short array keeping its defaulted fields. Messages
// other than the text's carry no position.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "api_model/json_record.h"
#include "base/result.h"
#include "cam_client/decode/buffered.h"

namespace kolvo::cam_client {

using api_model::FieldNeed;
using api_model::JsonReader;
using nlohmann::ordered_json;

// What a value of the tree is called in messages: "null", "boolean `true`",
// "integer `-3`", "floating point `3.0`", "string \"x\"", "sequence", "map".
std::string describe_value(const ordered_json& value);
// "invalid type: {found}, expected {what}" for a value of the tree.
Unexpected<Error> value_invalid_type(const ordered_json& value, std::string_view what);

// Counts the levels of arrays and objects a value-tree reading is inside, on
// this thread, so that a deep chain of nested records fails "recursion limit
// exceeded" at the same level as in answer text instead of exhausting the stack.
class ValueDepth {
 public:
  ValueDepth();
  ~ValueDepth();
  ValueDepth(const ValueDepth&) = delete;
  ValueDepth& operator=(const ValueDepth&) = delete;
  Status status() const;
  // Whether a value nested `levels` deep fits under the levels already open.
  static bool fits(int levels);

 private:
  bool over_;
};

// "invalid length {n}, expected {count} elements in sequence" ("1 element").
Unexpected<Error> sequence_too_long(std::size_t length, std::size_t count);

// Forms: each reads one value from answer text (`text`), from a value tree
// (`value`) and from a buffered value (`buffered`, which may move texts out)
// into the same type. A form of records, of lists or of optionals may also
// read text straight into a value that holds its default (`text_fresh`), so
// that a large list of records is built where it is kept instead of being
// moved there through each reading's result.
template <class F>
concept FreshTextForm = requires(const F& form, JsonReader& in, typename F::Value& out) {
  { form.text_fresh(in, out) } -> std::same_as<Status>;
};

struct F64Form {
  using Value = double;
  Result<double> text(JsonReader& in) const { return in.read_number("f64"); }
  Result<double> value(const ordered_json& v) const;
  Result<double> buffered(BufferedValue& v) const;
};
struct TextForm {
  using Value = std::string;
  Result<std::string> text(JsonReader& in) const { return in.read_string(); }
  Status text_fresh(JsonReader& in, std::string& out) const { return in.read_string_into(out); }
  Result<std::string> value(const ordered_json& v) const;
  Result<std::string> buffered(BufferedValue& v) const;
};
struct BoolForm {
  using Value = bool;
  Result<bool> text(JsonReader& in) const { return in.read_bool(); }
  Result<bool> value(const ordered_json& v) const;
  Result<bool> buffered(BufferedValue& v) const;
};
// A whole number of a width from answer text, as the other sources see it:
// the literal -0 and an integer beyond 64 bits are floats, so the wrong type
// ("invalid type: floating point `-0.0`, expected i32"); an integer outside
// the width the wrong value.
Result<std::int64_t> read_whole_text(JsonReader& in, std::int64_t min, std::int64_t max, std::string_view what);

struct I32Form {
  using Value = std::int32_t;
  Result<std::int32_t> text(JsonReader& in) const;
  Result<std::int32_t> value(const ordered_json& v) const;
  Result<std::int32_t> buffered(BufferedValue& v) const;
};
struct U8Form {
  using Value = std::uint8_t;
  Result<std::uint8_t> text(JsonReader& in) const;
  Result<std::uint8_t> value(const ordered_json& v) const;
  Result<std::uint8_t> buffered(BufferedValue& v) const;
};
struct I64Form {
  using Value = std::int64_t;
  Result<std::int64_t> text(JsonReader& in) const;
  Result<std::int64_t> value(const ordered_json& v) const;
  Result<std::int64_t> buffered(BufferedValue& v) const;
};

// An unsigned 64-bit whole number: a negative integer is the wrong value,
// a float (-0 and integers beyond 64 bits included) the wrong type.
struct U64Form {
  using Value = std::uint64_t;
  Result<std::uint64_t> text(JsonReader& in) const;
  Result<std::uint64_t> value(const ordered_json& v) const;
  Result<std::uint64_t> buffered(BufferedValue& v) const;
};

// null is none, anything else read by the inner form.
template <class F>
struct OptionalForm {
  using Value = std::optional<typename F::Value>;
  F inner;
  Result<Value> text(JsonReader& in) const {
    return api_model::optional_form([this](JsonReader& r) { return inner.text(r); })(in);
  }
  Status text_fresh(JsonReader& in, Value& out) const
    requires FreshTextForm<F>
  {
    KOLVO_TRY(api_model::JsonKind kind, in.peek());
    if (kind == api_model::JsonKind::Null) return in.read_null();
    return inner.text_fresh(in, out.emplace());
  }
  Result<Value> value(const ordered_json& v) const {
    if (v.is_null()) return Value();
    KOLVO_TRY(auto item, inner.value(v));
    return Value(std::move(item));
  }
  Result<Value> buffered(BufferedValue& v) const {
    if (v.is_unit()) return Value();
    KOLVO_TRY(auto item, inner.buffered(v));
    return Value(std::move(item));
  }
};

// An array, each element read by the inner form; the first failing element
// fails the list.
template <class F>
struct ListForm {
  using Value = std::vector<typename F::Value>;
  F inner;
  Result<Value> text(JsonReader& in) const {
    return api_model::list_form([this](JsonReader& r) { return inner.text(r); })(in);
  }
  // Each element is read where the list keeps it.
  Status text_fresh(JsonReader& in, Value& out) const
    requires FreshTextForm<F>
  {
    KOLVO_TRY_STATUS(in.begin_array());
    for (;;) {
      KOLVO_TRY(bool more, in.next_element());
      if (!more) return ok();
      KOLVO_TRY_STATUS(inner.text_fresh(in, out.emplace_back()));
    }
  }
  Result<Value> value(const ordered_json& v) const {
    if (!v.is_array()) return value_invalid_type(v, "a sequence");
    ValueDepth level;
    KOLVO_TRY_STATUS(level.status());
    Value items;
    items.reserve(reserved(v.size()));
    for (const ordered_json& element : v) {
      KOLVO_TRY(auto item, inner.value(element));
      items.push_back(std::move(item));
    }
    return items;
  }
  Result<Value> buffered(BufferedValue& v) const {
    if (v.kind != BufferedValue::Kind::Sequence) return buffered_invalid_type(v, "a sequence");
    Value items;
    items.reserve(reserved(v.sequence.size()));
    for (BufferedValue& element : v.sequence) {
      KOLVO_TRY(auto item, inner.buffered(element));
      items.push_back(std::move(item));
    }
    return items;
  }

 private:
  // Room for the array up front, but never more than 1 MiB of elements: a
  // count is no promise that the elements will read.
  static std::size_t reserved(std::size_t count) {
    return std::min(count, (std::size_t{1} << 20) / sizeof(typename F::Value));
  }
};

// The accepted names of an enumeration for "unknown variant" messages: "`A`",
// "`A` or `B`", "one of `A`, `B`, `C`".
std::string expected_names(const std::vector<std::string_view>& names);

// An enumeration of plain names, its values numbered from 0 in the order of
// `names`: a string holding a name, or an object whose one member is a name
// with the value null (from a buffered value, null or an empty map).
//   answer text  any other kind, and an object of no or several members,
//                fail "expected value"
//   value tree   any other kind "invalid type: {found}, expected string or
//   and buffered map"; an object of no or several members "invalid value:
//                map, expected map with a single key"; a member value that is
//                not null "invalid type: {found}, expected unit"
struct EnumNames {
  std::vector<std::string_view> names;
  Result<std::uint8_t> text(JsonReader& in) const;
  Result<std::uint8_t> value(const ordered_json& v) const;
  Result<std::uint8_t> buffered(BufferedValue& v) const;
  std::optional<std::uint8_t> find(std::string_view name) const;
  // The code's name; the code must be one of the names'.
  std::string_view name_of(std::uint8_t code) const { return names.at(code); }
  // The value of that name, or the unknown-variant failure listing the names.
  Result<std::uint8_t> from_name(std::string_view name) const;
};

template <class E>
struct EnumForm {
  using Value = E;
  const EnumNames* names;
  Result<E> text(JsonReader& in) const {
    KOLVO_TRY(std::uint8_t code, names->text(in));
    return static_cast<E>(code);
  }
  Result<E> value(const ordered_json& v) const {
    KOLVO_TRY(std::uint8_t code, names->value(v));
    return static_cast<E>(code);
  }
  Result<E> buffered(BufferedValue& v) const {
    KOLVO_TRY(std::uint8_t code, names->buffered(v));
    return static_cast<E>(code);
  }
};

// An object whose member values are strings, held by key in byte order; a
// key given twice keeps the later value.
struct TextMapForm {
  using Value = std::map<std::string, std::string>;
  Result<Value> text(JsonReader& in) const;
  Status text_fresh(JsonReader& in, Value& out) const;
  Result<Value> value(const ordered_json& v) const;
  Result<Value> buffered(BufferedValue& v) const;
};

// A free-form JSON object: its members, nested values and all, in the order
// they came; a member named twice keeps its first place and its later value.
// Anything but an object fails "invalid type: {found}, expected a map".
struct JsonObjectForm {
  using Value = ordered_json;
  Result<Value> text(JsonReader& in) const;
  Result<Value> value(const ordered_json& v) const;
  Result<Value> buffered(BufferedValue& v) const;
};

template <class R>
struct CamFieldSpec {
  std::string_view key;
  FieldNeed need;
  std::function<Status(JsonReader&, R&)> text;
  std::function<Status(const ordered_json&, R&)> value;
  std::function<Status(BufferedValue&, R&)> buffered;
  std::string_view alias = {};  // a second name the field answers to

  bool answers_to(std::string_view name) const { return key == name || (!alias.empty() && alias == name); }
};

template <class R>
struct CamRecordSpec {
  using Record = R;
  std::string_view name;  // messages say "struct {name}"
  std::vector<CamFieldSpec<R>> fields;
  api_model::JsonRecordSpec<R> text_spec;  // the same table for the text reader
};

// A member read from text by `form`, replacing its value. A member is read
// at most once, into a record that starts from its defaults.
template <class F, class M>
Status read_member_text(const F& form, JsonReader& in, M& member) {
  if constexpr (FreshTextForm<F> && std::is_same_v<M, typename F::Value>) {
    member = M{};  // the default of the form's value, not of the record
    return form.text_fresh(in, member);
  } else {
    KOLVO_TRY(auto item, form.text(in));
    member = std::move(item);
    return ok();
  }
}

// A member read by `form`. R names the record when the member belongs to a
// base of it.
template <class R = void, class M, class C, class F>
auto cam_field(std::string_view key, FieldNeed need, M C::*member, F form) {
  using Rec = std::conditional_t<std::is_void_v<R>, C, R>;
  return CamFieldSpec<Rec>{key, need,
                           [member, form](JsonReader& in, Rec& record) -> Status {
                             return read_member_text(form, in, record.*member);
                           },
                           [member, form](const ordered_json& v, Rec& record) -> Status {
                             KOLVO_TRY(auto item, form.value(v));
                             record.*member = std::move(item);
                             return ok();
                           },
                           [member, form](BufferedValue& v, Rec& record) -> Status {
                             KOLVO_TRY(auto item, form.buffered(v));
                             record.*member = std::move(item);
                             return ok();
                           }};
}

// A member whose null keeps the record's default instead of failing.
template <class R = void, class M, class C, class F>
auto cam_field_null_default(std::string_view key, M C::*member, F form) {
  using Rec = std::conditional_t<std::is_void_v<R>, C, R>;
  return CamFieldSpec<Rec>{key, FieldNeed::Defaulted,
                           [member, form](JsonReader& in, Rec& record) -> Status {
                             KOLVO_TRY(api_model::JsonKind kind, in.peek());
                             if (kind == api_model::JsonKind::Null) return in.read_null();
                             return read_member_text(form, in, record.*member);
                           },
                           [member, form](const ordered_json& v, Rec& record) -> Status {
                             if (v.is_null()) return ok();
                             KOLVO_TRY(auto item, form.value(v));
                             record.*member = std::move(item);
                             return ok();
                           },
                           [member, form](BufferedValue& v, Rec& record) -> Status {
                             if (v.is_unit()) return ok();
                             KOLVO_TRY(auto item, form.buffered(v));
                             record.*member = std::move(item);
                             return ok();
                           }};
}

// The same field answering to a second name as well.
template <class R>
CamFieldSpec<R> with_alias(CamFieldSpec<R> field, std::string_view alias) {
  field.alias = alias;
  return field;
}

template <class R>
CamRecordSpec<R> cam_record(std::string_view name, std::vector<CamFieldSpec<R>> fields) {
  api_model::JsonRecordSpec<R> text_spec{name, {}};
  text_spec.fields.reserve(fields.size());
  for (const CamFieldSpec<R>& field : fields)
    text_spec.fields.push_back({field.key, field.need, field.text, field.alias});
  return CamRecordSpec<R>{name, std::move(fields), std::move(text_spec)};
}

// The key matcher of a record: the index of the field whose name (or alias)
// equals `key` exactly, in declaration order, or the number of fields for a
// key to skip.
template <class R>
std::size_t cam_field_index(const CamRecordSpec<R>& form, std::string_view key) {
  std::size_t at = 0;
  while (at < form.fields.size() && !form.fields[at].answers_to(key)) ++at;
  return at;
}

template <class R>
Unexpected<Error> duplicate_field(const CamFieldSpec<R>& field) {
  return fail("duplicate field `" + std::string(field.key) + "`");
}

// After an object: the first required field in field order not met.
template <class R>
Status check_required(const CamRecordSpec<R>& form, const api_model::FieldsSeen& seen) {
  for (std::size_t at = 0; at < form.fields.size(); ++at)
    if (!seen.test(at) && form.fields[at].need == FieldNeed::Required)
      return fail("missing field `" + std::string(form.fields[at].key) + "`");
  return ok();
}

template <class R>
Unexpected<Error> array_too_short(const CamRecordSpec<R>& form, std::size_t length) {
  return fail("invalid length " + std::to_string(length) + ", expected struct " + std::string(form.name) + " with " +
              std::to_string(form.fields.size()) + " elements");
}

// A record from answer text at the reader's position.
template <class R>
Result<R> read_cam_text(const CamRecordSpec<R>& form, JsonReader& in) {
  return api_model::read_json_record(form.text_spec, in, R{}, api_model::ExtraElements::TrailingCharacters);
}

// The same into `record`, which holds R's defaults.
template <class R>
Status read_cam_text_fresh(const CamRecordSpec<R>& form, JsonReader& in, R& record) {
  return api_model::read_json_record_into(form.text_spec, in, record, api_model::ExtraElements::TrailingCharacters);
}

// The members of an object of the tree, in their order, into `record`. The
// caller has counted the object's level.
template <class R>
Status read_cam_members(const CamRecordSpec<R>& form, const ordered_json& object, R& record) {
  api_model::FieldsSeen seen(form.fields.size());
  for (const auto& [key, member] : object.items()) {
    const std::size_t at = cam_field_index(form, key);
    if (at == form.fields.size()) continue;
    // Only a name and its alias can meet here: the tree holds a key once.
    if (seen.test(at)) return duplicate_field(form.fields[at]);
    seen.set(at);
    KOLVO_TRY_STATUS(form.fields[at].value(member, record));
  }
  return check_required(form, seen);
}

// A record from one value of an event's value tree.
template <class R>
Result<R> read_cam_value(const CamRecordSpec<R>& form, const ordered_json& v) {
  R record{};
  if (!v.is_object() && !v.is_array()) return value_invalid_type(v, "struct " + std::string(form.name));
  ValueDepth level;
  KOLVO_TRY_STATUS(level.status());
  if (v.is_object()) {
    KOLVO_TRY_STATUS(read_cam_members(form, v, record));
    return record;
  }
  for (std::size_t at = 0; at < form.fields.size(); ++at) {
    const CamFieldSpec<R>& field = form.fields[at];
    if (at >= v.size()) {
      if (field.need == FieldNeed::Defaulted) continue;
      return array_too_short(form, v.size());
    }
    KOLVO_TRY_STATUS(field.value(v[at], record));
  }
  // Only once its fields have read is an array found too long.
  if (v.size() > form.fields.size())
    return fail("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
  return record;
}

// The reader from flattened pairs: walks the pairs in order, takes (and
// marks) each whose key is one of the record's, and leaves the others for
// whoever set them aside. A field met twice is a duplicate.
template <class R>
Status read_cam_pairs_into(const CamRecordSpec<R>& form, BufferedPairs& pairs, R& record) {
  api_model::FieldsSeen seen(form.fields.size());
  for (BufferedMember& pair : pairs) {
    if (pair.taken) continue;
    const std::size_t at = cam_field_index(form, pair.key);
    if (at == form.fields.size()) continue;
    pair.taken = true;
    if (seen.test(at)) return duplicate_field(form.fields[at]);
    seen.set(at);
    BufferedValue value = std::move(pair.value);
    KOLVO_TRY_STATUS(form.fields[at].buffered(value, record));
  }
  return check_required(form, seen);
}

template <class R>
Result<R> read_cam_pairs(const CamRecordSpec<R>& form, BufferedPairs& pairs) {
  R record{};
  KOLVO_TRY_STATUS(read_cam_pairs_into(form, pairs, record));
  return record;
}

// A record from one buffered value, which it takes over.
template <class R>
Result<R> read_cam_buffered(const CamRecordSpec<R>& form, BufferedValue& v) {
  if (v.kind == BufferedValue::Kind::Map) return read_cam_pairs(form, v.map);
  if (v.kind != BufferedValue::Kind::Sequence) return buffered_invalid_type(v, "struct " + std::string(form.name));
  R record{};
  for (std::size_t at = 0; at < form.fields.size(); ++at) {
    const CamFieldSpec<R>& field = form.fields[at];
    if (at >= v.sequence.size()) {
      if (field.need == FieldNeed::Defaulted) continue;
      return array_too_short(form, v.sequence.size());
    }
    KOLVO_TRY_STATUS(field.buffered(v.sequence[at], record));
  }
  if (v.sequence.size() > form.fields.size()) return sequence_too_long(v.sequence.size(), form.fields.size());
  return record;
}

// A nested record as a member's or element's form. The table comes from a
// function, since a record that nests itself names its own table while that
// table is being built.
template <class R>
struct RecordForm {
  using Value = R;
  const CamRecordSpec<R>& (*form)();
  Result<R> text(JsonReader& in) const { return read_cam_text(form(), in); }
  Status text_fresh(JsonReader& in, R& out) const { return read_cam_text_fresh(form(), in, out); }
  Result<R> value(const ordered_json& v) const { return read_cam_value(form(), v); }
  Result<R> buffered(BufferedValue& v) const { return read_cam_buffered(form(), v); }
};

// An optional nested record held on the heap (a chain or tree of records of
// one kind): null is none.
template <class R>
struct OptionalBoxForm {
  using Value = std::unique_ptr<R>;
  const CamRecordSpec<R>& (*form)();
  Result<Value> text(JsonReader& in) const {
    KOLVO_TRY(api_model::JsonKind kind, in.peek());
    if (kind == api_model::JsonKind::Null) {
      KOLVO_TRY_STATUS(in.read_null());
      return Value();
    }
    KOLVO_TRY(R record, read_cam_text(form(), in));
    return std::make_unique<R>(std::move(record));
  }
  Result<Value> value(const ordered_json& v) const {
    if (v.is_null()) return Value();
    KOLVO_TRY(R record, read_cam_value(form(), v));
    return std::make_unique<R>(std::move(record));
  }
  Result<Value> buffered(BufferedValue& v) const {
    if (v.is_unit()) return Value();
    KOLVO_TRY(R record, read_cam_buffered(form(), v));
    return std::make_unique<R>(std::move(record));
  }
};

// A reader over a whole answer text for the CAM application's bound.
inline JsonReader cam_text_reader(std::string_view text) {
  return JsonReader(text, kCamMaxDepth, JsonReader::SkippedDepth::Free);
}

// A whole answer text: the record, then nothing but white space.
template <class R>
Result<R> decode_cam_text(const CamRecordSpec<R>& form, std::string_view text) {
  JsonReader in = cam_text_reader(text);
  KOLVO_TRY(R record, read_cam_text(form, in));
  KOLVO_TRY_STATUS(in.finish());
  return record;
}

// A record with a flattened member (a part state holds its part's members at
// its own level): its own members are read into its own fields at once; every
// other member is set aside and, once the object has ended, read as the
// flattened record `Inner` by its own table. Only the object shape is taken.
template <class Outer, class Inner>
struct FlattenedSpec {
  CamRecordSpec<Outer> own;  // its name is the outer record's
  Inner Outer::*rest;
  const CamRecordSpec<Inner>& (*rest_spec)();
};

// Into `record`, which holds Outer's defaults.
template <class Outer, class Inner>
Status read_flattened_text_fresh(const FlattenedSpec<Outer, Inner>& form, JsonReader& in, Outer& record) {
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind != api_model::JsonKind::Object) return in.invalid_type("struct " + std::string(form.own.name));
  KOLVO_TRY_STATUS(in.begin_object());
  api_model::FieldsSeen seen(form.own.fields.size());
  BufferedPairs pairs;
  for (;;) {
    KOLVO_TRY(std::optional<std::string_view> key, in.next_key_view());
    if (!key) break;
    const std::size_t at = cam_field_index(form.own, *key);
    if (at == form.own.fields.size()) {
      // The key is copied before the value is read: reading moves the view on.
      BufferedMember& pair = pairs.emplace_back(BufferedMember{std::string(*key), {}, false});
      // Counted against the nesting bound, unlike a skipped value.
      KOLVO_TRY(pair.value, read_buffered(in));
      continue;
    }
    if (seen.test(at)) return in.fail_at(in.key_offset(), duplicate_field(form.own.fields[at]).error.message);
    seen.set(at);
    KOLVO_TRY_STATUS(form.own.fields[at].text(in, record));
  }
  // Failures found from here on are placed at the object's closing brace.
  const std::size_t end = in.offset() - 1;
  if (Status own = check_required(form.own, seen); !own) return in.fail_at(end, own.error().message);
  Inner& rest = record.*form.rest;
  if (Status read = read_cam_pairs_into(form.rest_spec(), pairs, rest); !read)
    return in.fail_at(end, read.error().message);
  return ok();
}

template <class Outer, class Inner>
Result<Outer> read_flattened_text(const FlattenedSpec<Outer, Inner>& form, JsonReader& in) {
  Outer record{};
  KOLVO_TRY_STATUS(read_flattened_text_fresh(form, in, record));
  return record;
}

template <class Outer, class Inner>
Result<Outer> read_flattened_buffered(const FlattenedSpec<Outer, Inner>& form, BufferedValue& v) {
  if (v.kind != BufferedValue::Kind::Map) return buffered_invalid_type(v, "struct " + std::string(form.own.name));
  Outer record{};
  // The outer record takes its own members first; they read in the order they came.
  KOLVO_TRY_STATUS(read_cam_pairs_into(form.own, v.map, record));
  KOLVO_TRY(Inner rest, read_cam_pairs(form.rest_spec(), v.map));
  record.*form.rest = std::move(rest);
  return record;
}

template <class Outer, class Inner>
Result<Outer> read_flattened_value(const FlattenedSpec<Outer, Inner>& form, const ordered_json& v) {
  if (!v.is_object()) return value_invalid_type(v, "struct " + std::string(form.own.name));
  ValueDepth level;
  KOLVO_TRY_STATUS(level.status());
  Outer record{};
  KOLVO_TRY_STATUS(read_cam_members(form.own, v, record));
  // The flattened record skips the outer record's members as unknown.
  Inner rest{};
  KOLVO_TRY_STATUS(read_cam_members(form.rest_spec(), v, rest));
  record.*form.rest = std::move(rest);
  return record;
}

template <class Outer, class Inner>
struct FlattenedForm {
  using Value = Outer;
  const FlattenedSpec<Outer, Inner>& (*form)();
  Result<Outer> text(JsonReader& in) const { return read_flattened_text(form(), in); }
  Status text_fresh(JsonReader& in, Outer& out) const { return read_flattened_text_fresh(form(), in, out); }
  Result<Outer> value(const ordered_json& v) const { return read_flattened_value(form(), v); }
  Result<Outer> buffered(BufferedValue& v) const { return read_flattened_buffered(form(), v); }
};

}  // namespace kolvo::cam_client
