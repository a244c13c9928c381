/*
 * Turns lists, sets and tapes of names into message text. One template, joined, writes the
 * brackets and separators for the three collection printers, and each name in them passes through
 * quoted_name, so the quoting is the same throughout.
 */
#include "assembly/name_sets.h"

#include "base/quoted_text.h"
#include "definition/toml_value.h"

namespace kolvo::assembly {

NameSet names_to_set(std::span<const std::string> names) { return NameSet(names.begin(), names.end()); }

std::string quoted_name(std::string_view name) { return quoted_text(name); }

namespace {

// The first flag puts ", " before each item but the first, so no separator trails and an empty
// range gives just open followed by close.
template <class Range, class Text>
std::string joined(const Range& items, const char* open, const char* close, Text text) {
  std::string out = open;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += text(item);
  }
  out += close;
  return out;
}

}  // namespace

std::string name_list_text(std::span<const std::string> names) {
  return joined(names, "[", "]", [](const std::string& n) { return quoted_name(n); });
}

std::string name_set_text(const NameSet& names) {
  return joined(names, "{", "}", [](const std::string& n) { return quoted_name(n); });
}

std::string tape_text(const product::Tape& tape) {
  return "Tape { a: " + quoted_name(tape.a) + ", b: " + quoted_name(tape.b) + " }";
}

std::string tape_list_text(std::span<const product::Tape> tapes) {
  return joined(tapes, "[", "]", [](const product::Tape& t) { return tape_text(t); });
}

}  // namespace kolvo::assembly
