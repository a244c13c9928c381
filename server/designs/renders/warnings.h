// The open design's advisory warnings: what opening repaired or kept aside,
// what its products warn of, pieces no board holds (piece_not_cut, each part
// once, saying why), parts that tabs leave weakly held, items that do
// not build, veneer scored without a veneer tool, pockets on a laser-only
// stock's boards, and per stock the boards that cannot be pinned, pinned
// boards past the bed and decals over a cutout. Computed afresh per request;
// blocks no send or export and changes nothing in the session.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api_model/cam_settings.h"
#include "design/catalog.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// In the design's stock order.
struct WarningStock {
  std::string id;
  mark_base::Settings params;  // the stock's own
  std::optional<std::string> label;  // none when the design has one stock
  NestedJob job;
  // The boards of the stocks before it, so boards are numbered across the job
  // as its panel folders are.
  std::size_t board_offset = 0;
};

// In the order board_not_pinned, board_off_bed (or, with no bed size set,
// pin_row_off_board), decal_overlaps_cutout.
// `merged` is the stock's settings with the machine's over them; `items` the
// copies a rebuild sees (unbuildable ones disabled), `item_ids` their ids in
// order (no sentence names an id: an item is its place and product). Only the
// pin row can fail (Invalid with its sentence).
EditResult<std::vector<api_model::CamWarning>> board_and_decal_warnings(
    const WarningStock& stock, const mark_base::Settings& merged, const mark_base::Settings& machine,
    const std::vector<design::JobItem>& items, const std::vector<std::string>& item_ids);

// In its nine groups; waits (bounded) for a stock whose nest runs. A stock
// whose nest is refused (past the pieces one nest takes) gives "nest_refused"
// with the nest's sentence, after the design's own findings, and nothing
// drawn from its boards; the other findings are all given. A closed design, a
// stop or a wait run out answers no partial list. Duplicate nest notes (two
// copies of one part too large for any board) are given once. Boards are
// numbered across the stocks as a job folder's panels, so a text naming a
// board names the one its folder holds.
EditResult<std::vector<api_model::CamWarning>> collect_design_warnings(DesignSession& session,
                                                                       const design::Catalog& catalog);

// Compact: objects of `code`, `message`, `pack` (null when absent), in order.
std::string cam_warnings_json(const std::vector<api_model::CamWarning>& warnings);

// GET /designs/{id}/warnings: the design's warnings, then the unreadable lines
// of the settings file and stock library ("settings_file_unread",
// "stock_library_unread": "{path}, line {n}: …"), or why either cannot be
// read at all.
service::Response design_warnings_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
