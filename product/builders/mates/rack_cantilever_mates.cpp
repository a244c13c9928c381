/*
 * Turns a cantilever shelf's layout into mates between its deck, face, two side copies and
 * optional back. shelf_mates computes the layout once, and the later steps draw their coordinates
 * from it: the deck goes into the face, then each side takes the deck and hooks onto face and
 * back, then the deck goes into the back. If the definition has walls, the mates from
 * defined_layout_mates and one butt joint for the box's side follow. Coordinates on the back run
 * mirrored to those on the face, so the lines there go from high x to low x.
 */
#include "product/builders/mates/rack_cantilever_mates.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "product/builders/mates/defined_layout_mates.h"
#include "product/builders/kinds/rack_cantilever.h"
#include "definition/spec_table.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

// Builds a twist-lock mate and adds the slide that engages the hook, taken from the same line. The
// clearance is held at zero or more, but the depth uses the slack as it is: slack -0.2 with t 3
// gives clearance 0 and depth 2.8.
Result<TabSlotMate> hooked_mate(const CantileverLayout& l, const std::string& side, const MateSegment& edge,
                                const std::string& slot, const MateSegment& line, std::int32_t copy) {
  KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::TwistLock, side, edge, slot, line,
                                                 std::max(l.slack, 0.0), l.slack + l.t));
  KOLVO_TRY(mate.further, cantilever_hook_drop(l, line));
  return with_copies(mate, copy, kAnyCopy);
}

Result<double> layout_number(const CantileverLayout& l, std::string_view member) {
  KOLVO_TRY(definition::ExprValue value, rack_cantilever_value(l, member));
  return value.as_num();
}

// The box's side standing on the deck, named by the first box_side text.
Result<TabSlotMate> box_side_mate(const definition::Definition& definition, const CantileverLayout& l, const std::string& deck) {
  const std::string* side = nullptr;
  // A part whose box_side is missing or not a text is passed over, so a later part can still
  // supply the name.
  for (const auto& entry : definition.parts) {
    if (!entry.second.rack_cantilever) continue;
    const definition::TomlValue* named = definition::table_entry(*entry.second.rack_cantilever, "box_side");
    if (named != nullptr && named->is_string()) {
      side = &named->as_string();
      break;
    }
  }
  if (side == nullptr) return fail("a shelf with a box names the box's side");
  const double t = l.t;
  KOLVO_TRY(double box_w, layout_number(l, "box_w"));
  KOLVO_TRY(double box_left, layout_number(l, "box_left"));
  KOLVO_TRY(double box_d, layout_number(l, "box_d"));
  // One thickness in from the box's right edge: box_left 20, box_w 200 and t 3 give 217.
  const double x = box_left + box_w - t;
  KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::Butt, *side, {{{2 * t, 0}, {box_d - 2 * t, 0}}}, deck,
                                                 {{{x, t}, {x, box_d - 3 * t}}}, 0, t));
  return with_copies(mate, 0, kAnyCopy);
}

