// Back-face engraving. A part engraved on both faces is turned over about its
// outline's vertical centre line between passes, so back-face engraving is
// drawn as seen from the front and mirrored about that line.
#pragma once

#include "base/result.h"
#include "geometry/path.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// Vertex order reversed so the ring keeps its orientation; arcs keep their
// turning sense. Fails only when the polygon constructor refuses the ring.
Result<geometry::Polygon> mirror_polygon_about_x(const geometry::Polygon& polygon, double axis);

// The source's engraving mirrored about x = axis and appended to the target,
// names and tokens kept (a missing name is empty, a missing token -1).
Result<part::PartGeometry> mirror_x(const part::PartGeometry& source, part::PartGeometry target,
                                       double axis);

// A new back record: name, outline (unmirrored), thickness and orientation,
// and the source's engraving mirrored about the middle of the outline's x
// range. A source without engraving clears the back record.
Result<part::PartGeometry> mirror_part_for_back_face(part::PartGeometry part,
                                                        const part::PartGeometry& source);

}  // namespace kolvo::mark
