// Vent cells cut through a part as holes, except those within the web of a
// corner relief: a router relieves sharp waste-side corners and arcs tighter
// than its bit, and a cell there would merge with the relief into a ragged web.
// On a laser (cutter radius 0) every cell is cut. Millimetres, y up, part frame.
// Cost: zones grown once per grille; exact clips only where bounding boxes meet.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Radius 2 × cutter radius about each `contour_reliefs` point; none when the
// radius is not above 0. `inner`: the contour is a hole. Fails with the circle's error.
Result<std::vector<geometry::Polygon>> relief_zones(const geometry::Polygon& contour, bool inner,
                                                    double cutter_radius);

// The cells, in order, overlapping no web-grown relief zone of the outline or
// holes by more than 1e-9 mm²; an overlapping cell is left out whole, never
// trimmed. Fails with the circles', offset's or clip engine's errors.
Result<std::vector<geometry::Polygon>> cut_vent_grille(const std::vector<geometry::Polygon>& cells,
                                                       const geometry::Polygon& outline,
                                                       const std::vector<geometry::Polygon>& holes, double web,
                                                       double cutter_radius);

// The cells `cut_vent_grille` keeps, as holes under "vent", block token 1,
// glyph token 0.
Result<part::PartGeometry> add_vent_grille(part::PartGeometry part, std::vector<geometry::Polygon> cells, double web,
                                     double cutter_radius);

}  // namespace kolvo::product
