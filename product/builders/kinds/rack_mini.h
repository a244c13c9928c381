// The shapes of the 10-inch mini rack: a board of its finger-jointed ring
// (tabbed along its front edge when the rack stands on its side in a 19-inch
// rack), a rail with its tabs and rack holes, and the 19-inch faceplate the
// ring's front edges tab into. Each in its own plane, origin at its
// lower-left corner; millimetres.
#pragma once

#include <array>
#include <string>

#include "base/result.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/rack_mini_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// A row along a span of length s, `clearance` in from each end: n =
// max(round(g / pitch), 1) tabs of min(g / (2n − 1), 20), g = s − 2 clearance.
Result<PositionRow> tab_row_positions(double span, double clearance, double pitch);

// The ring's outside width (its top and bottom boards' length) and height
// (its sides' length).
double rack_mini_ring_width(const RackMiniLayout& layout);
double rack_mini_ring_height(const RackMiniLayout& layout);

// A ring board `length` long and the rack's depth deep; `top_or_bottom`
// takes the other finger phase. Mounted on its side, its front edge carries
// tabs; "a ring board has no front edge" when the outline has none.
Result<part::PartGeometry> rack_mini_ring_board(const RackMiniLayout& layout, std::string name, double length,
                                          bool top_or_bottom);

Result<part::PartGeometry> rack_mini_rail(const RackMiniLayout& layout, std::string name);

// The ring's inside height: the rack units and 5 mm of play at each end.
double rack_mini_inside_height(const RackMiniLayout& layout);

// The four slot lines on a faceplate `face_h` high that the ring's front
// edges tab into, t / 2 inside the ring turned on its side and centred on
// the face: along its right end (up), its top (leftward), its left end (down)
// and its bottom (rightward).
std::array<Segment, 4> rack_mini_face_lines(const RackMiniLayout& layout, double face_h);

// The 19-inch faceplate of the rack on its side, named "face".
Result<part::PartGeometry> rack_mini_faceplate(const RackMiniLayout& layout);

}  // namespace kolvo::product
