// The job nest run: every cut piece laid out on boards, order by order
// (progress as stage "nest", cancellable); the previous nested job reused while
// its key holds; boards with a pin row nested again half-turned, the better
// layout kept; then boards labelled and marked, warnings gathered. Millimetres.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "job/job_nest_records.h"
#include "job/order_records.h"
#include "job/stored_nest.h"
#include "nest/nest_error.h"
#include "nest/progress.h"
#include "nest/records.h"
#include "part/job_part.h"

namespace kolvo::job {

// Called once, after the nest, so that the warnings may be worked out beside
// it; a failure is the nest's answer instead.
using LeadingWarnings = std::function<Result<std::vector<std::string>, nest::NestError>()>;

// As run_job_nest, the leading warnings asked of `leading` once the layout and
// its marks are made. Where the previous nest's key does not hold, a `stored`
// layout that holds (restore_stored_layout) is the layout, no nest run.
Result<JobNest, nest::NestError> run_job_nest_leading(const JobNestInput& input, const SheetLayout& sheet,
                                                      const JobNest* previous, const LeadingWarnings& leading,
                                                      const StoredNest* stored = nullptr);

// `warnings` (the caller's) lead the result's. Runs on the calling thread under
// its cancellation token; the thread's progress context is replaced for the
// nest and put back on every exit, an exception included.
Result<JobNest, nest::NestError> run_job_nest(const JobNestInput& input, const SheetLayout& sheet,
                                              const JobNest* previous, std::vector<std::string> warnings);

// The order nest's settings for the sheet: spacing the keep-stock, margin the
// cut width plus edge stock, order borders a quarter of the room the
// keep-stock leaves past two cuts outside the cut, blocks half that apart.
OrderNestOptions order_nest_options(const SheetLayout& sheet);

// One per piece, its id the piece's index, outline and holes shared, quarter
// turns allowed while the piece's turn setting is unset. More pieces than i32
// holds fail (kind 0).
Result<std::vector<nest::NestPart>, nest::NestError> to_nest_parts(std::span<const part::JobPart> parts);

// to_nest_parts, each piece's array axes flagged where copies side by side have
// facing edges to share cuts (when arrays are spaced tighter than parts).
Result<std::vector<nest::NestPart>, nest::NestError> sheet_nest_parts(std::span<const part::JobPart> pieces,
                                                                      const SheetLayout& sheet);

// The key's equality tests. Lengths compare as numbers (a NaN never equals);
// polygons by sharing or by the polygon library's bit equality.
bool same_nest_parts(const std::vector<nest::NestPart>& a, const std::vector<nest::NestPart>& b);
// One piece against another wherever each stands in its list (its id aside).
bool same_nest_part_shape(const nest::NestPart& a, const nest::NestPart& b);
bool same_part_orders(const std::vector<PartOrder>& a, const std::vector<PartOrder>& b);
bool same_keep_outs(const std::vector<nest::KeepOut>& a, const std::vector<nest::KeepOut>& b);

// Per board: empty for two or more orders, else `label_text` when not empty,
// else the one order's number (empty for none).
std::vector<std::string> board_labels(const std::vector<nest::NestBoard>& boards,
                                      const std::vector<PartOrder>& part_orders, std::string_view label_text);

// The report function a run installs: each (done, total) goes to the sink as
// stage "nest". It holds a reference to the sink until it is released.
nest::ProgressFunction nest_stage_reporter(std::shared_ptr<ProgressSink> sink);

// One warning per `fixed` order whose area left parts off the boards, in the
// order of the orders' first unplaced part.
std::vector<std::string> area_warnings(const std::vector<std::uint32_t>& unplaced,
                                       const std::vector<PartOrder>& part_orders);

}  // namespace kolvo::job
