// An item's order as the design file stores it: the order number, trimmed,
// and how the order's parts are placed (read as auto).
#pragma once

#include <string>
#include <string_view>

#include "document/design_document.h"

namespace kolvo::document {

struct ItemOrder {
  OrderPlacing placing;  // the mode of the order's placing
  std::string number;    // empty: the item is cut for no order
  friend bool operator==(const ItemOrder&, const ItemOrder&) = default;
};

// The stored number with Unicode white space removed from both ends, placed
// automatically; a text of white space only gives no order.
ItemOrder auto_order(std::string_view stored);

}  // namespace kolvo::document
