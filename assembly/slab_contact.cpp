#include "assembly/slab_contact.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "assembly/oblique_slabs/section_tests.h"
#include "assembly/oblique_slabs/slabs.h"
#include "assembly/oblique_slabs/slice_sweep.h"
#include "assembly/oblique_slabs/vec3_math.h"
#include "geometry/boolean_ops.h"
#include "geometry/point.h"
#include "mark_base/art_transform.h"

namespace kolvo::assembly {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;
using part::PlacedPart;
using part::Vec3;
namespace sm = slab_math;

bool boxes_touch(const part::Bounds3& a, const part::Bounds3& b) {
  for (int i = 0; i < 3; ++i) {
    if (!(a.max[i] >= b.min[i] && b.max[i] >= a.min[i])) return false;
  }
  return true;
}

// The slab's thickness band along n: n·origin to n·origin + (n·w)·thickness,
// the smaller end first.
std::pair<double, double> band_along(const PlacedPart& slab, const Vec3& n) {
  const double base = sm::dot(n, slab.frame.origin);
  const double top = base + sm::dot(n, slab.frame.w) * slab.part->thickness;
  return {std::fmin(base, top), std::fmax(base, top)};
}

// The map of the slab's own (x, y) to the coordinates (a·P, b·P).
mark_base::Affine plane_map(const PlacedPart& slab, const Vec3& a, const Vec3& b) {
  const part::Frame3& f = slab.frame;
  return mark_base::Affine{sm::dot(a, f.u), sm::dot(a, f.v), sm::dot(b, f.u),
                      sm::dot(b, f.v), sm::dot(a, f.origin), sm::dot(b, f.origin)};
}

bool boxes_meet(const Rect& p, const Rect& q) {
  return p.max_x >= q.min_x && q.max_x >= p.min_x && p.max_y >= q.min_y && q.max_y >= p.min_y;
}

// The slab's cut-outs in the plane whose boxes meet `window`, each turned
// counter-clockwise so that together they cover their union under the
// non-zero rule, however they overlap.
Status add_cut_outs(const PlacedPart& slab, const mark_base::Affine& map, const Rect& window, std::vector<Polygon>& out) {
  for (const Polygon& hole : slab.part->holes) {
    auto mapped = mark_base::transform_polygon(hole, map);
    if (!mapped) return fail(mapped.error());
    if (!boxes_meet(window, mapped->bounds())) continue;
    out.push_back(mapped->signed_area() < 0.0 ? mapped->reversed() : std::move(*mapped));
  }
  return {};
}

// The faces' common area is that of the outlines' intersection less every
// cut-out of either slab: (A − HA) ∩ (B − HB) = (A ∩ B) − (HA ∪ HB). Outlines
// that share no area settle the pair with one clip; cut-outs away from the
// other slab's outline cannot change the result and are left out.
Result<bool> parallel_slabs_meet(const PlacedPart& a, const PlacedPart& b, double t) {
  const Vec3& n = a.frame.w;
  const auto [a_lo, a_hi] = band_along(a, n);
  const auto [b_lo, b_hi] = band_along(b, n);
  const double overlap = std::fmin(a_hi - t, b_hi - t) - std::fmax(a_lo + t, b_lo + t);
  if (!(overlap > 1e-6)) return false;
  const Vec3 e1 = sm::horizontal_axis_across(n);
  const Vec3 e2 = sm::cross(n, e1);
  const mark_base::Affine a_map = plane_map(a, e1, e2);
  const mark_base::Affine b_map = plane_map(b, e1, e2);
  auto a_outline = mark_base::transform_polygon(a.part->outline, a_map);
  if (!a_outline) return fail(a_outline.error());
  auto b_outline = mark_base::transform_polygon(b.part->outline, b_map);
  if (!b_outline) return fail(b_outline.error());
  const Rect a_box = a_outline->bounds();
  const Rect b_box = b_outline->bounds();
  auto common = geometry::polygon_intersection(PolygonSet(std::vector<Polygon>{std::move(*a_outline)}),
                                               PolygonSet(std::vector<Polygon>{std::move(*b_outline)}));
  if (!common) return fail(common.error().to_error());
  if (!(geometry::polygons_area(common->polygons()) > 1e-6)) return false;
  std::vector<Polygon> cut_outs;
  if (auto added = add_cut_outs(a, a_map, b_box, cut_outs); !added) return fail(added.error());
  if (auto added = add_cut_outs(b, b_map, a_box, cut_outs); !added) return fail(added.error());
  if (cut_outs.empty()) return true;
  auto faces = geometry::polygon_difference(*common, cut_outs);
  if (!faces) return fail(faces.error().to_error());
  return geometry::polygons_area(faces->polygons()) > 1e-6;
}

Result<bool> perpendicular_slabs_meet(const PlacedPart& a, const PlacedPart& b, double t) {
  const Vec3& na = a.frame.w;
  const Vec3& nb = b.frame.w;
  const Vec3 k = sm::unit_or_zero(sm::cross(na, nb));
  const auto [b_lo, b_hi] = band_along(b, nb);
  auto a_piece = slab_region_in_band(a, nb, k, b_lo, b_hi, t);
  if (!a_piece) return fail(a_piece.error());
  if (!*a_piece) return false;
  const auto [a_lo, a_hi] = band_along(a, na);
  auto b_piece = slab_region_in_band(b, na, k, a_lo, a_hi, t);
  if (!b_piece) return fail(b_piece.error());
  if (!*b_piece) return false;
  return regions_overlap_along_y(**a_piece, **b_piece, t);
}

Result<bool> oblique_slabs_meet(const PlacedPart& a, const PlacedPart& b, double t) {
  const Vec3 d = sm::unit_or_zero(sm::cross(a.frame.w, b.frame.w));
  const Vec3 wa = sm::unit_or_zero(sm::cross(d, a.frame.w));
  const Vec3 wb = sm::unit_or_zero(sm::cross(d, b.frame.w));
  auto region_a = project_slab_region(a, wa, d, std::nullopt);
  if (!region_a) return fail(region_a.error());
  auto region_b = project_slab_region(b, wb, d, std::nullopt);
  if (!region_b) return fail(region_b.error());

  // The two thickness bands' cross-sections in the plane across d.
  const Vec3 e1 = sm::horizontal_axis_across(d);
  const Vec3 e2 = sm::cross(d, e1);
  const PolygonSet quad_a = thickness_band_quad(a, wa, *region_a, t, e1, e2);
  if (quad_a.empty()) return false;
  const PolygonSet quad_b = thickness_band_quad(b, wb, *region_b, t, e1, e2);
  if (quad_b.empty()) return false;
  auto section = geometry::polygon_intersection(quad_a, quad_b);
  if (!section) return fail(section.error().to_error());
  if (!(geometry::polygons_area(section->polygons()) > 1e-6)) return false;

  // The section in the coordinates (across a, across b).
  const LinearMap2 map{sm::dot(wa, e1), sm::dot(wa, e2), sm::dot(wb, e1), sm::dot(wb, e2)};
  std::vector<Point> corners;
  for (const Polygon& ring : section->polygons()) {
    for (const Point& p : ring.vertices()) corners.push_back({map[0] * p.x + map[1] * p.y, map[2] * p.x + map[3] * p.y});
  }
  auto hull = hull_region(corners);
  if (!hull) return fail(hull.error());

  // Quick reject: the facing strips share no extent along d.
  const Rect& h = hull->bounds();
  auto strips = strip_pair_overlap(*region_a, *region_b, h.min_x, h.max_x, h.min_y, h.max_y);
  if (!strips) return fail(strips.error());
  if (!*strips) return false;

  // Quick accept: a clear overlap around the middle of the section.
  auto r = centroid_clearance(*hull);
  if (!r) return fail(r.error());
  auto c = hull->centroid();
  if (!c) return fail(c.error().to_error());
  auto middle = strip_pair_overlap(*region_a, *region_b, c->x - *r, c->x + *r, c->y - *r, c->y + *r);
  if (!middle) return fail(middle.error());
  if (*middle) return true;

  auto s = mapped_union(section->polygons(), map);
  if (!s) return fail(s.error());
  return sweep_section_contact(*region_a, *region_b, s->polygons());
}

// A part's slabs, the floors made on first need.
class LazySlabs {
 public:
  explicit LazySlabs(const PlacedPart& part) : part_(part), slabs_{cut_slab_of_placed_part(part)} {}

