// One order laid out alone, before the orders are nested together: an `auto`
// order on the smallest board cut from the sheet along one axis that holds it
// (both axes searched at once on two threads), a `fixed` order in its
// rectangle, turned if that leaves fewer out. Each trial is a whole nest.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "job/order_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::job {

// A trimmed board that holds the whole order.
struct TrimmedBoard {
  nest::NestResult result;  // exactly one board, nothing unplaced
  double area = 0;
};

// An `auto` order fitting no trimmed board is nested on the whole sheet. Its
// second thread runs under the caller's token; an exception escaping it, or a
// failure to start it, is "an order's nest panicked".
Result<nest::NestResult, nest::NestError> order_fill(const OrderPlacing& placing,
                                                     const std::vector<nest::NestPart>& parts,
                                                     const OrderNestOptions& options);

// The fixed case: sides a along x and b along y, then turned when the sides
// differ; the turned layout only when it leaves strictly fewer parts out.
Result<nest::NestResult, nest::NestError> nest_on_fixed_board(const std::vector<nest::NestPart>& parts, double a,
                                                              double b, const OrderNestOptions& options);

// The nest's first board of length x and width y, further boards' parts
// unplaced after its own; all unplaced when the board is larger than the sheet.
Result<nest::NestResult, nest::NestError> nest_on_one_board(const std::vector<nest::NestPart>& parts, double x,
                                                            double y, const OrderNestOptions& options);

// Along x: trial widths from the parts' estimate, growing by a quarter, until
// one board of the full length holds everything or the trial reaches the
// usable width. None for a start not positive and finite (it would never grow)
// or a sheet no longer than twice the margin.
Result<std::optional<TrimmedBoard>, nest::NestError> search_board_width(const std::vector<nest::NestPart>& parts,
                                                                         const OrderNestOptions& options);
// The same with the axes exchanged.
Result<std::optional<TrimmedBoard>, nest::NestError> search_board_length(const std::vector<nest::NestPart>& parts,
                                                                        const OrderNestOptions& options);

// The trial nests the trimming searches have made in this process (a
// diagnostic for the benchmarks; relaxed, never reset).
std::uint64_t order_fill_trial_count();

}  // namespace kolvo::job
