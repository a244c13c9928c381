#include "formats/solid.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/float_text.h"
#include "geometry/boolean_ops.h"

namespace kolvo::formats {
namespace {

StepError invalid(std::string message) { return StepError::invalid_argument(std::move(message)); }

// Per-face checks, in order: corner count, repeated corner, normal, flatness.
std::optional<StepError> check_face(const Face& face) {
  if (face.size() < 3) return invalid("a face needs at least 3 corners, got " + std::to_string(face.size()));
  for (std::size_t i = 0; i < face.size(); ++i) {
    if (ExactPoint(face[i]) == ExactPoint(face[(i + 1) % face.size()])) {
      return invalid("a face repeats a corner: " + debug_form(face));
    }
  }
  StepResult<Vec3> normal = face_normal(face);
  if (!normal) return normal.error();
  for (const Vec3& corner : face) {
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
      in_order.emplace_back(&a, &b);
    }
  }
  for (const auto& [a, b] : in_order) {
    if (!edges.contains(ExactEdge{ExactPoint(*b), ExactPoint(*a)})) return open_at(*a, *b);
  }
  return std::nullopt;
}

// The profile checks ask the clip engine, which keeps arcs as arcs: a ring
// is simple when its union with nothing is one ring of its own area, a hole
// is inside when cutting it from the outline leaves the outline and one hole
// of the difference of their areas, two holes are apart when their union is
// two rings of the sum of their areas. Areas agree to a part in 10^6.
bool same_area(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fabs(b)); }

// A ring with a NaN or infinite number cannot be asked about; the writer
// refuses it with the solid's place and the number.
bool is_finite(const geometry::Polygon& ring) {
  for (const geometry::Point& p : ring.vertices()) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  for (const geometry::EdgeArc& arc : ring.edge_arcs()) {
    if (!std::isfinite(arc.centre.x) || !std::isfinite(arc.centre.y)) return false;
  }
  return std::isfinite(ring.signed_area());
}

enum class RingShape { Simple, Empty, Tangled };

// Empty when nothing of the ring encloses area (a flat ring); Tangled when it
// crosses or touches itself (a bow-tie, whose lobes cancel in the signed area,
// or a ring that winds round twice).
RingShape ring_shape(const geometry::Polygon& ring) {
  // A ring the clip engine cannot answer for is refused as tangled: an
  // unchecked ring may make an open or inside-out solid.
  const geometry::GeometryResult<geometry::PolygonSet> unioned = geometry::polygon_union({ring}, {});
  if (!unioned) return RingShape::Tangled;
  const geometry::PolygonSet& alone = *unioned;
  if (alone.empty()) return RingShape::Empty;
  const double area = std::fabs(ring.signed_area());
  if (alone.size() == 1 && same_area(geometry::polygons_area(alone.polygons()), area)) {
    return area > 1e-9 ? RingShape::Simple : RingShape::Empty;
  }
  return RingShape::Tangled;
}

bool is_inside(const geometry::Polygon& hole, const geometry::Polygon& outer) {
  const geometry::GeometryResult<geometry::PolygonSet> difference =
      geometry::polygon_difference(geometry::PolygonSet({outer}), {hole});
  if (!difference) return false;
  const geometry::PolygonSet& cut = *difference;
  return cut.size() == 2 &&
         same_area(geometry::polygons_area(cut.polygons()), std::fabs(outer.signed_area()) - std::fabs(hole.signed_area()));
}

bool are_apart(const geometry::Polygon& a, const geometry::Polygon& b) {
  const geometry::GeometryResult<geometry::PolygonSet> unioned = geometry::polygon_union({a}, {b});
  if (!unioned) return false;
  const geometry::PolygonSet& both = *unioned;
  return both.size() == 2 &&
         same_area(geometry::polygons_area(both.polygons()), std::fabs(a.signed_area()) + std::fabs(b.signed_area()));
}

bool boxes_meet(const geometry::Rect& a, const geometry::Rect& b) {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

// The first pair of holes (in index order of the first, then the second) that
// is not apart; only holes whose boxes meet are asked, found by a sweep along x.
std::optional<std::pair<std::size_t, std::size_t>> first_meeting_holes(const std::vector<geometry::Polygon>& holes) {
  std::vector<std::size_t> by_x(holes.size());
  for (std::size_t i = 0; i < holes.size(); ++i) by_x[i] = i;
  std::sort(by_x.begin(), by_x.end(),
            [&](std::size_t a, std::size_t b) { return holes[a].bounds().min_x < holes[b].bounds().min_x; });
  std::optional<std::pair<std::size_t, std::size_t>> first;
  for (std::size_t at = 0; at < by_x.size(); ++at) {
    const geometry::Rect& box = holes[by_x[at]].bounds();
    for (std::size_t next = at + 1; next < by_x.size() && holes[by_x[next]].bounds().min_x <= box.max_x; ++next) {
      const std::size_t i = std::min(by_x[at], by_x[next]);
      const std::size_t j = std::max(by_x[at], by_x[next]);
      if (first && std::pair(i, j) >= *first) continue;
      if (boxes_meet(box, holes[by_x[next]].bounds()) && !are_apart(holes[i], holes[j])) first = std::pair(i, j);
    }
  }
  return first;
}

double enclosed_volume(const std::vector<Face>& faces) {
  double sum = 0.0;
  for (const Face& face : faces) {
    for (std::size_t i = 1; i + 1 < face.size(); ++i) sum += dot(face[0], cross(face[i], face[i + 1]));
  }
  return sum / 6.0;
}

StepStatus check_rings(const geometry::Polygon& outer, const std::vector<geometry::Polygon>& holes) {
  switch (ring_shape(outer)) {
    case RingShape::Empty: return fail(invalid("the outline encloses no area"));
    case RingShape::Tangled: return fail(invalid("the outline is not a simple ring"));
    case RingShape::Simple: break;
  }
  for (std::size_t i = 0; i < holes.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    switch (ring_shape(holes[i])) {
      case RingShape::Empty: return fail(invalid("hole " + number + " encloses no area"));
      case RingShape::Tangled: return fail(invalid("hole " + number + " is not a simple ring"));
      case RingShape::Simple: break;
    }
    if (!is_inside(holes[i], outer)) return fail(invalid("hole " + number + " is not inside the outline"));
  }
  if (auto pair = first_meeting_holes(holes)) {
    return fail(invalid("holes " + std::to_string(pair->first + 1) + " and " + std::to_string(pair->second + 1) +
                        " overlap or touch"));
  }
  return {};
}

}  // namespace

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

StepResult<Profile> Profile::create(geometry::Polygon outer, std::vector<geometry::Polygon> holes) {
  bool finite = is_finite(outer);
  for (const geometry::Polygon& hole : holes) finite = finite && is_finite(hole);
  if (finite) {
    if (StepStatus checked = check_rings(outer, holes); !checked) return fail(std::move(checked).error());
  }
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
  const Vec3 x_flat = x_dir - z * dot(x_dir, z);
  const double x_length = length(x_flat);
  if (x_length < 1e-9) return fail(invalid("xDir and zDir must not be parallel"));
  const Vec3 x = x_flat / x_length;
  if (!(thickness > 0) || !std::isfinite(thickness)) {
    return fail(invalid("thickness must be a positive finite value, got " + format_debug(thickness)));
  }
  return Solid(ExtrudedShape{std::move(profile), origin, x, cross(z, x), z, thickness});
}

}  // namespace kolvo::formats
