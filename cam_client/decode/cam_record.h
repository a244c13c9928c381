// One field table per CAM record, read from either of the CAM application's
// sources with the same result for the same input:
//   answer text   over the strict pull reader, nesting bounded at 127 levels,
//                 every message ending " at line L column C"; an array form
//                 longer than its record fails "trailing characters" at the
//                 first extra element.
//   event value   a parsed value tree (nlohmann::ordered_json); an array form
//                 longer than its record fails "invalid length {n}, expected
//                 fewer elements in array"; messages carry no position.
// Both sources share the object and array rules of api_model/json_record.h:
// unknown keys skipped, a key met twice "duplicate field `k`", a required key
// absent "missing field `k`", a short array keeping its defaulted fields.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <map>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "api_model/json_record.h"
#include "base/result.h"

namespace kolvo::cam_client {

using api_model::FieldNeed;
using api_model::JsonReader;
using nlohmann::ordered_json;

// Arrays and objects nest at most this deep in a CAM answer, the outermost
// counting as the first level; the value of an unknown key, passed over
// unread, is not counted.
inline constexpr int kCamMaxDepth = 127;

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

 private:
  bool over_;
};

// Forms: each reads one value from answer text (`text`) and from a value tree
// (`value`) into the same type.
struct F64Form {
  using Value = double;
  Result<double> text(JsonReader& in) const { return in.read_number("f64"); }
  Result<double> value(const ordered_json& v) const;
};
struct TextForm {
  using Value = std::string;
  Result<std::string> text(JsonReader& in) const { return in.read_string(); }
  Result<std::string> value(const ordered_json& v) const;
};
struct BoolForm {
  using Value = bool;
  Result<bool> text(JsonReader& in) const { return in.read_bool(); }
  Result<bool> value(const ordered_json& v) const;
};
struct I32Form {
  using Value = std::int32_t;
  Result<std::int32_t> text(JsonReader& in) const { return api_model::read_i32(in); }
  Result<std::int32_t> value(const ordered_json& v) const;
};
struct I64Form {
  using Value = std::int64_t;
  Result<std::int64_t> text(JsonReader& in) const { return api_model::read_i64(in); }
  Result<std::int64_t> value(const ordered_json& v) const;
};

// null is none, anything else read by the inner form.
template <class F>
struct OptionalForm {
  using Value = std::optional<typename F::Value>;
  F inner;
  Result<Value> text(JsonReader& in) const { return api_model::optional_form([this](JsonReader& r) { return inner.text(r); })(in); }
  Result<Value> value(const ordered_json& v) const {
    if (v.is_null()) return Value();
    KOLVO_TRY(auto item, inner.value(v));
    return Value(std::move(item));
  }
};

// An array, each element read by the inner form; the first failing element
// fails the list.
template <class F>
struct ListForm {
  using Value = std::vector<typename F::Value>;
  F inner;
  Result<Value> text(JsonReader& in) const { return api_model::list_form([this](JsonReader& r) { return inner.text(r); })(in); }
  Result<Value> value(const ordered_json& v) const {
    if (!v.is_array()) return value_invalid_type(v, "a sequence");
    ValueDepth level;
    KOLVO_TRY_STATUS(level.status());
    Value items;
    items.reserve(v.size());
    for (const ordered_json& element : v) {
      KOLVO_TRY(auto item, inner.value(element));
      items.push_back(std::move(item));
    }
    return items;
  }
};

// The accepted names of an enumeration for "unknown variant" messages: "`A`",
// "`A` or `B`", "one of `A`, `B`, `C`".
std::string expected_names(const std::vector<std::string_view>& names);

// An enumeration of plain names, its values numbered from 0 in the order of
// `names`: a string holding a name, or an object whose one member is a name
// with the value null.
//   answer text  any other kind, and an object of no or several members,
//                fail "expected value"
//   value tree   any other kind "invalid type: {found}, expected string or
//                map"; an object of no or several members "invalid value:
//                map, expected map with a single key"; a member value that is
//                not null "invalid type: {found}, expected unit"
struct EnumNames {
  std::vector<std::string_view> names;
  Result<std::uint8_t> text(JsonReader& in) const;
  Result<std::uint8_t> value(const ordered_json& v) const;
  std::optional<std::uint8_t> find(std::string_view name) const;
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
};

// An object whose member values are strings, held by key; a key given twice
// keeps the later value.
struct TextMapForm {
  using Value = std::map<std::string, std::string>;
  Result<Value> text(JsonReader& in) const;
  Result<Value> value(const ordered_json& v) const;
};

template <class R>
struct CamFieldSpec {
  std::string_view key;
  FieldNeed need;
  std::function<Status(JsonReader&, R&)> text;
  std::function<Status(const ordered_json&, R&)> value;
};

template <class R>
struct CamRecordSpec {
  std::string_view name;  // messages say "struct {name}"
  std::vector<CamFieldSpec<R>> fields;
  api_model::JsonRecordSpec<R> text_spec;  // the same table for the text reader
};

