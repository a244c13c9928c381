/*
 * Builds a coloured tetrahedron from four corners, turning each face away from their mean before
 * the solid builder joins them.
 */
#include "product/builders/checks/hardware_solids.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kolvo::product {

using formats::Face;
using formats::Vec3;

Face face_outward(const Face& corners, Vec3 centre) {
  Face out = corners;
  if (out.size() < 3) return out;
  // Corners (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,1); against a centre at
  // (0.25,0.25,0.25) the dot product is -0.25, so the order is reversed.
  const Vec3 normal = cross(out[1] - out[0], out[2] - out[0]);
  if (dot(normal, out[0] - centre) < 0) std::ranges::reverse(out);
  return out;
}

Result<formats::Solid> tetrahedron_solid(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, formats::Rgb colour) {
  const Vec3 centre = (p0 + p1 + p2 + p3) / 4;
  std::vector<Face> faces;
  faces.reserve(4);
  for (const Face& face : {Face{p0, p1, p2}, Face{p0, p2, p3}, Face{p0, p3, p1}, Face{p1, p2, p3}}) {
    faces.push_back(face_outward(face, centre));
  }
  auto solid = formats::Solid::from_faces(std::move(faces));
  if (!solid) return fail(solid.error().text());
  solid->colour = colour;
  return std::move(solid).value();
}

}  // namespace kolvo::product
