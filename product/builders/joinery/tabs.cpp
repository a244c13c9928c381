#include "product/builders/joinery/tabs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/float_text.h"

namespace kolvo::product {
namespace {

using geometry::EdgeArc;
using geometry::Point;

constexpr double kShortestEdge = 1e-9;  // mm: below this an edge has no direction

bool is_arc_edge(const geometry::Polygon& outline, std::size_t edge) {
  const auto& arcs = outline.edge_arcs();
  return edge < arcs.size() && arcs[edge].is_arc();
}

// Whether b is the tip of a spike: the ring runs into b and straight back out
// along the same line.
bool is_spike(Point a, Point b, Point c) {
  const Point u = b - a;
  const Point v = c - b;
  const double cross = u.x * v.y - u.y * v.x;
  const double dot = u.x * v.x + u.y * v.y;
  return dot < 0 && std::fabs(cross) <= 1e-12 * std::hypot(u.x, u.y) * std::hypot(v.x, v.y);
}

// A notch at an end of the edge runs back along the neighbour, leaving the
// corner a zero-area spike, which is left out. Edges before `edge` keep their
// indices (at the closing corner the last point takes vertex 0's place,
// keeping edge 0's direction).
void drop_corner_spikes(std::vector<Point>& out, std::vector<EdgeArc>& arcs, std::size_t edge, std::size_t inserted) {
  if (inserted == 0 || out.size() < 4) return;
  const std::size_t size = out.size();
  auto at = [&](std::size_t i) { return out[i % size]; };
  const std::size_t start = edge;
  const std::size_t end = (edge + inserted + 1) % size;  // the next vertex of the outline
  const bool start_spike = !arcs[(start + size - 1) % size].is_arc() && is_spike(at(start + size - 1), at(start), at(start + 1));
  const bool end_spike = !arcs[end].is_arc() && is_spike(at(end + size - 1), at(end), at(end + 1));
  if (end_spike) {
    if (end != 0) {
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(end));
      arcs.erase(arcs.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
      out.front() = out.back();
      out.pop_back();
      arcs.pop_back();
    }
  }
  if (start_spike) {
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(start));
    arcs.erase(arcs.begin() + static_cast<std::ptrdiff_t>(start));
  }
  // A notch as deep as the neighbouring edge is long (a tab without recess
  // beside an inset of one thickness) ends on that edge's far corner: with
  // the spike gone the two points fall together, and the second goes.
  if (!start_spike && !end_spike) return;
  for (std::size_t i = std::max<std::size_t>(start, 1); i < out.size() && out.size() > 3;) {
    if (std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y) <= kShortestEdge && !arcs[i - 1].is_arc()) {
      // The zero-length edge (i - 1) goes; edge i keeps its arc.
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
      arcs.erase(arcs.begin() + static_cast<std::ptrdiff_t>(i - 1));
    } else {
      ++i;
    }
  }
  if (out.size() > 3 && std::hypot(out.back().x - out.front().x, out.back().y - out.front().y) <= kShortestEdge &&
      !arcs.back().is_arc()) {
    out.pop_back();
    arcs.pop_back();
  }
}

}  // namespace

void push_distinct_point(std::vector<Point>& points, Point p) {
  if (!points.empty() && std::hypot(p.x - points.back().x, p.y - points.back().y) <= kShortestEdge) return;
  points.push_back(p);
}

Result<geometry::Polygon> grow_edge_tabs(const geometry::Polygon& outline, std::size_t edge,
                                         std::span<const TabInterval> intervals, double depth) {
  if (is_arc_edge(outline, edge)) return fail("tabbing an arc edge is not supported");
  const std::vector<Point>& vertices = outline.vertices();
  const std::size_t n = vertices.size();
  if (edge >= n) {
    return fail("no edge " + std::to_string(edge) + " in an outline of " + std::to_string(n) + " vertices");
  }
  const Point d = vertices[edge];
  const Point e = vertices[(edge + 1) % n];
  const double dx = e.x - d.x;
  const double dy = e.y - d.y;
  const double length = std::hypot(dx, dy);
  if (!intervals.empty() && !(length >= kShortestEdge)) {
    return fail("edge " + std::to_string(edge) + " is only " + format_display(length) +
                " mm long: too short to carry tabs");
  }

  std::vector<Point> path{d};
  if (!intervals.empty()) {
    const Point u{dx / length, dy / length};
    const Point w{dy / length * depth, -dx / length * depth};
    for (const TabInterval& interval : intervals) {
      const Point p = d + u * interval.start;
      const Point q = d + u * interval.end;
      push_distinct_point(path, p);
      path.push_back(p + w);
      path.push_back(q + w);
      push_distinct_point(path, q);
    }
  }
  push_distinct_point(path, e);

  // The path's first point is vertex `edge` and its last is the next vertex
  // (or a point within 1e-9 of it): only the points between go in, so an
  // interval that starts at 0 or ends at the edge's length adds no corner.
  const bool keep_arcs = outline.has_arcs();
  const auto& arcs = outline.edge_arcs();
  auto arc_of = [&](std::size_t i) { return i < arcs.size() ? arcs[i] : EdgeArc::straight(); };
  std::vector<Point> out;
  std::vector<EdgeArc> out_arcs;
  out.reserve(n + path.size());
  for (std::size_t i = 0; i <= edge; ++i) {
    out.push_back(vertices[i]);
    out_arcs.push_back(arc_of(i));
  }
  for (std::size_t i = 1; i + 1 < path.size(); ++i) {
    out.push_back(path[i]);
    out_arcs.push_back(EdgeArc::straight());
  }
  for (std::size_t i = edge + 1; i < n; ++i) {
    out.push_back(vertices[i]);
    out_arcs.push_back(arc_of(i));
  }
  drop_corner_spikes(out, out_arcs, edge, out.size() - n);
  auto polygon = keep_arcs ? geometry::Polygon::with_arcs(std::move(out), std::move(out_arcs))
                           : geometry::Polygon::create(std::move(out));
  if (!polygon) return fail(polygon.error().text());
  return std::move(*polygon);
}

}  // namespace kolvo::product
