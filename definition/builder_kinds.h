// The 22 builder kinds a part's section can name, in one table every reader
// and dispatch shares, so a kind is added or renamed in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "definition/definition.h"

namespace kolvo::definition {

// Where the names {part}.{x} of a part whose first kind section is this kind
// come from.
enum class KindValues : std::uint8_t {
  Layout,  // the kind's layout, installed by the builders above this layer
  Plate,   // none of its own: the part's plate section answers
};

struct BuilderKind {
  std::string_view name;  // the section key, e.g. "rack_panel"
  // Its place when a part's sections are tried in turn: 0 first.
  std::uint8_t index = 0;
  std::optional<TomlTable> PartDef::*member = nullptr;
  KindValues values = KindValues::Plate;
};

// In the part record's key order (also of its positional array form).
std::span<const BuilderKind> builder_kinds();

// By `index`.
std::span<const BuilderKind* const> builder_kinds_by_index();

const BuilderKind* builder_kind(std::string_view name);

}  // namespace kolvo::definition