  // The slab at `index`, or null past the last one.
  Result<const PlacedPart*> at(std::size_t index) {
    if (index >= slabs_.size() && !floors_made_) {
      floors_made_ = true;
      auto floors = floor_slabs_of_placed_part(part_);
      if (!floors) return fail(floors.error());
      for (PlacedPart& f : *floors) slabs_.push_back(std::move(f));
    }
    return index < slabs_.size() ? &slabs_[index] : nullptr;
  }

 private:
  const PlacedPart& part_;
  std::vector<PlacedPart> slabs_;
  bool floors_made_ = false;
};

// The part with its frame moved by −offset.
PlacedPart moved_by(const PlacedPart& p, const Vec3& offset) {
  part::Frame3 frame = p.frame;
  frame.origin = sm::sub(frame.origin, offset);
  return PlacedPart{p.name, p.part, frame};
}

Result<bool> slabs_meet(const PlacedPart& a, const PlacedPart& b, double t) {
  const double n = sm::dot(a.frame.w, b.frame.w);
  if (std::fabs(n) > 0.999999999) return parallel_slabs_meet(a, b, t);
  if (std::fabs(n) < 1e-9) return perpendicular_slabs_meet(a, b, t);
  return oblique_slabs_meet(a, b, t);
}

}  // namespace

