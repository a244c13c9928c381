// The open design's advisory warnings: what opening it repaired or kept
// aside, what its products warn of, the parts holding tabs leave weakly held,
// the items that do not build, veneer scored without a veneer tool, pockets
// on a laser-only stock's boards, and per
// stock the boards that cannot be pinned, pinned boards past the bed and
// decals over a cutout. Computed afresh on every request; nothing in it
// blocks a send or an export and nothing in the session changes.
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

// One stock's share of the warnings, in the design's stock order.
struct WarningStock {
  std::string id;
  mark_base::Settings params;  // the stock's own parameters
  std::optional<std::string> label;  // none when the design has one stock
  NestedJob job;
  // Added to the stock's board numbers: the boards of the stocks before it,
  // so that boards are numbered across the job as its panel folders are.
  std::size_t board_offset = 0;
};

// The stock's board and decal warnings, in the order board_not_pinned,
// board_off_bed, decal_overlaps_cutout. `merged` is the stock's settings with
// the machine's laid over them; `items` are the copies a rebuild sees
// (unbuildable items disabled), `item_ids` their ids in the same order (no
// sentence names an id: an item is its place and product). Only
// the pin row can fail (Invalid with its sentence).
EditResult<std::vector<api_model::CamWarning>> board_and_decal_warnings(
    const WarningStock& stock, const mark_base::Settings& merged, const mark_base::Settings& machine,
    const std::vector<design::JobItem>& items, const std::vector<std::string>& item_ids);

// Every warning of the open design, in its eight groups; waits (bounded) for
// a stock whose nest is running. A stock whose nest is refused (past the
// pieces one nest takes) gives the finding "nest_refused" with the nest's
// sentence, after the design's own findings, and nothing drawn from its
// boards; the other findings are all given. A closed design, a stop or a wait
// run out answers no partial list. The
// nest's notes that say the same thing twice (two copies of one part too
// large for any board) are given once. Boards are numbered on across the
// stocks, as a job folder's panels are, so every text that names a board
// names the one its folder holds.
EditResult<std::vector<api_model::CamWarning>> collect_design_warnings(DesignSession& session,
                                                                       const design::Catalog& catalog);

// The list as compact JSON: objects of `code`, `message`, `pack` (null when
// absent), in order.
std::string cam_warnings_json(const std::vector<api_model::CamWarning>& warnings);

// GET /designs/{id}/warnings: the design's warnings, then the lines of the
// settings file and of the stock library that could not be read
// ("settings_file_unread", "stock_library_unread": "{path}, line {n}: …"),
// or the sentence why either cannot be read at all.
service::Response design_warnings_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
