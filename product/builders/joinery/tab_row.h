// Rows of equal features along an edge or line: tabs grown out of an edge,
// slots taking another panel's tabs, and an edge's stretch about a position.
// A part's tabs and its mate's slots come from one PositionRow, so they line
// up. Millimetres, y up, counter-clockwise outlines (an edge's left normal
// points into the part); positions along a segment from its first point.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Centres in the order used, and the common width (a tab's; for slots, added
// to the caller's width).
struct PositionRow {
  std::vector<double> positions;  // mm along the edge or line
  double width = 0.0;             // mm
  friend bool operator==(const PositionRow&, const PositionRow&) = default;
};

using Segment = std::array<geometry::Point, 2>;

// One tab per position, grown `depth` out of `edge` (see grow_edge_tabs).
// `from_far_end` counts from the edge's far end, so opposite edges, running
// against each other, take one row.
Result<geometry::Polygon> build_tab_row(const PositionRow& row, const geometry::Polygon& outline, std::size_t edge,
                                        bool from_far_end, double depth);

// `width` along `angle` (radians), `height` across, added to the holes (glyph
// token 1). Fails with "slot width and height must be > 0"; the part is
// consumed either way.
Result<part::PartGeometry> cut_slot(part::PartGeometry part, geometry::Point centre, double width, double height, double angle);

// Each slot `width` + the row's width wide, `height` high, turned to the
// segment. Fails at the first failing slot, or
// "slots need a line of positive length" for positions on a zero-length segment.
Result<part::PartGeometry> cut_slots_along_line(part::PartGeometry part, const PositionRow& row, const Segment& line, double width,
                                          double height);

// Each slot moved depth / 2 inward and `depth` + `extra` high: from extra / 2
// outside the edge to depth + extra / 2 inside, a clean notch.
Result<part::PartGeometry> cut_slots_along_edge(part::PartGeometry part, const PositionRow& row, const Segment& edge, double width,
                                          double extra, double depth);

// The polygon added to the part's holes (glyph token 0).
part::PartGeometry add_cutout(part::PartGeometry part, geometry::Polygon cutout);

// `about` ± `reach` mm from the start. Fails with "reach must be > 0, got {}",
// "a stretch of {} each way about {} leaves this {} mm edge" (beyond max(L, 1)
// × 1e-9 of an end), or "a stretch needs an edge of positive length".
Result<Segment> place_stretch_on_edge(const Segment& edge, double about, double reach);

}  // namespace kolvo::product
