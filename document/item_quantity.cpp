/*
 * Compares in 64 bits before narrowing, so 4294967297 is refused instead of wrapping round to 1.
 */
#include "document/item_quantity.h"

#include <string>

namespace kolvo::document {

Result<std::int32_t> checked_quantity(std::int64_t value) {
  if (value < 1 || value > MAX_ITEM_QUANTITY) {
    return fail("quantity must be between 1 and " + std::to_string(MAX_ITEM_QUANTITY) + ", got " +
                std::to_string(value));
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace kolvo::document
