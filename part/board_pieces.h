// A nested board as geometry: its placed pieces, their outlines, the holes that
// hold another piece, the region each piece's cutting claims, and the skeleton
// (the web of stock left between cut pieces that is no usable offcut). Results
// keep the order of the placement list; nothing here changes its inputs.
#pragma once

#include <span>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/polygon_set.h"
#include "part/job_part.h"
#include "part/part_geometry.h"
#include "part/piece_placement.h"

namespace kolvo::part {

// Every placement's part placed (turned, then moved to its corner). A placement
// whose index names no part (negative, past the end, or a part without
// geometry) fails with "no part {index}"; a piece that cannot be placed fails
// with its own message.
Result<std::vector<PartGeometry>> place_pieces(std::span<const JobPart> parts,
                                               std::span<const PiecePlacement> placements);

// As place_pieces, each piece's outline and holes alone (with the holes'
// groups and tokens, its name and press): the same coordinates to the bit,
// without moving its marks, for a caller that measures the cut only.
Result<std::vector<PartGeometry>> place_piece_cuts(std::span<const JobPart> parts,
                                                   std::span<const PiecePlacement> placements);

Result<std::vector<geometry::Polygon>> board_piece_outlines(std::span<const JobPart> parts,
                                                            std::span<const PiecePlacement> placements);

// Per piece, its holes (in order, each once) that hold another piece: one whose
// outline box lies within the hole's box, borders included, and whose first
// vertex lies strictly inside the hole.
std::vector<std::vector<geometry::Polygon>> occupied_holes(std::span<const PartGeometry> pieces);

// Per piece, the region its cutting claims: the outline, less the holes that
// hold another piece (free holes stay inside the region).
Result<std::vector<geometry::PolygonSet>> board_cut_regions(std::span<const JobPart> parts,
                                                            std::span<const PiecePlacement> placements);

// The skeleton of a width x height board (corner at the origin): the stock at
// least `clearance` from every cut region, less the open offcuts (at least
// `clearance` inside the board edge, at least 2 x `clearance` from any region,
// and wide enough to survive an opening by half the larger of `clearance` and
// the smallest side of any outline's box). No outlines: the whole board. A
// board side not above 0 fails with the polygon library's message; offset and
// clip failures with theirs.
Result<geometry::PolygonSet> board_skeleton(std::span<const geometry::Polygon> outlines,
                                            std::span<const geometry::PolygonSet> regions, double width,
                                            double height, double clearance);

}  // namespace kolvo::part
