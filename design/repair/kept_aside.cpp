#include "design/repair/kept_aside.h"

namespace kolvo::design::repair {

KeptAsideItem keep_item_aside(const document::CutListItem& saved) {
  KeptAsideItem kept;
  kept.product = saved.product;
  kept.params = saved.params;
  for (const auto& [key, value] : saved.retained) kept.params.insert_or_assign(key, value);
  kept.decals = saved.decals;
  kept.mounts = saved.mounts;
  kept.order = saved.order;
  kept.placing = saved.placing;
  kept.stock = saved.stock;
  kept.stock_roles = saved.stock_roles;
  // The record holds counts of one or more; a saved count below one, which
  // the file's rows should never hold, is kept as one.
  kept.quantity = saved.quantity < 1 ? 1u : static_cast<std::uint32_t>(saved.quantity);
  kept.enabled = saved.enabled;
  return kept;
}

}  // namespace kolvo::design::repair
