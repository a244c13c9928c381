/*
 * Lists the joints of a full-depth shelf from its layout and supports. rack_shelf_mates works out
 * the section, the layout and the supports in turn, each from the one before, and
 * rack_shelf_layout_mates goes through top, rails, straps, cross bars and braces in that order.
 * Most mates pass through shelf_mate, which binds copies and sides, and Push, which appends them
 * or stops at the first failure. Side and support copies are numbered by the rail loop, and the
 * strap and bar loops must use the same numbers. Positions on the rear face are mirrored from the
 * front.
 */
#include "product/builders/mates/rack_shelf_mates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_shelf_faces.h"
#include "product/builders/kinds/rack_shelf_rails.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

// Built, then bound to its copies and the slot's side (checked again).
Result<TabSlotMate> shelf_mate(MateKind kind, std::string_view tab, const MateSegment& edge, std::string_view slot,
                               const MateSegment& line, double clearance, double depth, std::int32_t tab_copy,
                               std::int32_t slot_copy, std::uint8_t slot_side = 0, std::uint8_t tab_side = 0) {
  KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(kind, tab, edge, slot, line, clearance, depth));
  KOLVO_TRY(mate, with_copies(mate, tab_copy, slot_copy));
  mate.marker = slot_side;
  mate.flags[0] = tab_side;
  return mate;
}

// Lets a mate be built and appended in one expression, with a failed build returned and nothing
// appended. It holds a reference, so the list must outlive it.
struct Push {
  Mates& mates;
  Result<void> operator()(Result<TabSlotMate> mate) const {
    if (!mate) return fail(std::move(mate).error());
    mates.push_back(std::move(mate).value());
    return {};
  }
};

}  // namespace