// A member read by `form`. R names the record when the member belongs to a
// base of it.
template <class R = void, class M, class C, class F>
auto cam_field(std::string_view key, FieldNeed need, M C::*member, F form) {
  using Rec = std::conditional_t<std::is_void_v<R>, C, R>;
  return CamFieldSpec<Rec>{key, need,
                           [member, form](JsonReader& in, Rec& record) -> Status {
                             KOLVO_TRY(auto item, form.text(in));
                             record.*member = std::move(item);
                             return ok();
                           },
                           [member, form](const ordered_json& v, Rec& record) -> Status {
                             KOLVO_TRY(auto item, form.value(v));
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
                             KOLVO_TRY(auto item, form.text(in));
                             record.*member = std::move(item);
                             return ok();
                           },
                           [member, form](const ordered_json& v, Rec& record) -> Status {
                             if (v.is_null()) return ok();
                             KOLVO_TRY(auto item, form.value(v));
                             record.*member = std::move(item);
                             return ok();
                           }};
}

template <class R>
CamRecordSpec<R> cam_record(std::string_view name, std::vector<CamFieldSpec<R>> fields) {
  api_model::JsonRecordSpec<R> text_spec{name, {}};
  text_spec.fields.reserve(fields.size());
  for (const CamFieldSpec<R>& field : fields) text_spec.fields.push_back({field.key, field.need, field.text});
  return CamRecordSpec<R>{name, std::move(fields), std::move(text_spec)};
}

// A record from answer text at the reader's position.
template <class R>
Result<R> read_cam_text(const CamRecordSpec<R>& spec, JsonReader& in) {
  return api_model::read_json_record(spec.text_spec, in, R{}, api_model::ExtraElements::TrailingCharacters);
}

// A record from one value of an event's value tree.
template <class R>
Result<R> read_cam_value(const CamRecordSpec<R>& spec, const ordered_json& v) {
  const std::string expected = "struct " + std::string(spec.name);
  R record{};
  ValueDepth level;
  if (v.is_object() || v.is_array()) KOLVO_TRY_STATUS(level.status());
  if (v.is_object()) {
    // An object of the tree holds each key once, so only the field table's
    // own keys are looked up.
    for (const CamFieldSpec<R>& field : spec.fields) {
      auto found = v.find(field.key);
      if (found == v.end()) {
        if (field.need == FieldNeed::Required) return fail("missing field `" + std::string(field.key) + "`");
        continue;
      }
      KOLVO_TRY_STATUS(field.value(*found, record));
    }
    return record;
  }
  if (v.is_array()) {
    if (v.size() > spec.fields.size())
      return fail("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
    for (std::size_t at = 0; at < spec.fields.size(); ++at) {
      const CamFieldSpec<R>& field = spec.fields[at];
      if (at >= v.size()) {
        if (field.need == FieldNeed::Defaulted) continue;
        return fail("invalid length " + std::to_string(v.size()) + ", expected " + expected + " with " +
                    std::to_string(spec.fields.size()) + " elements");
      }
      KOLVO_TRY_STATUS(field.value(v[at], record));
    }
    return record;
  }
  return value_invalid_type(v, expected);
}

// A nested record as a member's or element's form. The table comes from a
// function, since a record that nests itself names its own table while that
// table is being built.
template <class R>
struct RecordForm {
  using Value = R;
  const CamRecordSpec<R>& (*spec)();
  Result<R> text(JsonReader& in) const { return read_cam_text(spec(), in); }
  Result<R> value(const ordered_json& v) const { return read_cam_value(spec(), v); }
};

// An optional nested record held on the heap (a chain or tree of records of
// one kind): null is none.
template <class R>
struct OptionalBoxForm {
  using Value = std::unique_ptr<R>;
  const CamRecordSpec<R>& (*spec)();
  Result<Value> text(JsonReader& in) const {
    KOLVO_TRY(api_model::JsonKind kind, in.peek());
    if (kind == api_model::JsonKind::Null) {
      KOLVO_TRY_STATUS(in.read_null());
      return Value();
    }
    KOLVO_TRY(R record, read_cam_text(spec(), in));
    return std::make_unique<R>(std::move(record));
  }
  Result<Value> value(const ordered_json& v) const {
    if (v.is_null()) return Value();
    KOLVO_TRY(R record, read_cam_value(spec(), v));
    return std::make_unique<R>(std::move(record));
  }
};

// A whole answer text: the record, then nothing but white space.
template <class R>
Result<R> decode_cam_text(const CamRecordSpec<R>& spec, std::string_view text) {
  JsonReader in(text, kCamMaxDepth, JsonReader::SkippedDepth::Free);
  KOLVO_TRY(R record, read_cam_text(spec, in));
  KOLVO_TRY_STATUS(in.finish());
  return record;
}

}  // namespace kolvo::cam_client
