// The strict JSON record reader for every JSON body, answer and event value:
// a record is a JsonRecordSpec (name and fields in declared order) read over
// the pull reader, never through a document tree.
//   object form  unknown key       skipped, value and all
//                key met twice     "duplicate field `k`"
//                required absent   "missing field `k`" (the first in field order)
//                bad value         the value's own failure
//   array form   ends early        a defaulted field keeps its value; any other
//                                  fails "invalid length {n}, expected struct R with N elements"
//                too long          "invalid length {n}, expected fewer elements in array", or
//                                  "trailing characters" at the first extra element when told
//   other kinds                    "invalid type: {found}, expected struct R"
// Every message ends " at line L column C". The first failure ends the reading.
//
// Field needs mean what the product definition's record framework means; the
// TOML framework works on a document tree, this one on a reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api_model/json_reader.h"
#include "base/result.h"

namespace kolvo::api_model {

enum class FieldNeed {
  Required,   // object: "missing field"; array: invalid length
  Defaulted,  // object and array: keeps the record's initial value
  Optional,   // object: keeps the initial value; array: invalid length
};

// What an array form longer than its record reports.
enum class ExtraElements : std::uint8_t { FewerInArray, TrailingCharacters };

template <class R>
struct JsonFieldSpec {
  std::string_view key;
  FieldNeed need;
  std::function<Status(JsonReader&, R&)> read;
  // A second name, or empty. Met under either name twice: "duplicate field"
  // naming `key`.
  std::string_view alias = {};

  bool answers_to(std::string_view name) const { return key == name || (!alias.empty() && alias == name); }
};

template <class R>
struct JsonRecordSpec {
  std::string_view name;  // messages say "struct {name}"
  std::vector<JsonFieldSpec<R>> fields;
};

// Forms: callables from JsonReader& to Result<T> reading one value.
inline Result<std::int32_t> read_i32(JsonReader& in) {
  KOLVO_TRY(std::int64_t v, in.read_integer(INT32_MIN, INT32_MAX, "i32"));
  return static_cast<std::int32_t>(v);
}
inline Result<std::uint32_t> read_u32(JsonReader& in) {
  KOLVO_TRY(std::uint64_t v, in.read_unsigned(UINT32_MAX, "u32"));
  return static_cast<std::uint32_t>(v);
}
inline Result<std::int64_t> read_i64(JsonReader& in) { return in.read_integer(INT64_MIN, INT64_MAX, "i64"); }
inline Result<std::uint64_t> read_u64(JsonReader& in) { return in.read_unsigned(UINT64_MAX, "u64"); }
inline Result<double> read_f64(JsonReader& in) { return in.read_number("f64"); }
inline Result<bool> read_boolean(JsonReader& in) { return in.read_bool(); }
inline Result<std::string> read_text(JsonReader& in) { return in.read_string(); }
// Up to kLongTextChars under a reader that limits strings; no limit under one
// that keeps none.
inline Result<std::string> read_long_text(JsonReader& in) {
  return in.read_long_string(in.string_limit() == 0 ? 0 : std::max(in.string_limit(), kLongTextChars));
}

template <class Form>
using FormValue = typename std::invoke_result_t<Form&, JsonReader&>::value_type;

// null reads as none, anything else by `form`.
template <class Form>
auto optional_form(Form form) {
  return [form](JsonReader& in) -> Result<std::optional<FormValue<Form>>> {
    KOLVO_TRY(JsonKind kind, in.peek());
    if (kind == JsonKind::Null) {
      KOLVO_TRY_STATUS(in.read_null());
      return std::optional<FormValue<Form>>();
    }
    KOLVO_TRY(auto value, form(in));
    return std::optional<FormValue<Form>>(std::move(value));
  };
}

// An array, each element read by `form`.
template <class Form>
auto list_form(Form form) {
  return [form](JsonReader& in) -> Result<std::vector<FormValue<Form>>> {
    KOLVO_TRY_STATUS(in.begin_array());
    std::vector<FormValue<Form>> items;
    for (;;) {
      KOLVO_TRY(bool more, in.next_element());
      if (!more) return items;
      KOLVO_TRY(auto item, form(in));
      items.push_back(std::move(item));
    }
  };
}

// Named entries in text order; a key twice fails "duplicate field `k`".
template <class Form>
auto entries_form(Form form) {
  return [form](JsonReader& in) -> Result<std::vector<std::pair<std::string, FormValue<Form>>>> {
    KOLVO_TRY_STATUS(in.begin_object());
    std::vector<std::pair<std::string, FormValue<Form>>> entries;
    // A set, not a scan of the entries: a map of a million keys stays linear.
    std::unordered_set<std::string> keys;
    for (;;) {
      KOLVO_TRY(std::optional<std::string> key, in.next_key());
      if (!key) return entries;
      if (!keys.insert(*key).second) return in.fail_at(in.key_offset(), "duplicate field `" + *key + "`");
      KOLVO_TRY(auto value, form(in));
      entries.emplace_back(std::move(*key), std::move(value));
    }
  };
}

template <class R, class M, class Form>
JsonFieldSpec<R> json_field(std::string_view key, FieldNeed need, M R::*member, Form form) {
  return JsonFieldSpec<R>{key, need, [member, form](JsonReader& in, R& record) -> Status {
                            KOLVO_TRY(auto value, form(in));
                            record.*member = std::move(value);
                            return ok();
                          }};
}

// Fields an object has given so far: a word of bits, a heap table only past
// 64 fields.
class FieldsSeen {
 public:
  explicit FieldsSeen(std::size_t count) {
    if (count > 64) wide_.assign(count, false);
  }
  bool test(std::size_t at) const { return wide_.empty() ? ((bits_ >> at) & 1U) != 0 : wide_[at]; }
  void set(std::size_t at) {
    if (wide_.empty()) {
      bits_ |= std::uint64_t{1} << at;
    } else {
      wide_[at] = true;
    }
  }