Result<Mates> rack_shelf_layout_mates(const RackShelfLayout& l, const RackShelfSupports& s) {
  const double t = l.t;
  const double fit = l.joint_allowance;
  const double play = l.clearance;
  const double board = l.mortise_w;
  const double length = l.length;
  const double panel_w = rack::standard(l.face.ten_inch).panel_w;
  Mates mates;
  const Push push{mates};

  KOLVO_TRY(Segment top_line, top_slot_line(l));
  KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "top", {{{l.over_l, 0}, {l.over_l + l.inner_w, 0}}}, "front",
                                   top_line, fit, board, kAnyCopy, kAnyCopy)));

  KOLVO_TRY(std::vector<double> fx, rack_shelf_rail_positions(l));
  KOLVO_TRY(std::vector<double> hooks, rail_hook_positions(l));
  const std::size_t rails = fx.size();
  // How far a rail slides to catch: 6.25 for play 0.5, and 6 when play is zero or negative.
  const double drop = std::max(play, 0.0) / 2 + 6;
  for (std::size_t i = 0; i < rails; ++i) {
    // The first and last rails are side copies 0 and 1, and those between are supports counted
    // from 0. Four rails give side 0, support 0, support 1, side 1.
    const bool side = i == 0 || i + 1 == rails;
    const std::string rail = side ? "side" : "support";
    const std::int32_t copy = static_cast<std::int32_t>(side ? (i == 0 ? 0 : 1) : i - 1);
    KOLVO_TRY(Segment on_top, rack_shelf_rail_line(l, static_cast<std::uint32_t>(i)));
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, rail, {{{0, l.rail_h}, {length, l.rail_h}}}, "top", on_top,
                                     fit, board, copy, kAnyCopy, 2)));
    const MateSegment front{{{fx[i], l.rail_y0}, {fx[i], l.rail_y0 + l.rail_h}}};
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, rail, {{{0, 0}, {0, l.rail_h}}}, "front", front, fit, board,
                                     copy, kAnyCopy, 2)));
    if (hooks.empty()) return fail("a rail has a hook");
    // The rear face is laid out mirrored, so x is measured from the other edge: panel_w 480 and fx
    // 30 give 450.
    const MateSegment rear{{{panel_w - fx[i], l.rail_y0}, {panel_w - fx[i], l.rail_y0 + l.rail_h}}};
    KOLVO_TRY_STATUS(rear_hook_opening(l, rear, hooks.front()));  // the hook the rear face cuts must hold
    KOLVO_TRY(TabSlotMate hooked, shelf_mate(MateKind::TwistLock, rail, {{{length, 0}, {length, l.rail_h}}}, "rear",
                                             rear, std::max(play, 0.0), play + t, copy, kAnyCopy, 1));
    // The slide is the line's unit direction times minus drop. The line runs upward, so the rail
    // moves straight down by drop. The division by n needs a rail height other than zero.
    const double dx = rear[1].x - rear[0].x;
    const double dy = rear[1].y - rear[0].y;
    const double n = std::hypot(dx, dy);
    hooked.further = {0, 0, -drop * dx / n, -drop * dy / n, 0, 0};
    // The slide was added after shelf_mate had finished, hence another check.
    KOLVO_TRY_STATUS(push(check_tab_slot_mate(std::move(hooked))));
  }

  KOLVO_TRY(Segment strap_line, rack_shelf_strap_line(l));
  for (std::uint32_t k = 0; k < 2; ++k) {
    const std::int32_t copy = static_cast<std::int32_t>(k);
    // Strap 0 has its front tab at 0 and its rear tab at length; strap 1 is the other way round.
    const double a = k == 0 ? 0 : length;
    KOLVO_TRY(Segment front, strap_slot_line(l, k, false));
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "strap", {{{0, a}, {40, a}}}, "front", front, fit, board,
                                     copy, kAnyCopy)));
    // The rear line mirrors the front one, so the strap's side meeting the
    // front line's start meets the rear's too: the edge runs 0 to 40 along the
    // line as given, turned with it when the line is turned to run upward.
    KOLVO_TRY(Segment q, strap_slot_line(l, k, true));
    // Line and edge are turned together, so q[0] meets the strap's 0 and q[1] its 40 either way. A
    // level line counts as upward and stays as given.
    const bool upward = q[1].y >= q[0].y;
    const MateSegment rear = upward ? MateSegment{q[0], q[1]} : MateSegment{q[1], q[0]};
    const double other = k == 0 ? length : 0;
    const MateSegment edge = upward ? MateSegment{{{0, other}, {40, other}}} : MateSegment{{{40, other}, {0, other}}};
    // The extra depth, play / 2 + 6, equals the rails' drop whenever play is not negative.
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "strap", edge, "rear", rear, fit, board + play / 2 + 6, copy,
                                     kAnyCopy)));
    // Strap 1 is turned end for end against strap 0, so its line is reversed while the side's edge
    // keeps running from 0 to length.
    const MateSegment under = k == 0 ? MateSegment{strap_line[0], strap_line[1]}
                                     : MateSegment{strap_line[1], strap_line[0]};
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "side", {{{0, 0}, {length, 0}}}, "strap", under, fit, board,
                                     copy, copy, 2)));
  }

  const std::vector<double>& p = s.lines;
  // A bar spans between the inner faces of the two side rails: lines at 10 and 460 with t 3 give
  // 447. The list of lines must not be empty.
  const double bar_l = p.back() - p.front() - t;
  // The middle term is at most a last-digit nudge, so the lap is in effect t + fit: 3 and 0.1 give
  // 3.1.
  const double bar_lap = t + t * 6.123233995736766e-17 + fit;
  for (std::uint32_t b = 0; b < 4; ++b) {
    const std::int32_t copy = static_cast<std::int32_t>(b);
    const double y = rack_shelf_bar_y(s, b);
    const MateSegment through{{{y, 0}, {y, l.rail_h}}};
    // Both ends of a bar use the same line because y is measured along the side rail; the slot
    // copy, 0 or 1, tells the two sides apart.
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "bar", {{{0, 0}, {0, l.rail_h}}}, "side", through, fit, board,
                                     copy, 0, 2)));
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "bar", {{{bar_l, 0}, {bar_l, l.rail_h}}}, "side", through, fit,
                                     board, copy, 1, 2, 1)));
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "bar", {{{0, l.rail_h}, {bar_l, l.rail_h}}}, "top",
                                     {{{p.front() + t / 2, y}, {p.back() - t / 2, y}}}, fit, board, copy, kAnyCopy,
                                     1)));
    // Only the lines between the outer two are supports, so two lines give no laps. sup - 1
    // matches the support copy given in the rail loop.
    for (std::size_t sup = 1; sup + 1 < p.size(); ++sup) {
      KOLVO_TRY(Segment top_lap, place_stretch_on_edge(Segment{{{0, l.rail_h}, {length, l.rail_h}}}, y, bar_lap));
      // The bar's zero lies half a thickness inside the first line. With lines at 10, 235 and 460
      // and t 3 the notch is centred at 223.5, the middle of a 447 bar. It is cut in the bar's
      // lower edge and the support's upper one, so the two interlock.
      KOLVO_TRY(Segment bar_notch,
                place_stretch_on_edge(Segment{{{0, 0}, {bar_l, 0}}}, p[sup] - p.front() - t / 2, bar_lap));
      KOLVO_TRY_STATUS(push(shelf_mate(MateKind::HalfLap, "support", top_lap, "bar", bar_notch, fit, t,
                                       static_cast<std::int32_t>(sup - 1), copy)));
    }
  }

  const DiagonalSpan span = rack_shelf_diagonal_span(s);
  // The angle at which the braces cross: equal sin and cos give a right angle, 0.6 and 0.8 about
  // 106 degrees.
  const double phi = std::acos(s.sin * s.sin - s.cos * s.cos);
  // A slanted crossing needs a wider notch. With t 3 and fit 0.1, a right angle needs 3.1, while
  // sin 0.6 and cos 0.8 need 3.125 + 0.875 + 0.1 = 4.1. Neither sin nor cos may be zero, as
  // sin(phi) would then vanish.
  const double brace_lap = t / std::sin(phi) + t * std::abs(std::cos(phi)) / std::sin(phi) + fit;
  const MateSegment top_edge{{{0, l.rail_h}, {span.span, l.rail_h}}};
  std::int32_t k = 0;
  for (const auto& [diagonal, counter] : rack_shelf_diagonal_lines(s)) {
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "diagonal", top_edge, "top", diagonal, fit, board, k,
                                     kAnyCopy, 1)));
    KOLVO_TRY_STATUS(push(shelf_mate(MateKind::TabSlot, "counter", top_edge, "top", counter, fit, board, k, kAnyCopy,
                                     1)));
    // Both notches sit at mid-span, the counter's in its top edge and the diagonal's in its bottom
    // edge, so one drops over the other.
    KOLVO_TRY(Segment over, place_stretch_on_edge(top_edge, span.span / 2, brace_lap));
    KOLVO_TRY(Segment under, place_stretch_on_edge(Segment{{{0, 0}, {span.span, 0}}}, span.span / 2, brace_lap));
    KOLVO_TRY(TabSlotMate cross, shelf_mate(MateKind::HalfLap, "counter", over, "diagonal", under, fit, t, k, k));
    // The angle is set on the finished mate, so it has to go in before the check below.
    cross.angle = phi;
    KOLVO_TRY_STATUS(push(check_tab_slot_mate(std::move(cross))));
    ++k;
  }
  return mates;
}

MateAnswer rack_shelf_mates(definition::EvalScope& scope) {
  for (const auto& [name, part] : scope.definition().parts) {
    if (!part.rack_shelf) continue;
    Result<definition::SpecTable> section = rack_shelf_section(scope.definition(), name);
    // Each step needs the value of the one before, so the first failure is returned at once as a
    // failed answer, distinct from the declined one given when no part has the section.
    if (!section) return MateAnswer::failed(std::move(section).error());
    Result<RackShelfLayout> layout = rack_shelf_layout(scope, *section);
    if (!layout) return MateAnswer::failed(std::move(layout).error());
    Result<RackShelfSupports> supports = rack_shelf_supports(*layout);
    if (!supports) return MateAnswer::failed(std::move(supports).error());
    return MateAnswer::from(rack_shelf_layout_mates(*layout, *supports));
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
