/*
 * Builds the outlines, holes, pockets and slots of the mini rack's boards, rails and faceplate
 * from one shared layout record. Tabs on the ring's front edges and slots in the faceplate are
 * made by separate functions and meet because both take their spacing from tab_row_positions with
 * the same span, clearance and pitch. A change to one of these values has to be made on both
 * sides.
 */
#include "product/builders/kinds/rack_mini.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "mark/shapes.h"
#include "product/builders/kinds/cabinet_panels.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_fastener_slots.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "definition/kind_records/linspace.h"
#include "part/contour_builder.h"
#include "part/part_edits.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using part::PartGeometry;
using part::add_fastener_polygon;
using part::add_pocket;
using part::add_polygons;

namespace {

// The 10-inch hole spacing centred in the 255 mm inside width, from the
// rail's tabbed edge.
constexpr double kHoleX = (255 - 236.525) / 2;
constexpr double kInsideW = 255;
// Rack units stand 5 mm clear of the ring's inside at each end.
constexpr double kEndPlay = 5;

// A negative fit counts as 0, so it cannot shrink the clearance at the ends of a tab row.
double fit_plus(const RackMiniLayout& l) { return std::max(l.fit, 0.0); }
// The recess makes tabs shorter than the sheet they enter.
double tab_depth(const RackMiniLayout& l) { return l.t - l.cut.tab_recess; }
double inside_height(const RackMiniLayout& l) { return rack_mini_inside_height(l); }

}  // namespace

// Four units give 177.8 + 10 = 187.8.
double rack_mini_inside_height(const RackMiniLayout& l) { return l.units * rack::kUnit + 2 * kEndPlay; }

std::array<Segment, 4> rack_mini_face_lines(const RackMiniLayout& l, double face_h) {
  const double big_l = rack_mini_ring_width(l);
  const double big_j = rack_mini_ring_height(l);
  const double cx = rack::kNineteenInch.panel_w / 2;
  const double cy = face_h / 2;
  // The ring lies on its side here, so its height runs across the faceplate and its width runs up
  // it.
  const double x0 = cx - big_j / 2, x1 = cx + big_j / 2;
  const double y0 = cy - big_l / 2, y1 = cy + big_l / 2;
  const double half = l.t / 2;
  // Even entries are as long as the ring's width and odd ones as long as its height. The faceplate
  // picks its slot row by that parity, so the order must stay. Each line lies half a thickness
  // inside the ring's outside, on the middle of the board that tabs in.
  return {{{Point{x1 - half, y0}, Point{x1 - half, y1}},
           {Point{x1, y1 - half}, Point{x0, y1 - half}},
           {Point{x0 + half, y1}, Point{x0 + half, y0}},
           {Point{x0, y0 + half}, Point{x1, y0 + half}}}};
}

Result<PositionRow> tab_row_positions(double span, double clearance, double pitch) {
  const double g = span - 2 * clearance;
  // Rounds to the nearest count, with at least one tab. A span of 267 with clearance 10 and pitch
  // 60 leaves 247, and 4.12 rounds to 4 tabs.
  const double n = std::max(std::floor(g / pitch + 0.5), 1.0);
  // n tabs with n - 1 gaps of the same size fill the space, up to a tab length of 20. In the
  // example 247 / 7 is 35.3, so tabs are 20 long and their centres run from 20 to 247.
  const double length = std::min(g / (2 * n - 1), 20.0);
  KOLVO_TRY(std::vector<double> positions,
            definition::linspace(clearance + length / 2, span - clearance - length / 2,
                     saturating_cast<std::int32_t>(std::min(n, rack::kMaxCount))));
  return PositionRow{std::move(positions), length};
}

double rack_mini_ring_width(const RackMiniLayout& l) { return 2 * l.t + kInsideW; }
double rack_mini_ring_height(const RackMiniLayout& l) { return 2 * l.t + inside_height(l); }

Result<PartGeometry> rack_mini_ring_board(const RackMiniLayout& l, std::string name, double length,
                                          bool top_or_bottom) {
  // Setting the lowest bit makes the count odd, 8 becoming 9 and 9 staying 9, so the alternation
  // begins and ends alike.
  const std::int32_t fingers = static_cast<std::int32_t>(l.fingers | 1u);
  KOLVO_TRY(Polygon outline, finger_jointed_rect(length, l.depth, top_or_bottom ? 1 : 0, l.cut, fingers, true, true));
  if (l.mount_19) {
    const std::vector<Point>& v = outline.vertices();
    // The vertex count serves as the mark for no edge found, as it is never a valid index.
    std::size_t front = v.size();
    double longest = -1;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Point a = v[i];
      const Point b = v[(i + 1) % v.size()];
      // Looks for the longest edge lying on y = 0 and running towards larger x. The finger joints
      // may leave shorter pieces on that line, and the tabs need the main run.
      if (std::abs(a.y) < 1e-9 && std::abs(b.y) < 1e-9 && b.x > a.x && b.x - a.x > longest) {
        longest = b.x - a.x;
        front = i;
      }
    }
    if (front == v.size()) return fail("a ring board has no front edge");
    // The whole board length is the span, not the front edge found above. That keeps the tabs in
    // step with the faceplate's slots, which are laid out over the ring's full width or height.
    KOLVO_TRY(PositionRow row, tab_row_positions(length, l.t + l.cut_web + fit_plus(l), 60));
    // The row is laid out along the whole board; the front edge may start
    // past the board's end, behind its corner fingers.
    for (double& p : row.positions) p -= v[front].x;
    KOLVO_TRY(outline, build_tab_row(row, outline, front, false, tab_depth(l)));
  }
  return PartGeometry(std::move(name), std::move(outline), l.t);
}

