// Vent grilles: cells of a vent pattern cut through a part as holes, except
// those that come within the web of a corner relief. A router leaves a relief
// at every sharp corner on the waste side of the part's outline and holes and
// on every arc tighter than its bit; a cell cut there would merge with the
// relief and leave a ragged web. On a laser (cutter radius 0) every cell is cut.
//
// Conventions: millimetres, y up, cells in the part's own frame. Cost: the
// zones are grown once per grille; each cell meets a zone's exact clip only
// when their bounding boxes meet.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The relief circles of one contour: radius 2 × cutter radius about each of
// its relief points (`contour_reliefs`); none when the radius is not above 0.
// `inner`: the contour is a hole. Fails with the circle's error.
Result<std::vector<geometry::Polygon>> relief_zones(const geometry::Polygon& contour, bool inner,
                                                    double cutter_radius);

// Copies of the cells, in their order, that overlap no relief zone of the
// outline or of any hole grown by the web by more than 1e-9 mm². A cell that
// overlaps is left out whole, never trimmed. Fails with the errors of the
// circles, the offset or the clip engine.
Result<std::vector<geometry::Polygon>> cut_vent_grille(const std::vector<geometry::Polygon>& cells,
                                                       const geometry::Polygon& outline,
                                                       const std::vector<geometry::Polygon>& holes, double web,
                                                       double cutter_radius);

// The part with the cells kept by `cut_vent_grille` added as holes under
// "vent", block token 1 and glyph token 0.
Result<part::PartGeometry> add_vent_grille(part::PartGeometry part, std::vector<geometry::Polygon> cells, double web,
                                     double cutter_radius);

}  // namespace kolvo::product
