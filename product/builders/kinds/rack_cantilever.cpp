/*
 * Draws the sides, deck and back of a cantilever shelf from a resolved CantileverLayout, and cuts
 * the hook slots and openings. Mating parts fit because both take their positions from one
 * function: side and deck share depth_tab_positions, deck and back share front_tab_positions, side
 * and back share cantilever_rear_hook_positions. Change a position there, not in one part.
 * Outlines are finished first, from the highest edge index to the lowest, because added points
 * shift the edges after them; only then is the PartGeometry made and slotted.
 */
#include "product/builders/kinds/rack_cantilever.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "base/numeric.h"
#include "mark/mark_readers.h"
#include "mark/shapes.h"
#include "product/builders/elements/vent_grille.h"
#include "product/builders/joinery/finger_joint.h"
#include "product/builders/joinery/twist_lock/grow.h"
#include "product/builders/kinds/rack_panel_layout.h"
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

// The most hooks or tabs a row takes: far beyond any real shelf.
constexpr double kMaxRow = 1000.0;

// floor(v + 0.5), a value that is not a number counting as 0.
double rounded(double v) { return std::isnan(v) ? 0.0 : std::floor(v + 0.5); }

// The cap comes before the cast, so a huge size cannot ask for a huge row.
std::int32_t row_count(double n) { return saturating_cast<std::int32_t>(std::min(n, kMaxRow)); }

// Places as many positions as fit at a pitch of 30 or more: 15 to 67 gives floor(52 / 30) + 1 = 2.
// When b lies below a the count is still 1, so a position is asked for even without room;
// cantilever_front_room and cantilever_rear_room compare the same ends and tell the difference.
Result<std::vector<double>> spread(double a, double b) {
  const double n = std::max(1.0, std::floor((b - a) / 30) + 1);
  return definition::linspace(a, b, row_count(n));
}

// std::min would hand back a NaN in first place; here b stands in for it.
double smaller_or(double a, double b) { return std::isnan(a) ? b : std::min(a, b); }

double tab_depth(const CantileverLayout& l) { return l.cut.material_thickness - l.cut.tab_recess; }

Result<Polygon> polygon(std::vector<Point> points) {
  auto made = Polygon::create(std::move(points));
  if (!made) return fail(made.error().to_error());
  return std::move(made).value();
}

// The two side's lock rows: grown largest first so the edge keeps its index.
Result<Polygon> grow_locks(Polygon outline, std::size_t edge, std::vector<double> positions,
                           const HookProfile& profile) {
  for (double p : sort_positions_descending(std::move(positions))) {
    KOLVO_TRY(outline, grow_twist_lock(outline, edge, p, true, profile));
  }
  return outline;
}

// A notched face's deck: its front edge's middle (edge 1, the opening's
// floor) finger-jointed into the face, its sides and rear tabbed.
Result<Polygon> notched_deck_outline(const CantileverLayout& l, const PositionRow& depth, const PositionRow& width) {
  const double d = tab_depth(l);
  KOLVO_TRY(Rect opening, cantilever_face_opening(l));
  // The opening is in face coordinates; taking off deck_x makes it the deck's own.
  const double o0 = opening.min_x - l.deck_x;
  const double o1 = opening.max_x - l.deck_x;
  KOLVO_TRY(Polygon outline, polygon({{0, 0}, {o0, 0}, {o1, 0}, {l.deck_w, 0}, {l.deck_w, l.deck_d}, {0, l.deck_d}}));
  // Edges 5, 4 and 3 are the left side, the rear and the right side, and the joint on edge 1 comes
  // last, so no step shifts an edge still to be worked. The flag is true for edges 5 and 4, which
  // run toward smaller coordinates, and false for edge 3.
  KOLVO_TRY(outline, build_tab_row(depth, outline, 5, true, d));
  if (l.back_units != 0) {
    KOLVO_TRY(outline, build_tab_row(width, outline, 4, true, d));
  }
  KOLVO_TRY(outline, build_tab_row(depth, outline, 3, false, d));
  KOLVO_TRY(std::int32_t fingers, opening_finger_count(l));
  // The even fingers stand, both ends included, between the face floor's odd
  // ones (the floor's ends meet the notch's walls and stay plain).
  return cut_finger_joint(outline, 1, true, l.cut, fingers, d);
}

