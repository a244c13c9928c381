/*
 * Finds the mates of one item by asking a row of product families, then the kind producers, then
 * the general producer, and stops at the first that does not decline. A family recognises its item
 * by the sections or roles of the parts, reads a layout, and pairs board edges with lines on the
 * boards that receive them. Recognition and building are kept apart: an unrecognised item declines
 * and the search goes on, while a failure after recognition ends it. In a pair the tab edge and
 * the slot line are given end for end, so the order of their points matters as much as their
 * place.
 */
#include "product/builders/mates/item_mates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <limits>
#include <string>

#include "base/numeric.h"
#include "product/builders/cut_list_parts.h"
#include "product/builders/elements/prism_face.h"
#include "product/builders/joinery/finger_box.h"
#include "product/builders/mates/bin_mates.h"
#include "product/builders/mates/tray_mates.h"
#include "product/builders/kinds/divider_tray.h"
#include "product/builders/kinds/pocket_stand_layout.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "product/builders/kinds/tray.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/mates/mate_producers.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/divider_layouts.h"

namespace kolvo::product {

using definition::EvalScope;

namespace {

using geometry::Point;
using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

// The first part of the definition whose section `has` finds; null for none.
template <class Has>
const std::string* first_part(const definition::Definition& definition, Has has) {
  for (const auto& [name, part] : definition.parts) {
    if (has(part)) return &name;
  }
  return nullptr;
}

// A part's prism role, or nothing when it has no `frustum` section or the
// section does not read: such a part is simply not a prism part.
std::optional<PrismRole> prism_role(const definition::Definition& definition, const std::string& part) {
  auto section = part_kind_section(definition, part, "frustum", "");
  if (!section) return std::nullopt;
  auto role = prism_part_role(*section);
  if (!role) return std::nullopt;
  return *role;
}

}  // namespace

std::optional<std::string> find_prism_plate(const definition::Definition& definition, bool far) {
  for (const auto& [name, part] : definition.parts) {
    const std::optional<PrismRole> role = prism_role(definition, name);
    if (!role) continue;
    // get_if gives null for a part whose role is a wall, so walls fall through to the next part.
    if (const PrismPlate* plate = std::get_if<PrismPlate>(&*role); plate && plate->far == far) return name;
  }
  return std::nullopt;
}

std::optional<std::string> find_pocket_stand_part(const definition::Definition& definition, std::string_view role) {
  for (const auto& [name, part] : definition.parts) {
    auto found = pocket_stand_part_role(definition, name);
    if (found && *found == role) return name;
  }
  return std::nullopt;
}

// The walls come unsorted and repeated indices are kept; a caller that relies on face order has to
// sort, as prism_part_mates does.
std::vector<std::pair<std::uint32_t, std::string>> prism_walls(const definition::Definition& definition) {
  std::vector<std::pair<std::uint32_t, std::string>> walls;
  for (const auto& [name, part] : definition.parts) {
    const std::optional<PrismRole> role = prism_role(definition, name);
    if (!role) continue;
    if (const PrismWall* wall = std::get_if<PrismWall>(&*role)) {
      walls.emplace_back(static_cast<std::uint32_t>(wall->index), name);
    }
  }
  return walls;
}

namespace {

// Each wall's two joints with the end plates: the plates' edges (the three
// sides of their triangle) in slots across the wall, near its ends.
Result<Mates> prism_part_mates(EvalScope& scope) {
  const definition::Definition& definition = scope.definition();
  std::vector<std::pair<std::uint32_t, std::string>> walls = prism_walls(definition);
  // The position after sorting, not the index itself, decides which side of the triangle a wall
  // gets. Stable sorting keeps walls with equal indices in definition order.
  std::stable_sort(walls.begin(), walls.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::optional<std::string> near_plate = find_prism_plate(definition, false);
  if (!near_plate) return fail("a prism has a near end");
  const std::optional<std::string> far_plate = find_prism_plate(definition, true);
  if (!far_plate) return fail("a prism has a far end");
  if (walls.empty()) return fail("a prism has faces");
  // The first wall's face supplies the measures for the whole prism: thickness, tool, face width
  // and length.
  KOLVO_TRY(PrismFace face, frustum_face(scope, walls.front().second));
  const double t = face.t;
  const double tool = face.tool;
  const double u = face.cut.laser ? face.cut.joint_fit - face.cut.kerf : face.cut.joint_fit;
  // A NaN tool means there is no tool width to respect. Otherwise the slot is at least as wide as
  // the tool: t = 3, u = 0.2 and tool = 4 give a slot of 4 and an end_room of 3.
  const double slot = std::isnan(tool) ? t + u : std::max(t + u, tool);
  const double end_room = std::isnan(tool) ? t : std::min(t, tool);
  const double F = face.face;
  const double s = 1.7320508075688772;
  // The plate is an equilateral triangle of side F with its edges set in by t; 1.7320508 is the
  // square root of 3. A and Pw are the ends of the inset base at height t, and (h, U) is its apex.
  // With F = 100 and t = 3, A = 5.196, Pw = 94.804 and U = 80.603.
  const double A = t * s;
  const double Pw = F - t * s;
  const double U = t + (F - 2 * s * t) * s / 2;
  const double h = F / 2;
  const double g = F * s / 2;
  // U - g comes to -2t, so V equals -A and the start x0 = -V used for the second and third walls
  // is the same inset as the first wall's x0 = A.
  const double V = (U - g) * s / 2;
  // Distance of the slot's centre line from the wall's end: the material left at the end plus half
  // the slot. With no tool, t = 3 and u = 0.2, it is 3 + 1.6 = 4.6; with tool = 4 it is 3 + 2 = 5.
  const double d = std::max(end_room, std::isnan(tool) ? 2.0 : std::min(tool, 2.0)) + slot / 2;
  // The far plate's edges are the near plate's with x flipped within F; the order of the ends
  // stays, so both slots in a wall can use the same x0 and x1.
  auto mirrored = [&](const Segment& e) { return Segment{{{F - e[0].x, e[0].y}, {F - e[1].x, e[1].y}}}; };
  Mates mates;
  for (std::size_t k = 0; k < walls.size(); ++k) {
    Segment edge;
    double x0 = -V;
    double x1 = 0;
    if (k == 0) {
      edge = {{{A, t}, {Pw, t}}};
      x0 = A;
      x1 = Pw;
    } else if (k == 1) {
      edge = {{{h, U}, {A, t}}};
      // The slanted edge starts at the apex, so x0 belongs to the apex and x1 to the base corner.
      // The formula projects that corner onto the wall and gives Pw again: for F = 100 and t = 3,
      // 72.402 + 22.402 = 94.804. The third wall reaches the same value from the other corner.
      x1 = -(s / 2) * (t - g) - 0.5 * (A - h);
    } else {
      edge = {{{h, U}, {Pw, t}}};
      x1 = -(s / 2) * (t - g) + 0.5 * (Pw - h);
    }
    // The third wall is turned end for end; walls past it keep the others' ends.
    const double near_y = k == 2 ? face.length - d : d;
    const double far_y = k == 2 ? d : face.length - d;
    const std::string& wall = walls[k].second;
    KOLVO_TRY(TabSlotMate near_mate, make_tab_slot_mate(MateKind::TabSlot, *near_plate, edge, wall,
                                                        {{{x0, near_y}, {x1, near_y}}}, u, slot));
    mates.push_back(std::move(near_mate));
    KOLVO_TRY(TabSlotMate far_mate, make_tab_slot_mate(MateKind::TabSlot, *far_plate, mirrored(edge), wall,
                                                       {{{x0, far_y}, {x1, far_y}}}, u, slot));
    mates.push_back(std::move(far_mate));
  }
  return mates;
}

MateAnswer prism_mates(EvalScope& scope) {
  // The near plate alone marks an item as a prism. Once it is found, a missing far plate or
  // missing walls is a failure and not a decline, so no later family is asked.
  if (!find_prism_plate(scope.definition(), false)) return MateAnswer::declined();
  return MateAnswer::from(prism_part_mates(scope));
}

// A board of the stand seated in the cheeks: its edge at x = board_w into the
// cheek and its edge at x = 0 into the right cheek along the mirrored seat
// line, or both edges into the two copies of one cheek part.
Result<Mates> pocket_stand_board_mates(const PocketStandLayout& layout, const std::string& board, double length,
                                       const Segment& seat, bool right_cheek_cut, const std::string& cheek) {
  // Tabs go into the cheek by the board thickness less the recess.
  const double depth = layout.t - layout.cut.tab_recess;
  const Segment far_edge{{{layout.board_w, 0}, {layout.board_w, length}}};
  const Segment near_edge{{{0, 0}, {0, length}}};
  Mates mates;
  if (right_cheek_cut) {
    const double F = layout.margin;
    // Sum of a point's x on the cheek and its x on the right cheek. It is the x of the leaned
    // frame's point (t + margin + pocket, -(t + margin)), worked out as R does in
    // pocket_stand_part_mates, so the two have to change together.
    const double X = layout.origin_x + (layout.t + F + layout.pocket) * layout.cos_a - (layout.t + F) * layout.sin_a;
    const Segment mirrored{{{X - seat[0].x, seat[0].y}, {X - seat[1].x, seat[1].y}}};
    KOLVO_TRY(TabSlotMate a, make_tab_slot_mate(MateKind::TabSlot, board, far_edge, cheek, seat, layout.fit, depth));
    KOLVO_TRY(TabSlotMate b,
              make_tab_slot_mate(MateKind::TabSlot, board, near_edge, "right_cheek", mirrored, layout.fit, depth));
    mates.push_back(std::move(a));
    mates.push_back(std::move(b));
    return mates;
  }
  KOLVO_TRY(TabSlotMate a, make_tab_slot_mate(MateKind::TabSlot, board, far_edge, cheek, seat, layout.fit, depth));
  // Two copies of one cheek share the same seat line, so the copy number is what tells the board's
  // two ends apart: its far edge goes into copy 0 and its near edge into copy 1. The board's own
  // copy stays open.
  KOLVO_TRY(TabSlotMate a0, with_copies(a, kAnyCopy, 0));
  KOLVO_TRY(TabSlotMate b, make_tab_slot_mate(MateKind::TabSlot, board, near_edge, cheek, seat, layout.fit, depth));
  KOLVO_TRY(TabSlotMate b1, with_copies(b, kAnyCopy, 1));
  mates.push_back(std::move(a0));
  mates.push_back(std::move(b1));
  return mates;
}

Result<Mates> pocket_stand_part_mates(EvalScope& scope, const std::string& back, const std::string& front,
                                      const std::string& floor, const std::string& cheek) {
  KOLVO_TRY(std::vector<std::string> made, parts_to_build(scope));
  // The build list decides here, not the definition: a right cheek that is defined but not built
  // leaves both edges to the copies of the one cheek part.
  const bool right_cheek = std::find(made.begin(), made.end(), "right_cheek") != made.end();
  KOLVO_TRY(PocketStandLayout layout, pocket_stand_layout(scope, back));
  const double t = layout.t;
  // The pocket's frame leaned back into the cheek's.
  auto R = [&](double u, double v) {
    return Point{layout.origin_x + u * layout.cos_a + v * layout.sin_a,
                 layout.origin_y - u * layout.sin_a + v * layout.cos_a};
  };
  // The name is held by reference, so a Board must not outlive this call's arguments. The span has
  // to equal the seat's length, since it becomes the length of the board edge laid along it.
  struct Board {
    const std::string& name;
    double span;
    Segment seat;
    bool marked;
  };
  // Seats run along the middle of each board's thickness. With t = 4, pocket = 12 and back_h =
  // 100, the back's seat goes from (14, -4) to (14, 100), 104 long like its span; the front sits
  // at u = -2 and the floor at v = -2.
  const Board boards[3] = {
      {back, t + layout.back_h, {{R(layout.pocket + t / 2, -t), R(layout.pocket + t / 2, layout.back_h)}}, true},
      {front, t + layout.front_h, {{R(-t / 2, -t), R(-t / 2, layout.front_h)}}, false},
      {floor, layout.pocket, {{R(0, -t / 2), R(layout.pocket, -t / 2)}}, false},
  };
  Mates mates;
  for (const Board& b : boards) {
    KOLVO_TRY(Mates pair, pocket_stand_board_mates(layout, b.name, b.span, b.seat, right_cheek, cheek));
    for (TabSlotMate& m : pair) {
      // The back's joints alone carry a marker, with 2 for the separate right cheek. When both
      // edges go into copies of one cheek, both get 1.
      if (b.marked) m.marker = m.slotPart == "right_cheek" ? 2 : 1;
      mates.push_back(std::move(m));
    }
  }
  return mates;
}

MateAnswer pocket_stand_mates(EvalScope& scope) {
  const definition::Definition& definition = scope.definition();
  const std::optional<std::string> back = find_pocket_stand_part(definition, "back");
  const std::optional<std::string> front = find_pocket_stand_part(definition, "front");
  const std::optional<std::string> floor = find_pocket_stand_part(definition, "floor");
  const std::optional<std::string> cheek = find_pocket_stand_part(definition, "cheek");
  // All four roles are needed to recognise the stand; with one absent the item is left to the
  // later families.
  if (!back || !front || !floor || !cheek) return MateAnswer::declined();
  return MateAnswer::from(pocket_stand_part_mates(scope, *back, *front, *floor, *cheek));
}

Result<Mates> tray_part_mates(EvalScope& scope, const std::string& part) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "tray", part + " is not part of a tray"));
  KOLVO_TRY(TrayLayout layout, tray_layout(scope, section));
  return tray_mates(layout);
}

