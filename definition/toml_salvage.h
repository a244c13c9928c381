// Reading what can be read of a hand-kept TOML file (the settings file, the
// stock library): one bad byte or broken line must not cost the whole file. A
// text that parses is read as parse_toml reads it; otherwise each fault is
// stepped around as a finding naming its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "definition/toml_document.h"
#include "definition/toml_value.h"

namespace kolvo::definition {

struct TomlFinding {
  std::uint32_t line = 0;  // 1-based
  std::string what;  // "holds bytes that are not UTF-8, read as U+FFFD", "left out: {parser's message}", ...
  friend bool operator==(const TomlFinding&, const TomlFinding&) = default;
};

struct SalvagedToml {
  TomlValue root = TomlValue::table({});  // every region names its line in the whole text
  std::vector<TomlFinding> findings;      // in line order; empty when the text read whole
};

// What could not be read is left out:
//  - a line holding bytes that are not UTF-8 is read with U+FFFD for each bad
//    sequence;
//  - when the text still does not parse, each table (a [header] line and the
//    lines up to the next header, the lines before the first header being a
//    table of their own) is read on its own: a line the parser refuses is left
//    out (at most 16 per table), a header it refuses leaves its table out, and
//    a table left out takes its sub-tables ([a.b] after [a], [[a.b]] after
//    [[a]]) with it. The tables read are put together as the whole text would
//    have put them ([a.b] after [[a]] goes into the last element of a).
// Never fails; the cost is a few parses of each table at most.
SalvagedToml parse_toml_salvaging(std::string_view text, TomlParseOptions options = {});

}  // namespace kolvo::definition
