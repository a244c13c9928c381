// The Royal Game of Ur board engraved on a panel: twenty cells (three columns
// by eight rows, the outer columns lacking rows 4 and 5: a one-cell bridge),
// their patterns, and four triangles beside the bridge. Millimetres, y up;
// cell (column i, row k) spans ox + i·c to ox + (i + 1)·c, oy + k·c to oy + (k + 1)·c.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/path.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Fifteen lines: verticals upward, left to right (outer two broken at the
// bridge), then horizontals j = 0 … 8 toward +x (j = 5 only across the bridge).
std::vector<geometry::Path> ur_board_grid_lines(double ox, double oy, double c);

// Grid under "grid", rings and squares as plain polygons, dots and triangles
// under "inlay", tokens −1, column by column. A cell size not above 0 fails
// with the first ring's sentence, releasing the part.
Result<part::PartGeometry> ur_board_marks(part::PartGeometry part, double ox, double oy, double c);

}  // namespace kolvo::product
