// The declarative record framework: each definition record is a RecordSpec,
// and one generic reading turns a TOML table or positional array into it with
// the shared messages:
//   table form   unknown key        "unknown field `k`, expected one of `a`, `b`, `c`"
//                key met twice      "duplicate field `k`"
//                bad value          the value's error, with the key put in front of its path
//                required absent    "missing field `k`" (the first in field order)
//   array form   ends early         a defaulted field takes its default; any other field
//                                   fails "invalid length {its position}, expected struct R with N elements"
//                too long           "invalid length {length}, expected fewer elements in array"
//                bad element        the element's error, no key added
//   other kinds                     "invalid type: {found}, expected struct R"
// The first failure ends the reading; nothing of the record survives.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "definition/message_excerpt.h"
#include "definition/read_error.h"
#include "definition/toml_value.h"

namespace kolvo::definition {

// When its key or element is not given.
enum class Need {
  Required,   // table: "missing field"; array: invalid length
  Defaulted,  // table and array: keeps the record's initial value
  Optional,   // table: keeps the initial value (absent); array: invalid length
};

template <class R>
struct FieldSpec {
  std::string_view key;
  Need need;
  std::function<ReadStatus(const TomlValue&, R&)> read;
};

template <class R>
struct RecordSpec {
  std::string_view name;  // "From": messages say "struct From"
  std::vector<FieldSpec<R>> fields;
  bool skip_unknown_keys = false;       // pass over keys that are no field, value unread
  bool ignore_extra_elements = false;   // an array longer than the record reads its first elements
};

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
}  // namespace detail

// A field stored in `member` and read by `form`, a callable from const
// TomlValue& to Read<T>; an optional member takes the form's plain value.
template <class R, class M, class Form>
FieldSpec<R> field(std::string_view key, Need need, M R::*member, Form form) {
  return FieldSpec<R>{key, need, [member, form](const TomlValue& value, R& record) -> ReadStatus {
                        auto read = form(value);
                        if (!read) return read_fail(std::move(read).error());
                        record.*member = std::move(read).value();
                        return {};
                      }};
}

template <class R>
std::vector<std::string_view> field_names(const RecordSpec<R>& descriptor) {
  std::vector<std::string_view> names;
  names.reserve(descriptor.fields.size());
  for (const FieldSpec<R>& field : descriptor.fields) names.push_back(field.key);
  return names;
}

template <class R>
Read<R> read_record_table(const RecordSpec<R>& descriptor, const TomlValue& value, R record = R{}) {
  std::vector<bool> seen(descriptor.fields.size(), false);
  for (const TomlEntry& entry : value.as_table()) {
    std::size_t at = 0;
    while (at < descriptor.fields.size() && descriptor.fields[at].key != entry.key) ++at;
    if (at == descriptor.fields.size()) {
      if (descriptor.skip_unknown_keys) continue;
      return read_fail(unknown_field_message(entry.key, field_names(descriptor)), entry.key_region);
    }
    if (seen[at]) return read_fail("duplicate field `" + message_excerpt(entry.key) + "`", entry.key_region);
    seen[at] = true;
    if (ReadStatus status = descriptor.fields[at].read(entry.value, record); !status)
      return read_fail(under_key(entry.key, std::move(status).error()));
  }
  for (std::size_t at = 0; at < descriptor.fields.size(); ++at)
    if (!seen[at] && descriptor.fields[at].need == Need::Required)
      return read_fail("missing field `" + std::string(descriptor.fields[at].key) + "`", value.region());
  return record;
}

template <class R>
Read<R> read_record_array(const RecordSpec<R>& descriptor, const TomlValue& value, R record = R{}) {
  const TomlValue::Array& items = value.as_array();
  for (std::size_t at = 0; at < descriptor.fields.size(); ++at) {
    if (at >= items.size()) {
      if (descriptor.fields[at].need == Need::Defaulted) continue;
      return read_fail("invalid length " + std::to_string(at) + ", expected struct " + std::string(descriptor.name) +
                           " with " + std::to_string(descriptor.fields.size()) + " elements",
                       value.region());
    }
    if (ReadStatus status = descriptor.fields[at].read(items[at], record); !status)
      return read_fail(std::move(status).error());
  }
  if (items.size() > descriptor.fields.size() && !descriptor.ignore_extra_elements)
    return read_fail("invalid length " + std::to_string(items.size()) + ", expected fewer elements in array",
                     value.region());
  return record;
}

// By key from a table or by position from an array; else the invalid-type
// message expecting "struct {name}". Fields not given keep `record`'s values.
template <class R>
Read<R> read_record(const RecordSpec<R>& descriptor, const TomlValue& value, R record = R{}) {
  if (value.is_table()) return read_record_table(descriptor, value, std::move(record));
  if (value.is_array()) return read_record_array(descriptor, value, std::move(record));
  return invalid_type(value, "struct " + std::string(descriptor.name));
}

// `descriptor` must outlive the form.
template <class R>
auto record_form(const RecordSpec<R>& descriptor) {
  return [&descriptor](const TomlValue& value) { return read_record(descriptor, value); };
}

// An array, each element read by `element`; the first failing element's
// error ends it unchanged.
template <class Form>
auto list_form(Form element) {
  return [element](const TomlValue& value) -> Read<std::vector<typename decltype(element(value))::value_type>> {
    using T = typename decltype(element(value))::value_type;
    if (!value.is_array()) return invalid_type(value, "a sequence");
    std::vector<T> items;
    items.reserve(value.as_array().size());
    for (const TomlValue& item : value.as_array()) {
      auto read = element(item);
      if (!read) return read_fail(std::move(read).error());
      items.push_back(std::move(read).value());
    }
    return items;
  };
}

// A table ("a map"), each value read by `element`, its key put in front of a
// failure's path.
template <template <class> class Map, class Form>
auto map_form(Form element) {
  return [element](const TomlValue& value) -> Read<Map<typename decltype(element(value))::value_type>> {
    using T = typename decltype(element(value))::value_type;
    if (!value.is_table()) return invalid_type(value, "a map");
    Map<T> map;
    for (const TomlEntry& entry : value.as_table()) {
      auto read = element(entry.value);
      if (!read) return read_fail(under_key(entry.key, std::move(read).error()));
      map.insert_or_assign(entry.key, std::move(read).value());
    }
    return map;
  };
}

// The first variant that reads, in order; when none does,
// "data did not match any variant of untagged enum {name}" alone.
template <class T>
Read<T> read_untagged(std::string_view name, const TomlValue& value,
                      std::initializer_list<std::function<Read<T>(const TomlValue&)>> variants) {
  for (const auto& variant : variants) {
    Read<T> read = variant(value);
    if (read) return read;
  }
  return read_fail("data did not match any variant of untagged enum " + std::string(name), value.region());
}

}  // namespace kolvo::definition
