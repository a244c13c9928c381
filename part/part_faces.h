// Edits of a cut piece for the wall panels: seeing it from its back (as an odd
// wall of a box is turned so every wall shows its good face outward), and
// window openings, through holes the nester may fill with smaller pieces.
// Millimetres, y up.
#pragma once

#include "base/result.h"
#include "geometry/path.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::part {

// Mirrored about the vertical line through x, then run the other way round so
// that a counter-clockwise ring stays counter-clockwise. Fails with the
// polygon constructor's message.
Result<geometry::Polygon> mirrored_polygon(const geometry::Polygon& polygon, double x);
// Mirrored about the horizontal line through y, reversed as mirrored_polygon:
// vertex i is source vertex n - 1 - i, each arc keeps its clockwise flag with
// its centre mirrored. Fails as mirrored_polygon fails.
Result<geometry::Polygon> mirrored_y(const geometry::Polygon& polygon, double y);
// Mirrored about the vertical line through x; a path keeps its direction.
geometry::Path mirrored_path(const geometry::Path& path, double x);

// The piece seen from its back: every outline, hole, pocket, path and mark
// mirrored about the vertical line through x, rings kept counter-clockwise.
Result<PartGeometry> turned_over(const PartGeometry& part, double x);
// Turned over as the assembly shows it: the cut geometry (outline, holes, nest
// windows, pockets, edge marks, tab points) mirrored about the vertical line
// through x and each pocket's face flipped; engraved art and score paths stay
// as drawn. The back is copied.
Result<PartGeometry> turned_over_face(const PartGeometry& part, double x);

// The polygon added as one through hole under "window" (block token 0, no
// glyph token).
PartGeometry add_window_hole(PartGeometry part, geometry::Polygon hole);
// The polygon offered to the nester as an opening to fill with smaller pieces.
PartGeometry add_nest_window(PartGeometry part, geometry::Polygon window);

}  // namespace kolvo::part
