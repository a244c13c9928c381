/*
 * Turns a shelf section's numbers into a RackShelfLayout and works out from it where rails, cross
 * bars, braces, laps and tabs sit. rack_shelf_layout comes first; rack_shelf_supports then copies
 * the layout, adds the rail lines and the brace angle, and feeds the bar, brace and tab row
 * functions. Both rows that avoid laps go through positions_between_blocks, so their gaps are
 * filled by one rule. rack_shelf_value answers by name from the same functions, which keeps its
 * checks in step with the geometry.
 */
#include "product/builders/kinds/rack_shelf_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/kind_records/linspace.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using definition::ExprValue;
using geometry::Rect;

namespace {

// The most positions one gap of a row takes: far beyond any real shelf, it
// keeps an absurd spacing from asking for billions of tabs.
constexpr double kMaxGapPositions = 1000.0;

// Half the width of a lap taking a t-thick part.
double lap_half(const RackShelfLayout& layout) { return (layout.t + layout.joint_allowance) / 2; }

// Tabs are 20 mm wide, so centres 10 mm in from the ends keep them inside the gap, and a gap under
// 20 gets none. A gap of 200 leaves g = 180, giving floor(1.5 + 0.5) + 1 = 3 centres, at 10, 100
// and 190 from p. A NaN length also fails the test and adds nothing.
void fill_gap(double p, double q, std::vector<double>& out) {
  if (!(q - p >= 20)) return;
  const double g = q - p - 20;
  const double count = g <= 0 ? 1.0 : std::max(1.0, std::floor(g / 120 + 0.5) + 1);
  auto positions = definition::linspace(p + 10, q - 10, saturating_cast<std::int32_t>(std::min(count, kMaxGapPositions)));
  if (positions) out.insert(out.end(), positions->begin(), positions->end());
}

// Laps in order along a line: each starts at or after the one before ends
// (the first at or after `first`) and the last ends by `last`.
bool laps_in_order(const std::vector<double>& centres, double half, double first, double last) {
  double end = first;
  for (double c : centres) {
    // The negated comparison makes a NaN centre count as out of order.
    if (!(c - half >= end)) return false;
    end = c + half;
  }
  return end <= last;
}

Result<bool> uncrowded(const RackShelfLayout& layout) {
  KOLVO_TRY(RackShelfSupports s, rack_shelf_supports(layout));
  // Tested before the span is taken, because rack_shelf_diagonal_span divides by sin φ, which goes
  // to 0 as the braces flatten.
  if (!(s.rise > 0)) return false;
  const DiagonalSpan x = rack_shelf_diagonal_span(s);
  const double t = layout.t;
  if (!(x.span > 2 * t + x.lap_width)) return false;
  const double z = x.lap_reach;
  // The same blocks and ends as the row rack_shelf_diagonal builds, so an empty result here means
  // a brace without tabs.
  if (positions_between_blocks(s.keep_out, x.span - s.keep_out, {{x.span / 2 - z, x.span / 2 + z}}).empty()) {
    return false;
  }
  if (shelf_positions_clear_of_supports(s).positions.empty()) return false;
  if (shelf_positions_clear_of_bars(s).positions.empty()) return false;
  const double half = lap_half(layout);
  std::vector<double> support_laps;
  // Centres are measured as on the cross bar, from the left side rail's inner face. A bar is one t
  // shorter than the distance between the outer lines, so the limit of 2 * t below leaves t of
  // solid bar at its right end, as `first` does at its left.
  for (std::uint32_t i = 1; i <= layout.supports; ++i) support_laps.push_back(s.lines[i] - s.lines[0] - t / 2);
  if (!laps_in_order(support_laps, half, t, (s.lines.back() - s.lines[0]) - 2 * t)) return false;
  std::vector<double> bar_laps;
  for (std::uint32_t k = 0; k < 4; ++k) bar_laps.push_back(rack_shelf_bar_y(s, k));
  return laps_in_order(bar_laps, half, t, layout.length - t);
}

}  // namespace

Result<definition::SpecTable> rack_shelf_section(const definition::Definition& definition, std::string_view part) {
  return part_kind_section(definition, part, "rack_shelf", std::string(part) + " is not part of a rack shelf");
}