 private:
  std::uint64_t bits_ = 0;
  std::vector<bool> wide_;
};

// A record read into `record`, which holds the values that absent fields
// keep. On failure `record` holds whatever was read before it.
template <class R>
Status read_json_record_into(const JsonRecordSpec<R>& descriptor, JsonReader& in, R& record,
                             ExtraElements extra = ExtraElements::FewerInArray) {
  KOLVO_TRY(JsonKind kind, in.peek());
  auto expected = [&descriptor] { return "struct " + std::string(descriptor.name); };
  if (kind == JsonKind::Object) {
    KOLVO_TRY_STATUS(in.begin_object());
    FieldsSeen seen(descriptor.fields.size());
    for (;;) {
      KOLVO_TRY(std::optional<std::string_view> key, in.next_key_view());
      if (!key) break;
      std::size_t at = 0;
      while (at < descriptor.fields.size() && !descriptor.fields[at].answers_to(*key)) ++at;
      if (at == descriptor.fields.size()) {
        KOLVO_TRY_STATUS(in.skip_value());
        continue;
      }
      if (seen.test(at))
        return in.fail_at(in.key_offset(), "duplicate field `" + std::string(descriptor.fields[at].key) + "`");
      seen.set(at);
      KOLVO_TRY_STATUS(descriptor.fields[at].read(in, record));
    }
    for (std::size_t at = 0; at < descriptor.fields.size(); ++at)
      if (!seen.test(at) && descriptor.fields[at].need == FieldNeed::Required)
        return in.fail_at(in.offset() - 1, "missing field `" + std::string(descriptor.fields[at].key) + "`");
    return ok();
  }
  if (kind == JsonKind::Array) {
    KOLVO_TRY_STATUS(in.begin_array());
    const std::size_t start = in.offset() - 1;
    std::size_t count = 0;
    bool open = true;
    for (const JsonFieldSpec<R>& field : descriptor.fields) {
      if (open) {
        KOLVO_TRY(open, in.next_element());
      }
      if (!open) {
        if (field.need == FieldNeed::Defaulted) continue;
        return in.fail_at(start, "invalid length " + std::to_string(count) + ", expected " + expected() + " with " +
                                     std::to_string(descriptor.fields.size()) + " elements");
      }
      KOLVO_TRY_STATUS(field.read(in, record));
      ++count;
    }
    if (open) {
      for (;;) {
        KOLVO_TRY(bool more, in.next_element());
        if (!more) break;
        if (extra == ExtraElements::TrailingCharacters) return in.fail_at(in.offset(), "trailing characters");
        KOLVO_TRY_STATUS(in.skip_value());
        ++count;
      }
      if (count > descriptor.fields.size())
        return in.fail_at(start, "invalid length " + std::to_string(count) + ", expected fewer elements in array");
    }
    return ok();
  }
  return in.invalid_type(expected());
}

template <class R>
Result<R> read_json_record(const JsonRecordSpec<R>& descriptor, JsonReader& in, R record = R{},
                           ExtraElements extra = ExtraElements::FewerInArray) {
  KOLVO_TRY_STATUS(read_json_record_into(descriptor, in, record, extra));
  return record;
}

template <class R>
auto record_form(const JsonRecordSpec<R>& descriptor) {
  return [&descriptor](JsonReader& in) { return read_json_record(descriptor, in); };
}

// A whole text read by `form`: the value, then nothing but white space.
template <class Form>
auto read_json_text(std::string_view text, Form form) -> Result<FormValue<Form>> {
  JsonReader in(text);
  KOLVO_TRY(auto value, form(in));
  KOLVO_TRY_STATUS(in.finish());
  return value;
}

template <class R>
Result<R> read_json_record_text(const JsonRecordSpec<R>& descriptor, std::string_view text) {
  return read_json_text(text, record_form(descriptor));
}

}  // namespace kolvo::api_model