// A plain deck: tabbed into the sides, the back and through the face.
Result<Polygon> plain_deck_outline(const CantileverLayout& l, const PositionRow& depth, const PositionRow& width) {
  const double d = tab_depth(l);
  auto rect = Polygon::rect(0, 0, l.deck_w, l.deck_d);
  if (!rect) return fail(rect.error().to_error());
  // The same descending order as for the notched deck, on a four-edged outline whose front is edge
  // 0.
  KOLVO_TRY(Polygon outline, build_tab_row(depth, *rect, 3, true, d));
  if (l.back_units != 0) {
    KOLVO_TRY(outline, build_tab_row(width, outline, 2, true, d));
  }
  KOLVO_TRY(outline, build_tab_row(depth, outline, 1, false, d));
  return build_tab_row(width, outline, 0, false, d);
}

}  // namespace

std::vector<double> sort_positions_descending(std::vector<double> positions) {
  // A plain > is no strict weak ordering once a NaN is present, and std::stable_sort requires one;
  // the total order also ranks NaN and signed zeros.
  std::stable_sort(positions.begin(), positions.end(),
                   [](double a, double b) { return std::strong_order(a, b) > 0; });
  return positions;
}

Result<std::vector<double>> cantilever_hook_positions(const CantileverLayout& l) {
  KOLVO_TRY_STATUS(cantilever_hook_profile(l));
  const double a = cantilever_hook_reach(l) + 7 + l.cut_web;
  // The lower end stays above the deck's slot and its drop. With face_h 88, web 3, slot_w 4,
  // deck_y 9, drop 4, slack 0 and corner radius 1, a is 5 + 7 + 3 = 15 and b is min(80, 88 - 18 -
  // 3) = 67. cantilever_front_room repeats both ends and must change with them.
  const double b = smaller_or(l.face_h - 8, l.face_h - (l.cut_web + (l.slot_w / 2 + l.deck_y + l.drop)) -
                                                (l.slack / 2 + 3));
  return spread(a, b);
}

Result<std::vector<double>> cantilever_rear_hook_positions(const CantileverLayout& l) {
  KOLVO_TRY_STATUS(cantilever_hook_profile(l));
  const double a = l.cut_web + (l.drop + (l.deck_y + l.slot_w / 2)) + 7 + cantilever_hook_reach(l);
  const double b = std::min(l.side_h - 8, l.back_h - l.cut_web - (l.slack / 2 + 3));
  return spread(a, b);
}

Result<FootSlot> cantilever_hook_foot(const CantileverLayout& l, const Segment& line, double distance) {
  const Point d = line[1] - line[0];
  const double length = std::hypot(d.x, d.y);
  // The line needs two distinct points, since its length is a divisor. On a line from (5, 0) to
  // (5, 44), distance 30 gives the centre (5, 30).
  const Point u = d * (1.0 / length);
  const Point c = line[0] + u * distance;
  KOLVO_TRY(HookProfile profile, cantilever_hook_profile(l));
  return t_slide_foot_slot(c, u, true, profile, l.slack, l.t);
}

Result<Polygon> hook_slot(const CantileverLayout& l, const Segment& line, double distance) {
  KOLVO_TRY(FootSlot slot, cantilever_hook_foot(l, line, distance));
  return std::move(slot.outline);
}

