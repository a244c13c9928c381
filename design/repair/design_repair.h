// The last step of an open: the design as read becomes the one a session
// edits. What does not fit the catalog, stock schema or products is repaired
// or kept aside, each original kept so a later save writes it back, each
// repair one finding. The steps run in the order of `repair_loaded_design` on
// the caller's thread; only the item pass uses the workers, with the result of
// repairing the items in turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "design/repair/item_repair.h"
#include "document/settings/stock.h"
#include "design/session_design.h"

namespace kolvo::design::repair {

// The eleven stock keys, maker keys and their order.
inline constexpr std::string_view kMakerKeys[] = {"MAKER_NAME", "MAKER_URL", "MAKER_LOGO", "MAKER_LETTERMARK"};

// In schema order: a repaired value is reported with no place ("{note}; the
// original kept aside"), its original retained unless the key is already
// there, and replaced in place or removed (the default applies). Unlisted keys
// stay. Fails only when the schema cannot be built.
Status repair_stock_values(document::ParamSet& params, document::ParamSet& retained, RepairReport& report);

// In form order; none for a product the catalog does not offer or whose form
// fails.
std::optional<std::vector<std::string>> product_item_setting_keys(const Catalog& catalog, std::string_view product);

// `position_map`: each saved item's index on the cut list, or the complement
// of its index among the kept-aside items (-1 the first, -2 the second).
struct ItemPass {
  std::vector<JobItem> items;
  std::vector<KeptAsideItem> kept_aside;
  std::vector<std::int64_t> position_map;
};

// Each saved item through `repair_item`, handed the maker fields its product
// reads when it sets none itself; a kept-aside item takes its findings along.
// `handed` collects the maker keys some item received; `counts` is the open's
// budget for decals. An item is checked in its own stock's settings (one of
// `further`, else `stock`), as an edit checks it. Items run side by side
// under the caller's token, with the outcomes and counts of running in turn.
ItemPass run_item_pass(const std::vector<document::CutListItem>& saved, const Catalog& catalog, const mark_base::Settings& stock,
                       const document::ParamSet& maker, std::vector<std::string>& handed, RepairReport& report,
                       store::OpenBudget* counts = nullptr, std::span<const document::Stock> further = {});

// Stocks and roles that no longer exist are dropped and reported.
void relate_items(ItemPass& pass, const std::vector<document::CutListItem>& saved, const std::vector<std::string>& stock_ids,
                  RepairReport& report);

// Placements of kept-aside items go with them. Fails with "piece placed more
// than once: " and the piece.
Result<std::vector<document::PiecePose>> follow_layout(std::vector<document::PiecePose> layout, std::size_t saved_items, ItemPass& pass);

// Fails on the stock settings schema, a stock without an id
// ("a stock needs an id"), a piece placed twice or the stock list
// ("two stocks are {id}"); the record is consumed either way and earlier
// findings stay. Decals draw on
// `counts` when given, else on their own budget; one past the decal segments
// is kept aside with a finding.
Result<SessionDesign> repair_loaded_design(document::Design record, const Catalog& catalog, RepairReport& report,
                                           store::OpenBudget* counts = nullptr);

}  // namespace kolvo::design::repair
