/*
 * Builds a rack shelf's front face, rear face and top as cut parts, along with the tab and hook
 * rows they need. Each builder makes an outline, passes the part by move through one slot row
 * after another, and cuts the vent last. Vent keep-outs are derived from the same lines and
 * positions as the slots, so a change to a joint's place has to reach both. The front face's top
 * slots and the top's front tabs both come from even_tab_row on inner_w, which is what makes them
 * meet.
 */
#include "product/builders/kinds/rack_shelf_faces.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "mark/mark_readers.h"
#include "product/builders/elements/vent_grille.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_fastener_slots.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/linspace.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using geometry::Point;
using geometry::Polygon;
using geometry::Rect;
using part::PartGeometry;
using part::add_polygons;

namespace {

// The most tabs or hooks one row takes: far beyond any real shelf, it keeps an
// absurd length from asking for billions of them.
constexpr double kMaxRowCount = 1000.0;

std::int32_t row_count(double n) { return saturating_cast<std::int32_t>(std::min(n, kMaxRowCount)); }

// Where the rail end tabs start: clear of the slot's fit and a cut web.
double end_row_start(const RackShelfLayout& layout) {
  // A negative allowance counts as 0, so a tight fit does not move the tabs nearer the end. An
  // allowance of 0.1 with a web of 3 starts them at 4.1.
  return std::max(layout.joint_allowance, 0.0) + layout.cut_web + 1;
}

double panel_w(const RackShelfLayout& layout) { return rack::standard(layout.face.ten_inch).panel_w; }

// A faceplate's rectangle with its ear slots.
Result<PartGeometry> face_plate(const RackShelfLayout& layout, std::string name) {
  const double h = rack::panel_h(layout.face.units);
  auto outline = Polygon::rect(0, 0, panel_w(layout), h);
  if (!outline) return fail(outline.error().to_error());
  return add_fastener_slots(layout.face.units, layout.face.ten_inch, std::move(name), layout.t,
                            std::move(outline).value());
}

}  // namespace

std::string rack_shelf_part_role(const definition::SpecTable& section) { return literal_text(section, "role", ""); }

Result<std::optional<ShelfVent>> rack_shelf_vent(definition::EvalScope& scope, const definition::SpecTable& section) {
  const definition::TomlValue* vent = section.arg("vent");
  // A missing vent and a false one both succeed with no value. Border and the vent spec are read
  // after this, so mistakes in them do not fail a shelf whose vent is off.
  if (vent == nullptr) return std::optional<ShelfVent>{};
  KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *vent));
  KOLVO_TRY(bool on, mark::expect_bool(std::move(value)));
  if (!on) return std::optional<ShelfVent>{};
  ShelfVent shelf_vent;
  KOLVO_TRY(shelf_vent.border, definition::spec_table_number(scope, section, "border", 0.0));
  KOLVO_TRY(shelf_vent.spec, read_vent_spec(scope, section, ""));
  return std::optional<ShelfVent>{shelf_vent};
}

Result<PositionRow> even_tab_row(double length) {
  // Two tabs 40 mm in from the ends need 5 mm of edge between them; a
  // shorter length takes one tab in the middle.
  if (!(length - 80 >= 25)) return PositionRow{{length / 2}, 20.0};
  // Spaces tabs about 120 mm apart between the two end ones. A length of 400 gives 3, at 40, 200
  // and 360; a length of 200 rounds to 1 and is raised to 2, at 40 and 160.
  double n = std::floor((length - 80) / 120 + 0.5);
  if (!(n >= 3)) n = 2;
  KOLVO_TRY(std::vector<double> positions, definition::linspace(40, length - 40, row_count(n)));
  return PositionRow{std::move(positions), 20.0};
}

