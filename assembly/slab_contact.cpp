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
#include "mark/base/art_transform.h"

namespace kolvo::assembly {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using geometry::Rect;
using product::PlacedPart;
using product::Vec3;
namespace sm = slab_math;

bool boxes_touch(const product::Bounds3& a, const product::Bounds3& b) {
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

// The box of the slab's outline in the coordinates (a·P, b·P).
Result<Rect> mapped_outline_box(const PlacedPart& slab, const Vec3& a, const Vec3& b) {
  const product::Frame3& f = slab.frame;
  const mark::Affine map{sm::dot(a, f.u), sm::dot(a, f.v), sm::dot(b, f.u),
                         sm::dot(b, f.v), sm::dot(a, f.origin), sm::dot(b, f.origin)};
  auto mapped = mark::transform_polygon(slab.part->outline, map);
  if (!mapped) return fail(mapped.error());
  return mapped->bounds();
}

Result<bool> parallel_slabs_meet(const PlacedPart& a, const PlacedPart& b, double t) {
  const Vec3& n = a.frame.w;
  const auto [a_lo, a_hi] = band_along(a, n);
  const auto [b_lo, b_hi] = band_along(b, n);
  const double overlap = std::fmin(a_hi - t, b_hi - t) - std::fmax(a_lo + t, b_lo + t);
  if (!(overlap > 1e-6)) return false;
  const Vec3 e1 = sm::horizontal_axis_across(n);
  const Vec3 e2 = sm::cross(n, e1);
  auto a_box = mapped_outline_box(a, e1, e2);
  if (!a_box) return fail(a_box.error());
  auto b_box = mapped_outline_box(b, e1, e2);
  if (!b_box) return fail(b_box.error());
  // Cut-outs wholly outside the other slab cannot change the intersection.
  auto a_face = project_slab_region(a, e1, e2, *b_box);
  if (!a_face) return fail(a_face.error());
  auto b_face = project_slab_region(b, e1, e2, *a_box);
  if (!b_face) return fail(b_face.error());
  auto common = geometry::polygon_intersection(*a_face, *b_face);
  if (!common) return fail(common.error().to_error());
  return geometry::polygons_area(common->polygons()) > 1e-6;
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
  product::Frame3 frame = p.frame;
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
  const product::Bounds3 a_box = product::placed_part_bounds_3d(a);
  const product::Bounds3 b_box = product::placed_part_bounds_3d(b);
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