Result<RackShelfLayout> rack_shelf_layout(definition::EvalScope& scope, const definition::SpecTable& section) {
  const definition::TomlValue* face = section.arg("face");
  if (face == nullptr || !face->is_string()) return fail("a shelf part names its face");
  RackShelfLayout layout;
  KOLVO_TRY(layout.face, rack_panel_layout(scope, face->as_string()));
  layout.cut = scope.cut_params();
  layout.t = layout.cut.material_thickness;
  layout.joint_allowance = definition::effective_joint_fit(layout.cut);
  layout.clearance = slide_allowance(layout.cut);
  KOLVO_TRY(double over_r, definition::spec_table_require_number(scope, section, "over_r"));
  KOLVO_TRY(layout.over_l, definition::spec_table_require_number(scope, section, "over_l"));
  KOLVO_TRY(Rect opening, rack_shelf_opening(layout));
  KOLVO_TRY(layout.length, definition::spec_table_require_number(scope, section, "spacing"));
  KOLVO_TRY(double supports, definition::spec_table_require_number(scope, section, "supports"));
  // The count's upper limit of 1000 keeps supports + 2 within the signed cast in
  // rack_shelf_rail_positions.
  KOLVO_TRY(layout.supports, definition::whole_count(supports));
  layout.mortise_w = definition::mortise_width(layout.cut, layout.face.tool);
  layout.cut_web = layout.face.cut_web;
  layout.inner_w = (opening.max_x - opening.min_x) - 2;
  layout.top_w = over_r + layout.over_l + layout.inner_w;
  const double h = opening.max_y;
  // The slot rows sit a cut web in from the face's top and bottom edges, and the rail fills the
  // height between the t-thick top and strap centred on them. With h = 88, cut_web 4, mortise_w 6
  // and t 5: top_y = 81, strap_y = 7, rail_y0 = 9.5 and rail_h = 78.5 - 9.5 = 69.
  layout.top_y = h - layout.cut_web - layout.mortise_w / 2;
  layout.strap_y = layout.cut_web + layout.mortise_w / 2;
  layout.rail_y0 = layout.strap_y + layout.t / 2;
  layout.rail_h = (layout.top_y - layout.t / 2) - layout.rail_y0;
  return layout;
}

Result<Rect> rack_shelf_opening(const RackShelfLayout& layout) {
  const rack::Standard& standard = rack::standard(layout.face.ten_inch);
  return checked_rect(standard.ear_w(), 0.0, standard.face_right(), rack::panel_h(layout.face.units));
}

Result<std::vector<double>> rack_shelf_rail_positions(const RackShelfLayout& layout) {
  KOLVO_TRY(Rect opening, rack_shelf_opening(layout));
  // The outer rails' slots keep a cut web from the sides of the inner width, which starts 1 mm
  // inside the opening; the supports spread evenly between them.
  const double inset = 1 + layout.cut_web + layout.mortise_w / 2;
  return definition::linspace(opening.min_x + inset, opening.max_x - inset, static_cast<std::int32_t>(layout.supports + 2));
}

Result<Segment> rack_shelf_rail_line(const RackShelfLayout& layout, std::uint32_t i) {
  KOLVO_TRY(std::vector<double> positions, rack_shelf_rail_positions(layout));
  if (i >= positions.size()) return fail("no rail " + std::to_string(i) + " on this shelf");
  // The ear and the 1 mm cancel against the inset, so rail 0 lands at over_l + cut_web + mortise_w
  // / 2.
  const double x = layout.over_l + positions[i] - (rack::standard(layout.face.ten_inch).ear_w() + 1);
  return Segment{geometry::Point{x, 0.0}, geometry::Point{x, layout.length}};
}

Result<RackShelfSupports> rack_shelf_supports(const RackShelfLayout& layout) {
  RackShelfSupports s;
  s.layout = layout;
  for (std::uint32_t i = 0; i < layout.supports + 2; ++i) {
    KOLVO_TRY(Segment line, rack_shelf_rail_line(layout, i));
    s.lines.push_back(line[0].x);
  }
  const double t = layout.t;
  const double length = layout.length;
  // The two side rails are there even with no supports, so lines[1] exists.
  s.bay = s.lines[1] - s.lines[0];
  // The first limit keeps the outer bars' centres 2.5 t from the shelf's ends, the second keeps
  // the two middle bars 2 t apart, and the bay keeps a brace at 45 degrees or flatter. A shallow
  // shelf can make the rise zero or negative, which `uncrowded` reports as false.
  s.rise = std::min({2 * length / 3 - 5 * t, length / 3 - 2 * t, s.bay});
  const double h = std::hypot(s.bay, s.rise);
  s.cos = s.bay / h;
  s.sin = s.rise / h;
  // A brace's end corner lies t / 2 off its centre line and must stay 1 mm clear of the rail's
  // face and of the bar's face; the larger of the two distances satisfies both. At 45 degrees with
  // t = 6 both give (4 + 3 * 0.707) / 0.707, about 8.66.
  s.end_allowance = std::max((t / 2 + 1 + (t / 2) * s.sin) / s.cos, (t / 2 + 1 + (t / 2) * s.cos) / s.sin);
  s.keep_out = layout.mortise_w + layout.cut_web;
  return s;
}

