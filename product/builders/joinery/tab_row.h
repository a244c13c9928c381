// Rows of equal features along an edge or a line: tab rows grown out of an
// outline's edge, the slots that take another panel's tabs, and the stretch
// of an edge about a position. The tabs of one part and the slots of its mate
// come from one PositionRow, so they line up.
//
// Conventions: millimetres, y up, counter-clockwise outlines (the left normal
// of an edge points into the part); positions are measured along a segment
// from its first point.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The centres of a row of equal features, in the order used, and their common
// width (a tab's width; for slots, added to the width the caller gives).
struct PositionRow {
  std::vector<double> positions;  // mm along the edge or line
  double width = 0.0;             // mm
  friend bool operator==(const PositionRow&, const PositionRow&) = default;
};

using Segment = std::array<geometry::Point, 2>;

// One tab centred on each position, grown `depth` out of edge `edge` (see
// grow_edge_tabs). With `from_far_end` the positions count from the edge's far
// end, so that opposite edges of a panel, which run against each other, take
// one row. Fails with grow_edge_tabs' messages.
Result<geometry::Polygon> build_tab_row(const PositionRow& row, const geometry::Polygon& outline, std::size_t edge,
                                        bool from_far_end, double depth);

// A rectangular slot centred on (cx, cy), `width` along the direction
// `angle` (radians) and `height` across it, added to the part's holes (glyph
// token 1). Fails with "slot width and height must be > 0"; the part is
// consumed either way.
Result<part::PartGeometry> cut_slot(part::PartGeometry part, geometry::Point centre, double width, double height, double angle);

// One slot per position along the segment, each `width` + the row's width wide
// and `height` high, turned to the segment. Fails at the first failing slot,
// or with "slots need a line of positive length" when positions are given on
// a segment of zero length.
Result<part::PartGeometry> cut_slots_along_line(part::PartGeometry part, const PositionRow& row, const Segment& line, double width,
                                          double height);

// As cut_slots_along_line, each slot moved depth / 2 into the part and `depth`
// + `extra` high: it reaches from extra / 2 outside the edge to depth + extra / 2
// inside, a clean notch in the edge.
Result<part::PartGeometry> cut_slots_along_edge(part::PartGeometry part, const PositionRow& row, const Segment& edge, double width,
                                          double extra, double depth);

// The polygon added to the part's holes (glyph token 0).
part::PartGeometry add_cutout(part::PartGeometry part, geometry::Polygon cutout);

// The stretch of the segment from `about` − `reach` to `about` + `reach` (mm
// from its start). Fails with "reach must be > 0, got {}", "a stretch of {}
// each way about {} leaves this {} mm edge" (beyond max(L, 1) × 1e-9 of an end)
// and, for an edge of no length, "a stretch needs an edge of positive length".
Result<Segment> place_stretch_on_edge(const Segment& edge, double about, double reach);

}  // namespace kolvo::product
