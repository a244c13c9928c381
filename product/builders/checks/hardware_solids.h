// Simple 3-D models of a product's hardware (spacers and the like, not cut
// from the sheet), built from flat faces wound so that their normals point
// out of the solid, as the STEP solid builder requires. Millimetres.
#pragma once

#include "base/result.h"
#include "formats/solid.h"
#include "formats/vec3.h"

namespace kolvo::product {

// The face's corners in their order, or reversed when their winding (the
// cross product of the first two edges from the first corner) points towards
// `centre`, a point inside the solid. A product of 0 or NaN keeps the order,
// and so does a face of fewer than three corners, which has no winding.
formats::Face face_outward(const formats::Face& corners, formats::Vec3 centre);

// The closed four-faced solid with corners p0 to p3, each face wound outward
// from their mean, with `colour` set. Fails with the solid builder's message
// ("invalid argument: ...") when the corners close no solid (coplanar or
// repeated corners, a NaN).
Result<formats::Solid> tetrahedron_solid(formats::Vec3 p0, formats::Vec3 p1, formats::Vec3 p2,
                                           formats::Vec3 p3, formats::Rgb colour);

}  // namespace kolvo::product
