/*
 * Builds, searches, converts, compares and prints the values that a parsed TOML text is held in. A
 * value is a variant payload plus a source region, and the payload's index alone decides the kind
 * that the other functions branch on. The datetime conversion and the debug form both walk arrays
 * and tables by recursion, one building a new tree, the other appending to a single string.
 * Regions are carried through the conversion but appear in neither equality nor the debug form.
 */
#include "definition/toml_value.h"

#include "base/float_text.h"
#include "base/quoted_text.h"

namespace kolvo::definition {

// Each factory picks its alternative by index because kind() casts that index straight to Kind:
// index 4 is Datetime in both lists. Reordering one list without the other would mislabel values.
TomlValue TomlValue::string(std::string text, SourceRegion region) {
  return TomlValue(Payload(std::in_place_index<0>, std::move(text)), region);
}
TomlValue TomlValue::integer(std::int64_t value, SourceRegion region) {
  return TomlValue(Payload(std::in_place_index<1>, value), region);
}
TomlValue TomlValue::floating(double value, SourceRegion region) {
  return TomlValue(Payload(std::in_place_index<2>, value), region);
}
TomlValue TomlValue::boolean(bool value, SourceRegion region) {
  return TomlValue(Payload(std::in_place_index<3>, value), region);
}
TomlValue TomlValue::datetime(std::string text, SourceRegion region) {
  return TomlValue(Payload(std::in_place_index<4>, Datetime{std::move(text)}), region);
}
TomlValue TomlValue::array(Array items, SourceRegion region) {
  return TomlValue(Payload(std::in_place_index<5>, std::move(items)), region);
}
TomlValue TomlValue::table(Table entries, SourceRegion region) {
  return TomlValue(Payload(std::in_place_index<6>, std::move(entries)), region);
}

// A linear scan, so the first entry wins if a program-built table holds a key twice. The pointer
// goes into this value's own entries and dangles once they are reallocated or destroyed.
const TomlValue* TomlValue::find(std::string_view key) const {
  if (!is_table()) return nullptr;
  for (const TomlEntry& entry : as_table())
    if (entry.key == key) return &entry.value;
  return nullptr;
}

TomlValue TomlValue::with_datetimes_as_text() const {
  switch (kind()) {
    case Kind::Datetime:
      // Keeping the region lets a later read error still point at the datetime in the source text.
      return string(datetime_text(), region_);
    case Kind::Array: {
      Array items;
      items.reserve(as_array().size());
      for (const TomlValue& item : as_array()) items.push_back(item.with_datetimes_as_text());
      return array(std::move(items), region_);
    }
    case Kind::Table: {
      Table entries;
      entries.reserve(as_table().size());
      for (const TomlEntry& entry : as_table())
        entries.push_back(TomlEntry{entry.key, entry.value.with_datetimes_as_text(), entry.key_region});
      return table(std::move(entries), region_);
    }
    default:
      return *this;
  }
}

// Kinds must match, so Integer(2) differs from Float(2.0). Tables compare entry by entry in order,
// and a NaN is unequal even to itself.
bool operator==(const TomlValue& a, const TomlValue& b) { return a.payload_ == b.payload_; }

namespace {

void append_debug(std::string& out, const TomlValue& value) {
  switch (value.kind()) {
    case TomlValue::Kind::String:
      out += "String(";
      append_quoted(out, value.as_string());
      break;
    case TomlValue::Kind::Integer:
      out += "Integer(" + std::to_string(value.as_integer());
      break;
    case TomlValue::Kind::Float:
      out += "Float(" + format_debug(value.as_float());
      break;
    case TomlValue::Kind::Boolean:
      out += value.as_boolean() ? "Boolean(true" : "Boolean(false";
      break;
    case TomlValue::Kind::Datetime:
      out += "Datetime(" + value.datetime_text();
      break;
    case TomlValue::Kind::Array: {
      out += "Array([";
      bool first = true;
      for (const TomlValue& item : value.as_array()) {
        if (!first) out += ", ";
        first = false;
        append_debug(out, item);
      }
      out += ']';
      break;
    }
    case TomlValue::Kind::Table: {
      out += "Table({";
      bool first = true;
      for (const TomlEntry& entry : value.as_table()) {
        if (!first) out += ", ";
        first = false;
        append_quoted(out, entry.key);
        out += ": ";
        append_debug(out, entry.value);
      }
      out += '}';
      break;
    }
  }
  // Closes the parenthesis that each case above left open, nested values having closed their own:
  // an array of 1 and 2 gives Array([Integer(1), Integer(2)]).
  out += ')';
}

}  // namespace


std::string toml_debug_form(const TomlValue& value) {
  std::string out;
  append_debug(out, value);
  return out;
}

}  // namespace kolvo::definition
