// The read-only views of a stock's nested job that answer JSON. Each reads
// the shared nested job without a lock; the sheet frame is the sheet route's
// grid (board k at column k mod C, row k div C, each board's y flipped about
// its own bottom edge).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/svg_matrix.h"
#include "job/job_nest_records.h"
#include "mark_base/settings.h"
#include "nest/nest_error.h"
#include "server/designs/state/design_state.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

struct PartPlacement {
  std::string name;
  std::string scope;
  std::int32_t index = 0;
  double local_width = 0.0;   // the unturned outline's box
  double local_height = 0.0;
  SvgMatrix affine;  // the part's frame onto the sheet; a client inverts it to map a click
};

// One record per placement, boards in order, each board's placements in
// order. Fails with "no part {i}" or a turn's failure; no partial list.
Result<std::vector<PartPlacement>, nest::NestError> part_placements(const job::JobNest& job);
Result<std::string> part_placements_json(const std::vector<PartPlacement>& placements);

struct TabPoint {
  double x = 0.0;  // sheet millimetres, rounded to 0.001 (halves away from zero)
  double y = 0.0;
};

// The holding-tab centres of the job's router panels for the stock's
// settings (TOOL, 3.175 when it is no number), board by board, placement by
// placement, outline tabs then each hole's. Fails with the layout check's,
// the panels' (a router job that cuts pieces loose), "no hold for panel {n}"
// or "no part {i}".
Result<std::vector<TabPoint>, nest::NestError> tab_points(const job::JobNest& job, const mark_base::Settings& settings);

// GET placements, tabs, sizing, parts and the piece outline.
service::Response placements_route(const AppState& state, service::Request& request);
service::Response tabs_route(const AppState& state, service::Request& request);
service::Response sizing_route(const AppState& state, service::Request& request);
service::Response parts_route(const AppState& state, service::Request& request);
service::Response piece_outline_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