MateAnswer tray_family_mates(EvalScope& scope) {
  // Having a tray section is enough to claim the item, so a section that cannot be laid out fails
  // it.
  const std::string* part = first_part(scope.definition(), [](const definition::PartDef& p) { return p.tray.has_value(); });
  if (!part) return MateAnswer::declined();
  return MateAnswer::from(tray_part_mates(scope, *part));
}

// The box, then each comb along the inside of a long wall (its foot in the
// bottom, its ends in the sides), then each divider against the front's
// notch it is dealt: the notches shared out evenly, several dividers to one
// notch when there are more dividers than notches.
Result<Mates> divider_tray_part_mates(EvalScope& scope, const std::string& part) {
  KOLVO_TRY(DividerTrayLayout layout, part_divider_tray_layout(scope, part));
  const double t = layout.t;
  const double u = layout.fit;
  const double l = layout.l;
  const double w = layout.w;
  const double h = layout.h;
  KOLVO_TRY(Mates mates, finger_box_mates(divider_tray_box(layout)));
  // Distance of a comb's centre line from the edge of the bottom. A negative fit is counted as 0
  // here, so it does not bring the comb nearer the wall. With t = 3, u = 0.2 and web = 2, g is
  // 6.7, and in a box 100 wide the combs stand at 6.7 and 93.3.
  const double g = 1.5 * t + std::max(u, 0.0) + layout.web;
  const double ch = layout.comb_h;
  const double cl = layout.comb_l;
  for (std::int32_t j = 0; j < 2; ++j) {
    const double y = j == 0 ? g : w - g;
    const Segment edges[3] = {{{{0, 0}, {cl, 0}}}, {{{0, 0}, {0, ch}}}, {{{cl, 0}, {cl, ch}}}};
    const char* slots[3] = {"bottom", "left_side", "right_side"};
    // The three lines follow the order of edges and slots. The bottom's runs backwards because the
    // comb's x = 0 end meets the left side, which lies at the bottom's x = l end. The left side
    // measures the comb's place from the opposite edge, hence w - y, and the upright lines start
    // at t, above the bottom.
    const Segment lines[3] = {{{{l - t, y}, {t, y}}}, {{{w - y, t}, {w - y, t + ch}}}, {{{y, t}, {y, t + ch}}}};
    for (int k = 0; k < 3; ++k) {
      KOLVO_TRY(TabSlotMate made, make_tab_slot_mate(MateKind::TabSlot, "comb", edges[k], slots[k], lines[k], u, u + t));
      KOLVO_TRY(TabSlotMate bound, with_copies(made, j, kAnyCopy));
      mates.push_back(std::move(bound));
    }
  }
  const std::vector<double> notches = divider_slot_positions(layout);
  const std::vector<std::size_t> stands = divider_notch_indices(layout, notches.size());
  for (std::uint32_t i = 0; i < layout.dividers; ++i) {
    // Without notches the index list is not touched and the dividers are placed at 0. Otherwise
    // stands must hold an entry for each divider.
    const double x = notches.empty() ? 0.0 : notches[stands[i]];
    // The edge and the line have the same length, h - 2t - 3, with the line t higher because the
    // divider's foot is that much above the bottom of the front. With h = 60 and t = 3 the edge
    // runs from 4 to 55 and the line from 7 to 58. Adding t / 2 to the notch position puts the
    // line on the middle of the divider.
    KOLVO_TRY(TabSlotMate made,
              make_tab_slot_mate(MateKind::Butt, "divider", {{{w - 2 * t - u, 1 + t}, {w - 2 * t - u, h - t - 2}}},
                                 "front", {{{x + t / 2, 1 + 2 * t}, {x + t / 2, h - 2}}}, u / 2, t));
    // Copy numbers are signed 32-bit while i is unsigned, so a larger i is refused before the cast
    // can change its value.
    if (i > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      return fail("number too large to fit in target type");
    }
    KOLVO_TRY(TabSlotMate bound, with_copies(made, static_cast<std::int32_t>(i), 0));
    // The mate stands the divider's end against the front; what the maker
    // does is drop its stepped ends into the combs.
    bound.guide_text =
        "Drop {parts} into a facing pair of notches in the two combs, its stepped ends resting on the notches' "
        "floors.";
    mates.push_back(std::move(bound));
  }
  return mates;
}