Result<PositionRow> rail_end_tabs(const RackShelfLayout& layout) {
  const double l = end_row_start(layout);
  const double m = layout.rail_h - 2 * l;
  const double n = std::max(1.0, std::floor(m / 40 + 0.5));
  // n tabs with n - 1 gaps of equal width fill m, capped at 20 mm. Since n rounds m / 40, the
  // quotient is at least 20 unless m itself is below 20, so narrower tabs appear just on very low
  // rails. With m = 120 there are 3 tabs, 20 wide, centred at l + 10, l + 60 and l + 110.
  const double w = std::min(m / (2 * n - 1), 20.0);
  KOLVO_TRY(std::vector<double> positions, definition::linspace(l + w / 2, l + m - w / 2, row_count(n)));
  return PositionRow{std::move(positions), w};
}

PositionRow strap_row(const RackShelfLayout& layout) {
  // One tab in the middle of the 40 mm that strap_slot_line gives a strap; the two 40s and the 20
  // must change together. The tab narrows once the end margin passes 10.
  return PositionRow{{20.0}, std::min(40 - 2 * end_row_start(layout), 20.0)};
}

Result<PartGeometry> cut_shelf_slots(PartGeometry part, const RackShelfLayout& layout, const PositionRow& row,
                                     const Segment& line) {
  return cut_slots_along_line(std::move(part), row, line, layout.joint_allowance, layout.mortise_w);
}

Result<Segment> top_slot_line(const RackShelfLayout& layout) {
  KOLVO_TRY(Rect opening, rack_shelf_opening(layout));
  // strap_slot_line starts from the same 1 mm offset, which keeps the straps in line with the
  // top's ends.
  const double x = opening.min_x + 1;
  return Segment{Point{x, layout.top_y}, Point{x + layout.inner_w, layout.top_y}};
}

Result<Segment> strap_slot_line(const RackShelfLayout& layout, std::uint32_t strap, bool mirrored) {
  KOLVO_TRY(Rect opening, rack_shelf_opening(layout));
  const double left = opening.min_x + 1;
  // Both straps run inward from their outer end, so strap 1's line goes right to left.
  Segment line = strap == 0 ? Segment{Point{left, layout.strap_y}, Point{left + 40, layout.strap_y}}
                            : Segment{Point{left + layout.inner_w, layout.strap_y},
                                      Point{left + layout.inner_w - 40, layout.strap_y}};
  if (mirrored) {
    const double w = panel_w(layout);
    // Mirroring about the panel's middle also reverses the line's direction, which
    // rack_shelf_rear_face has to undo.
    for (Point& p : line) p.x = w - p.x;
  }
  return line;
}

Result<std::vector<double>> rail_hook_positions(const RackShelfLayout& layout) {
  // Run for its failure alone: a hook that cannot be made is reported before any position is
  // worked out.
  KOLVO_TRY_STATUS(rack_shelf_hook_profile(layout));
  const double c = (layout.mortise_w - layout.t) / 2;
  const double low = std::max(layout.clearance + layout.cut_web + c + 7, 8.0);
  // Unless the 8 mm minimum rules, the top margin exceeds the bottom one by 6 mm plus the corner
  // radius, leaving room above for a hook that enters high and drops.
  const double high = std::min(layout.rail_h - 8, layout.rail_h - c - layout.cut_web - 7 -
                                                      (layout.clearance + 6 + layout.cut.corner_radius));
  // The pitch never falls below 30 mm: from 12 to 80 there is room for 68 / 30 = 2 steps, so 3
  // hooks at 12, 46 and 80. If high falls below low, one hook is still asked for.
  const double count = std::max(1.0, std::floor((high - low) / 30) + 1);
  return definition::linspace(low, high, row_count(count));
}

Result<Polygon> rear_hook_opening(const RackShelfLayout& layout, const Segment& line, double distance) {
  KOLVO_TRY(HookProfile profile, rack_shelf_hook_profile(layout));
  const Point d = line[1] - line[0];
  const double length = std::hypot(d.x, d.y);
  // Distance is measured from line[0], so the line must run from the rail's foot upwards and must
  // not have zero length.
  const Point p = line[0] + d * (distance / length);
  KOLVO_TRY(FootSlot slot, t_slide_foot_slot(p, d, false, profile, layout.clearance, layout.t));
  return std::move(slot.outline);
}

