/*
 * Makes cut-list items and checks the rules that tie a design's stocks, layouts and items
 * together. The check only reads the design and stops at the first broken rule: stocks first, then
 * layouts, then box references.
 */
#include "design/session_design.h"

#include <set>
#include <string>

namespace kolvo::design {

Result<JobItem> JobItem::create(std::shared_ptr<const product::Product> product, mark_base::Settings params,
                                std::uint32_t quantity) {
  if (quantity == 0) return fail("quantity must be >= 1, got 0");
  JobItem item;
  item.product = std::move(product);
  item.params = std::move(params);
  item.quantity = quantity;
  return item;
}

Status check_session_design(const SessionDesign& design) {
  std::set<std::string_view> stock_ids;
  for (const document::Stock& stock : design.stocks) {
    if (!stock_ids.insert(stock.id).second) return fail("stock id " + stock.id + " is used twice");
  }
  // The cut list's layout and each kept-aside item's poses (numbered as that
  // item alone) name each piece once.
  const auto placed_once = [](const std::vector<document::PiecePose>& layout) -> Status {
    // A fresh set for each layout, so a kept-aside item may use a piece name that the cut list
    // also uses. The views point into the design, which outlives the set.
    std::set<std::string_view> placed;
    for (const document::PiecePose& pose : layout) {
      if (!placed.insert(pose.piece).second) return fail("piece placed more than once: " + pose.piece);
    }
    return ok();
  };
  KOLVO_TRY_STATUS(placed_once(design.layout));
  for (const KeptAsideItem& item : design.kept_aside) KOLVO_TRY_STATUS(placed_once(item.layout));
  for (std::size_t n = 0; n < design.items.size(); ++n) {
    const std::optional<std::size_t> box = design.items[n].fits_in;
    // Places count from 0, also in the message: with two items, 0 and 1 are valid places, and item
    // 0 may name only 1.
    if (box && (*box >= design.items.size() || *box == n)) {
      return fail("item " + std::to_string(n) + " fits in item " + std::to_string(*box) +
                  ", which is not another item of the cut list");
    }
  }
  return ok();
}

std::string_view item_product_id(const JobItem& item) { return item.product ? item.product->id() : std::string_view(); }

}  // namespace kolvo::design
