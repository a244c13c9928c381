// The 10-inch mini rack: finger-jointed ring boards (front-tabbed when the
// rack stands on its side in a 19-inch rack), rails with tabs and rack holes,
// and the 19-inch faceplate. Each in its plane, origin lower-left; mm.
#pragma once

#include <array>
#include <string>

#include "base/result.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/rack_mini_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// n = max(round(g / pitch), 1) tabs of min(g / (2n − 1), 20) within
// g = s − 2 clearance.
Result<PositionRow> tab_row_positions(double span, double clearance, double pitch);

// Outside: width (top and bottom boards' length), height (sides' length).
double rack_mini_ring_width(const RackMiniLayout& layout);
double rack_mini_ring_height(const RackMiniLayout& layout);

// The rack's depth deep; `top_or_bottom` takes the other finger phase. On its
// side the front edge carries tabs ("a ring board has no front edge" without one).
Result<part::PartGeometry> rack_mini_ring_board(const RackMiniLayout& layout, std::string name, double length,
                                          bool top_or_bottom);

Result<part::PartGeometry> rack_mini_rail(const RackMiniLayout& layout, std::string name);

// The rack units and 5 mm of play at each end.
double rack_mini_inside_height(const RackMiniLayout& layout);

// Where the ring's front edges tab in, t / 2 inside the ring on its side,
// centred: right end (up), top (leftward), left end (down), bottom (rightward).
std::array<Segment, 4> rack_mini_face_lines(const RackMiniLayout& layout, double face_h);

// Named "face".
Result<part::PartGeometry> rack_mini_faceplate(const RackMiniLayout& layout);

}  // namespace kolvo::product