std::vector<std::pair<Segment, Segment>> rack_shelf_diagonal_lines(const RackShelfSupports& s) {
  std::vector<std::pair<Segment, Segment>> lines;
  const double a = s.end_allowance;
  const double e = a * s.sin;
  const double ac = a * s.cos;
  for (int row = 1; row <= 2; ++row) {
    // Crossed pairs are centred at one and two thirds of the length, one pair per bay between
    // neighbouring lines.
    const double y = row * s.layout.length / 3;
    for (std::size_t j = 0; j + 1 < s.lines.size(); ++j) {
      // Ends are pulled in by the allowance along the slope, so x and y shrink by its cosine and
      // sine parts. At 45 degrees, a bay from 100 to 200 with an allowance of 10 runs from 107.07
      // to 192.93.
      const double left = s.lines[j] + ac;
      const double right = s.lines[j + 1] - ac;
      const double low = y - s.rise / 2 + e;
      const double high = y + s.rise / 2 - e;
      lines.emplace_back(Segment{Point{left, low}, Point{right, high}}, Segment{Point{right, low}, Point{left, high}});
    }
  }
  return lines;
}

Result<std::vector<Rect>> top_vent_keep_outs(const RackShelfSupports& s) {
  const RackShelfLayout& layout = s.layout;
  const double h = layout.mortise_w / 2;
  std::vector<Rect> keep_outs;
  // Covers the inner supports alone, as the field in rack_shelf_top already stops short of the two
  // outer lines. supports must stay below the number of lines.
  for (std::uint32_t j = 1; j <= layout.supports; ++j) {
    KOLVO_TRY(Rect column, checked_rect(s.lines[j] - h, 0, s.lines[j] + h, layout.length));
    keep_outs.push_back(column);
  }
  const double left = s.lines.front() + layout.t / 2;
  const double right = s.lines.back() - layout.t / 2;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const double y = rack_shelf_bar_y(s, k);
    KOLVO_TRY(Rect bar, checked_rect(left, y - h, right, y + h));
    keep_outs.push_back(bar);
  }
  for (const auto& [diagonal, counter] : rack_shelf_diagonal_lines(s)) {
    for (const Segment& line : {diagonal, counter}) {
      const Point d = line[1] - line[0];
      // Keep-outs are upright rectangles, and one round a whole diagonal would block most of its
      // bay. The diagonal is therefore covered by a staircase of boxes on pieces no longer than
      // the slot width, up to the row cap: 100 mm at a width of 6 takes 17 pieces.
      const double n = std::max(1.0, std::ceil(std::hypot(d.x, d.y) / layout.mortise_w));
      const std::int32_t pieces = row_count(n);
      for (std::int32_t i = 0; i < pieces; ++i) {
        const Point p = line[0] + d * (static_cast<double>(i) / pieces);
        // The end of one piece is the start of the next, so the boxes leave no gap.
        const Point q = line[0] + d * (static_cast<double>(i + 1) / pieces);
        KOLVO_TRY(Rect box, checked_rect(std::min(p.x, q.x) - h, std::min(p.y, q.y) - h, std::max(p.x, q.x) + h,
                                         std::max(p.y, q.y) + h));
        keep_outs.push_back(box);
      }
    }
  }
  return keep_outs;
}

Result<PartGeometry> cut_shelf_vent(const ShelfVentRequest& vent, double tool, PartGeometry part, const Rect& field,
                                    const std::vector<Rect>& keep_outs) {
  // A field without area returns the part uncut and counts as success. The comparisons are negated
  // so that NaN lands here too.
  if (!(field.max_x - field.min_x > 0) || !(field.max_y - field.min_y > 0)) return part;
  KOLVO_TRY(std::vector<Polygon> cells, rack_vent_cells(vent.spec, field, tool, keep_outs));
  return add_vent_grille(std::move(part), std::move(cells), vent.spec.web, vent.cutter_radius);
}

