// Parsing TOML 1.1 into TomlValue, and positioned error reports. The TOML
// library stays inside toml_document.cpp.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/toml_value.h"

namespace kolvo::definition {

// Deeper nesting fails the parse: the readers recurse over the held value
// (assembly steps nest).
inline constexpr int kTomlMaxDepth = 100;

struct TomlParseOptions {
  // Product texts hand every datetime over as its TOML text; presets texts keep
  // datetimes as datetimes, which their readers refuse.
  bool datetimes_as_text = true;
};

struct TomlSyntaxError {
  std::string message;
  SourceRegion region;
};

// Entries in text order. A key defined twice, an integer beyond 64 bits and
// nesting beyond kTomlMaxDepth are syntax errors.
Result<TomlValue, TomlSyntaxError> parse_toml(std::string_view text, TomlParseOptions options = {});

// Each line ended by a line feed:
//   TOML parse error at line 3, column 5
//     |
//   3 | b = [1, 2
//     |     ^
//   <message>
// One caret per byte of the region on its first line (at least one).
std::string positioned_report(std::string_view text, SourceRegion region, std::string_view message);

// positioned_report of its region and message.
std::string syntax_error_report(std::string_view text, const TomlSyntaxError& error);

}  // namespace kolvo::definition
