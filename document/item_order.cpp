/*
 * Copies the trimmed text into the result, so it outlives the view passed in.
 */
#include "document/item_order.h"

#include "base/unicode.h"

namespace kolvo::document {

ItemOrder auto_order(std::string_view stored) {
  return ItemOrder{OrderPlacing{}, std::string(unicode::trim_white_space(stored))};
}

}  // namespace kolvo::document
