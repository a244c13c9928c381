/*
 * Builds the mates between a plate and the walls around it, choosing by joint kind and style among
 * a rabbet, tabs at a band height and a notch line. plate_joint_mates filters the joints and
 * dispatches each one. The rabbet and band paths walk the plate's four edges, pairing edge j with
 * wall side j, and the rabbet path then adds the ribs. In the wall's frame, positions along a
 * plate edge are shifted by the wall thickness t, because the plate starts one thickness in from
 * the wall's end.
 */
#include "product/builders/mates/plate_joint_mates.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "geometry/point.h"
#include "part/piece_name.h"
#include "product/builders/elements/captured_bottom.h"
#include "product/builders/joinery/box_wall.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/joinery/wall_face.h"
#include "product/builders/readers/rib_layout.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/plate_values.h"

namespace kolvo::product {

namespace {

using geometry::Point;
using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;
using part::shown_part_name;

// The plate's four edges, as the plate builder lays its rows out.
std::array<TabRow, 4> plate_edges(double length, double width) { return part_tab_rows(length, width, {}, {}, 0); }

// Even edges run along the length and odd ones along the width, matching the order of plate_edges.
double edge_length(std::size_t j, double length, double width) { return j % 2 == 0 ? length : width; }

// The point `along` from the edge's start, `out` along its outward normal.
Point edge_point(const TabRow& edge, double edge_len, double along, double out) {
  // `edge_len` must be the edge's true, non-zero length, or d is not a unit vector and `along` is
  // no longer in millimetres. On edge 0 of a plate 200 long, with the outward normal (0, -1),
  // along 5 and out 1 give (5, -1).
  const Point d{(edge.end.x - edge.start.x) / edge_len, (edge.end.y - edge.start.y) / edge_len};
  return {edge.start.x + along * d.x + out * edge.normal.x, edge.start.y + along * d.y + out * edge.normal.y};
}

// Gives an empty name past the end of the list instead of reading out of range; rabbet_mates
// visits four edges however many sides there are.
std::string side_name(const std::vector<std::string>& sides, std::size_t j) {
  return j < sides.size() ? sides[j] : std::string();
}

// Counts the name over the whole list, not just on the facing side: with sides A, B, A, C, edges 0
// and 2 repeat and edges 1 and 3 do not.
bool repeats(const std::vector<std::string>& sides, std::size_t j) {
  if (j >= sides.size()) return false;
  return std::count(sides.begin(), sides.end(), sides[j]) >= 2;
}

// Edges 0 and 1 meet the first copy of a repeated wall part, 2 and 3 the second.
Result<TabSlotMate> on_side_copy(TabSlotMate mate, std::size_t j) {
  return with_copies(mate, kAnyCopy, static_cast<std::int32_t>(j / 2));
}

Result<Mates> rabbet_mates(definition::EvalScope& scope, std::string_view joint_name, const definition::SpecTable& joint,
                           const std::string& plate) {
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double plate_t, scope.part_thickness(plate));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  KOLVO_TRY(double width, scope.number("walls.inside_width"));
  KOLVO_TRY(auto offsets, rabbet_offsets(scope));
  const auto [tongue, relief] = offsets;
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  const bool copies = joint.arg("copies") != nullptr;
  // The fit is the tongue's reach with its sign turned, so it is negative when the edge goes into
  // the wall: a tongue of 2.9 gives -2.9.
  const double fit = -tongue;  // f − t/2
  const std::array<TabRow, 4> edges = plate_edges(length, width);
  Mates mates;
  for (std::size_t j = 0; j < 4; ++j) {
    const double len = edge_length(j, length, width);
    // The tab line lies `tongue` outside the plate's edge and stops `relief` short of both
    // corners. With len 200, t 6, relief 1.6 and tongue 2.9, it runs from 1.6 to 198.4 along the
    // edge, and the slot from 7.6 to 204.4 along the wall; both are 196.8 long, and a change to
    // one end must be made in both lines.
    const MateSegment tab{edge_point(edges[j], len, relief, tongue), edge_point(edges[j], len, len - relief, tongue)};
    const MateSegment slot{{{t + relief, plate_t}, {t + len - relief, plate_t}}};
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::Butt, plate, tab, side_name(sides, j), slot, fit, plate_t));
    // The mate butts the plate's edge against the wall; what the maker sees
    // is the edge going into the rebate machined along the wall.
    mate.guide_phrase = "the " + shown_part_name(plate) + "'s edge into the rebate along the " +
                        shown_part_name(side_name(sides, j)) + "'s lower inside edge";
    // Copy numbers are set only when the joint has a `copies` key, whatever its value, and the
    // wall part is used on more than one side.
    if (copies && repeats(sides, j)) {
      KOLVO_TRY(mate, on_side_copy(mate, j));
    }
    mates.push_back(std::move(mate));
  }
  KOLVO_TRY(Mates ribs, rib_mates(scope, joint_name, joint, sides, tongue));
  append_mates(mates, std::move(ribs));
  return mates;
}

