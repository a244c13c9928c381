/*
 * Turns candidate shapes into separate cut-outs in three passes: each is opened by a radius, the
 * survivors are sorted by area, and a greedy pass accepts those that do not crowd an already
 * accepted one. Opening shrinks and regrows a shape, then rebuilds its ring without tiny edges.
 * The pattern and vent entry points only prepare candidates and hand them to the same passes.
 * Engine errors end the run, while a shape that vanishes is just left out.
 */
#include "product/builders/patterns/fretwork_outline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "geometry/boolean_ops.h"
#include "geometry/measures.h"
#include "geometry/offset.h"
#include "geometry/polygon_set.h"
#include "product/builders/patterns/fretwork_shapes.h"
#include "product/builders/patterns/pattern_numbers.h"
#include "part/polygon_parts.h"

namespace kolvo::product {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;

namespace {

constexpr double kMergeDistance = 1e-6;

Status check_parameters(double web, double min_hole, double corner) {
  // NaN needs its own test because NaN <= 0 is false. A NaN corner passes for the same reason and
  // meets max_ignoring_nan in fretwork_outline.
  if (std::isnan(web) || std::isnan(min_hole) || web <= 0 || min_hole <= 0 || corner < 0) {
    return fail("web and minHole must be > 0, corner >= 0");
  }
  return {};
}

geometry::OffsetOptions outline_offset_options() {
  geometry::OffsetOptions options;
  options.threads = geometry::ThreadCount::one();
  options.miter_limit = 2.0;
  options.check = false;
  // Round joins are what turn sharp convex corners into arcs of radius r when a shrunk shape is
  // grown back.
  options.join = geometry::JoinType::Round;
  return options;
}

// Positive distances grow, negative ones shrink. A shape that shrinks away is an empty set and not
// an error, which callers rely on as a width test.
Result<PolygonSet> offset_one(const Polygon& shape, double distance) {
  auto result = geometry::offset_polygon_set(PolygonSet({shape.clone()}), distance, outline_offset_options());
  if (!result) return fail(result.error().text());
  return std::move(result).value();
}

// The point halfway along the arc about `arc.centre` from v to w.
Point arc_middle(Point v, Point w, const EdgeArc& arc) {
  const Point c = arc.centre;
  const double a1 = std::atan2(v.y - c.y, v.x - c.x);
  const double a2 = std::atan2(w.y - c.y, w.x - c.x);
  const double rho = geometry::distance(v, c);
  double sweep;
  if (!arc.clockwise) {
    // Equal start and end angles mean a full turn, not an empty arc. From 0° to 90°
    // counter-clockwise the middle is at 45°; from 0° back to 0° it is at 180°.
    sweep = geometry::reduce_angle(a2 - a1);
    if (sweep == 0) sweep = geometry::kTwoPi;
  } else {
    sweep = -geometry::reduce_angle(a1 - a2);
    if (sweep == 0) sweep = -geometry::kTwoPi;
  }
  const double mid = a1 + sweep / 2;
  return {c.x + rho * std::cos(mid), c.y + rho * std::sin(mid)};
}

// The ring's vertices and edges without zero-length edges; a ring left with one
// or two vertices has its arcs split until it can stand as a polygon (a full
// circle stored as one vertex becomes three).
Result<Polygon> cleaned_ring(const Polygon& source) {
  const auto& in_vertices = source.vertices();
  const auto& in_arcs = source.edge_arcs();
  std::vector<Point> vertices;
  std::vector<EdgeArc> arcs;
  for (std::size_t i = 0; i < in_vertices.size(); ++i) {
    const EdgeArc edge = i < in_arcs.size() ? in_arcs[i] : EdgeArc::straight();
    if (!vertices.empty() && geometry::distance(in_vertices[i], vertices.back()) < kMergeDistance) {
      // The edge between the two merged points has no length, so the kept vertex takes over the
      // edge that leaves the dropped one.
      arcs.back() = edge;
      continue;
    }
    vertices.push_back(in_vertices[i]);
    arcs.push_back(edge);
  }
  // The ring closes on itself, so a last vertex on top of the first makes a zero-length closing
  // edge; both go, but one vertex always stays.
  while (vertices.size() > 1 && geometry::distance(vertices.back(), vertices.front()) < kMergeDistance) {
    vertices.pop_back();
    arcs.pop_back();
  }
  // A circle stored as one vertex at 0° gains one at 180°, then one at 90°, and stops at three.
  // Straight edges cannot be split, so a short ring without a usable arc leaves the loop as it is.
  for (;;) {
    if (vertices.empty() || vertices.size() > 2) break;
    std::optional<std::size_t> split;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
      const Point d = vertices[i] - arcs[i].centre;
      // The squared radius must exceed 1e-18, that is a radius above 1e-9, or the middle would
      // fall on the vertex itself.
      if (arcs[i].is_arc() && d.x * d.x + d.y * d.y > 1e-18) {
        split = i;
        break;
      }
    }
    if (!split) break;
    const std::size_t i = *split;
    const Point w = vertices[(i + 1) % vertices.size()];
    const Point middle = arc_middle(vertices[i], w, arcs[i]);
    vertices.insert(vertices.begin() + static_cast<std::ptrdiff_t>(i + 1), middle);
    // Both halves share centre and direction, so a copy of the arc describes the second half.
    arcs.insert(arcs.begin() + static_cast<std::ptrdiff_t>(i + 1), arcs[i]);
  }
  const bool all_straight = std::none_of(arcs.begin(), arcs.end(), [](const EdgeArc& e) { return e.is_arc(); });
  if (all_straight) return part::polygon_from_parts(std::move(vertices), std::nullopt);
  return part::polygon_from_parts(std::move(vertices), std::move(arcs));
}

// The candidate opened by r (parts narrower than 2r gone, convex corners
// rounded), as a cuttable ring; none when nothing worth cutting is left.
Result<std::optional<Polygon>> opened_candidate(const Polygon& shape, double r) {
  // With r = 2 a strip 3 wide vanishes here and cannot come back in the regrow, while wider parts
  // return to their former edges.
  KOLVO_TRY(PolygonSet shrunk, offset_one(shape, -r));
  auto regrown = geometry::offset_polygon_set(shrunk, r, outline_offset_options());
  if (!regrown) return fail(regrown.error().text());
  const std::vector<Polygon> pieces = region_outlines(*regrown);
  const Polygon* largest = nullptr;
  for (const Polygon& piece : pieces) {
    // Opening can break a shape at a thin neck; only the largest piece goes on, the first one on
    // equal areas.
    if (!largest || std::fabs(piece.signed_area()) > std::fabs(largest->signed_area())) largest = &piece;
  }
  if (!largest || std::fabs(largest->signed_area()) <= 1e-6) return std::optional<Polygon>{};
  const double shape_area = std::fabs(shape.signed_area());
  // When opening changed next to nothing, the input ring is used in place of the twice-offset one.
  // A sharp 20 × 20 square opened by 2 loses (4 - π) × 4 = 3.43, far above its tolerance of
  // 0.0004, so it takes the rounded ring.
  const bool unchanged = std::fabs(std::fabs(largest->signed_area()) - shape_area) <= 1e-6 * shape_area;
  KOLVO_TRY(Polygon ring, cleaned_ring(unchanged ? shape : *largest));
  return std::optional<Polygon>(std::move(ring));
}

// Cheap test ahead of the clip: boxes further apart than margin on either axis hold shapes at
// least that far apart. A gap equal to margin still counts as meeting.
bool boxes_meet(const geometry::Rect& a, const geometry::Rect& b, double margin) {
  return a.min_x <= b.max_x + margin && b.min_x - margin <= a.max_x && a.min_y <= b.max_y + margin &&
         b.min_y - margin <= a.max_y;
}

double signed_area_sum(const PolygonSet& set) {
  double sum = 0;
  // Signs are kept so that holes, wound against their outer ring, subtract.
  for (const Polygon& p : set.polygons()) sum += p.signed_area();
  return sum;
}

}  // namespace