Result<PartGeometry> face_vent(PartGeometry part, const RackShelfLayout& layout, const ShelfVentRequest& vent,
                               double lift, bool keep_brand) {
  // The rails stand symmetrically about the panel's middle, so the rear
  // face's mirrored rails take the same field and columns.
  KOLVO_TRY(std::vector<double> rails, rack_shelf_rail_positions(layout));
  const double h = layout.mortise_w / 2;
  const double f = h + layout.cut_web;
  KOLVO_TRY(Rect field, checked_rect(rails.front() + f, lift + f + layout.strap_y,
                                     std::max(rails.front(), rails.back() - f), layout.top_y - f));
  std::vector<Rect> keep_outs;
  // The outer rails are skipped because the field begins and ends inside them.
  for (std::size_t i = 1; i + 1 < rails.size(); ++i) {
    KOLVO_TRY(Rect column, checked_rect(rails[i] - h, field.min_y, rails[i] + h, field.max_y));
    keep_outs.push_back(column);
  }
  // The maker's strip is engraved, so no vent cell may open under it.
  if (keep_brand && layout.face.brand) {
    const Rect& b = *layout.face.brand;
    KOLVO_TRY(Rect strip, checked_rect(b.min_x - layout.cut_web, b.min_y - layout.cut_web, b.max_x + layout.cut_web,
                                       b.max_y + layout.cut_web));
    keep_outs.push_back(strip);
  }
  return cut_shelf_vent(vent, layout.face.tool, std::move(part), field, keep_outs);
}

Result<PartGeometry> rack_shelf_front_face(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                           std::string name, const std::optional<ShelfVentRequest>& vent) {
  (void)supports;
  KOLVO_TRY(PartGeometry part, face_plate(layout, std::move(name)));
  KOLVO_TRY(Segment top_line, top_slot_line(layout));
  KOLVO_TRY(PositionRow top_row, even_tab_row(layout.inner_w));
  KOLVO_TRY(part, cut_shelf_slots(std::move(part), layout, top_row, top_line));
  KOLVO_TRY(std::vector<double> rails, rack_shelf_rail_positions(layout));
  KOLVO_TRY(PositionRow end_row, rail_end_tabs(layout));
  for (double x : rails) {
    // The line starts at the rail's foot, the point from which rail_end_tabs measures.
    const Segment line{Point{x, layout.rail_y0}, Point{x, layout.rail_y0 + layout.rail_h}};
    KOLVO_TRY(part, cut_shelf_slots(std::move(part), layout, end_row, line));
  }
  for (std::uint32_t strap = 0; strap < 2; ++strap) {
    KOLVO_TRY(Segment line, strap_slot_line(layout, strap, false));
    KOLVO_TRY(part, cut_shelf_slots(std::move(part), layout, strap_row(layout), line));
  }
  if (vent) return face_vent(std::move(part), layout, *vent, 0.0, true);
  return part;
}

Result<PartGeometry> rack_shelf_rear_face(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                          std::string name, const std::optional<ShelfVentRequest>& vent) {
  (void)supports;
  KOLVO_TRY(PartGeometry part, face_plate(layout, std::move(name)));
  KOLVO_TRY(std::vector<double> rails, rack_shelf_rail_positions(layout));
  KOLVO_TRY(std::vector<double> hooks, rail_hook_positions(layout));
  const double w = panel_w(layout);
  for (double x : rails) {
    // The rear face is drawn mirrored, hence w - x; heights are the same as on the front.
    const Segment line{Point{w - x, layout.rail_y0}, Point{w - x, layout.rail_y0 + layout.rail_h}};
    for (double h : hooks) {
      KOLVO_TRY(Polygon opening, rear_hook_opening(layout, line, h));
      part = add_polygons(std::move(part), {std::move(opening)}, "", 0, 1);
    }
  }
  // The straps' rear tabs enter high and drop with the hooks.
  const double lift = layout.clearance / 2 + 6;
  for (std::uint32_t strap = 0; strap < 2; ++strap) {
    KOLVO_TRY(Segment line, strap_slot_line(layout, strap, true));
    // After mirroring, strap 0 runs right to left. The swap makes both lines run left to right
    // before the lift is applied, and the tab at 20 of 40 mm stays where it was.
    if (line[1].x < line[0].x) std::swap(line[0], line[1]);
    KOLVO_TRY(part, cut_slots_along_edge(std::move(part), strap_row(layout), line, layout.joint_allowance,
                                         layout.mortise_w, lift));
  }
  // The field's lower edge gets the same lift as the strap slots, so cells stay clear of the
  // raised openings.
  if (vent) return face_vent(std::move(part), layout, *vent, lift, false);
  return part;
}