Result<bool> slab_contact(const PlacedPart& a, const PlacedPart& b, double tolerance) {
  if (!a.part || !b.part) return false;
  const part::Bounds3 a_box = part::placed_part_bounds_3d(a);
  const part::Bounds3 b_box = part::placed_part_bounds_3d(b);
  if (!boxes_touch(a_box, b_box)) return false;
  // Every step is unchanged by moving both parts alike, so the test runs about
  // the middle of the boxes' overlap: parts far from the origin (1e7 mm) then
  // keep their millimetres' precision through the projections, the clips and
  // the centroids, which at such distances would lose it to cancellation.
  Vec3 middle{};
  for (int i = 0; i < 3; ++i) {
    middle[i] = geometry::midpoint(std::fmax(a_box.min[i], b_box.min[i]), std::fmin(a_box.max[i], b_box.max[i]));
  }
  const double t = std::fmax(tolerance, std::fmax(a.part->press, b.part->press));
  // Slab pairs in order, the first slabs of both first; the floors of pockets
  // are only cut out when a pair needs them.
  const PlacedPart a_moved = moved_by(a, middle);
  const PlacedPart b_moved = moved_by(b, middle);
  LazySlabs a_slabs(a_moved);
  LazySlabs b_slabs(b_moved);
  for (std::size_t i = 0;; ++i) {
    auto sa = a_slabs.at(i);
    if (!sa) return fail(sa.error());
    if (!*sa) return false;
    for (std::size_t j = 0;; ++j) {
      auto sb = b_slabs.at(j);
      if (!sb) return fail(sb.error());
      if (!*sb) break;
      auto meet = slabs_meet(**sa, **sb, t);
      if (!meet) return fail(meet.error());
      if (*meet) return true;
    }
  }
}

}  // namespace kolvo::assembly
