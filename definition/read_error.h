// The failure of a definition reader, with the keys the failing value stands
// under, outermost first: each enclosing table puts its key in front as the
// error passes up; array elements add nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/toml_value.h"

namespace kolvo::definition {

struct ReadError {
  std::string message;
  std::vector<std::string> path;
  SourceRegion region;  // the offending key, value or table, where known

  friend bool operator==(const ReadError& a, const ReadError& b) {
    return a.message == b.message && a.path == b.path;
  }
};

template <class T>
using Read = Result<T, ReadError>;
using ReadStatus = Result<void, ReadError>;

inline Unexpected<ReadError> read_fail(std::string message, SourceRegion region = {}) {
  return Unexpected<ReadError>{ReadError{std::move(message), {}, region}};
}
inline Unexpected<ReadError> read_fail(ReadError error) { return Unexpected<ReadError>{std::move(error)}; }

inline ReadError under_key(std::string_view key, ReadError error) {
  error.path.insert(error.path.begin(), std::string(key));
  return error;
}

// The message and a line feed, then "in `a.b`" and a line feed when the path
// is not empty.
std::string read_error_report(const ReadError& error);

// The description of a value found where another was expected: "boolean `true`",
// "integer `3`", "floating point `3.0`", "string \"T\"", "sequence", "map"
// (a datetime still held as one: "datetime `1979-05-27`").
std::string describe_unexpected(const TomlValue& value);

// "invalid type: {found}, expected {expected}", pointing at the value.
Unexpected<ReadError> invalid_type(const TomlValue& found, std::string_view expected);

// "unknown field `{key}`, expected {..}" with the field list worded as "`a`",
// "`a` or `b`" or "one of `a`, `b`, `c`".
std::string unknown_field_message(std::string_view key, const std::vector<std::string_view>& fields);

}  // namespace kolvo::definition