Result<PartGeometry> cut_hook_slots(const CantileverLayout& l, PartGeometry part, const Segment& line,
                                    const std::vector<double>& positions) {
  for (double s : positions) {
    KOLVO_TRY(Polygon slot, hook_slot(l, line, s));
    part = add_polygons(std::move(part), {std::move(slot)}, "", 0, 1);
  }
  return part;
}

Result<PartGeometry> cut_opening(double tool, PartGeometry part, const Rect& rect) {
  const double w = rect.max_x - rect.min_x;
  const double h = rect.max_y - rect.min_y;
  // Tool 3 gives 4 and tool 10 gives 5.05, just over the cutter's radius; an opening only 6 high
  // holds either to 3.
  const double radius = std::min(std::min(w, h) / 2, std::max(tool / 2 + 0.05, 4.0));
  KOLVO_TRY(Polygon shape, mark::rounded_box_shape(rect.min_x, rect.min_y, w, h, radius));
  return add_polygons(std::move(part), {std::move(shape)}, "opening", 0, 0);
}

Result<std::int32_t> opening_finger_count(const CantileverLayout& l) {
  KOLVO_TRY(Rect opening, cantilever_face_opening(l));
  const double n = std::max(3.0, rounded((opening.max_x - opening.min_x) / 40));
  // Setting the lowest bit lifts an even count by one: a width of 160 gives 4, then 5. The notched
  // deck needs an odd count to have a standing finger at both ends.
  return row_count(n) | 1;
}

Result<PositionRow> front_tab_positions(double w) {
  // A width of 420 gives 4 tabs at 30, 150, 270 and 390; 100 rounds to 0 and is raised to 2, at 30
  // and 70.
  const double n = std::max(2.0, rounded((w - 60) / 90));
  KOLVO_TRY(std::vector<double> positions, definition::linspace(30, w - 30, row_count(n)));
  return PositionRow{std::move(positions), 20.0};
}

Result<PositionRow> depth_tab_positions(double d) {
  // A depth of 200 gives round(1.56) = 2 tabs, at 30 and 170.
  const double n = std::max(1.0, rounded((d - 60) / 90));
  KOLVO_TRY(std::vector<double> positions, definition::linspace(30, d - 30, row_count(n)));
  return PositionRow{std::move(positions), 20.0};
}

Result<PartGeometry> cantilever_side(const CantileverLayout& l, std::string name) {
  // Edge 3 runs down the front from the top and edge 1 up the rear from the bottom, which are the
  // directions the two hook position lists are measured in. Reordering these points would put the
  // hooks in the wrong places. Edge 3 is grown first so that edge 1 keeps its index.
  KOLVO_TRY(Polygon outline, polygon({{0, 0}, {l.deck_d, 0}, {l.deck_d, l.side_h}, {0, l.face_h}}));
  KOLVO_TRY(HookProfile profile, cantilever_hook_profile(l));
  KOLVO_TRY(std::vector<double> front, cantilever_hook_positions(l));
  KOLVO_TRY(outline, grow_locks(std::move(outline), 3, std::move(front), profile));
  if (l.back_units != 0) {
    KOLVO_TRY(std::vector<double> rear, cantilever_rear_hook_positions(l));
    KOLVO_TRY(outline, grow_locks(std::move(outline), 1, std::move(rear), profile));
  }
  PartGeometry part(std::move(name), std::move(outline), l.t);
  KOLVO_TRY(PositionRow depth, depth_tab_positions(l.deck_d));
  return cut_slots_along_line(std::move(part), depth, Segment{Point{0, l.deck_y}, Point{l.deck_d, l.deck_y}},
                              l.joint_fit, l.slot_w);
}

