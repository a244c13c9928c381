// Helpers shared by the reader tests: parse a snippet of a product text and
// read it, or read one value of it with a given reader.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "definition/read_definition.h"
#include "definition/toml_document.h"

namespace kolvo::definition::testing {

inline TomlValue parse_or_die(const std::string& text) {
  auto parsed = parse_toml(text);
  EXPECT_TRUE(parsed.has_value()) << text << "\n" << (parsed ? "" : parsed.error().message);
  return parsed ? parsed.value() : TomlValue{};
}

inline Read<Definition> read_snippet(const std::string& text) { return read_definition(parse_or_die(text)); }

// "message | a.b": the error with its path, for compact expectations.
inline std::string error_line(const ReadError& error) {
  std::string out = error.message + " |";
  for (std::size_t at = 0; at < error.path.size(); ++at) out += (at == 0 ? " " : ".") + error.path[at];
  return out;
}

inline std::string snippet_error(const std::string& text) {
  auto read = read_snippet(text);
  if (read) return "<read without error>";
  return error_line(read.error());
}

}  // namespace kolvo::definition::testing
