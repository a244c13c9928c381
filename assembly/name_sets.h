// Copy names as the planner keeps them and its messages write them. A name set
// is in byte order, so walking and printing one agree everywhere.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "product/builders/checks/assembly_steps.h"

namespace kolvo::assembly {

using NameSet = std::set<std::string>;

NameSet names_to_set(std::span<const std::string> names);

// A name inside a list, set or tape: in double quotes, with backslashes and
// control characters escaped ("a\"b", "\n", "\u{1b}").
std::string quoted_name(std::string_view name);
// ["a", "b"]; [] when empty.
std::string name_list_text(std::span<const std::string> names);
// {"a", "b"} in byte order; {} when empty.
std::string name_set_text(const NameSet& names);
// Tape { a: "x", b: "y" }
std::string tape_text(const product::Tape& tape);
// [Tape { a: "x", b: "y" }, ...]
std::string tape_list_text(std::span<const product::Tape> tapes);

}  // namespace kolvo::assembly
