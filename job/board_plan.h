// The board plan every layout of a job starts from, automatic or manual: the
// rectangles parts keep clear of (board marks, pin-hole surrounds, border
// strips), gaps and margins, a two-sided job's pin pair; and the job's
// warnings. Pin-row problems are warnings, the board falling back to its datum
// corner. Millimetres, origin at the board's datum corner, y up.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "design/session_design.h"
#include "job/job_nest_records.h"
#include "job/sheet_setup.h"
#include "mark_base/settings.h"
#include "part/job_part.h"

namespace kolvo::job {

// The job is two-sided when SCORE_EDGES is "front_back" on a router job or a
// piece has a back face; its pin pair is the widest dowel spacing whose holes
// keep PIN_EDGE from the board's sides, the part spacing from the board marks,
// and seat on a pair of the row (`document::seat_pin_pair`). When none does, a
// warning says why and there is no pin row. Fails only when `pin_row_settings` does.
Result<SheetLayout> plan_board(const mark_base::Settings& settings, const SheetSetup& setup,
                               std::span<const part::JobPart> pieces);

// The rectangles the board marks take (SHEET_FURNITURE as the setup reads it):
// the datum corner and its label strip, wide enough for the counter of
// max(piece_count, counter_bound) pieces and the widest label; the datum
// corner alone for "align"; none for "no".
std::vector<nest::KeepOut> board_mark_keep_outs(const SheetSetup& setup, std::size_t piece_count);

// The two 2h-wide squares kept clear round the pin holes of a pair of half
// spacing `half_spacing` on a board of width `width`, h = r + 7 for the hole
// radius r: left, then right.
std::vector<nest::KeepOut> pin_hole_squares(const document::PinRow& row, double width, double half_spacing);

// "item {n}, {product title}: {warning}" for each warning of every enabled
// item (n its 1-based place among all items), and one per back-face decal a
// one-sided stock (SHEET_SIDES not "two") leaves off, naming its 1-based
// place, kind and part; then the plan's warnings. The first failing item's
// failure is the result. Asked on at most `max_workers` threads of the worker
// budget, the caller's counted (0: as many as it has).
Result<std::vector<std::string>> job_warnings(const std::vector<std::string>& plan_warnings,
                                              const mark_base::Settings& settings,
                                              std::span<const design::JobItem> items, std::size_t max_workers = 0);

}  // namespace kolvo::job
