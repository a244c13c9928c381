// The second nest of a board with an alignment pin row: the job nested again
// on the board turned half a turn (parts and keep-outs with it), turned back,
// and the better layout kept (choose_layout). Millimetres; W and L are the
// board's x and y extents.
#pragma once

#include <vector>

#include "base/result.h"
#include "job/order_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::job {

// Each part with its outline and holes turned two quarter turns, id and flags
// kept; the first refusal of the polygon library ends it.
Result<std::vector<nest::NestPart>, nest::NestError> half_turned_parts(const std::vector<nest::NestPart>& parts);

// Each keep-out as it lies on the half-turned board.
std::vector<nest::KeepOut> half_turned_keep_outs(const std::vector<nest::KeepOut>& keep_outs, double W, double L);

// A layout of the half-turned board (made from half-turned parts) moved back
// onto the real board: placements by their parts' bounds (a placement of no
// known part stays), block outlines turned about the board's centre, labels
// moved so that they read as before (not turned). Boards, sizes and the
// unplaced list are unchanged.
Result<void, nest::NestError> turn_layout_back(OrderNestResult& layout, const std::vector<nest::NestPart>& parts,
                                               double W, double L);

Result<OrderNestResult, nest::NestError> half_turned_layout(const std::vector<nest::NestPart>& parts,
                                                            const std::vector<PartOrder>& part_orders,
                                                            const OrderNestOptions& options);

// The largest free rectangle's area on the grid of every keep-out's and placed
// part's bounds: the best run of free rows for every pair of x lines, found
// row by row as the largest rectangle under the free runs' heights (quadratic
// in the rectangles). An empty board gives W x L; a rectangle with a NaN side
// covers nothing. Checks the token per grid row (Cancelled).
Result<double, nest::NestError> largest_free_area(const std::vector<nest::Placement>& placements,
                                                  const std::vector<nest::NestPart>& parts,
                                                  const std::vector<nest::KeepOut>& keep_outs, double W, double L);

// The better layout: fewer unplaced, then fewer boards, then the greater sum
// of the boards' largest free areas; the first on a tie or a NaN. The token
// is checked per board.
Result<OrderNestResult, nest::NestError> choose_layout(OrderNestResult first, OrderNestResult second,
                                                       const std::vector<nest::NestPart>& parts,
                                                       const std::vector<nest::KeepOut>& keep_outs, double W,
                                                       double L);

}  // namespace kolvo::job