Result<PartGeometry> rack_mini_rail(const RackMiniLayout& l, std::string name) {
  const double width = l.square_holes ? 19 : 17.6;
  const double h = inside_height(l);
  auto rect = Polygon::rect(0, 0, width, h);
  if (!rect) return fail(rect.error().to_error());
  KOLVO_TRY(PositionRow row, tab_row_positions(h, l.cut_web + fit_plus(l), 45));
  // Edge 3 has to be the side at x = 0, because kHoleX is measured from the tabbed edge.
  KOLVO_TRY(Polygon outline, build_tab_row(row, *rect, 3, true, tab_depth(l)));
  PartGeometry part(std::move(name), std::move(outline), l.t);
  for (std::uint32_t k = 0; k < l.units; ++k) {
    for (double offset : rack::kHoleOffsets) {
      // Unit 1's lowest hole is at 44.45 + 5 + 6.35 = 55.8.
      const double y = k * rack::kUnit + kEndPlay + offset;
      if (!l.square_holes) {
        auto hole = Polygon::circle(kHoleX, y, 3.25);
        if (!hole) return fail(hole.error().to_error());
        part = add_fastener_polygon(std::move(part), std::move(hole).value());
        continue;
      }
      auto square = Polygon::rect(kHoleX - 4.75, y - 4.75, 9.5, 9.5);
      if (!square) return fail(square.error().to_error());
      part = add_fastener_polygon(std::move(part), std::move(square).value());
      // Sheet of 2 mm or less has nothing to pocket beyond the flange, so the hole is left plain.
      if (l.t - 2 > 0) {
        // A 2 mm flange is left for the cage nut's clips.
        const double w = std::min(2 * (kHoleX - std::min(l.cut_web, 4.0)), 11.0);
        // The width w keeps the pocket off the tabbed edge by the cut web, counted as 4 at most. A
        // web of 4 gives 2 × 5.2375 = 10.475, and a web of 3 gives 12.475, which is held to 11.
        KOLVO_TRY(Polygon pocket, mark::rounded_rect(kHoleX - w / 2, y - 7, w, 14, l.corner));
        KOLVO_TRY(part, add_pocket(std::move(part), std::move(pocket), l.t - 2));
      }
    }
  }
  return part;
}

Result<PartGeometry> rack_mini_faceplate(const RackMiniLayout& l) {
  KOLVO_TRY(std::uint32_t n, rack_mini_face_units(l));
  KOLVO_TRY_STATUS(check_rack_units(n));
  const double h = rack::panel_h(n);
  const double panel_w = rack::kNineteenInch.panel_w;
  auto rect = Polygon::rect(0, 0, panel_w, h);
  if (!rect) return fail(rect.error().to_error());
  // The faceplate takes the 19-inch ear pattern, although the gear inside the ring is 10-inch.
  KOLVO_TRY(PartGeometry part, add_fastener_slots(n, false, "face", l.t, std::move(rect).value()));
  const double big_l = rack_mini_ring_width(l);
  const double big_j = rack_mini_ring_height(l);
  const double x0 = panel_w / 2 - big_j / 2;
  const double y0 = h / 2 - big_l / 2;
  const double clearance = l.t + l.cut_web + fit_plus(l);
  // Same clearance and pitch as the ring boards use for their front tabs.
  KOLVO_TRY(PositionRow along_l, tab_row_positions(big_l, clearance, 60));
  KOLVO_TRY(PositionRow along_j, tab_row_positions(big_j, clearance, 60));
  const std::array<Segment, 4> lines = rack_mini_face_lines(l, h);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    KOLVO_TRY(part, cut_slots_along_line(std::move(part), i % 2 == 0 ? along_l : along_j, lines[i], l.fit, l.slot_w));
  }
  // Measured inwards from the ring's outside: half a thickness to the slot's middle, half a slot
  // to its inner side, then a full web. With t 6, slot 6.2 and web 4 it is 10.1, so the window
  // leaves that web beside the slots.
  const double a = l.cut_web + l.slot_w / 2 + l.t / 2;
  KOLVO_TRY(Polygon window, mark::rounded_rect(x0 + a, y0 + a, big_j - 2 * a, big_l - 2 * a, l.corner));
  return add_polygons(std::move(part), {std::move(window)}, "window", 0, 0);
}

}  // namespace kolvo::product
