// The checks a two-sided board leans on to come back to the same place once
// turned over: whether the pin row can be used, and which two dowels a board
// sits on. Millimetres, the machine's origin at (0, 0).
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

// (x_left, x_right) of ascending `holes` for a board whose own holes lie
// `half_spacing` either side of its centre line: the pair 2 * half_spacing
// apart (within 1e-9) whose midpoint is not left of board_width / 2 (else the
// board runs past the origin), nearest the row's middle, the left of two
// equally near. None with fewer than two holes or no such pair.
std::optional<std::pair<double, double>> seat_pin_pair(std::span<const double> holes, double board_width,
                                                       double half_spacing);

}  // namespace kolvo::document
