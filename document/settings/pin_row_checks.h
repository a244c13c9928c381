// The exact checks a two-sided board leans on to come back to the same place
// after it is turned over: whether the machine's alignment pin row can be used
// at all, and which two dowels of the row a board is seated on. Millimetres,
// the machine's origin at (0, 0). (Mirroring a path for the back face is
// part::mirrored_path.)
#pragma once

#include <optional>
#include <span>
#include <utility>

#include "base/result.h"
#include "document/settings/machining_settings.h"

namespace kolvo::document {

// Success for a usable row and for a row of fewer than two holes (there is no
// row to check); otherwise the first broken rule's sentence, r the hole radius
// (d + fit) / 2: the first hole nearer the origin than r, the row's y below r,
// a board's bottom edge below the origin, or the holes too near a board's
// bottom edge. Comparisons are strict: a hole exactly r from the origin is
// accepted.
Status check_pin_row(const PinRow& row);

// The dowels (x_left, x_right) of the ascending row `holes` that a board of
// width `board_width` sits on when its own two holes lie `half_spacing`
// either side of its centre line: the pair exactly 2 * half_spacing apart
// (within 1e-9) whose midpoint is not left of board_width / 2 (the board
// would run past the origin), the one nearest the row's middle, the left one
// of two equally near. None with fewer than two holes or no such pair.
std::optional<std::pair<double, double>> seat_pin_pair(std::span<const double> holes, double board_width,
                                                       double half_spacing);

}  // namespace kolvo::document
