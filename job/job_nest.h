// The job nest run: every cut piece of a job laid out on boards, order by
// order, with progress reported as stage "nest" and cancellation noticed; the
// previous nested job reused while its key still holds; boards with an
// alignment pin row nested a second time half-turned and the better layout
// kept; then the boards labelled and marked and the job's warnings gathered.
// Millimetres.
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
#include "nest/nest_error.h"
#include "nest/progress.h"
#include "nest/records.h"
#include "part/job_part.h"

namespace kolvo::job {

// The leading warnings as the nest's answer is put together, or the failure
// the nest answers with instead; called once, after the nest, so that they
// may be worked out beside it.
using LeadingWarnings = std::function<Result<std::vector<std::string>, nest::NestError>()>;

// As run_job_nest below, the leading warnings asked of `leading` once the
// layout and its marks are made; its failure is the result's.
Result<JobNest, nest::NestError> run_job_nest_leading(const JobNestInput& input, const SheetLayout& sheet,
                                                      const JobNest* previous, const LeadingWarnings& leading);

// The nested job. `input`, `sheet` and `previous` are read only; `warnings`
// (the caller's) lead the result's warnings. Runs on the calling thread, under
// its cancellation token; the thread's progress context is replaced for the
// nest and put back before the call returns, also on failure or an exception.
// Nothing partial is returned on failure.
Result<JobNest, nest::NestError> run_job_nest(const JobNestInput& input, const SheetLayout& sheet,
                                              const JobNest* previous, std::vector<std::string> warnings);

// The order nest's settings for the sheet: spacing the keep-stock, margin the
// cut width plus edge stock, order borders a quarter of the room the
// keep-stock leaves past two cuts outside the cut, blocks half that apart.
OrderNestOptions order_nest_options(const SheetLayout& sheet);

// One nest part per piece, its id the piece's index: the piece's outline and
// holes shared, quarter turns allowed while the piece's turn setting is unset.
// More pieces than the i32 range fail (kind 0).
Result<std::vector<nest::NestPart>, nest::NestError> to_nest_parts(std::span<const part::JobPart> parts);

// The nest parts as the job nest lays them out on the sheet: to_nest_parts,
// each piece's array axes flagged where its copies side by side have facing
// edges to share their cuts (when arrays are spaced tighter than parts).
Result<std::vector<nest::NestPart>, nest::NestError> sheet_nest_parts(std::span<const part::JobPart> pieces,
                                                                      const SheetLayout& sheet);

// The key's equality tests. Lengths compare as numbers (a NaN never equals);
// polygons by sharing or by the polygon library's bit equality.
bool same_nest_parts(const std::vector<nest::NestPart>& a, const std::vector<nest::NestPart>& b);
bool same_part_orders(const std::vector<PartOrder>& a, const std::vector<PartOrder>& b);
bool same_keep_outs(const std::vector<nest::KeepOut>& a, const std::vector<nest::KeepOut>& b);

// One label per board: empty for a board of two or more orders, else
// `label_text` when it is not empty, else the one order's number (empty for
// none).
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