Result<std::vector<Polygon>> fretwork_outline(const std::vector<Polygon>& shapes, double web, double min_hole,
                                              double corner) {
  KOLVO_TRY_STATUS(check_parameters(web, min_hole, corner));
  // Opening by r removes parts narrower than 2r, so half of min_hole is the floor; a larger corner
  // raises the least width to twice itself.
  const double r = max_ignoring_nan(corner, min_hole / 2);

  std::vector<Polygon> cleaned;
  for (const Polygon& shape : shapes) {
    KOLVO_TRY(std::optional<Polygon> ring, opened_candidate(shape, r));
    if (ring) cleaned.push_back(std::move(*ring));
  }
  // The greedy pass below needs this order for larger shapes to win, and stability keeps ties in
  // input order so results repeat.
  std::stable_sort(cleaned.begin(), cleaned.end(), [](const Polygon& a, const Polygon& b) {
    return std::fabs(a.signed_area()) > std::fabs(b.signed_area());
  });

  std::vector<Polygon> accepted;
  std::vector<PolygonSet> grown;
  for (Polygon& shape : cleaned) {
    // Two haloes overlap once the gap falls below web - 0.002. For web = 2 each grows by 0.999, so
    // shapes exactly 2 apart do not collide through rounding.
    KOLVO_TRY(PolygonSet halo, offset_one(shape, web / 2 - 0.001));
    bool crowds = false;
    for (std::size_t i = 0; i < accepted.size() && !crowds; ++i) {
      if (!boxes_meet(shape.bounds(), accepted[i].bounds(), web)) continue;
      auto overlap = geometry::polygon_intersection(halo, grown[i]);
      if (!overlap) return fail(overlap.error().text());
      crowds = std::fabs(signed_area_sum(*overlap)) > 1e-6;
    }
    if (crowds) continue;
    // Both lists grow together, as grown[i] must be the halo of accepted[i]. Rejected shapes enter
    // neither and so block nothing.
    accepted.push_back(std::move(shape));
    grown.push_back(std::move(halo));
  }
  return accepted;
}

