// The preview sheet of a nested job: all boards in a near-square grid, the
// part spacing between them, y down. Per placed piece, the map from its own
// frame (millimetres, y up) to the sheet, which a client inverts to turn a
// click into a point of the part, and by which the guides find a piece.
//
// Grid of n boards: cols the least c >= 1 with c * c >= n, rows ceil(n / cols)
// and at least 1; board k in column k mod cols and row k div cols, its origin
// in the y-up model frame at (col (W + g), row (L + g)); sheet y = H - model y
// with H = rows L + (rows - 1) g, so row 0 is drawn at the bottom.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/svg_matrix.h"
#include "geometry/point.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "part/job_part.h"

namespace kolvo::exporting {

struct PartPlacement {
  std::string name;           // what a decal targets
  std::string scope;          // "item-<place> product-<product>"
  double local_width = 0.0;   // own-frame outline extent along x, before any turn
  double local_height = 0.0;  // along y
  SvgMatrix affine;           // own frame to sheet
  std::int32_t index = 0;     // in the job's pieces

  friend bool operator==(const PartPlacement&, const PartPlacement&) = default;
};

struct SheetGrid {
  std::uint64_t cols = 1;
  std::uint64_t rows = 1;
};

SheetGrid sheet_grid(std::uint64_t boards);

// Every placement, in board order. Fails with "no part {i}" (kind 0) for a
// placement naming no piece, or with `PartGeometry::turned`'s failure; nothing
// partial. Each distinct part is turned once per quarter turn, however many
// copies share it.
Result<std::vector<PartPlacement>, nest::NestError> board_layout_view(std::span<const part::JobPart> pieces,
                                                                      std::span<const nest::NestBoard> boards,
                                                                      double width, double length, double spacing);

}  // namespace kolvo::exporting
