#include "design/session_design.h"

namespace kolvo::design {

Result<JobItem> JobItem::create(std::shared_ptr<const product::Product> product, mark::Settings params,
                                std::uint32_t quantity) {
  if (quantity == 0) return fail("quantity must be >= 1, got 0");
  JobItem item;
  item.product = std::move(product);
  item.params = std::move(params);
  item.quantity = quantity;
  return item;
}

std::string_view item_product_id(const JobItem& item) { return item.product ? item.product->id() : std::string_view(); }

}  // namespace kolvo::design
