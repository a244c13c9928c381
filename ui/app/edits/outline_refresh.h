// Keeping the items outline, its selection and the card beside it in step
// with the design the editor holds: the outline is rebuilt from scratch on
// every design and every placements answer, the selection and the scroll
// position found again by key, the card rebuilt, and the sheet told which
// item and part are selected. The parts of each item come from the server's
// placements, fetched again after every design answer, one fetch at a time.
//
// Qt thread only, except the placements fetch's lane step. The editor's lock
// is held only while its fields are read or written; the views, the status
// line and the sheet hook are called after it is released.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/calls_sheet.h"
#include "client/client.h"
#include "service/scheduler.h"
#include "ui/app/outline.h"
#include "ui/app/pane_states.h"
#include "ui/core/selection_card.h"

namespace kolvo::ui {

// The outline's rows for a design: orders in the order of first use, each
// with its items, their parts (placed parts first, then decals' parts not
// yet met) and the decals under each part; then the empty orders no item
// carries; one order row with the empty name when nothing else is left.
std::vector<OutlineRow> build_outline_rows(const client::DesignView& design, const PartPlacementMap& placed,
                                           const std::vector<std::string>& empty_orders, const OutlineMemo& memo);

// Rebuilds the outline from the held design, keeps the selection (falling
// back to its item's row, else none) and the scroll position, shows the
// outline and rebuilds the card. Nothing without a held design.
void sync_selection(EditorState& editor);

// Builds and shows the card of `selection`, keeps the decal form across
// refreshes of the same decal, and tells the sheet what is selected.
void build_selection_cards(EditorState& editor, std::optional<OutlineSelection> selection);
// The card again, for the selection it was last built for.
void refresh_selected_card(EditorState& editor);

// Each placement's part under the item its scope names ("item-{index}" into
// `item_ids`): each part name once per item, the first placement's size.
// Placements naming no item of the list are passed over.
PartPlacementMap build_part_placement_map(const std::vector<client::PartPlacement>& placements,
                                          const std::vector<std::string>& item_ids);

// Asks for the held design's placements: starts the fetch, or, while one
// runs, asks for one more after it.
void request_part_placements(EditorState& editor);
// The lane step: the placements of every stock in order (one request
// without a stock query when the design has none); the first failure ends it.
client::ClientResult<std::vector<client::PartPlacement>> fetch_part_placements(const client::Client& client,
                                                                             const std::string& design_id,
                                                                             const std::vector<std::string>& stock_ids);
// The answer's Qt-thread step: for the current design, the map replaced and
// the outline refreshed, or the failure shown ("Error: {}", except a 404);
// then the next fetch starts when one was asked for meanwhile.
void apply_part_placements(EditorState& editor, const std::string& design_id, const std::vector<std::string>& item_ids,
                           client::ClientResult<std::vector<client::PartPlacement>> result);

}  // namespace kolvo::ui
