/*
 * Builds closed polygons edge by edge and attaches them to a part as holes. Each drawing step
 * takes the builder by value and hands it back, so a caller moves it in and keeps the result. The
 * first error rides along inside the builder until close turns it into a failed Result. Edge i
 * leaves vertex i, so an open chain holds one edge fewer than its vertices until close supplies
 * the last one.
 */
#include "part/contour_builder.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "base/float_text.h"
#include "mark_base/plain_number.h"

namespace kolvo::part {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;

std::string point_text(Point p) { return "(" + format_display(p.x) + ", " + format_display(p.y) + ")"; }

ContourBuilder ContourBuilder::fail_with(ContourBuilder builder, std::string message) {
  if (!builder.failed_) {
    builder.failed_ = true;
    builder.error_ = std::move(message);
  }
  return builder;
}

ContourBuilder ContourBuilder::edge_to(ContourBuilder builder, Point to, EdgeArc edge) {
  if (builder.failed_) return builder;
  const Point from = builder.last();
  // A builder made without a start stores the implied (0, 0) here; otherwise the ring would lack
  // its first corner.
  if (builder.vertices_.empty()) builder.vertices_.push_back(from);
  if (std::hypot(to.x - from.x, to.y - from.y) < 1e-9) {
    return fail_with(std::move(builder),
                     "zero-length edge at " + point_text(to) + " — the previous vertex is the same point");
  }
  builder.vertices_.push_back(to);
  builder.edges_.push_back(edge);
  return builder;
}

ContourBuilder ContourBuilder::arc_to(ContourBuilder builder, Point to, Point centre) {
  if (builder.failed_) return builder;
  const Point from = builder.last();
  const double a0 = std::atan2(from.y - centre.y, from.x - centre.x);
  const double a1 = std::atan2(to.y - centre.y, to.x - centre.x);
  // The raw difference lies within one turn either side of 0 and fmod keeps its sign, so adding a
  // turn to negatives gives the counter-clockwise sweep. From 170° to -170° the difference is
  // -340°, which becomes 20°.
  double sweep = std::fmod(a1 - a0, 2.0 * std::numbers::pi);
  if (sweep < 0.0) sweep += 2.0 * std::numbers::pi;
  if (std::abs(sweep - std::numbers::pi) < 1e-9) {
    return fail_with(std::move(builder), "arc from " + point_text(from) + " to " + point_text(to) + " about " +
                                             point_text(centre) +
                                             " is exactly a semicircle — both directions are equally short; use "
                                             "the explicit clockwise overload instead");
  }
  // A counter-clockwise sweep above half a turn means clockwise is shorter: 0° to -90° gives 270°,
  // so the flag is true. Coincident points give sweep 0 and are refused by edge_to.
  return edge_to(std::move(builder), to, EdgeArc::arc(centre, sweep > std::numbers::pi));
}

Result<Polygon> ContourBuilder::close(ContourBuilder builder, EdgeArc closing) {
  if (builder.failed_) return fail(builder.error_);
  // Must come before front() and back(), which are undefined on an empty vector.
  if (builder.vertices_.size() < 3) return fail("a closed contour needs at least 3 vertices");
  const Point first = builder.vertices_.front(), last = builder.vertices_.back();
  if (std::hypot(first.x - last.x, first.y - last.y) < 1e-9) {
    return fail("zero-length closing edge — the last vertex " + point_text(last) + " is the same point as the start " +
                point_text(first));
  }
  builder.edges_.push_back(closing);
  auto polygon = Polygon::with_arcs(std::move(builder.vertices_), std::move(builder.edges_));
  if (!polygon) return fail(polygon.error().text());
  return std::move(polygon).value();
}

Result<Obround> check_obround(double cx, double cy, double width, double height) {
  if (height <= 0.0) return fail("height must be > 0, got " + mark_base::format_plain_number(height));
  if (width < height) return fail("a horizontal obround needs width >= height");
  return Obround{cx, cy, width, height};
}

Result<Polygon> horizontal_obround(const Obround& o) {
  const double r = o.height / 2.0;
  // The straight edges are width − height long, so below this limit edge_to would refuse them as
  // zero-length.
  if (o.width - o.height < 1e-9) {
    auto circle = Polygon::circle(o.cx, o.cy, r);
    if (!circle) return fail(circle.error().text());
    return std::move(circle).value();
  }
  const double a = o.width / 2.0;
  // Centres of the end arcs. Width 10 and height 4 about the origin give r = 2, a = 5, xl = -3 and
  // xr = 3, with the arcs reaching x = ±5.
  const double xl = (o.cx - a) + r, xr = (o.cx + a) - r;
  ContourBuilder builder(Point{xl, o.cy + r});
  builder = ContourBuilder::edge_to(std::move(builder), {xr, o.cy + r}, EdgeArc::straight());
  // The direction is given outright because arc_to refuses half turns.
  builder = ContourBuilder::edge_to(std::move(builder), {xr, o.cy - r}, EdgeArc::arc({xr, o.cy}, true));
  builder = ContourBuilder::edge_to(std::move(builder), {xl, o.cy - r}, EdgeArc::straight());
  return ContourBuilder::close(std::move(builder), EdgeArc::arc({xl, o.cy}, true));
}

PartGeometry add_polygons(PartGeometry part, std::vector<Polygon> polygons, const std::string& group,
                          std::uint8_t block, std::uint8_t glyph) {
  const std::size_t n = polygons.size();
  part.holes.reserve(part.holes.size() + n);
  for (Polygon& polygon : polygons) part.holes.push_back(std::move(polygon));
  // Groups and tokens are matched to holes by index, so each list grows by the same n.
  part.holes_groups.insert(part.holes_groups.end(), n, group);
  part.block_tokens.insert(part.block_tokens.end(), n, block);
  part.glyph_tokens.insert(part.glyph_tokens.end(), n, glyph == 2 ? 0 : glyph);
  return part;
}

PartGeometry add_fastener_polygon(PartGeometry part, Polygon polygon) {
  std::vector<Polygon> one;
  one.push_back(std::move(polygon));
  return add_polygons(std::move(part), std::move(one), "fastener", 0, 0);
}

PartGeometry with_back_face(PartGeometry part, std::unique_ptr<PartGeometry> back) {
  part.back = std::move(back);
  return part;
}

}  // namespace kolvo::part