Result<Mates> shelf_mates(definition::EvalScope& scope, const std::string& part) {
  KOLVO_TRY(definition::SpecTable section, rack_cantilever_section(scope.definition(), part));
  KOLVO_TRY(CantileverLayout l, rack_cantilever_layout(scope, section));
  const std::string deck = l.prefix + "deck";
  const std::string face = l.prefix + "face";
  const std::string side = l.prefix + "side";
  const std::string back = l.prefix + "back";
  const double t = l.t;
  const double play = l.slack;
  const double margin = l.cut_web;
  Mates mates;
  if (l.notch) {
    // The opening is in the face's frame, so deck_x is subtracted to get the stretch of deck edge
    // that meets it. An opening from 30 to 430 with deck_x 25 uses the deck from 5 to 405.
    KOLVO_TRY(geometry::Rect opening, cantilever_face_opening(l));
    KOLVO_TRY(TabSlotMate front,
              make_tab_slot_mate(MateKind::Finger, deck, {{{opening.min_x - l.deck_x, 0}, {opening.max_x - l.deck_x, 0}}},
                                 face, {{{opening.min_x, l.deck_y - t / 2}, {opening.max_x, l.deck_y - t / 2}}},
                                 l.joint_fit, t - l.cut.tab_recess));
    // The deck stands on the notch's floor above the line, where the face's
    // fingers rise (its material lies below): naming that side turns the deck
    // face up, as the sides, back and box on it are placed from.
    front.marker = 1;
    mates.push_back(std::move(front));
  } else {
    KOLVO_TRY(TabSlotMate front, make_tab_slot_mate(MateKind::TabSlot, deck, {{{0, 0}, {l.deck_w, 0}}}, face,
                                                    {{{l.deck_x, l.deck_y}, {l.deck_x + l.deck_w, l.deck_y}}},
                                                    l.joint_fit, l.slot_w + play + 4));
    mates.push_back(std::move(front));
  }
  const bool with_back = l.back_units > 0;
  // k is the side's copy number: 0 at the deck's x = 0 end, 1 at deck_w. The side holds the slots
  // for the deck but the tabs for face and back, so k is bound as slot copy in the first mate and
  // as tab copy in the hooked ones.
  for (std::int32_t k = 0; k < 2; ++k) {
    const double a = k == 0 ? 0 : l.deck_w;
    KOLVO_TRY(TabSlotMate seat, make_tab_slot_mate(MateKind::TabSlot, deck, {{{a, 0}, {a, l.deck_d}}}, side,
                                                   {{{0, l.deck_y}, {l.deck_d, l.deck_y}}}, l.joint_fit, l.slot_w));
    KOLVO_TRY(seat, with_copies(seat, kAnyCopy, k));
    mates.push_back(std::move(seat));
    // The middle of the side's thickness, half a thickness outside the deck's end. With deck_x 25,
    // deck_w 400 and t 3 the lines are at 23.5 and 426.5.
    const double c = k == 0 ? l.deck_x - t / 2 : l.deck_x + l.deck_w + t / 2;
    // Edge and line both run from the top down, so their points stay paired and the hook's foot is
    // taken at the top end.
    KOLVO_TRY(TabSlotMate hung,
              hooked_mate(l, side, {{{0, l.face_h}, {0, 0}}}, face, {{{c, l.face_h}, {c, 0}}}, k));
    mates.push_back(std::move(hung));
    if (with_back) {
      // The face position mirrored onto the back; deck_x cancels out. With outer_w 450, deck_w
      // 400, t 3, margin 5 and play 0.5 this gives 443 and 40, each half a thickness outside the
      // deck's line below, which runs from 441.5 to 41.5.
      const double x = l.outer_w - c + (l.deck_x - t - play - margin);
      KOLVO_TRY(TabSlotMate rear, hooked_mate(l, side, {{{l.deck_d, 0}, {l.deck_d, l.back_h}}}, back,
                                              {{{x, 0}, {x, l.back_h}}}, k));
      mates.push_back(std::move(rear));
    }
  }
  if (with_back) {
    const double inset = t + margin + play;
    KOLVO_TRY(TabSlotMate rear, make_tab_slot_mate(MateKind::TabSlot, deck, {{{0, l.deck_d}, {l.deck_w, l.deck_d}}},
                                                   back, {{{l.outer_w - inset, l.deck_y}, {l.outer_w - l.deck_w - inset,
                                                                                          l.deck_y}}},
                                                   l.joint_fit, l.slot_w + play + 4));
    // The back's material is above the deck's line (its right), named rather
    // than weighed: an opening over the deck takes most of a low back's
    // material there, and weighed, the back would turn against the sides' hooks.
    rear.marker = 2;
    mates.push_back(std::move(rear));
  }
  // A definition without walls has no box, and the shelf's own mates are the whole answer. With
  // walls, a failure in the box's mates fails the shelf as well.
  if (!scope.definition().walls) return mates;
  KOLVO_TRY(Mates box, defined_layout_mates(scope));
  append_mates(mates, std::move(box));
  KOLVO_TRY(TabSlotMate stand, box_side_mate(scope.definition(), l, deck));
  mates.push_back(std::move(stand));
  return mates;
}

}  // namespace

Result<std::array<double, 6>> cantilever_hook_drop(const CantileverLayout& layout, const MateSegment& line) {
  KOLVO_TRY(FootSlot foot, cantilever_hook_foot(layout, line, 0));
  return std::array<double, 6>{0, 0, foot.slide.x, foot.slide.y, 0, 0};
}

MateAnswer rack_cantilever_mates(definition::EvalScope& scope) {
  // The first part with the section decides the answer; further ones are not looked at, since
  // their names come from the shared prefix.
  for (const auto& [name, part] : scope.definition().parts) {
    if (part.rack_cantilever) return MateAnswer::from(shelf_mates(scope, name));
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
