// The board of the Royal Game of Ur engraved on a panel: the grid of its
// twenty cells (three columns, eight rows, the outer columns missing rows 4
// and 5, which leaves a one-cell bridge), each cell's pattern (rosettes,
// four eyes, five dots, twelve dots) and four small triangles in the empty
// places beside the bridge.
//
// Millimetres, y up. (ox, oy) is the outer corner of cell (0, 0); cell (i, k)
// of column i and row k spans ox + i·c to ox + (i + 1)·c along x and oy + k·c
// to oy + (k + 1)·c along y.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/path.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The fifteen grid lines: the vertical ones drawn upward, left to right (the
// outer two broken at the bridge), then the horizontal ones for j = 0 … 8
// drawn toward +x (the one at j = 5 only across the bridge).
std::vector<geometry::Path> ur_board_grid_lines(double ox, double oy, double c);

// The part with the grid (group "grid"), the cells' rings and squares (plain
// polygons) and their dots and the triangles (group "inlay"), every token −1,
// cells column by column. A cell size not above 0 fails with the first
// ring's sentence; the part is then released.
Result<part::PartGeometry> ur_board_marks(part::PartGeometry part, double ox, double oy, double c);

}  // namespace kolvo::product
