#include "product/builders/joinery/twist_lock/grow.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "mark/shapes.h"
#include "part/polygon_parts.h"

namespace kolvo::product {
namespace {

// A length in a sentence, to the hundredth a maker measures to: the edge of a
// slanted panel is a formula's long decimal otherwise.
std::string hundredths(double mm) { return format_display(std::round(mm * 100.0) / 100.0); }

}  // namespace

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

Result<Polygon> grow_twist_lock(const Polygon& outline, std::size_t edge, double position, bool toward_end,
                                const HookProfile& profile) {
  const std::vector<Point>& vertices = outline.vertices();
  const std::size_t count = vertices.size();
  // The index is checked before the edge's arc is read: an index past the
  // last edge has no arc to read.
  if (edge >= count) {
    return fail("no edge " + std::to_string(edge) + " in an outline of " + std::to_string(count) + " vertices");
  }
  const std::vector<EdgeArc>& arcs = outline.edge_arcs();
  auto arc_of = [&](std::size_t i) { return i < arcs.size() ? arcs[i] : EdgeArc::straight(); };
  if (arc_of(edge).is_arc()) return fail("a twist lock cannot be grown on an arc edge");

  const Point a = vertices[edge];
  const Point b = vertices[(edge + 1) % count];
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const Point u{(b.x - a.x) / length, (b.y - a.y) / length};
  const Point n{u.y, -u.x};
  const double s = position - profile.head_width / 2;
  const double e = position + profile.head_width / 2;
  if (!(s >= 0) || !(e <= length)) {
    return fail("a " + hundredths(profile.head_width) + " mm head at " + hundredths(position) +
                " runs off a " + hundredths(length) + " mm edge");
  }
  const double r = profile.round;
  const double w = profile.hook;
  const double neck = profile.neck_height;
  const double c = neck - (r + w) * profile.ramp / w;  // the underside where it meets the stem
  const double d = neck + profile.head_height;          // the head's top

  struct Corner {
    double along, height, radius;
  };
  const std::array<Corner, 6> chain =
      toward_end ? std::array<Corner, 6>{Corner{s, 0, r}, {s, d, profile.tip}, {e, d, profile.tip}, {e, neck, 0},
                                         {e - r - w, c, r}, {e - r - w, 0, r}}
                 : std::array<Corner, 6>{Corner{s + r + w, 0, r}, {s + r + w, c, r}, {s, neck, 0},
                                         {s, d, profile.tip}, {e, d, profile.tip}, {e, 0, r}};
  std::vector<Point> points{a};
  std::vector<double> radii{0.0};
  for (const Corner& corner : chain) {
    points.push_back({a.x + u.x * corner.along + n.x * corner.height, a.y + u.y * corner.along + n.y * corner.height});
    radii.push_back(corner.radius);
  }
  points.push_back(b);
  radii.push_back(0.0);
  KOLVO_TRY(Polygon rounded, mark::rounded_polygon(points, radii));

  // Sharp corners keep their places: the rounded ring starts at a and ends at b.
  const std::vector<Point>& ring = rounded.vertices();
  const std::vector<EdgeArc>& ring_arcs = rounded.edge_arcs();
  auto ring_arc = [&](std::size_t i) { return i < ring_arcs.size() ? ring_arcs[i] : EdgeArc::straight(); };
  std::vector<Point> out;
  std::vector<EdgeArc> out_arcs;
  out.reserve(count + ring.size());
  for (std::size_t i = 0; i <= edge; ++i) {
    out.push_back(vertices[i]);
    out_arcs.push_back(arc_of(i));
  }
  for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
    // A straight edge of no length (a head reaching an end of the edge, a
    // foot on the edge's start) leaves its start vertex out.
    const Point& prev = out.back();
    if (!out_arcs.back().is_arc() && std::hypot(ring[i].x - prev.x, ring[i].y - prev.y) < 1e-9) {
      out.pop_back();
      out_arcs.pop_back();
    }
    out.push_back(ring[i]);
    out_arcs.push_back(ring_arc(i));
  }
  if (!out_arcs.back().is_arc() && std::hypot(b.x - out.back().x, b.y - out.back().y) < 1e-9) {
    out.pop_back();
    out_arcs.pop_back();
  }
  for (std::size_t i = edge + 1; i < count; ++i) {
    out.push_back(vertices[i]);
    out_arcs.push_back(arc_of(i));
  }
  bool any_arc = false;
  for (const EdgeArc& arc : out_arcs) any_arc = any_arc || arc.is_arc();
  if (!any_arc) return part::polygon_from_parts(std::move(out), std::nullopt);
  return part::polygon_from_parts(std::move(out), std::move(out_arcs));
}

}  // namespace kolvo::product
