// An item's order as the design file stores it.
#pragma once

#include <string>
#include <string_view>

#include "document/design_document.h"

namespace kolvo::document {

struct ItemOrder {
  OrderPlacing placing;
  std::string number;    // trimmed; empty: cut for no order
  friend bool operator==(const ItemOrder&, const ItemOrder&) = default;
};

// Unicode white space trimmed, placed automatically; white space only gives
// no order.
ItemOrder auto_order(std::string_view stored);

}  // namespace kolvo::document