Result<PartGeometry> cantilever_deck(definition::EvalScope& scope, const CantileverLayout& l, const definition::SpecTable& section,
                                     std::string name, double cutter_radius) {
  KOLVO_TRY(PositionRow depth, depth_tab_positions(l.deck_d));
  KOLVO_TRY(PositionRow width, front_tab_positions(l.deck_w));
  KOLVO_TRY(Polygon outline, l.notch ? notched_deck_outline(l, depth, width) : plain_deck_outline(l, depth, width));
  PartGeometry part(std::move(name), std::move(outline), l.t);
  KOLVO_TRY(bool vent, mark::spec_table_flag(scope, section, "vent"));
  if (!vent) return part;
  // A MAKER_MARK that fails to resolve counts as off and does not fail the deck; only the exact
  // text "yes" keeps the strip free of vents.
  Result<definition::ExprValue> mark = scope.resolve("MAKER_MARK");
  const bool mark_on = mark && mark->is_text() && mark->as_text() == "yes";
  KOLVO_TRY(Rect strip, cantilever_brand_strip(l));
  std::vector<Rect> keep_outs;
  if (mark_on && strip.max_x - strip.min_x > 0 && strip.max_y - strip.min_y > 0) keep_outs.push_back(strip);
  KOLVO_TRY(double border, definition::spec_table_require_number(scope, section, "border"));
  KOLVO_TRY(RackVentSpec spec, read_vent_spec(scope, section, ""));
  return cut_deck_vent(l, std::move(part), spec, border, keep_outs, cutter_radius);
}

Result<PartGeometry> cut_deck_vent(const CantileverLayout& l, PartGeometry part, const RackVentSpec& spec,
                                   double border, const std::vector<Rect>& keep_outs, double cutter_radius) {
  // A border of 20 on a deck 40 deep leaves nothing to vent, so the part returns unchanged; past
  // this test the field has a positive size.
  if (2 * border >= std::min(l.deck_w, l.deck_d)) return part;
  KOLVO_TRY(Rect field, checked_rect(border, border, l.deck_w - border, l.deck_d - border));
  KOLVO_TRY(std::vector<Polygon> cells, rack_vent_cells(spec, field, l.face.tool, keep_outs));
  return add_vent_grille(std::move(part), std::move(cells), spec.web, cutter_radius);
}

Result<PartGeometry> cantilever_back(const CantileverLayout& l, std::string name, bool back_opening) {
  auto rect = Polygon::rect(0, 0, l.outer_w, l.back_h);
  if (!rect) return fail(rect.error().to_error());
  PartGeometry part(std::move(name), std::move(rect).value(), l.t);
  // The deck's rear tabs: slots reaching `drop` below them, for the back
  // drops onto the shelf.
  const double inset = l.t + l.cut_web + l.slack;
  KOLVO_TRY(PositionRow width, front_tab_positions(l.deck_w));
  KOLVO_TRY(part, cut_slots_along_edge(std::move(part), width,
                                       Segment{Point{l.outer_w - inset, l.deck_y}, Point{inset, l.deck_y}},
                                       l.joint_fit, l.slot_w, l.drop));
  KOLVO_TRY(std::vector<double> hooks, cantilever_rear_hook_positions(l));
  // The centre plane of a side, half a thickness outside the deck's end: 5 in the same example.
  // Each line starts at y 0, as the side's rear edge does, so equal distances meet.
  const double mid = l.t / 2 + l.cut_web + l.slack;
  for (double x : {l.outer_w - mid, mid}) {
    KOLVO_TRY(part, cut_hook_slots(l, std::move(part), Segment{Point{x, 0}, Point{x, l.side_h}}, hooks));
  }
  if (!back_opening) return part;
  // Clears half a thickness, half the slack and a web from the side's centre plane, so the
  // example's opening runs from x 10 to 404.
  const double side = l.cut_web + safe_midpoint(l.t, l.slack);
  KOLVO_TRY(Rect opening, checked_rect(side + mid, l.cut_web + (l.deck_y + l.slot_w / 2), (l.outer_w - mid) - side,
                                       l.back_h - l.cut_web));
  return cut_opening(l.face.tool, std::move(part), opening);
}

}  // namespace kolvo::product
