/*
 * Builds outlines as polygons, sets centred lines of stroke lettering, and measures finished art.
 * A box outline goes to rounded_polygon, to a circle or to a stadium, depending on how its radius
 * compares with half the shorter side. Ring direction differs between these routes, so a caller
 * that depends on it has to normalise the result. Lettering and its height share line_drop, which
 * keeps a measured block in step with the drawn one.
 */
#include "mark/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "mark_base/line_font.h"
#include "mark_base/art_transform.h"
#include "part/polygon_parts.h"
#include "part/contour_builder.h"

namespace kolvo::mark {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using mark_base::Affine;
using mark_base::ArtRecord;
using mark_base::GlyphGroup;
using mark_base::LineFont;
using mark_base::TextWork;
using mark_base::append_path_set;
using mark_base::flatten_glyph_paths;
using mark_base::line_font;
using mark_base::line_text_width;
using mark_base::stroke_text_within;
using mark_base::transform_polygon;

Result<Polygon> rounded_polygon(std::span<const Point> points, std::span<const double> radii) {
  if (points.size() != radii.size()) return fail("points and radii must be the same length");
  const std::size_t n = points.size();
  if (n < 3) return fail("a polygon needs at least 3 vertices, got " + std::to_string(n));
  std::vector<Point> vertices;
  std::vector<EdgeArc> arcs;
  vertices.reserve(2 * n);
  arcs.reserve(2 * n);
  std::vector<bool> tangent_point;  // per vertex: made by rounding a corner
  bool any_arc = false;
  for (std::size_t j = 0; j < n; ++j) {
    const Point p = points[j];
    const Point q = points[(j + n - 1) % n];
    const Point s = points[(j + 1) % n];
    const double c = radii[j];
    double gx = q.x - p.x, gy = q.y - p.y;
    double ex = s.x - p.x, ey = s.y - p.y;
    const double g_len = std::hypot(gx, gy);
    const double e_len = std::hypot(ex, ey);
    // Written as a negation so that a NaN radius also leaves the corner sharp.
    bool sharp = !(c > 0.0) || g_len < 1e-9 || e_len < 1e-9;
    double theta = 0.0;
    if (!sharp) {
      gx /= g_len, gy /= g_len, ex /= e_len, ey /= e_len;
      theta = std::acos(std::clamp(gx * ex + gy * ey, -1.0, 1.0));
      // A corner folded back on itself has a tangent of half its angle near zero, and a straight
      // one has no usable bisector; both would divide by almost nothing below.
      sharp = theta < 1e-6 || std::abs(theta - std::numbers::pi) < 1e-6;
    }
    if (sharp) {
      vertices.push_back(p);
      arcs.push_back(EdgeArc::straight());
      tangent_point.push_back(false);
      continue;
    }
    const double half = theta / 2.0;
    // The cut along each edge, c / tan(theta / 2), limited to half of either neighbour so that
    // adjacent corners cannot overlap. On a 20 mm square, radius 5 cuts 5 mm and puts the centre
    // 7.07 mm in along the diagonal; radius 30 is held to a 10 mm cut, which makes the arc's
    // radius 10.
    const double tangent = std::min({e_len / 2.0, g_len / 2.0, c / std::tan(half)});
    const double to_centre = std::tan(half) * tangent / std::sin(half);
    double bx = gx + ex, by = gy + ey;
    const double b_len = std::hypot(bx, by);
    bx /= b_len, by /= b_len;
    const Point centre{p.x + bx * to_centre, p.y + by * to_centre};
    // The vectors point to the previous and the next vertex, so a left turn, as on a
    // counter-clockwise ring, has a negative cross product and gets a counter-clockwise arc.
    const bool clockwise = gx * ey - gy * ex >= 0.0;
    vertices.push_back({p.x + gx * tangent, p.y + gy * tangent});
    arcs.push_back(EdgeArc::arc(centre, clockwise));
    vertices.push_back({p.x + ex * tangent, p.y + ey * tangent});
    arcs.push_back(EdgeArc::straight());
    tangent_point.insert(tangent_point.end(), {true, true});
    any_arc = true;
  }
  // Two corners whose tangents both take half of the edge between them meet
  // at its middle: keep one point there, not a zero-length edge.
  for (std::size_t i = 0; vertices.size() > 3 && i < vertices.size();) {
    const Point a = vertices[i];
    const std::size_t next = (i + 1) % vertices.size();
    const Point b = vertices[next];
    // arcs[i] describes the edge leaving vertex i. Only a straight edge between two tangent points
    // may go, so coincident points given by the caller stay as they are.
    if (tangent_point[i] && tangent_point[next] && arcs[i].kind == geometry::EdgeArcKind::Straight &&
        std::hypot(b.x - a.x, b.y - a.y) < 1e-9) {
      // Removing the point together with its outgoing edge lets the previous arc end at the twin,
      // which keeps its own edge. The index stays put because the twin has moved into it.
      vertices.erase(vertices.begin() + static_cast<std::ptrdiff_t>(i));
      arcs.erase(arcs.begin() + static_cast<std::ptrdiff_t>(i));
      tangent_point.erase(tangent_point.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (!any_arc) arcs.clear();
  if (arcs.empty()) return part::polygon_from_parts(std::move(vertices), std::nullopt);
  return part::polygon_from_parts(std::move(vertices), std::move(arcs));
}

Result<Polygon> rounded_rect(double x, double y, double width, double height, double r) {
  const std::array<Point, 4> corners{Point{x, y}, Point{x + width, y}, Point{x + width, y + height},
                                     Point{x, y + height}};
  const std::array<double, 4> radii{r, r, r, r};
  return rounded_polygon(corners, radii);
}

namespace {

// A square box gives a circle, which runs counter-clockwise where the
// stadium's ring runs clockwise: turned round, so that every answer runs one
// way and a caller that reverses it gets a counter-clockwise outline.
Polygon clockwise(Polygon ring) { return ring.signed_area() > 0.0 ? ring.reversed() : std::move(ring); }

}  // namespace

Result<Polygon> obround_any_orientation(double w, double h) {
  if (w >= h) {
    KOLVO_TRY(part::Obround checked, part::check_obround(w / 2.0, h / 2.0, w, h));
    KOLVO_TRY(Polygon lying, part::horizontal_obround(checked));
    return clockwise(std::move(lying));
  }
  // The upright case is built lying about the origin with its sides swapped. For w = 10 and h =
  // 30, the lying end (15, 0) turns to (5, 30), the middle of the box's top.
  KOLVO_TRY(part::Obround checked, part::check_obround(0.0, 0.0, h, w));
  KOLVO_TRY(Polygon lying, part::horizontal_obround(checked));
  // A quarter turn (x, y) -> (-y, x) then a move by (w/2, h/2).
  const Affine turn{0.0, -1.0, 1.0, 0.0, w / 2.0, h / 2.0};
  auto turned = transform_polygon(lying, turn);
  if (!turned) return fail(turned.error());
  return clockwise(std::move(turned).value());
}

Result<Polygon> rounded_box_shape(double x, double y, double w, double h, double r) {
  const double m = std::isnan(h) ? w / 2.0 : std::min(w, h) / 2.0;
  // A 40 by 20 box has m = 10: radius 6 gives a rounded rectangle, while 10 or 14 gives the
  // stadium. The small tolerance sends a radius that is half the side but for rounding to the
  // exact shape.
  if (r < m - 1e-6) return rounded_rect(x, y, w, h, r);
  if (std::abs(w - h) < 2e-6) {
    auto circle = Polygon::circle(x + m, y + m, m);
    if (!circle) return fail(circle.error().text());
    return std::move(circle).value();
  }
  KOLVO_TRY(Polygon stadium, obround_any_orientation(w, h));
  auto moved = transform_polygon(stadium, Affine{1.0, 0.0, 0.0, 1.0, x, y});
  if (!moved) return fail(moved.error());
  return std::move(moved).value();
}

namespace {

double line_drop(const StrokeTextBlock& block, std::size_t line) {
  double drop = 0.0;
  for (std::size_t k = 1; k <= line; ++k) {
    bool flag = k < block.flags.size() && block.flags[k];
    drop += 1.5 * block.height + (flag ? 0.5 * block.height : 0.0);
  }
  return drop;
}

}  // namespace

Result<ArtRecord> stroke_text_lines(const StrokeTextBlock& block, double x, double y) {
  const LineFont& font = line_font();
  ArtRecord result;
  // One TextWork serves every line, so its limit applies to the block as a whole and not afresh to
  // each line.
  TextWork work;
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const double width = line_text_width(font, block.lines[i], block.height, 1.0);
    KOLVO_TRY(std::vector<GlyphGroup> strokes, stroke_text_within(font, block.lines[i], x - width / 2.0,
                                                                  y - line_drop(block, i), block.height, work));
    ArtRecord line = flatten_glyph_paths(std::move(strokes));
    result = append_path_set(result, line);
  }
  return result;
}

// Adds 1.4 heights below the last cap line, so the three lines of height 4 in line_drop's example
// measure 14 + 5.6 = 19.6. An empty block measures the same as a single line.
std::pair<std::size_t, double> stroke_text_lines_height(const StrokeTextBlock& block) {
  const std::size_t last = block.lines.empty() ? 0 : block.lines.size() - 1;
  return {last, line_drop(block, last) + 1.4 * block.height};
}

std::optional<geometry::Rect> paths_bounds(const ArtRecord& art) {
  std::optional<geometry::Rect> box;
  auto add = [&box](const geometry::Rect& r) {
    if (!box) {
      box = r;
      return;
    }
    // The IEEE forms carry a NaN coordinate through to the box, where std::min and std::max could
    // drop it depending on argument order.
    box->min_x = geometry::ieee_min(box->min_x, r.min_x);
    box->min_y = geometry::ieee_min(box->min_y, r.min_y);
    box->max_x = geometry::ieee_max(box->max_x, r.max_x);
    box->max_y = geometry::ieee_max(box->max_y, r.max_y);
  };
  for (const geometry::Path& path : art.paths) {
    for (const Point& p : path.vertices) add({p.x, p.y, p.x, p.y});
  }
  for (const Polygon& polygon : art.polygons) add(polygon.bounds());
  for (const Polygon& polygon : art.areas) add(polygon.bounds());
  return box;
}

}  // namespace kolvo::mark