// Sweeps from a to b, filling the stretch before each block and then moving past it. From 0 to 300
// with a block from 100 to 200 the centres are 10, 90, 210 and 290.
std::vector<double> positions_between_blocks(double a, double b, std::vector<std::pair<double, double>> blocks) {
  std::stable_sort(blocks.begin(), blocks.end(), [](const auto& x, const auto& y) {
    // strong_order ranks NaN too, so the sort's ordering requirement holds for odd input.
    return std::strong_order(x.first, y.first) < 0;
  });
  std::vector<double> out;
  for (const auto& [start, end] : blocks) {
    fill_gap(a, std::min(start, b), out);
    // Taking the larger value stops a block nested in an earlier one from reopening space already
    // blocked.
    a = std::max(a, end);
  }
  fill_gap(a, b, out);
  return out;
}

PositionRow shelf_positions_clear_of_supports(const RackShelfSupports& s) {
  const double t = s.layout.t;
  const double hw = lap_half(s.layout);
  const double k = s.keep_out;
  std::vector<std::pair<double, double>> blocks;
  for (std::uint32_t i = 1; i <= s.layout.supports; ++i) {
    // Shifted by t / 2 from the rail's centre line to its inner face, where the cross bar starts;
    // the cross bar's laps use the same formula.
    const double c = s.lines[i] - s.lines[0] - t / 2;
    blocks.emplace_back(c - hw - k, c + hw + k);
  }
  return {positions_between_blocks(k, (s.lines.back() - s.lines[0]) - t - k, std::move(blocks)), 20.0};
}

double rack_shelf_bar_y(const RackShelfSupports& s, std::uint32_t k) {
  // Bars stand in pairs half a rise either side of one third and two thirds of the depth. With
  // length 600 and rise 150 they are at 125, 275, 325 and 475. k / 2 is a whole-number division
  // that picks the pair.
  return s.rise * (k % 2) + (k / 2 + 1) * s.layout.length / 3 - s.rise / 2;
}

PositionRow shelf_positions_clear_of_bars(const RackShelfSupports& s) {
  const double hw = lap_half(s.layout);
  const double k = s.keep_out;
  std::vector<std::pair<double, double>> blocks;
  for (std::uint32_t bar = 0; bar < 4; ++bar) {
    const double y = rack_shelf_bar_y(s, bar);
    blocks.emplace_back(y - hw - k, y + hw + k);
  }
  return {positions_between_blocks(k, s.layout.length - k, std::move(blocks)), 20.0};
}

DiagonalSpan rack_shelf_diagonal_span(const RackShelfSupports& s) {
  const double t = s.layout.t;
  // The diagonals run along (cos, sin) and (-cos, sin), so their dot product is the cosine of φ.
  const double phi = std::acos(s.sin * s.sin - s.cos * s.cos);
  const double sin_phi = std::sin(phi);
  DiagonalSpan d;
  d.span = std::hypot(s.bay, s.rise) - 2 * s.end_allowance;
  // An oblique crossing needs a wider lap than a square one, since the notch passes through the
  // strip's own thickness as well. At φ = 90 degrees it is t plus the allowance; at 120 degrees
  // with t = 6 it is about 10.39 plus the allowance. The absolute value is needed because the
  // cosine is negative for braces flatter than 45 degrees.
  d.lap_width = s.layout.joint_allowance + t / sin_phi + t * std::abs(std::cos(phi)) / sin_phi;
  d.lap_reach = d.lap_width / 2 + s.layout.cut_web;
  return d;
}

Result<HookProfile> rack_shelf_hook_profile(const RackShelfLayout& layout) {
  return HookProfile::create(14, 6, layout.t + 1, layout.t, 1, layout.cut.corner_radius, 0);
}

