/*
 * Joins the ring of a mini rack, its rails and, when it is mounted in a 19-inch rack, its
 * faceplate. mini_mates takes the sizes from a single layout, builds two corner mates as patterns,
 * and stamps each out twice with different copy numbers. Part names such as top_bottom, side, rail
 * and face are fixed texts here, so the mates rely on the parts carrying just those names.
 */
#include "product/builders/mates/rack_mini_mates.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/kinds/rack_mini.h"
#include "product/builders/kinds/rack_mini_layout.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

Result<Mates> mini_mates(definition::EvalScope& scope, const std::string& part) {
  KOLVO_TRY(RackMiniLayout l, rack_mini_layout(scope, part));
  const double t = l.t;
  const double inside_h = rack_mini_inside_height(l);
  const double ring_h = rack_mini_ring_height(l);
  const double ring_w = rack_mini_ring_width(l);
  const double corner_depth = t - l.cut.tab_recess;
  // The two patterns differ in which end of top_bottom meets which end of side. Both run along the
  // full depth, and no copies are bound yet.
  KOLVO_TRY(TabSlotMate corner_a, make_tab_slot_mate(MateKind::Finger, "top_bottom", {{{t, 0}, {t, l.depth}}}, "side",
                                                     {{{inside_h + t, 0}, {inside_h + t, l.depth}}}, l.fit,
                                                     corner_depth));
  KOLVO_TRY(TabSlotMate corner_b,
            make_tab_slot_mate(MateKind::Finger, "top_bottom", {{{ring_w - t, 0}, {ring_w - t, l.depth}}}, "side",
                               {{{t, 0}, {t, l.depth}}}, l.fit, corner_depth));
  Mates mates;
  if (l.mount_19) {
    KOLVO_TRY(std::uint32_t units, rack_mini_face_units(l));
    const std::array<Segment, 4> lines = rack_mini_face_lines(l, rack::panel_h(units));
    // Odd x is a side and even x a top_bottom, with x / 2 as the copy: 0, 1, 2, 3 give top_bottom
    // 0, side 0, top_bottom 1, side 1. The lines must come in that same order.
    for (std::int32_t x = 0; x < 4; ++x) {
      const bool ring_side = x % 2 == 1;
      const double length = ring_side ? ring_h : ring_w;
      KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::TabSlot, ring_side ? "side" : "top_bottom",
                                                     {{{0, 0}, {length, 0}}}, "face", lines[x], l.fit, l.slot_w));
      KOLVO_TRY(mate, with_copies(mate, x / 2, kAnyCopy));
      mates.push_back(std::move(mate));
    }
  }
  // Pattern a joins unlike copies and pattern b like ones, so each pairing of the two top_bottom
  // copies with the two sides occurs exactly once. The entries point at the patterns, which
  // with_copies reads through a const pointer.
  const struct {
    const TabSlotMate* corner;
    std::int32_t tab_copy, slot_copy;
  } corners[] = {{&corner_a, 0, 1}, {&corner_a, 1, 0}, {&corner_b, 0, 0}, {&corner_b, 1, 1}};
  for (const auto& c : corners) {
    KOLVO_TRY(TabSlotMate mate, with_copies(*c.corner, c.tab_copy, c.slot_copy));
    mates.push_back(std::move(mate));
  }
  // The rails' slot rows on the sides, as the side's builder cuts them.
  const double front_y = l.cut_web + l.slot_w / 2;
  const std::int32_t rails = l.rear_rails ? 4 : 2;
  for (std::int32_t r = 0; r < rails; ++r) {
    const bool front = r < 2;
    // Rear rows mirror the front ones across the depth: with cut_web 5, slot_w 3 and depth 200
    // they lie at 6.5 and 193.5.
    const double y = front ? front_y : l.depth - front_y;
    // Odd rails go into side copy 1, where the edge is reversed against a line that keeps its
    // direction.
    const MateSegment edge = r % 2 == 0 ? MateSegment{{{0, 0}, {0, inside_h}}} : MateSegment{{{0, inside_h}, {0, 0}}};
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::TabSlot, "rail", edge, "side",
                                                   {{{t, y}, {inside_h + t, y}}}, l.fit, l.slot_w));
    KOLVO_TRY(mate, with_copies(mate, r, r % 2));
    // Front and rear lines run the same way, so the mirrored rows need opposite sides named.
    mate.marker = front ? 2 : 1;
    mates.push_back(std::move(mate));
  }
  return mates;
}

}  // namespace

MateAnswer rack_mini_mates(definition::EvalScope& scope) {
  for (const auto& [name, part] : scope.definition().parts) {
    if (part.rack_mini) return MateAnswer::from(mini_mates(scope, name));
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
