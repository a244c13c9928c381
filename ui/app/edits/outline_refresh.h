// The items outline, its selection and card kept in step with the held
// design: rebuilt from scratch on every design and placements answer, the
// selection and scroll found again by key, the sheet told what is selected.
// Each item's parts come from the server's placements, fetched again after
// every design answer, one fetch at a time.
//
// Qt thread only, except the fetch's lane step. The editor lock is held only
// while reading or writing its fields; views, status line and sheet hook are
// called after it is released.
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

// Orders in order of first use, each with its items, their parts (placed
// first, then decals' parts not yet met) and decals; then the empty orders;
// one order row with the empty name when nothing else is left.
std::vector<OutlineRow> build_outline_rows(const client::DesignView& design, const PartPlacementMap& placed,
                                           const std::vector<std::string>& empty_orders, const OutlineMemo& memo);

// Rebuilds outline and card, keeping the selection (else its item's row, else
// none) and the scroll. Nothing without a held design.
void sync_selection(EditorState& editor);

// Keeps the decal form across refreshes of the same decal; tells the sheet
// what is selected.
void build_selection_cards(EditorState& editor, std::optional<OutlineSelection> selection);
// For the selection the card was last built for.
void refresh_selected_card(EditorState& editor);

// Each part under the item its scope names ("item-{index}" into `item_ids`),
// once per item with the first placement's size; other scopes passed over.
PartPlacementMap build_part_placement_map(const std::vector<client::PartPlacement>& placements,
                                          const std::vector<std::string>& item_ids);

// Starts the fetch, or while one runs asks for one more after it.
void request_part_placements(EditorState& editor);
// Lane step: every stock's placements in order (one request without a stock
// query when the design has none); the first failure ends it.
client::ClientResult<std::vector<client::PartPlacement>> fetch_part_placements(const client::Client& client,
                                                                             const std::string& design_id,
                                                                             const std::vector<std::string>& stock_ids);
// For the current design, replaces the map and refreshes, or shows
// "Error: {}" (not for a 404); then starts a fetch asked for meanwhile.
void apply_part_placements(EditorState& editor, const std::string& design_id, const std::vector<std::string>& item_ids,
                           client::ClientResult<std::vector<client::PartPlacement>> result);

}  // namespace kolvo::ui
