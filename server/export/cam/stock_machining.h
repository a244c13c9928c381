// Which machine runs each pass of a stock's job, and whether the design's tool
// presets suit them. MACHINING "router_laser" (the default) engraves on the
// laser and cuts on the router; "router" and "laser" do both passes on one
// machine. A mismatch is a sentence for the export's answer, never a failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_checks.h"
#include "api_model/cam_tool.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

using api_model::CamTool;

// One stock's machining, in the design's stock order.
struct StockMachining {
  api_model::CamSettings settings;  // the design's, with this stock's pass machines
  std::string stock_id;
  std::optional<mark_base::SettingValue> thickness;  // the stock's own T as stored; none when unset
  bool laser_only = false;                      // MACHINING is exactly "laser"
  bool router_only = false;                     // MACHINING is exactly "router"
  friend bool operator==(const StockMachining&, const StockMachining&) = default;
};

// One record per stock of the open design. The stock list is resolved first
// (its failure returned unchanged); then, under the session's mutex for the
// whole loop, each stock's T and MACHINING are read (both noted as read) and
// the design's CAM settings copied with the stock's machines.
EditResult<std::vector<StockMachining>> stock_machining_records(DesignSession& session);

// The first pass, of engrave, fill (fill tool, else the engrave tool) and
// cut, whose tool preset is a laser tool (kind exactly "laser") on a router
// pass or another kind on a laser pass:
// "The {pass} tool {name} is a {kind} tool, but Machining puts the {pass} on the {machine}: choose a {machine} tool for it."
// A pass without a tool, or whose preset the list lacks, passes.
std::optional<std::string> check_pass_tools(const api_model::CamSettings& cam, const std::vector<CamTool>& tools);

}  // namespace kolvo::server
