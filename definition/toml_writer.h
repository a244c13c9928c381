// Writing TomlValue back as text: the component library is a TOML file the
// program rewrites, whose tables must keep their key order (a new component
// goes last), which the TOML library's sorted tables cannot. The output reads
// back through `parse_toml` as an equal value (NaN as NaN) and is TOML 1.0, so
// other readers take it too.
//
// Layout: the entries of the root table that are tables become [sections]
// (when every plain entry of the root comes before them, so that order is
// kept), every other table is written inline on one line, and an array that
// holds tables puts one element on each line.
#pragma once

#include <string>

#include "base/result.h"
#include "definition/toml_value.h"

namespace kolvo::definition {

// Fails when the value is not a table, a text or key is not valid UTF-8, a
// datetime's text is empty, or nesting passes kTomlMaxDepth.
Result<std::string> write_toml_document(const TomlValue& root);

// One value as TOML writes it inline: "a\"b", 3, 2.5, 1e16, nan, -inf, true,
// [1, 2], {k = 1}. For messages: never fails (a text that is not valid UTF-8
// has its bad bytes written as U+FFFD).
std::string toml_value_text(const TomlValue& value);

}  // namespace kolvo::definition
