/*
 * Turns a bin layout into the flat outlines of a side and of the cross bar. For a side, the
 * retainer's slot row is worked out first, because the outline sizes its front corner from the
 * last of those slots and the same row is cut at the end. The outline is drawn as the left side,
 * mirrored for the right, rounded, and only then given its curved ramps. The slot rows follow one
 * after another, and the first failure ends the build.
 */
#include "product/builders/kinds/stackable_bin_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "geometry/edge_arc.h"
#include "mark/shapes.h"
#include "product/builders/joinery/pitched_positions.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/stackable_bin.h"

namespace kolvo::product {
namespace {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;

constexpr double kSqrtHalf = 0.7071067811865476;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kSame = 1e-9;

// The retainer's tabs, as the retainer itself lays them out: about 15 mm
// every 40 along its slope, none narrower than T + 4, at least two.
Result<PositionRow> retainer_row(const StackableBinLayout& layout, double slope) {
  return pitched_positions(slope, layout.cut_web, layout.joint_gap, PitchSpec{15, 40, layout.t + 4, 2});
}

// The corner's angle between the directions to its two neighbours.
double corner_angle(Point corner, Point previous, Point next) {
  const double ax = previous.x - corner.x;
  const double ay = previous.y - corner.y;
  const double bx = next.x - corner.x;
  const double by = next.y - corner.y;
  const double cosine = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
  // Rounding can leave the cosine a hair outside ±1, where acos gives NaN. A zero-length edge
  // divides 0 by 0, and that NaN passes through the clamp to the caller.
  return std::acos(std::clamp(cosine, -1.0, 1.0));
}

// Every ramp edge (|Δx| = Q, |Δy| = R) turned into two arcs of radius R that
// meet at its middle, tangent to the flats at both ends; every other edge
// kept as it was.
Result<Polygon> curved_ramps(const Polygon& outline, double run, double rise) {
  const std::vector<Point>& vertices = outline.vertices();
  const std::vector<EdgeArc>& arcs = outline.edge_arcs();
  std::vector<Point> points;
  std::vector<EdgeArc> edges;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Point a = vertices[i];
    const Point b = vertices[(i + 1) % vertices.size()];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    points.push_back(a);
    // A ramp is known by its size alone, so both its ends must still be sharp here; rounding
    // either one would shorten the edge and leave it straight.
    if (std::fabs(std::fabs(dx) - run) > kSame || std::fabs(std::fabs(dy) - rise) > kSame) {
      edges.push_back(i < arcs.size() ? arcs[i] : EdgeArc::straight());
      continue;
    }
    const double sx = dx < 0 ? -1.0 : 1.0;
    const double sy = dy < 0 ? -1.0 : 1.0;
    const bool first_clockwise = sx * sy < 0;
    // For a ramp from (0, 0) with rise 12 and run 20.78, the first centre is (0, 12) and the
    // middle, (10.39, 6), lies 12 from it. That holds only while the run is √3 times the rise.
    // Going up to the right, the first arc turns counter-clockwise and the second clockwise.
    edges.push_back(EdgeArc::arc(Point{a.x, a.y + sy * rise}, first_clockwise));
    points.push_back(Point{(a.x + b.x) / 2, (a.y + b.y) / 2});
    edges.push_back(EdgeArc::arc(Point{b.x, b.y - sy * rise}, !first_clockwise));
  }
  auto curved = Polygon::with_arcs(std::move(points), std::move(edges));
  if (!curved) return fail(curved.error().to_error());
  return std::move(curved).value();
}

Result<Polygon> side_outline(const StackableBinLayout& layout, bool right, const PositionRow& retainer) {
  const double t = layout.t;
  const double r = layout.rise;
  const double f = layout.foot;
  const double d = layout.d;
  const double h = layout.h;
  const double yb = layout.floor;
  const double web = layout.cut_web;
  const double s = layout.slot_width;
  const double q = r * kSqrt3;
  // At 45° the length is the height times √2: 100 above the floor with front 0.5 gives 70.7.
  // stackable_bin_side lays the row out on the same figure, so the two must agree.
  const double slope = (h - yb) * layout.front * kSqrt2;
  // e and b are measured in a frame turned 45° at (0, yb): b up along the slant, e outwards from
  // it. Corners 11 and 12 both have x + y = yb − √2·e, which keeps the edge between them at 45°.
  const double e = web + (t / 2 + s / 2);
  const double b = slope + 2 * (s + web);

  std::vector<Point> corners{
      {f, 0},
      {f + q, r},
      {d - f - q, r},
      {d - f, 0},
      {d, 0},
      {d, h},
      {d - f, h},
      {d - f - q, h + r},
      {f + q, h + r},
      {f, h},
      {0, h},
      {-(e + b) * kSqrtHalf, (b - e) * kSqrtHalf + yb},
      {-2 * e * kSqrtHalf + yb, 0},
  };
  const Point front_most = corners[11];
  const Point front_foot = corners[12];
  const double eased = std::fmin(web, t / 2);

  std::vector<double> radii;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point p = corners[i];
    double radius = 0.0;
    if (p == front_most) {
      // What the last retainer slot leaves of the slanted edge before the
      // corner, less one web, as a radius.
      const double last = retainer.positions.empty() ? 0.0 : retainer.positions.back();
      const double theta = corner_angle(p, corners[10], corners[12]);
      // A fillet of radius r takes r / tan(θ/2) of each edge, so the free length times tan(θ/2) is
      // the largest radius that fits. At 90° the two are equal: 8 free allows radius 8.
      const double room = (b - (last + (retainer.width + layout.joint_gap) / 2) - web) * std::tan(theta / 2);
      radius = std::isnan(room) ? 3 * t : std::fmax(std::fmin(room, 3 * t), 0.0);
    } else if ((std::fabs(p.x - d) <= kSame && (std::fabs(p.y) <= kSame || std::fabs(p.y - h) <= kSame)) ||
               (std::fabs(p.x) <= kSame && std::fabs(p.y - h) <= kSame) || p == front_foot) {
      radius = eased;
    }
    radii.push_back(radius);
  }
  if (right) {
    // Mirroring reverses the winding, so the corners are put back in counter-clockwise order, and
    // the radii with them to keep each on its own corner.
    for (Point& p : corners) p.x = d - p.x;
    std::reverse(corners.begin(), corners.end());
    std::reverse(radii.begin(), radii.end());
  }
  KOLVO_TRY(Polygon rounded, mark::rounded_polygon(corners, radii));
  return curved_ramps(rounded, q, r);
}

}  // namespace

