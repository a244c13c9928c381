#include "product/builders/kinds/pumpkin_stem_side.h"

#include <array>
#include <cmath>
#include <string>

#include "base/float_text.h"
#include "mark/shapes.h"
#include "product/builders/joinery/tabs.h"

namespace kolvo::product {

using geometry::Point;

Result<std::size_t> straight_foot_edge(const geometry::Polygon& outline, double x) {
  const auto& v = outline.vertices();
  const auto& arcs = outline.edge_arcs();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i];
    const Point b = v[(i + 1) % v.size()];
    const bool straight = i >= arcs.size() || !arcs[i].is_arc();
    if (std::abs(a.y) < 1e-9 && std::abs(b.y) < 1e-9 && a.x < x && x < b.x && straight) return i;
  }
  return fail("no straight foot across x = " + format_display(x));
}

Result<part::PartGeometry> pumpkin_stem_side(const PumpkinStemLayout& layout) {
  const double t = layout.thickness;
  const double h = layout.height;
  const double foot_h = layout.bar_height;
  const double e = layout.side_length;
  const double tab = layout.side_tab;
  const double tab_at = layout.side_tab_at;
  const double b = layout.neck_width / 2 - layout.side_offset;  // the neck's edge
  const double m = h / 2 - foot_h;                              // the slant's rise
  const double rise = 0.4 * (h - h / 2);
  // The slant from the shoulder (e, foot_h) in to the neck (b, h / 2), and the
  // angle it makes with the neck at (b, h / 2). fmin takes the operand that is
  // a number when the other is not (a slant of no length).
  const double slant = std::hypot(e - b, m);
  const double theta = std::acos(-m / slant);
  const double slant_r = std::fmin(m, std::tan(theta / 2) * std::fmin(0.45 * slant, rise));
  const std::array<Point, 6> corners{Point{0, 0}, Point{e, 0}, Point{e, foot_h},
                                     Point{b, h / 2}, Point{b, h}, Point{0, h}};
  const std::array<double, 6> radii{0, 0, foot_h / 2, slant_r, std::fmin(b / 2, rise), 0};
  KOLVO_TRY(geometry::Polygon outline, mark::rounded_polygon(corners, radii));
  KOLVO_TRY(std::size_t foot, straight_foot_edge(outline, tab_at));
  const double start = outline.vertices()[foot].x;
  const std::array<TabInterval, 1> span{TabInterval{tab_at - tab / 2 - start, tab_at + tab / 2 - start}};
  KOLVO_TRY(geometry::Polygon tabbed, grow_edge_tabs(outline, foot, span, t));
  return part::PartGeometry("stem_side", std::move(tabbed), t);
}

}  // namespace kolvo::product
