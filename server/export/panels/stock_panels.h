// One stock of the open design turned into its panels' sheets, in memory:
// per board of its nested job, in board order, the SVG sheets (cut, engrave,
// veneer when scored, combined, skeleton, the board's extras) and setup text,
// plus the job's warnings. What each sheet draws is the board export's.
//
// Runs on a blocking thread: waits for the stock's nest, takes the session's
// mutex once to copy what it needs, and honours the calling thread's
// cancellation token before the work and before each board.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"
#include "server/export/text/job_texts.h"

namespace kolvo::server {

struct StockPanels {
  std::vector<BundleFile> files;         // every panel's sheets, panel after panel
  std::vector<std::string> setup_texts;  // one per board, in board order
  std::vector<std::string> job_warnings;
  // "spoilboard-pins.svg", the pin row to drill once, when a board is pinned.
  std::optional<BundleFile> spoilboard_pins;
};

// The stock's panels, numbered from `panel_offset` + 1 of `panel_count` in
// the whole job (each board's label reads its number; a count short of this
// stock's panels counts those). Fails with the stock's nest failure or
// NotFound "no stock {id}", LayoutIncomplete for a manual layout with a piece
// off its board, on another or unplaced, else Invalid with
// "cannot export a manual layout with overlapping parts: {ids}",
// "no hold for panel {n}", "no furniture for panel {n}", the board export's
// own, or the cancelled sentence.
// With `take`, each board's sheets go to it as they are drawn, in order,
// instead of into `files` (a take returning false ends the call there, its
// answer then partial), so a stock of many boards holds one board's sheets;
// the export step hook sees "board drawn" as each board's are.
EditResult<StockPanels> export_stock_panels(DesignSession& session, const std::optional<std::string>& stock_id,
                                            std::uint64_t panel_offset, std::uint64_t panel_count = 0,
                                            const std::function<bool(BundleFile&&)>& take = {});

// The settings with "SLUG_SMALL_MM2" set to the threshold; a threshold that
// is not finite leaves the key out (read as unset, as a null would).
mark_base::Settings with_slug_threshold(const mark_base::Settings& settings, double threshold);

// The stock's settings for export under the session's mutex: its parameters
// with the machine's values laid over them (`with_machine_params`) and the
// design's small-slug threshold. Fails as `session_stock_params` fails, or
// with Invalid and the machine section's sentence.
EditResult<mark_base::Settings> stock_export_settings(DesignSession& session, const std::optional<std::string>& stock_id);

}  // namespace kolvo::server