MateAnswer divider_tray_mates(EvalScope& scope) {
  const std::string* part =
      first_part(scope.definition(), [](const definition::PartDef& p) { return p.divider_tray.has_value(); });
  if (!part) return MateAnswer::declined();
  return MateAnswer::from(divider_tray_part_mates(scope, *part));
}

Result<Mates> bin_part_mates(EvalScope& scope, const std::string& part) {
  KOLVO_TRY(StackableBinLayout layout, part_stackable_bin_layout(scope, part));
  return stackable_bin_mates(layout);
}

MateAnswer stackable_bin_family_mates(EvalScope& scope) {
  const std::string* part =
      first_part(scope.definition(), [](const definition::PartDef& p) { return p.stackable_bin.has_value(); });
  if (!part) return MateAnswer::declined();
  return MateAnswer::from(bin_part_mates(scope, *part));
}

// The stem's hooked feet through the lid's foot slots, and its two side
// pieces' tabs in the slots either side of it, laid out as the lid's cuts are.
Result<Mates> pumpkin_stem_mates(EvalScope& scope) {
  const std::string* part =
      first_part(scope.definition(), [](const definition::PartDef& p) { return p.pumpkin_stem.has_value(); });
  if (!part) return Mates{};
  KOLVO_TRY(bool made, part_is_included(scope, *part));
  if (!made) return Mates{};
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), *part, "pumpkin_stem",
                                                 *part + " is not part of a pumpkin stem"));
  KOLVO_TRY(PumpkinStemLayout layout, pumpkin_stem_layout(scope, section));
  const definition::CutParams& cut = scope.cut_params();
  const double t = layout.thickness;
  const double u = layout.joint;
  // The feet get the looser of the joint's fit and the plain clearance, the latter less the kerf
  // on a laser. With u = 0.1, a clearance of 0.3 and a kerf of 0.12, us is 0.18. A negative result
  // is raised to 0 when the mate is made.
  const double us = std::max(u, cut.fit_clearance - (cut.laser ? cut.kerf : 0.0));
  const double r = layout.half_length;
  const Point d = layout.direction;
  const Point a = layout.across;
  Mates mates;
  // The slot line is centred on the lid's origin and runs r to either side along the stem's
  // direction, matching the stem's edge of length 2r.
  KOLVO_TRY(TabSlotMate stem, make_tab_slot_mate(MateKind::TwistLock, "stem", {{{0, 0}, {2 * r, 0}}}, "lid",
                                                 {{{-r * d.x, -r * d.y}, {r * d.x, r * d.y}}}, std::max(us, 0.0), t));
  mates.push_back(std::move(stem));
  const double from = layout.side_offset;
  const double to = layout.side_offset + layout.side_length;
  for (std::int32_t copy = 0; copy < 2; ++copy) {
    // The second piece is the first reflected through the lid's origin, with its x = 0 end still
    // nearest the stem: an offset of 20 and a length of 30 give 20 to 50 and -20 to -50 along the
    // across direction.
    const double k = copy == 0 ? 1.0 : -1.0;
    KOLVO_TRY(TabSlotMate side,
              make_tab_slot_mate(MateKind::TabSlot, "stem_side", {{{0, 0}, {layout.side_length, 0}}}, "lid",
                                 {{{k * from * a.x, k * from * a.y}, {k * to * a.x, k * to * a.y}}}, u, u + t));
    KOLVO_TRY(TabSlotMate bound, with_copies(side, copy, kAnyCopy));
    mates.push_back(std::move(bound));
  }
  // Set after both kinds of joint are gathered, so the stem and its side pieces carry the flag
  // alike.
  for (TabSlotMate& m : mates) m.flags[0] = 1;
  return mates;
}

