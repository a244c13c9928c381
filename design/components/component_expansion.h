// Expanding `use` references into plain cut-list item tables. An item that
// uses a component lays its own quantity, parameters and decals over it; a
// bundle stands for its members, references inside bundles followed to any
// depth. Items come out depth first in document order, quantities multiplied
// along the path (saturating at the largest 64-bit count).
//
// A name met again on the current path is a cycle and fails; the same
// component reached along different branches is not. Because branches may
// repeat, a small library can stand for a huge cut list (thirty bundles of
// two references each stand for 2^30 items), so one expansion stops at
// kMaxExpandedItems items and at kMaxFollowedReferences references followed.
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

// What a referring item lays over the component it names.
struct ComponentOverrides {
  std::optional<std::int64_t> quantity;  // at least 1 when present
  TomlValue::Table params;
  TomlValue::Array decals;
};

// The count a `quantity` value gives: an integer as it is, a float truncated
// toward zero (saturating, NaN as 0), then at least 1; none for any other kind
// or no value.
std::optional<std::int64_t> component_quantity(const TomlValue* value);

// The items the component named by the item's `use` (read with value_text)
// stands for, with the item's quantity, params and decals laid over it. The
// item's other keys play no part, and its own file names are not resolved.
Result<std::vector<TomlValue>> expand_use_item(const ComponentLibrary& library, const TomlValue& item);

// The items the named component stands for, each quantity times `multiplier`.
// `chain` holds the names being expanded on the current path, innermost last;
// it is the same on return as on entry. Fails with "unknown component: NAME",
// "component reference cycle through: NAME", "bundle member needs a product or
// a use reference", "component item is missing a product", or, past the caps,
// "component NAME expands to more than 10000 items" and "component NAME follows
// more than 100000 references" (NAME the component asked for here). The first
// failure ends the expansion.
Result<std::vector<TomlValue>> resolve_component_reference(const ComponentLibrary& library, std::string_view name,
                                                           const ComponentOverrides& overrides,
                                                           std::int64_t multiplier, std::vector<std::string>& chain);

// A resolved item: `product` (a copy, of any kind), `quantity` (at least 1),
// `params`, then `decals` only when there are any, `enabled` and `mounts` only
// when given.
TomlValue build_component_item(const TomlValue& product, std::int64_t quantity, TomlValue::Table params,
                               TomlValue::Array decals, const TomlValue* enabled, const TomlValue* mounts);

}  // namespace kolvo::design