Result<std::vector<Polygon>> fretwork_pattern(FretworkStyle style, double x0, double y0, double x1, double y1,
                                              double web, double min_hole, double corner, bool clip) {
  // Checked here as well as in fretwork_outline, so that tracers do not run on a zero, negative or
  // NaN web or min_hole.
  KOLVO_TRY_STATUS(check_parameters(web, min_hole, corner));
  const FretworkField field{x0, y0, x1, y1, web, min_hole, corner, clip};
  KOLVO_TRY(std::vector<Polygon> traced, trace_fretwork(style, field));
  return fretwork_outline(traced, web, min_hole, corner);
}

Result<std::vector<Polygon>> fretwork_vent_openings(const std::vector<Polygon>& openings, double web,
                                                    double corner) {
  // A corner of 0 or less is a sharp corner, as the vent generator reads it.
  const double sharp_or_round = corner > 0 ? corner : 0.0;
  const double width = sharp_or_round > 0 ? 4 * sharp_or_round : web;
  std::vector<Polygon> wide;
  for (const Polygon& opening : openings) {
    // The core is only a width test; the opening itself is kept. For width = 6 the shrink is
    // 2.999999, so an opening exactly 6 wide still leaves a sliver and passes.
    KOLVO_TRY(PolygonSet core, offset_one(opening, -(width / 2 - 1e-6)));
    if (!core.empty()) wide.push_back(opening.clone());
  }
  // Twice the corner as min_hole makes the opening radius equal the corner. A sharp corner uses
  // 1e-6, since min_hole must be above 0.
  return fretwork_outline(wide, web, 2 * std::max(sharp_or_round, 1e-6), sharp_or_round);
}

}  // namespace kolvo::product
