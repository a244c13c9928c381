// The builder kinds: one table of the 22 kinds a part's section can name, read
// by the part reader (its keys and their order), the part sections lookup, the
// derived-value hub and the part builder's dispatch, so a kind is added or
// renamed in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "definition/definition.h"

namespace kolvo::definition {

// Where the derived names {part}.{x} of a part whose first kind section is of
// this kind come from.
enum class KindValues : std::uint8_t {
  Layout,  // the kind's layout, installed by the builders above this layer
  Plate,   // none of its own: the part's plate section answers
};

struct BuilderKind {
  std::string_view name;  // the section key, e.g. "rack_panel"
  // The place of the kind when a part's sections are tried in turn (the part
  // builder's dispatch and the derived-value hub): 0 first.
  std::uint8_t index = 0;
  std::optional<TomlTable> PartDef::*member = nullptr;
  KindValues values = KindValues::Plate;
};

// The kinds in the part record's key order (the order of the reader's keys and
// of a part's positional array form).
std::span<const BuilderKind> builder_kinds();

// The kinds ordered by `index`: the order a part's sections are tried in.
std::span<const BuilderKind* const> builder_kinds_by_index();

// The kind of that section key, or null.
const BuilderKind* builder_kind(std::string_view name);

}  // namespace kolvo::definition
