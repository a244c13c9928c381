// The one check of an item's quantity, made by every reader of one: a quantity
// sizes a loop and an allocation, so it is bounded before anything is built.
#pragma once

#include <cstdint>

#include "base/result.h"

namespace kolvo::document {

// The job places at most 100,000 pieces, so a larger quantity can never be
// cut and would only exhaust memory first.
inline constexpr std::int64_t MAX_ITEM_QUANTITY = 100000;

// The quantity when in 1 ... MAX_ITEM_QUANTITY (inside the files' signed
// 32-bit range); else
// "quantity must be between 1 and 100000, got {value}".
Result<std::int32_t> checked_quantity(std::int64_t value);

}  // namespace kolvo::document