Result<Mates> grid_mates(EvalScope& scope, const std::string& part) {
  KOLVO_TRY(DividerLayout layout, part_divider_layout(scope, part));
  // With a single cell either way there are no crossing boards. Returning here also keeps a zero
  // count away from the divisions below.
  if (layout.x < 2 || layout.y < 2) return Mates{};
  const double t = layout.t;
  const double long_length = layout.internal_length;
  const double cross_length = layout.internal_width;
  const Segment long_edge{{{0, layout.internal_height}, {long_length, layout.internal_height}}};
  // Both boards are notched from their top edge, the cross boards going in
  // turned over: the joint pairs the two notched edges, so that the notches'
  // depths add up to the boards' height and the grid stands flush.
  const Segment cross_edge{{{0, layout.internal_height}, {cross_length, layout.internal_height}}};
  Mates mates;
  // i picks the long board and j the cross board. Each is notched where the other passes: 4 by 3
  // cells, 120 long and 90 wide, put notches at 30, 60 and 90 on the long boards and at 30 and 60
  // on the cross boards, making 6 mates. Copies count from 0, hence i - 1 and j - 1.
  for (std::uint32_t i = 1; i < layout.y; ++i) {
    for (std::uint32_t j = 1; j < layout.x; ++j) {
      KOLVO_TRY(Segment tab, place_stretch_on_edge(long_edge, long_length * j / layout.x, t));
      KOLVO_TRY(Segment slot, place_stretch_on_edge(cross_edge, cross_length * i / layout.y, t));
      KOLVO_TRY(TabSlotMate made,
                make_tab_slot_mate(MateKind::HalfLap, "divider_long", tab, "divider_cross", slot, layout.fit, t));
      KOLVO_TRY(TabSlotMate bound,
                with_copies(made, static_cast<std::int32_t>(i - 1), static_cast<std::int32_t>(j - 1)));
      mates.push_back(std::move(bound));
    }
  }
  return mates;
}

}  // namespace

