// Expanding `use` references into plain cut-list item tables. An item that
// uses a component lays its own quantity, parameters and decals over it; a
// bundle stands for its members, references inside bundles followed to any
// depth. Items come out depth first in document order, quantities multiplied
// along the path (saturating at the largest 64-bit count).
//
// A name met again on the current path is a cycle and fails; one reached along
// different branches is not. So a small library can stand for a huge cut list
// (thirty bundles of two references: 2^30 items), and one expansion stops at
// kMaxExpandedItems items and kMaxFollowedReferences references followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/components/component_intake.h"

namespace kolvo::design {

inline constexpr std::size_t kMaxExpandedItems = 10000;
inline constexpr std::size_t kMaxFollowedReferences = 100000;

struct ComponentOverrides {
  std::optional<std::int64_t> quantity;  // at least 1 when present
  TomlValue::Table params;
  TomlValue::Array decals;
};

// An integer as it is, a float truncated toward zero (saturating, NaN as 0),
// then at least 1; none for any other kind or no value.
std::optional<std::int64_t> component_quantity(const TomlValue* value);

// The item's quantity, params and decals are laid over the component its `use`
// names; its other keys play no part and its file names are not resolved.
Result<std::vector<TomlValue>> expand_use_item(const ComponentLibrary& library, const TomlValue& item);

// Each quantity times `multiplier`. `chain` holds the names on the current
// path, innermost last, and is unchanged on return. Fails with "unknown component: NAME",
// "component reference cycle through: NAME", "bundle member needs a product or
// a use reference", "component item is missing a product", or, past the caps,
// "component NAME expands to more than 10000 items" and "component NAME follows
// more than 100000 references" (NAME the component asked for here). The first
// failure ends the expansion.
Result<std::vector<TomlValue>> resolve_component_reference(const ComponentLibrary& library, std::string_view name,
                                                           const ComponentOverrides& overrides,
                                                           std::int64_t multiplier, std::vector<std::string>& chain);

// `product` is copied, of any kind; `decals` only when there are any,
// `enabled` and `mounts` only when given.
TomlValue build_component_item(const TomlValue& product, std::int64_t quantity, TomlValue::Table params,
                               TomlValue::Array decals, const TomlValue* enabled, const TomlValue* mounts);

}  // namespace kolvo::design
