/*
 * Builds and compares flat regions in the cross-section of two slabs. thickness_band_quad and
 * hull_region make polygons in 2-D, centroid_clearance measures the room around a polygon's
 * centroid, and mapped_union merges mapped polygons into one region. strip_pair_overlap narrows
 * two regions to their x bands and hands the cuts to regions_overlap_along_y, which compares y
 * extents only. Nothing is kept between calls, and clip failures travel back as error results.
 */
#include "assembly/oblique_slabs/section_tests.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "assembly/oblique_slabs/slabs.h"
#include "assembly/oblique_slabs/vec3_math.h"
#include "base/float_text.h"
#include "geometry/boolean_ops.h"
#include "geometry/point_location.h"
#include "mark_base/art_transform.h"
#include "nest/convex_hull.h"

namespace kolvo::assembly {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
namespace sm = slab_math;

// "[Point { x: 1.0, y: 2.0 }, ...]": the points' debug form.
std::string points_debug_text(const std::vector<Point>& points) {
  std::string out = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ", ";
    out += "Point { x: " + format_debug(points[i].x) + ", y: " + format_debug(points[i].y) + " }";
  }
  return out + "]";
}

// The strip is built from the region's own bounds so that it overreaches the region in y; the
// intersection therefore trims x alone.
Result<PolygonSet> cut_to_band(const PolygonSet& region, double lo, double hi) {
  const Polygon strip = band_strip_covering(lo, hi, region.bounds());
  auto cut = geometry::polygon_intersection(region, PolygonSet(std::vector<Polygon>{strip}));
  if (!cut) return fail(cut.error().to_error());
  return std::move(*cut);
}

}  // namespace

PolygonSet thickness_band_quad(const part::PlacedPart& slab, const part::Vec3& dir, const PolygonSet& region,
                               double tolerance, const part::Vec3& a, const part::Vec3& b) {
  const part::Vec3& n = slab.frame.w;
  const double base = sm::dot(n, slab.frame.origin);
  const double top = base + sm::dot(n, n) * slab.part->thickness;
  const double lo = std::fmin(base, top);
  const double hi = std::fmax(base, top);
  // The negated comparison makes a NaN band or tolerance give the empty set too. A band from 0 to
  // 18 with tolerance 0.1 goes on as 0.1 to 17.9.
  if (!((hi - lo) - 2.0 * tolerance > 1e-6)) return PolygonSet();
  const double s0 = lo + tolerance;
  const double s1 = hi - tolerance;
  const double q0 = region.bounds().min_x;
  const double q1 = region.bounds().max_x;
  auto image = [&](double s, double q) {
    const part::Vec3 p = sm::add(sm::scale(n, s), sm::scale(dir, q));
    return Point{sm::dot(a, p), sm::dot(b, p)};
  };
  // The corners go round the band in ring order; swapping the last two would make the outline
  // cross itself.
  auto quad = Polygon::create({image(s0, q0), image(s0, q1), image(s1, q1), image(s1, q0)});
  if (!quad) return PolygonSet();  // a coordinate that is not finite: no section
  return PolygonSet(std::vector<Polygon>{std::move(*quad)});
}

Result<Polygon> hull_region(const std::vector<Point>& points) {
  std::vector<Point> hull = nest::convex_hull(points);
  if (hull.size() < 3) return fail("the points do not span an area: " + points_debug_text(points));
  auto polygon = Polygon::create(std::move(hull));
  if (!polygon) return fail(polygon.error().to_error());
  return std::move(*polygon);
}

Result<double> centroid_clearance(const Polygon& polygon) {
  // Measured about the first vertex: the same distances, without the
  // cancellation a centroid of coordinates far from the origin suffers.
  const Point base = polygon.vertices().empty() ? Point{} : polygon.vertices()[0];
  // The map is the identity plus a shift that puts the first vertex at (0, 0). Distances do not
  // change under a shift, so the result needs no mapping back.
  auto local = mark_base::transform_polygon(polygon, mark_base::Affine{1, 0, 0, 1, -base.x, -base.y});
  if (!local) return fail(local.error());
  auto c = local->centroid();
  if (!c) return fail(c.error().to_error());
  const std::vector<Point>& v = local->vertices();
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point& p = v[i];
    const Point& q = v[(i + 1) % v.size()];
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double len = std::hypot(dx, dy);
    const double euclid = std::fabs((c->x - p.x) * dy - (c->y - p.y) * dx) / len;
    // Dividing by the sum of the unit normal's absolute components turns the Euclidean distance
    // into the L∞ one. For an edge (3, 4) of length 5 that sum is 1.4, so a Euclidean distance of
    // 7 gives 5.
    const double value = euclid / ((std::fabs(dx) + std::fabs(dy)) / len);
    if (value < best) best = value;  // NaN (an edge of no length) never wins
  }
  return best;
}

Result<PolygonSet> mapped_union(const std::vector<Polygon>& polygons, const LinearMap2& map) {
  const mark_base::Affine affine{map[0], map[1], map[2], map[3], 0.0, 0.0};
  PolygonSet region;
  for (const Polygon& polygon : polygons) {
    auto mapped = mark_base::transform_polygon(polygon, affine);
    if (!mapped) return fail(mapped.error());
    // Each polygon is merged into the region gathered so far. No polygons at all give an empty
    // set, and the first failure ends the loop without a partial result.
    auto joined = geometry::polygon_union(region.polygons(), {std::move(*mapped)});
    if (!joined) return fail(joined.error().to_error());
    region = std::move(*joined);
  }
  return region;
}

Result<bool> strip_pair_overlap(const PolygonSet& a, const PolygonSet& b, double a0, double a1, double b0,
                                double b1) {
  auto a_cut = cut_to_band(a, a0, a1);
  if (!a_cut) return fail(a_cut.error());
  if (a_cut->empty()) return false;
  auto b_cut = cut_to_band(b, b0, b1);
  if (!b_cut) return fail(b_cut.error());
  if (b_cut->empty()) return false;
  return regions_overlap_along_y(*a_cut, *b_cut, 0.0);
}

// Comparing region by region keeps gaps visible: with P at y 0 to 10 and 90 to 100 and Q at 40 to
// 50, the bounds of the whole sets overlap by 10, but no pair of regions does.
bool regions_overlap_along_y(const PolygonSet& p, const PolygonSet& q, double tolerance) {
  const double need = std::fmax(tolerance, 1e-6);
  const std::vector<PolygonSet> q_regions = geometry::regions(q);
  for (const PolygonSet& r : geometry::regions(p)) {
    const geometry::Rect& rb = r.bounds();
    for (const PolygonSet& s : q_regions) {
      const geometry::Rect& sb = s.bounds();
      const double overlap = std::fmin(rb.max_y, sb.max_y) - std::fmax(rb.min_y, sb.min_y);
      if (overlap > need) return true;
    }
  }
  return false;
}

}  // namespace kolvo::assembly