MateAnswer divider_grid_mates(EvalScope& scope) {
  const std::string* part = first_part(scope.definition(), [](const definition::PartDef& p) { return p.divider.has_value(); });
  if (!part) return MateAnswer::declined();
  return MateAnswer::from(grid_mates(scope, *part));
}

Result<Mates> item_mates(EvalScope& scope) {
  // The prism and pocket-stand families decide once recognised; the others
  // answer as producers do, and the walk goes on past a decline only.
  constexpr MateAnswer (*kFamilies[])(EvalScope&) = {
      prism_mates,        pocket_stand_mates, tray_family_mates, divider_tray_mates, divider_grid_mates,
      stackable_bin_family_mates,
  };
  for (auto family : kFamilies) {
    MateAnswer answer = family(scope);
    // A failure counts as an answer as well, so the first family that recognises the item settles
    // it, for good or ill.
    if (!answer.is_declined()) return std::move(answer).into_result();
  }
  const std::span<const MateProducer> producers = mate_producers();
  // The last producer is held back because the stem's mates are added to its answer alone. The
  // list must have at least one entry: size() - 1 would wrap on an empty one and back() would have
  // nothing to return.
  MateAnswer kind = first_answer(scope, producers.first(producers.size() - 1));
  if (!kind.is_declined()) return std::move(kind).into_result();
  KOLVO_TRY(Mates mates, std::move(producers.back().answer(scope)).into_result());
  KOLVO_TRY(Mates stem, pumpkin_stem_mates(scope));
  append_mates(mates, std::move(stem));
  return mates;
}

}  // namespace kolvo::product
