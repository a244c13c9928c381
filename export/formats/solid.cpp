/*
 * Builds solids from a closed set of flat faces or by extruding a profile, and refuses input that
 * encloses no volume. from_faces checks each face alone, then the pairing of edges, then the
 * volume, since a volume means little before the surface is known to close. extrude reduces its
 * two directions to a right-handed frame and stores that with the profile, without making faces.
 */
#include "export/formats/solid.h"

#include <cmath>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/float_text.h"

namespace kolvo::exporting {
namespace {

StepError invalid(std::string message) { return StepError::invalid_argument(std::move(message)); }

// Per-face checks, in order: corner count, repeated corner, normal, flatness.
std::optional<StepError> check_face(const Face& face) {
  if (face.size() < 3) return invalid("a face needs at least 3 corners, got " + std::to_string(face.size()));
  for (std::size_t i = 0; i < face.size(); ++i) {
    // The modulo also compares the last corner with the first, so a ring closed by repeating its
    // start is refused.
    if (ExactPoint(face[i]) == ExactPoint(face[(i + 1) % face.size()])) {
      return invalid("a face repeats a corner: " + debug_form(face));
    }
  }
  StepResult<Vec3> normal = face_normal(face);
  if (!normal) return normal.error();
  for (const Vec3& corner : face) {
    // The normal has unit length, so this is the distance from the plane through the first corner.
    if (std::fabs(dot(*normal, corner - face[0])) > 1e-6) return invalid("a face is not flat: " + debug_form(face));
  }
  return std::nullopt;
}

StepError open_at(const Vec3& from, const Vec3& to) {
  return invalid("the faces do not close the solid at the edge " + debug_form(from) + " to " + debug_form(to));
}

// Every directed edge once, and each with its reverse: the faces then close
// the solid and agree on their orientation.
std::optional<StepError> check_edges_pair(const std::vector<Face>& faces) {
  std::unordered_set<ExactEdge, ExactPointHash> edges;
  std::vector<std::pair<const Vec3*, const Vec3*>> in_order;
  for (const Face& face : faces) {
    for (std::size_t i = 0; i < face.size(); ++i) {
      const Vec3& a = face[i];
      const Vec3& b = face[(i + 1) % face.size()];
      if (!edges.insert(ExactEdge{ExactPoint(a), ExactPoint(b)}).second) return open_at(a, b);
      // Kept beside the set so that the first open edge in face order is reported, not one in hash
      // order.
      in_order.emplace_back(&a, &b);
    }
  }
  for (const auto& [a, b] : in_order) {
    if (!edges.contains(ExactEdge{ExactPoint(*b), ExactPoint(*a)})) return open_at(*a, *b);
  }
  return std::nullopt;
}

// Sums signed tetrahedra from the origin over a fan of triangles per face; outward faces make it
// positive. For a unit cube with a corner at the origin, the three far faces add 2 each: 6 / 6 =
// 1.
double enclosed_volume(const std::vector<Face>& faces) {
  double sum = 0.0;
  for (const Face& face : faces) {
    for (std::size_t i = 1; i + 1 < face.size(); ++i) sum += dot(face[0], cross(face[i], face[i + 1]));
  }
  return sum / 6.0;
}

}  // namespace

// Adds the cross products of neighbouring corners, so concave faces work too. The normal points to
// the side from which the corners run counter-clockwise.
StepResult<Vec3> face_normal(const Face& corners) {
  Vec3 sum;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Vec3& a = corners[i];
    const Vec3& b = corners[(i + 1) % corners.size()];
    sum.x += a.y * b.z - a.z * b.y;
    sum.y += a.z * b.x - a.x * b.z;
    sum.z += a.x * b.y - a.y * b.x;
  }
  const double len = length(sum);
  if (len < 1e-12) return fail(invalid("cannot normalize a zero-length vector"));
  return sum / len;
}

// Leaves the outer ring counter-clockwise and the holes clockwise, whichever way they came.
Profile Profile::create(geometry::Polygon outer, std::vector<geometry::Polygon> holes) {
  if (outer.signed_area() < 0) outer = outer.reversed();
  for (geometry::Polygon& hole : holes) {
    if (hole.signed_area() > 0) hole = hole.reversed();
  }
  return Profile{std::move(outer), std::move(holes)};
}

StepResult<Solid> Solid::from_faces(std::vector<Face> faces) {
  if (faces.size() < 4) return fail(invalid("a solid needs at least 4 faces, got " + std::to_string(faces.size())));
  for (const Face& face : faces) {
    if (auto error = check_face(face)) return fail(std::move(*error));
  }
  if (auto error = check_edges_pair(faces)) return fail(std::move(*error));
  if (!(enclosed_volume(faces) > 0)) return fail(invalid("the faces enclose no volume: are they turned outward?"));
  return Solid(FacetedShape{std::move(faces)});
}

StepResult<Solid> Solid::extrude(Profile profile, Vec3 origin, Vec3 x_dir, Vec3 z_dir, double thickness) {
  const double z_length = length(z_dir);
  if (z_length < 1e-9) return fail(invalid("zDir must not be degenerate"));
  const Vec3 z = z_dir / z_length;
  // Takes out the part of x_dir along z: with z (0, 0, 1), (1, 0, 1) becomes (1, 0, 0). Parallel
  // directions leave nothing.
  const Vec3 x_flat = x_dir - z * dot(x_dir, z);
  const double x_length = length(x_flat);
  if (x_length < 1e-9) return fail(invalid("xDir and zDir must not be parallel"));
  const Vec3 x = x_flat / x_length;
  // NaN fails the first test, infinity the second.
  if (!(thickness > 0) || !std::isfinite(thickness)) {
    return fail(invalid("thickness must be a positive finite value, got " + format_debug(thickness)));
  }
  return Solid(ExtrudedShape{std::move(profile), origin, x, cross(z, x), z, thickness});
}

}  // namespace kolvo::exporting