Result<PartGeometry> stackable_bin_side(const StackableBinLayout& layout, bool right) {
  const double slope = (layout.h - layout.floor) * layout.front * kSqrt2;
  KOLVO_TRY(PositionRow retainer, retainer_row(layout, slope));
  KOLVO_TRY(Polygon outline, side_outline(layout, right, retainer));
  PartGeometry side(right ? "right_side" : "left_side", std::move(outline), layout.t);

  // The bottom's tabs, over the feet.
  std::vector<double> xs = bin_clip_positions(layout);
  if (right) {
    for (double& x : xs) x = layout.d - x;
  }
  std::sort(xs.begin(), xs.end());
  for (double x : xs) {
    KOLVO_TRY(side, cut_slot(std::move(side), Point{x, layout.bottom_mid}, layout.joint_gap + layout.tab_len,
                             layout.slot_width, 0.0));
  }

  // The back's tabs, up the back edge from the bottom; with the clip's notches
  // the back is shorter by the notch.
  double above = layout.h - layout.floor;
  if (layout.back_notches) {
    const double clearance = slide_gap(layout.cut);
    above -= layout.t + 4 + clearance;
  }
  const double margin = layout.cut_web + layout.joint_play;
  KOLVO_TRY(PositionRow back, bin_tab_row(margin, above - margin));
  // The back edge is x = d on the left side and x = 0 on the mirrored right. With a web of 5 and
  // slots 6.2 wide the centre sits 8.1 in, leaving the whole web outside the slot.
  const double x = right ? layout.cut_web + layout.slot_width / 2
                         : layout.d - layout.cut_web - layout.slot_width / 2;
  KOLVO_TRY(side, cut_slots_along_line(std::move(side), back,
                                       Segment{Point{x, layout.floor}, Point{x, layout.floor + above}},
                                       layout.joint_gap, layout.slot_width));

  // The retainer's tabs, along its mid-plane.
  return cut_slots_along_line(std::move(side), retainer, retainer_line(layout, right),
                              layout.joint_gap, layout.slot_width);
}

Result<PartGeometry> stackable_bin_cross_bar(const StackableBinLayout& layout) {
  const double t = layout.t;
  const double w = layout.w;
  const double g = slide_gap(layout.cut);
  const double n = t + g;
  const double k = layout.cut.corner_radius;
  // Half the gap goes to each face of a wall. With T 6, gap 0.4 and w 200 the notches run from 5.8
  // to 12.2 and from 199.8 to 206.2, around walls at 6 to 12 and 200 to 206.
  const double near = 6 - g / 2;
  const double far = 6 + w - t - g / 2;
  const std::array<Point, 12> corners{{{0, 0},
                                       {near, 0},
                                       {near, 3 * t},
                                       {near + n, 3 * t},
                                       {near + n, 0},
                                       {far, 0},
                                       {far, 3 * t},
                                       {far + n, 3 * t},
                                       {far + n, 0},
                                       {w + 12, 0},
                                       {w + 12, 3 * t + 8},
                                       {0, 3 * t + 8}}};
  const std::array<double, 12> radii{0, 0, k, k, 0, 0, k, k, 0, 0, 2, 2};
  KOLVO_TRY(Polygon outline, mark::rounded_polygon(corners, radii));
  return PartGeometry("cross_bar", std::move(outline), t);
}

}  // namespace kolvo::product
