// Simple 3-D models of hardware not cut from the sheet (spacers and the
// like), faces wound with outward normals as the STEP solid builder requires. Mm.
#pragma once

#include "base/result.h"
#include "formats/solid.h"
#include "formats/vec3.h"

namespace kolvo::product {

// Reversed when the winding (cross product of the first two edges) points to
// `centre`, inside the solid. A product of 0 or NaN, or under three corners
// (no winding), keeps the order.
formats::Face face_outward(const formats::Face& corners, formats::Vec3 centre);

// Faces wound outward from the corners' mean. Fails with the solid builder's
// message ("invalid argument: ...") when the corners close no solid (coplanar
// or repeated corners, a NaN).
Result<formats::Solid> tetrahedron_solid(formats::Vec3 p0, formats::Vec3 p1, formats::Vec3 p2,
                                           formats::Vec3 p3, formats::Rgb colour);

}  // namespace kolvo::product
