// The three questions a job run and the design's warnings ask of a stock's
// boards: does the machine seat boards on pins, which two-sided boards carry
// no pin holes, and how wide is the stock's cutting tool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "job/job_nest_records.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// Whether the machine settings hold `PIN_ALIGN` as exactly the text "yes".
bool pin_align_value(const mark_base::Settings& machine);

// `pin_align_value` of the session's machine settings; Invalid with the
// machine section's sentence when it cannot be read.
EditResult<bool> machine_aligns_on_pins(const DesignSession& session);

// The 1-based numbers, ascending, of the boards worked on both faces (every
// board when the stock scores veneer front and back; else a board holding a
// piece whose part has a back face) whose marks hold no pin hole. A piece
// naming no part of the job counts as one-sided.
std::vector<std::uint32_t> unpinned_two_sided_boards(const job::JobNest& job, const mark_base::Settings& settings);

// `TOOL` of the stock's parameters with the machine's values laid over them,
// in mm; 3.175 when it is missing or not a number. Fails as
// `stock_export_settings` fails.
EditResult<double> stock_tool_diameter(DesignSession& session, const std::optional<std::string>& stock_id);

}  // namespace kolvo::server
