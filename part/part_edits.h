// Small edits of a cut piece that the part elements and the machining share:
// blind pockets, renaming, and the radius of the router cutter that shapes
// every inside corner. Millimetres.
#pragma once

#include <string>

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "part/part_geometry.h"

namespace kolvo::part {

// The pocket (machined from the front) appended. Its depth must lie strictly
// between 0 and the piece's thickness, else (NaN included)
// "a pocket's depth must lie between 0 and the {thickness} mm thickness, got {depth}".
Result<PartGeometry> add_pocket(PartGeometry part, geometry::Polygon region, double depth);

PartGeometry with_name(PartGeometry part, std::string name);

// The radius of the cutter that cuts the stock: 0 on a laser (`MACHINING` is
// "laser"), else half of `TOOL`, whose default 3.175 applies when it is missing
// or not a number.
double cutter_radius(const mark_base::Settings& settings);

}  // namespace kolvo::part