// Whether any wall part differs from position to position, stopping at the
// first that does.
Result<bool> any_side_wraps(definition::EvalScope& scope, const std::vector<std::string>& sides) {
  for (const std::string& side : sides) {
    KOLVO_TRY(bool wraps, needs_panel_per_position(scope, side));
    if (wraps) return true;
  }
  return false;
}

Result<Mates> band_mates(definition::EvalScope& scope, std::string_view joint_name, const definition::SpecTable& joint,
                         const std::string& plate) {
  const std::string name(joint_name);
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  KOLVO_TRY(double width, scope.number("walls.inside_width"));
  KOLVO_TRY(double band, scope.number(name + ".band"));
  KOLVO_TRY(double slot_depth, scope.number(name + ".slot_thickness"));
  KOLVO_TRY(double fit, scope.number("fit.joint"));
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  // One flag per side. Tab positions are read for the whole list, including sides past the fourth,
  // so a failure there ends the joint before a mate is built.
  std::vector<bool> held(sides.size());
  for (std::size_t k = 0; k < sides.size(); ++k) {
    KOLVO_TRY(std::vector<double> tabs, tab_positions(name, t, scope, static_cast<int>(k)));
    held[k] = !tabs.empty();
  }
  KOLVO_TRY(bool wraps, any_side_wraps(scope, sides));
  const bool copies = joint.arg("copies") != nullptr;
  const std::array<TabRow, 4> edges = plate_edges(length, width);
  Mates mates;
  for (std::size_t j = 0; j < 4 && j < sides.size(); ++j) {
    if (!held[j]) continue;  // the tab positions only decide which edges are held
    const double len = edge_length(j, length, width);
    // Unlike the rabbet, the line spans the full edge with no reach outward and no corner relief.
    // An edge of 200 with t 6 meets the wall from 6 to 206 at the band's height.
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::TabSlot, plate, {edges[j].start, edges[j].end}, sides[j],
                                                   {{{t, band}, {t + len, band}}}, fit, slot_depth));
    // A repeated wall also gets copy numbers without a `copies` key when some wall part differs by
    // position, as its copies are then not interchangeable.
    if (repeats(sides, j) && (copies || wraps)) {
      KOLVO_TRY(mate, on_side_copy(mate, j));
    }
    mates.push_back(std::move(mate));
  }
  return mates;
}

Result<Mates> notch_mates(definition::EvalScope& scope, std::string_view joint_name, const definition::SpecTable& joint,
                          const std::string& plate) {
  const std::string name(joint_name);
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  KOLVO_TRY(double width, scope.number("walls.inside_width"));
  KOLVO_TRY(double height, scope.number("walls.height"));
  KOLVO_TRY(double tab_width, definition::spec_table_require_number(scope, joint, "tab_width"));
  KOLVO_TRY(double notch_width, scope.number(name + ".notch_width"));
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  for (std::size_t k = 0; k < sides.size(); ++k) {
    KOLVO_TRY(bool listed, joint_lists_side(scope, joint, static_cast<std::uint32_t>(k)));
    // The first listed side wins and the rest are not looked at, since both of the plate's long
    // edges go to that one wall part. The clearance is what the notch has beyond the tab: 30.2
    // less 30 leaves 0.2.
    if (listed) return edge_notch_mates(plate, sides[k], length, width, t, height, notch_width - tab_width);
  }
  return fail(name + " notches no wall");
}

}  // namespace

Result<std::pair<double, double>> rabbet_offsets(definition::EvalScope& scope) {
  KOLVO_TRY(double fit, scope.number("fit.joint"));
  KOLVO_TRY(double tool, scope.number("tool"));
  KOLVO_TRY(double t, scope.number("t"));
  // With t 6, fit 0.1 and tool 3 this gives a tongue of 2.9 and a relief of 1.6.
  return std::pair{t / 2 - fit, fit + tool / 2};
}

