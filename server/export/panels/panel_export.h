// The open design's job as numbered panels, in memory: every board of every
// stock a panel "panel-{N}", N from 1 across the stocks in design order, with
// its sheets sorted into its folder, its setup text, what comes off it and,
// with two or more stocks, its stock's label; beside them the order and serial
// numbers, the items to build and the stocks' job warnings. Changes nothing.
//
// Runs on a blocking thread. Each step holds the session's mutex only to copy
// what it reads (released while waiting for a nest), so an edit landing
// between two reads is seen by the later only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/design_document.h"
#include "document/settings/stock.h"
#include "server/designs/state/design_state.h"
#include "server/export/text/job_texts.h"

namespace kolvo::server {

// "panel-" and its ASCII digits when at least one digit follows "panel-" and
// a non-digit follows the digits (panel-12-cut.svg gives panel-12); else none.
std::optional<std::string> panel_folder_of(std::string_view file_name);

// Each sheet, in order, goes to the end of the files of its folder's panel;
// Invalid "{name} is no panel's sheet" for one without a folder or whose
// folder is no panel here (the sheets moved so far stay).
EditResult<> place_panel_sheets(std::vector<PanelSummary>& panels, std::vector<BundleFile> sheets);

// In design order, read under the mutex; Invalid with the stock list's
// sentence ("a stock needs an id").
EditResult<std::vector<document::Stock>> session_stock_list(DesignSession& session);

// "Order No. {order}" per distinct non-empty order, in cut-list order, then
// "Serial No. {serial}" per item whose SERIAL_NO (text, or number in plain
// form) is not blank ("Serial No. 0098 to 0100" for a counted run of
// copies), joined by line feeds; empty when none.
std::string numbers_block(DesignSession& session);

// The default stock's, schema keys first; taken under the session's mutex.
document::ParamSet design_params_copy(DesignSession& session);

// Labels in placing order: "{n}" when the item has at most one copy of the
// part on the design's boards, else "{n}-{copy from 1}".
struct PanelPart {
  std::string name;
  std::vector<std::string> labels;
  friend bool operator==(const PanelPart&, const PanelPart&) = default;
};

struct ItemPanel {
  std::int32_t panel = 0;        // from 0, across the stocks
  std::vector<PanelPart> parts;  // each name once, first met first
  friend bool operator==(const ItemPanel&, const ItemPanel&) = default;
};

struct ItemPanels {
  std::size_t item = 0;             // cut-list place, from 0
  std::vector<ItemPanel> panels;    // ascending
  friend bool operator==(const ItemPanels&, const ItemPanels&) = default;
};

// Per item with pieces on the chosen panel (1-based; none: all), by place,
// the panels its pieces lie on with its parts there. A piece whose label is
// no piece name is left out; 0 or past the last panel gives nothing. Fails as
// `session_stock_list` or `await_stock_job` fails.
EditResult<std::vector<ItemPanels>> item_panel_parts(DesignSession& session, std::optional<std::int64_t> only_panel);

// One line per item with pieces on the chosen panels, ascending: its file stem
// and "Item {n}: {product} ×{quantity}[, order {order}]"; a place past the cut
// list's copy is skipped. Fails as `item_panel_parts` fails.
EditResult<std::vector<ItemLine>> items_to_build(DesignSession& session, std::optional<std::int64_t> only_panel);

// The chosen panel narrows only `items`. Fails with a step's first failure (a
// stock after a failing one is not built); Invalid "{name} is no panel's sheet"
// for a sheet outside its stock's panels.
EditResult<JobSummary> build_panel_export(DesignSession& session, std::optional<std::int64_t> only_panel);
// The same with every board's sheets handed to `take` as they are drawn, each
// named "{panel}/{sheet}", instead of kept in the panels' files, so the sheets
// of a job of many boards are never all held; a take returning false ends the
// build there (the summary answered then partial).
EditResult<JobSummary> build_panel_export(DesignSession& session, std::optional<std::int64_t> only_panel,
                                          const std::function<bool(BundleFile&&)>& take);

}  // namespace kolvo::server