Result<ExprValue> rack_shelf_value(const RackShelfLayout& layout, std::string_view member) {
  const double t = layout.t;
  if (member == "top_w") return ExprValue::num(layout.top_w);
  if (member == "length") return ExprValue::num(layout.length);
  if (member == "rail_h") return ExprValue::num(layout.rail_h);
  if (member == "min_tab") return ExprValue::num(5);
  // The highest a face's engraving may reach and stay a cut web clear of the
  // slot row the top's tabs go into.
  if (member == "mark_top") return ExprValue::num(layout.top_y - layout.mortise_w / 2 - layout.cut_web);
  // The widest span of the face's maker's strip that keeps a cut web clear of
  // every rail's slot (the sides' and the supports'), from mark_left to
  // mark_right; both 0 without a strip.
  if (member == "mark_left" || member == "mark_right") {
    if (!layout.face.brand) return ExprValue::num(0);
    KOLVO_TRY(std::vector<double> rails, rack_shelf_rail_positions(layout));
    const double reach = layout.mortise_w / 2 + layout.cut_web;
    double from = layout.face.brand->min_x;
    std::pair<double, double> best{from, from};
    // Walks the rails left to right, `from` being where the current free stretch begins. For a
    // strip from 20 to 100, rails at 30 and 60 and a reach of 5, the stretches are 20 to 25, 35 to
    // 55 and 65 to 100, and the last wins. On a tie the leftmost stays.
    for (double x : rails) {
      if (x - reach > from && x - reach - from > best.second - best.first) best = {from, x - reach};
      from = std::max(from, x + reach);
    }
    const double to = layout.face.brand->max_x;
    if (to - from > best.second - best.first) best = {from, to};
    return ExprValue::num(member == "mark_left" ? best.first : std::min(best.second, to));
  }
  if (member == "rail_gap") {
    KOLVO_TRY(std::vector<double> rails, rack_shelf_rail_positions(layout));
    // The rails are evenly spread, so the first gap stands for the others.
    return ExprValue::num((rails[1] - rails[0]) - layout.mortise_w);
  }
  if (member == "end_tab_room") {
    // A negative allowance counts as 0, so a tight fit does not add room.
    return ExprValue::num(layout.rail_h - 2 * (std::max(layout.joint_allowance, 0.0) + layout.cut_web + 1));
  }
  if (member == "hook_room") {
    // Called only for its failure, so a profile that cannot be made is reported as an error and
    // not as false.
    KOLVO_TRY_STATUS(rack_shelf_hook_profile(layout));
    const double c = (layout.mortise_w - t) / 2;
    const double high = std::min(layout.rail_h - c - layout.cut_web - 13 - layout.clearance - layout.cut.corner_radius,
                                 layout.rail_h - 8);
    const double low = std::max(layout.cut_web + c + layout.clearance + 7, 8.0);
    return ExprValue::boolean(high >= low);
  }
  // Whether the rear face's openings for the rails' hooks fit between the
  // slots above and below them, a cut web clear of each: each opening runs
  // the hook's head, its travel and clearance along the rail.
  if (member == "hooks_fit") {
    KOLVO_TRY(HookProfile profile, rack_shelf_hook_profile(layout));
    // How far each slot row reaches past the rail's edge, because a slot is wider than the t-thick
    // part in it. With mortise_w 6 and t 5 it is 0.5, so a 69 mm rail has 68 mm between slots.
    const double c = (layout.mortise_w - t) / 2;
    const double between_slots = layout.rail_h - 2 * c;
    const double opening = profile.head_width + 1.5 * layout.clearance + profile.round;
    return ExprValue::boolean(between_slots >= opening + 2 * layout.cut_web);
  }
  // The same as rail_h > 2 * t: with t = 6, a 12 mm rail is refused and a 12.5 mm one passes.
  if (member == "deep_enough") return ExprValue::boolean(layout.rail_h - t > layout.rail_h / 2);
  if (member == "bars") return ExprValue::num(4);
  // Each of the supports + 1 bays has one X brace in each of two rows.
  if (member == "crosses") return ExprValue::num(2.0 * (layout.supports + 1.0));
  if (member == "uncrowded") {
    KOLVO_TRY(bool roomy, uncrowded(layout));
    return ExprValue::boolean(roomy);
  }
  return fail("a rack shelf gives no " + std::string(member));
}

}  // namespace kolvo::product