Result<Mates> rib_mates(definition::EvalScope& scope, std::string_view joint_name, const definition::SpecTable& joint,
                        const std::vector<std::string>& sides, double tongue) {
  const definition::TomlValue* rib_key = joint.arg("rib");
  if (rib_key == nullptr || !rib_key->is_string()) return Mates{};
  const std::string& rib = rib_key->as_string();
  const std::string name(joint_name);
  KOLVO_TRY(std::vector<double> positions, rib_positions(scope, joint));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double length, scope.number("walls.inside_length"));
  KOLVO_TRY(double rib_length, scope.number(name + ".rib_length"));
  KOLVO_TRY(double rib_height, scope.number(name + ".rib_height"));
  KOLVO_TRY(double plate_t, plate_thickness(scope, joint));
  // The indexing of sides[2] below depends on this test. It comes after the readings, so a rib
  // value that fails to evaluate is reported even when there are too few sides.
  if (sides.size() <= 2) return Mates{};
  // When both walls are one part, the left ends go to its copy 0 and the right ends to its copy 1.
  // With two different parts, each uses its own copy 0.
  const bool same = sides[0] == sides[2];
  Mates mates;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const auto copy = static_cast<std::int32_t>(i);  // at most 1000 ribs
    const double near_x = positions[i] - t / 2;
    // Side 2 is measured from the opposite end, so this is near_x mirrored in the wall's full
    // length, length + 2t. With length 200, t 6 and a position of 56, near_x is 53 and far_x is
    // 212 - 56 + 3 = 159, which is 212 - 53.
    const double far_x = length + 2 * t - positions[i] + t / 2;
    KOLVO_TRY(TabSlotMate left, make_tab_slot_mate(MateKind::Butt, rib, {{{0, 0}, {0, rib_height}}}, sides[0],
                                                   {{{near_x, plate_t}, {near_x, plate_t + rib_height}}}, -tongue, t));
    KOLVO_TRY(left, with_copies(left, copy, 0));
    // The right end runs from top to bottom where the left runs upward. Its tab and slot lines are
    // both reversed, so their ends still correspond; turning only one would flip the rib.
    KOLVO_TRY(TabSlotMate right,
              make_tab_slot_mate(MateKind::Butt, rib, {{{rib_length, rib_height}, {rib_length, 0}}}, sides[2],
                                 {{{far_x, plate_t + rib_height}, {far_x, plate_t}}}, -tongue, t));
    KOLVO_TRY(right, with_copies(right, copy, same ? 1 : 0));
    // The ribs' ends butt the walls; what the maker sees is each end going
    // into the dado machined up the inside of its wall.
    const std::string walls = same ? shown_part_name(sides[0]) + "s"
                                   : shown_part_name(sides[0]) + " and the " + shown_part_name(sides[2]);
    const std::string dados = "the " + shown_part_name(rib) + "'s ends into the dados up the " + walls;
    left.guide_phrase = dados;
    right.guide_phrase = dados;
    mates.push_back(std::move(left));
    mates.push_back(std::move(right));
  }
  return mates;
}

Result<Mates> edge_notch_mates(std::string_view plate, std::string_view wall, double length, double width, double t,
                               double height, double clearance) {
  const MateSegment notch{{{t, height}, {length + t, height}}};
  KOLVO_TRY(TabSlotMate front,
            make_tab_slot_mate(MateKind::EdgeNotch, plate, {{{0, 0}, {length, 0}}}, wall, notch, clearance, t));
  // The back edge runs from x = length to 0, keeping the plate's outline direction, while its
  // notch line is the same one the front edge uses. No copy numbers are set here to tell the two
  // walls apart.
  KOLVO_TRY(TabSlotMate back, make_tab_slot_mate(MateKind::EdgeNotch, plate, {{{length, width}, {0, width}}}, wall,
                                                 notch, clearance, t));
  return Mates{std::move(front), std::move(back)};
}

Result<Mates> plate_joint_mates(definition::EvalScope& scope, const std::vector<std::string>& parts, std::string_view kind) {
  Mates mates;
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != kind) continue;
    // The condition is evaluated joint by joint, just before building, so an earlier joint's
    // failure is reported before a later joint's condition is read. It also comes before the plate
    // is looked up, so it can fail for a plate that is not being cut.
    KOLVO_TRY(bool applies, definition::eval_condition(scope, joint.when));
    if (!applies) continue;
    const definition::TomlValue* plate_key = joint.arg("plate");
    if (plate_key == nullptr || !plate_key->is_string()) continue;
    const std::string& plate = plate_key->as_string();
    if (std::find(parts.begin(), parts.end(), plate) == parts.end()) continue;
    Result<Mates> more = Mates{};
    if (kind == "edge_notch") {
      more = notch_mates(scope, name, joint, plate);
    } else {
      // The style is asked only here, so a kind other than "edge_notch" is handled as a captured
      // bottom: a rabbet if the style says so, otherwise tabs at the band.
      KOLVO_TRY(bool rabbet, definition::is_rabbet_style(scope, joint));
      more = rabbet ? rabbet_mates(scope, name, joint, plate) : band_mates(scope, name, joint, plate);
    }
    if (!more) return fail(std::move(more).error());
    append_mates(mates, std::move(more).value());
  }
  return mates;
}

}  // namespace kolvo::product
