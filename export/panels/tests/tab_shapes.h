// Contours the tab tests share: rectangles, L shapes, rounded rectangles,
// obrounds and circles, counter-clockwise unless reversed. Millimetres, y up.
#pragma once

#include <cmath>
#include <vector>

#include "geometry/edge_arc.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "part/tab_edges.h"

namespace kolvo::exporting::test_shapes {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

inline Polygon rect(double x, double y, double w, double h) { return Polygon::rect(x, y, w, h).value(); }
inline Polygon ring(std::vector<Point> points) { return Polygon::create(std::move(points)).value(); }
inline Polygon arcs(std::vector<Point> points, std::vector<EdgeArc> edges) {
  return Polygon::with_arcs(std::move(points), std::move(edges)).value();
}

// An L: a w x h rectangle less its top-right w - a by h - b corner.
inline Polygon l_shape(double x, double y, double w, double h, double a, double b) {
  return ring({{x, y}, {x + w, y}, {x + w, y + b}, {x + a, y + b}, {x + a, y + h}, {x, y + h}});
}

// Straight sides 0, 2, 4, 6 (bottom, right, top, left), quarter arcs of radius r between.
inline Polygon rounded_rect(double x, double y, double w, double h, double r) {
  const EdgeArc s = EdgeArc::straight();
  return arcs({{x + r, y},
               {x + w - r, y},
               {x + w, y + r},
               {x + w, y + h - r},
               {x + w - r, y + h},
               {x + r, y + h},
               {x, y + h - r},
               {x, y + r}},
              {s, EdgeArc::arc({x + w - r, y + r}, false), s, EdgeArc::arc({x + w - r, y + h - r}, false), s,
               EdgeArc::arc({x + r, y + h - r}, false), s, EdgeArc::arc({x + r, y + r}, false)});
}

// A horizontal obround: straight sides `length` long (edges 0 and 2) between
// half circles of radius r (edges 1 and 3), its bottom-left straight end at (x, y).
inline Polygon obround(double x, double y, double length, double r) {
  const EdgeArc s = EdgeArc::straight();
  return arcs({{x, y}, {x + length, y}, {x + length, y + 2 * r}, {x, y + 2 * r}},
              {s, EdgeArc::arc({x + length, y + r}, false), s, EdgeArc::arc({x, y + r}, false)});
}

// A circle of two half arcs, the first from angle 0 to π.
inline Polygon two_arc_circle(double cx, double cy, double r) {
  return arcs({{cx + r, cy}, {cx - r, cy}}, {EdgeArc::arc({cx, cy}, false), EdgeArc::arc({cx, cy}, false)});
}

// A w x h rectangle with a half-disc bite of radius r out of the middle of its
// top side: edge 3 the clockwise, concave arc.
inline Polygon bitten_rect(double x, double y, double w, double h, double r) {
  const EdgeArc s = EdgeArc::straight();
  const double cx = x + w / 2;
  return arcs({{x, y}, {x + w, y}, {x + w, y + h}, {cx + r, y + h}, {cx - r, y + h}, {x, y + h}},
              {s, s, s, EdgeArc::arc({cx, y + h}, true), s, s});
}

inline Polygon four_arc_circle(double cx, double cy, double r) { return Polygon::circle(cx, cy, r).value(); }

// A site at (x, y) facing its side's axis direction, on an edge 100 long.
inline part::TabSite site(double x, double y, part::Side side = part::Side::PlusX, std::size_t edge = 0,
                             double t = 0.5, part::SiteKind kind = part::SiteKind::Prime) {
  const Point normals[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  return part::TabSite{{x, y}, normals[static_cast<int>(side)], edge, t, 100.0, kind, side, true};
}

}  // namespace kolvo::exporting::test_shapes
