// The tabs of pieces nested in web windows, carried to the nearest point of
// their hosts' window rings: the waste round such a piece is pocketed away, so
// the cut along the window must leave the same tabs uncut. Millimetres, y up.
#pragma once

#include <span>
#include <vector>

#include "export/panels/island_plan.h"
#include "export/panels/tabbed_panel.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

// Per link with a host hole, in plan order, the nested piece's tabs moved onto
// the window; each hole's list (nested pieces in turn) replaces the planner's
// in the host's record. Links or holes past the ends change nothing; no list
// is added or removed.
void window_tab_lists(std::span<const IslandLink> links, std::span<const part::PartGeometry> pieces,
                      std::vector<PieceTabs>& records);

// (0, 0) for a ring without vertices.
geometry::Point spot_point(const geometry::Polygon& ring, const OutlineSpot& spot);

// Over the segments between vertices (arcs by their chords); of equally near
// segments the first. Edge 0, t 0 for a ring without vertices.
OutlineSpot nearest_spot(const geometry::Polygon& ring, geometry::Point p);

}  // namespace kolvo::exporting
