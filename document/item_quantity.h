// The one check of an item's quantity, made by every reader of one (design
// files, YAML texts, components, the repair of an opened design) before the
// job makes one piece per unit: a quantity sizes a loop and an allocation, so
// it is bounded before anything is built from it.
#pragma once

#include <cstdint>

#include "base/result.h"

namespace kolvo::document {

// The most copies of one item: the job places at most 100,000 pieces, so a
// larger quantity can never be cut and would only exhaust memory first.
inline constexpr std::int64_t MAX_ITEM_QUANTITY = 100000;

// The quantity when it lies in 1 ... MAX_ITEM_QUANTITY (inside the files'
// signed 32-bit range); otherwise fails with
// "quantity must be between 1 and 100000, got {value}".
Result<std::int32_t> checked_quantity(std::int64_t value);

}  // namespace kolvo::document
