// The open design's job gathered into numbered panels, in memory: every
// board of every stock one panel "panel-{N}", N counted from 1 across the
// stocks in the design's order, with its sheets sorted into its folder, its
// setup text, what comes off it and, with two or more stocks, its stock's
// label; beside them the order and serial numbers, the items to build and
// the stocks' job warnings. Writes nothing and changes nothing in the session.
//
// Runs on a blocking thread. Each step takes the session's mutex only to copy
// what it reads; waiting for a stock's nest releases it. Reads are separate,
// so an edit landing between two of them is seen by the later ones only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/design_document.h"
#include "document/settings/stock.h"
#include "server/designs/state/design_state.h"
#include "server/export/text/job_texts.h"

namespace kolvo::server {

// The folder of a panel's file: "panel-" and its ASCII digits when at least
// one digit follows "panel-" and at least one character that is not a digit
// follows the digits (panel-12-cut.svg gives panel-12); none otherwise.
std::optional<std::string> panel_folder_of(std::string_view file_name);

// Moves each sheet, in order, to the end of the files of the panel named by
// its folder; Invalid "{name} is no panel's sheet" for a sheet without a
// folder or whose folder is none of these panels (the panels keep the sheets
// moved so far).
EditResult<> place_panel_sheets(std::vector<PanelSummary>& panels, std::vector<BundleFile> sheets);

// The design's resolved stocks in the design's order, read under the mutex;
// Invalid with the stock list's sentence ("a stock needs an id").
EditResult<std::vector<document::Stock>> session_stock_list(DesignSession& session);

// "Order No. {order}" of each distinct non-empty order, in cut-list order,
// then "Serial No. {serial}" of each item whose SERIAL_NO (text, or number in
// plain form) is not blank, joined by line feeds; empty when there are none.
std::string numbers_block(DesignSession& session);

// A copy of the design's parameters (the default stock's, schema keys first),
// taken under the session's mutex and released before it returns.
document::ParamSet design_params_copy(DesignSession& session);

// One part of an item on one panel, with its pieces' labels there in the
// order they are placed: "{n}" when the item has at most one copy of the part
// on the design's boards, else "{n}-{copy from 1}".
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
  std::size_t item = 0;             // the item's place in the cut list, from 0
  std::vector<ItemPanel> panels;    // ascending
  friend bool operator==(const ItemPanels&, const ItemPanels&) = default;
};

// For each item with pieces on the chosen panel (1-based; none: every panel),
// ascending by place, the panels its pieces lie on with its parts there. A
// piece whose label is no piece name is left out; a choice of 0 or past the
// last panel gives nothing. Fails as `session_stock_list` or a stock's
// `await_stock_job` fails.
EditResult<std::vector<ItemPanels>> item_panel_parts(DesignSession& session, std::optional<std::int64_t> only_panel);

// One line per item with pieces on the chosen panels, ascending: its file
// stem and "Item {n}: {product} ×{quantity}[, order {order}]". An item place
// past the copy of the cut list is skipped. Fails as `item_panel_parts` fails.
EditResult<std::vector<ItemLine>> items_to_build(DesignSession& session, std::optional<std::int64_t> only_panel);

// The job's panels for the chosen panel (which narrows only `items`). Fails
// with the first failure of a step; a stock after a failing one is not
// built; Invalid "{name} is no panel's sheet" for a sheet outside its stock's
// panels.
EditResult<JobSummary> build_panel_export(DesignSession& session, std::optional<std::int64_t> only_panel);

}  // namespace kolvo::server
