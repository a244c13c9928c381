// The tabs of pieces nested in web windows, carried onto their hosts' window
// contours: the waste round such a piece is pocketed away, so the piece is
// tabbed straight to its host and the cut along the window must leave the same
// tabs uncut. Each tab moves to the nearest point of the window's ring.
//
// Conventions: millimetres, y up; edge i of a ring runs from vertex i to
// vertex (i + 1) mod n; a spot's t is a fraction of its edge's length, or of
// its sweep on an arc edge.
#pragma once

#include <span>
#include <vector>

#include "export/panels/island_plan.h"
#include "export/panels/tabbed_panel.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// For each link with a host hole, in plan order, the nested piece's tabs moved
// onto the link's window; each host hole's list (several nested pieces one
// after the other) then replaces the planner's list for that hole in the
// host's record. Links naming a piece or record past the end, and holes past
// the end of the host's `inner_tabs`, change nothing; no list is added or
// removed.
void window_tab_lists(std::span<const IslandLink> links, std::span<const part::PartGeometry> pieces,
                      std::vector<PieceTabs>& records);

// The point of the spot on the ring; (0, 0) for a ring without vertices.
geometry::Point spot_point(const geometry::Polygon& ring, const OutlineSpot& spot);

// The spot of the ring's point nearest to p, over the straight segments between
// consecutive vertices (arcs by their chords); of equally near segments the
// first. Edge 0, t 0 for a ring without vertices.
OutlineSpot nearest_spot(const geometry::Polygon& ring, geometry::Point p);

}  // namespace kolvo::exporting