Result<PartGeometry> rack_shelf_top(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                    const std::optional<ShelfVentRequest>& vent) {
  const double t = layout.t;
  auto rect = Polygon::rect(0, 0, layout.top_w, layout.length);
  if (!rect) return fail(rect.error().to_error());
  KOLVO_TRY(PositionRow front, even_tab_row(layout.inner_w));
  // Positions were measured along inner_w, but the outline starts over_l further left; without the
  // shift the tabs would miss the front face's slots.
  for (double& x : front.positions) x += layout.over_l;
  KOLVO_TRY(Polygon outline, build_tab_row(front, *rect, 0, false, t - layout.cut.tab_recess));
  PartGeometry part("top", std::move(outline), t);
  const std::vector<double>& lines = supports.lines;
  KOLVO_TRY(PositionRow side_row, even_tab_row(layout.length));
  const PositionRow support_row = shelf_positions_clear_of_bars(supports);
  for (std::uint32_t i = 0; i < lines.size(); ++i) {
    KOLVO_TRY(Segment line, rack_shelf_rail_line(layout, i));
    // The outer lines take the evenly spaced row, while the inner supports need positions that
    // avoid the crossing bars.
    const bool side = i == 0 || i + 1 == lines.size();
    KOLVO_TRY(part, cut_shelf_slots(std::move(part), layout, side ? side_row : support_row, line));
  }
  const PositionRow bar_row = shelf_positions_clear_of_supports(supports);
  for (std::uint32_t k = 0; k < 4; ++k) {
    const double y = rack_shelf_bar_y(supports, k);
    // Bars reach from inner face to inner face of the outer uprights, half a thickness in from
    // their centre lines; top_vent_keep_outs uses the same ends.
    const Segment line{Point{lines.front() + t / 2, y}, Point{lines.back() - t / 2, y}};
    KOLVO_TRY(part, cut_shelf_slots(std::move(part), layout, bar_row, line));
  }
  const DiagonalSpan span = rack_shelf_diagonal_span(supports);
  const double k = supports.keep_out;
  // Tabs keep clear of both ends and of the middle, where the two diagonals cross. A span of 120
  // with a keep-out of 10 and a lap reach of 8 leaves 10 to 52 and 68 to 110. Both diagonals have
  // the same length, so one row serves them.
  const PositionRow diagonal_row{
      positions_between_blocks(k, span.span - k, {{span.span / 2 - span.lap_reach, span.span / 2 + span.lap_reach}}),
      20.0};
  for (const auto& [diagonal, counter] : rack_shelf_diagonal_lines(supports)) {
    KOLVO_TRY(part, cut_shelf_slots(std::move(part), layout, diagonal_row, diagonal));
    KOLVO_TRY(part, cut_shelf_slots(std::move(part), layout, diagonal_row, counter));
  }
  if (!vent) return part;
  const double x0 = lines.front() + layout.mortise_w / 2 + layout.cut_web;
  // Clamped so that a top too narrow for a vent gives a field of zero width, which cut_shelf_vent
  // leaves uncut.
  const double x1 = std::max(x0, lines.back() - layout.mortise_w / 2 - layout.cut_web);
  KOLVO_TRY(Rect field, checked_rect(x0, vent->border, x1, std::max(layout.length, vent->border) - vent->border));
  KOLVO_TRY(std::vector<Rect> keep_outs, top_vent_keep_outs(supports));
  return cut_shelf_vent(*vent, layout.face.tool, std::move(part), field, keep_outs);
}

}  // namespace kolvo::product
