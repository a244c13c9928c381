// A parsed TOML text as the definition readers walk it, so nothing outside
// toml_document.cpp depends on the TOML library.
//
// Invariants:
//  1. Table entries stand in the order their keys were first written.
//  2. Integers are 64-bit signed, floats 64-bit IEEE, both as the parser gave them.
//  3. A datetime keeps its TOML text; whether it is still a datetime depends on
//     how the document was parsed (see TomlParseOptions in toml_document.h).
//  4. Positions are 1-based line and column (bytes); 0 means "not known" (values
//     made by the program rather than read from a text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kolvo::definition {

struct SourcePos {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

// [begin, end).
struct SourceRegion {
  SourcePos begin;
  SourcePos end;
  bool known() const { return begin.line != 0; }
  friend bool operator==(const SourceRegion&, const SourceRegion&) = default;
};

struct TomlEntry;

class TomlValue {
 public:
  enum class Kind { String, Integer, Float, Boolean, Datetime, Array, Table };
  using Array = std::vector<TomlValue>;
  using Table = std::vector<TomlEntry>;
  struct Datetime {
    std::string text;  // as TOML writes it (RFC 3339 form)
    friend bool operator==(const Datetime&, const Datetime&) = default;
  };

  TomlValue() : payload_(Table{}) {}
  static TomlValue string(std::string text, SourceRegion region = {});
  static TomlValue integer(std::int64_t value, SourceRegion region = {});
  static TomlValue floating(double value, SourceRegion region = {});
  static TomlValue boolean(bool value, SourceRegion region = {});
  static TomlValue datetime(std::string text, SourceRegion region = {});
  static TomlValue array(Array items, SourceRegion region = {});
  static TomlValue table(Table entries, SourceRegion region = {});

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  bool is_string() const { return kind() == Kind::String; }
  bool is_integer() const { return kind() == Kind::Integer; }
  bool is_float() const { return kind() == Kind::Float; }
  bool is_boolean() const { return kind() == Kind::Boolean; }
  bool is_datetime() const { return kind() == Kind::Datetime; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_table() const { return kind() == Kind::Table; }

  // Payload access; asking for the wrong kind is a bug.
  const std::string& as_string() const { return std::get<0>(payload_); }
  std::int64_t as_integer() const { return std::get<1>(payload_); }
  double as_float() const { return std::get<2>(payload_); }
  bool as_boolean() const { return std::get<3>(payload_); }
  const std::string& datetime_text() const { return std::get<4>(payload_).text; }
  const Array& as_array() const { return std::get<5>(payload_); }
  Array& as_array() { return std::get<5>(payload_); }
  const Table& as_table() const { return std::get<6>(payload_); }
  Table& as_table() { return std::get<6>(payload_); }

  // Null also for a non-table.
  const TomlValue* find(std::string_view key) const;

  // A copy with every datetime, at any depth, a string of its text.
  TomlValue with_datetimes_as_text() const;

  const SourceRegion& region() const { return region_; }
  void set_region(SourceRegion region) { region_ = region; }

  // Equal kinds and payloads; positions are not compared.
  friend bool operator==(const TomlValue& a, const TomlValue& b);

 private:
  using Payload = std::variant<std::string, std::int64_t, double, bool, Datetime, Array, Table>;
  explicit TomlValue(Payload payload, SourceRegion region) : payload_(std::move(payload)), region_(region) {}

  Payload payload_;
  SourceRegion region_;
};

struct TomlEntry {
  std::string key;
  TomlValue value;
  SourceRegion key_region;
  friend bool operator==(const TomlEntry& a, const TomlEntry& b) { return a.key == b.key && a.value == b.value; }
};

using TomlTable = TomlValue::Table;

// For node messages: String("a\"b"), Integer(3), Float(2.0), Boolean(true),
// Datetime(1979-05-27), Array([Integer(1)]), Table({"k": Integer(1)}).
std::string toml_debug_form(const TomlValue& value);

}  // namespace kolvo::definition
