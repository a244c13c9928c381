/*
 * Turns one row of positions into tabs on an outline or into slots in a part, and places a stretch
 * about a point on an edge. build_tab_row makes intervals and leaves the growing to
 * grow_edge_tabs. Both cut_slots functions go through cut_slot_row, which calls cut_slot per
 * position and passes the part along, so a failure midway returns the error and not a half-cut
 * part.
 */
#include "product/builders/joinery/tab_row.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/float_text.h"
#include "product/builders/joinery/tabs.h"
#include "part/contour_builder.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using part::PartGeometry;

double segment_length(const Segment& s) { return std::hypot(s[1].x - s[0].x, s[1].y - s[0].y); }

// Turns counter-clockwise about the origin: (1, 0) by a quarter turn gives (0, 1).
Point rotated(Point p, double cos_a, double sin_a) { return {p.x * cos_a - p.y * sin_a, p.x * sin_a + p.y * cos_a}; }

// The slots of a row along a segment; `inward` moves each centre along the
// segment's left normal.
Result<PartGeometry> cut_slot_row(PartGeometry part, const PositionRow& row, const Segment& line, double width,
                                  double height, double inward) {
  // An empty row returns before the length test, so it succeeds even on a zero-length segment.
  if (row.positions.empty()) return part;
  const double length = segment_length(line);
  if (!(length > 0)) return fail("slots need a line of positive length");
  const Point along = (line[1] - line[0]) * (1.0 / length);
  const double angle = std::atan2(along.y, along.x);
  const Point normal{-along.y, along.x};
  for (double m : row.positions) {
    // On a segment from (0, 0) to (100, 0), m = 25 with inward 3 gives (25, 3). Positions aren't
    // held to the segment; one past its end lands on the line's extension.
    const Point centre = line[0] + (line[1] - line[0]) * (m / length) + normal * inward;
    KOLVO_TRY(part, cut_slot(std::move(part), centre, width + row.width, height, angle));
  }
  return part;
}

}  // namespace

Result<geometry::Polygon> build_tab_row(const PositionRow& row, const geometry::Polygon& outline, std::size_t edge,
                                        bool from_far_end, double depth) {
  std::vector<TabInterval> intervals;
  intervals.reserve(row.positions.size());
  for (double x : row.positions) intervals.push_back({x - row.width / 2, x + row.width / 2});
  const auto& vertices = outline.vertices();
  if (from_far_end && edge < vertices.size()) {
    const Point d = vertices[edge];
    const Point e = vertices[(edge + 1) % vertices.size()];
    const double length = std::hypot(e.x - d.x, e.y - d.y);
    std::reverse(intervals.begin(), intervals.end());
    // Mirroring swaps start and end, and the reversal above keeps an ascending row ascending. On a
    // 100 mm edge, tabs 15-25 and 65-75 become 25-35 and 75-85.
    for (TabInterval& interval : intervals) interval = {length - interval.end, length - interval.start};
  }
  return grow_edge_tabs(outline, edge, intervals, depth);
}

Result<PartGeometry> cut_slot(PartGeometry part, Point centre, double width, double height, double angle) {
  if (!(width > 0) || !(height > 0)) return fail("slot width and height must be > 0");
  const double hw = width / 2;
  const double hh = height / 2;
  const double cos_a = std::cos(angle);
  const double sin_a = std::sin(angle);
  std::vector<Point> corners;
  // The corners run counter-clockwise about the origin and are turned before the shift, so the
  // slot rotates about its own centre.
  for (Point corner : {Point{-hw, -hh}, Point{hw, -hh}, Point{hw, hh}, Point{-hw, hh}}) {
    corners.push_back(centre + rotated(corner, cos_a, sin_a));
  }
  auto slot = geometry::Polygon::create(std::move(corners));
  if (!slot) return fail(slot.error().text());
  return part::add_polygons(std::move(part), {std::move(*slot)}, "", 0, 1);
}

Result<PartGeometry> cut_slots_along_line(PartGeometry part, const PositionRow& row, const Segment& line, double width,
                                          double height) {
  return cut_slot_row(std::move(part), row, line, width, height, 0.0);
}

Result<PartGeometry> cut_slots_along_edge(PartGeometry part, const PositionRow& row, const Segment& edge, double width,
                                          double extra, double depth) {
  // With depth 6 and extra 2 the slot is 8 high and centred 3 inward, so it spans -1 to 7 across
  // the edge. The edge must run counter-clockwise around the part, or the shift goes outwards.
  return cut_slot_row(std::move(part), row, edge, width, depth + extra, depth / 2);
}

PartGeometry add_cutout(PartGeometry part, geometry::Polygon cutout) {
  return part::add_polygons(std::move(part), {std::move(cutout)}, "", 0, 0);
}

Result<Segment> place_stretch_on_edge(const Segment& edge, double about, double reach) {
  if (!(reach > 0)) return fail("reach must be > 0, got " + format_display(reach));
  const double length = segment_length(edge);
  // The slack grows with the edge, 1e-7 on 100 mm, but stays at 1e-9 for edges under 1 mm.
  const double tolerance = std::max(length, 1.0) * 1e-9;
  if (about - reach < -tolerance || about + reach > length + tolerance) {
    return fail("a stretch of " + format_display(reach) + " each way about " + format_display(about) +
                " leaves this " + format_display(length) + " mm edge");
  }
  // A stretch within the tolerance of a point still has no direction to run in.
  if (!(length > 0)) return fail("a stretch needs an edge of positive length");
  const Point step = edge[1] - edge[0];
  // The ends are fractions of the whole edge vector: about 50 with reach 20 on 100 mm gives 0.3
  // and 0.7. They aren't clamped, so an end may lie outside the edge by up to the tolerance.
  return Segment{edge[0] + step * ((about - reach) / length), edge[0] + step * ((about + reach) / length)};
}

}  // namespace kolvo::product
