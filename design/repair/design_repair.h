// Opening a design ends here: the design as read from a file becomes the
// design a session edits. Whatever no longer fits the catalog, the stock
// settings schema or the products is repaired or kept aside, every original
// is kept beside what is used so that a later save writes it back, and each
// repair is one finding appended to the report. The steps run once each, in
// the order of `repair_loaded_design`, on the caller's thread; the item pass
// alone tries its items side by side on the program's workers, and what it
// gives is what repairing them in turn gives.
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

// Checks every value the stock settings schema lists against its entry, in
// schema order: a repaired value is reported with no place ("{note}; the
// original kept aside"), its original retained unless the key is already
// there, and it is replaced in place or removed (the default applies). Keys
// the schema does not list stay. Fails only when the schema cannot be built.
Status repair_stock_values(document::ParamSet& params, document::ParamSet& retained, RepairReport& report);

// The keys of the item settings form of the product the saved id now names,
// in form order; none for a product the catalog does not offer or whose form
// fails.
std::optional<std::vector<std::string>> product_item_setting_keys(const Catalog& catalog, std::string_view product);

// The cut list, the kept-aside items and where each saved item went: its
// index on the cut list, or the complement of its index among the kept-aside
// items (-1 the first, -2 the second).
struct ItemPass {
  std::vector<JobItem> items;
  std::vector<KeptAsideItem> kept_aside;
  std::vector<std::int64_t> position_map;
};

// Each saved item, maker fields handed to it where its product reads them and
// it sets none itself, through `repair_item`; the findings of an item kept
// aside move onto it. `handed` collects the maker keys some item received.
// `counts`, when given, is the open's budget the items' decals draw on.
// Each item is checked in the settings of the stock it is cut from, as an
// edit checks it: `further` holds the design's other stocks; an item naming
// none of them is checked in `stock`, the default stock's. The items are
// tried side by side under the caller's token; outcomes, findings and the
// budgets' counts are those of the items repaired in turn.
ItemPass run_item_pass(const std::vector<document::CutListItem>& saved, const Catalog& catalog, const mark_base::Settings& stock,
                       const document::ParamSet& maker, std::vector<std::string>& handed, RepairReport& report,
                       store::OpenBudget* counts = nullptr, std::span<const document::Stock> further = {});

// Rebuilds each cut-list item's fit, stock and stock roles from the item as
// saved, dropping (and reporting) stocks and roles that no longer exist.
void relate_items(ItemPass& pass, const std::vector<document::CutListItem>& saved, const std::vector<std::string>& stock_ids,
                  RepairReport& report);

// The manual layout rewritten to the items' new places; the placements of
// kept-aside items go with those items. Fails with "piece placed more than
// once: " and the piece when two placements name one piece.
Result<std::vector<document::PiecePose>> follow_layout(std::vector<document::PiecePose> layout, std::size_t saved_items, ItemPass& pass);

// The repaired design, or the failure of the stock settings schema, of a stock
// without an id ("a stock needs an id"), of a piece placed twice or of the
// stock list ("two stocks are {id}"). The record is consumed either way; the
// findings appended before a failure stay in the report. The decals draw on
// `counts` (the open's budget) when given, else on a budget of their own: a
// decal past its decal segments is kept aside with a finding.
Result<SessionDesign> repair_loaded_design(document::Design record, const Catalog& catalog, RepairReport& report,
                                           store::OpenBudget* counts = nullptr);

}  // namespace kolvo::design::repair
