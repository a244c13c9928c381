/*
 * Emits the three finger joints of a shelf rail: web into ledge, then the web's front and rear
 * ends into ear copies 0 and 1. rail_mates reads the layout, and rack_rail_ear_line supplies the
 * one ear position that both ends share.
 */
#include "product/builders/mates/rack_rail_mates.h"

#include <algorithm>
#include <string>

#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/rack_rail_layout.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

// Rail mates 2 and 3: the web's upright end edge at x into an ear copy.
Result<TabSlotMate> ear_mate(const RackRailLayout& layout, double x, double v, std::int32_t ear_copy) {
  // Both start one thickness up, at the height of the ledge's joint line, and end at h, so they
  // are equally long.
  const MateSegment edge{{{x, layout.t}, {x, layout.h}}};
  const MateSegment line{{{v, layout.t}, {v, layout.h}}};
  KOLVO_TRY(TabSlotMate mate,
            make_tab_slot_mate(MateKind::Finger, "web", edge, "ear", line, layout.fit, layout.tab_len));
  KOLVO_TRY(mate, with_copies(mate, kAnyCopy, ear_copy));
  mate.marker = 2;  // the ear's material lies right of the line
  return mate;
}

Result<Mates> rail_mates(definition::EvalScope& scope, const std::string& part) {
  KOLVO_TRY(RackRailLayout layout, rack_rail_layout(scope, part));
  const double t = layout.t;
  const double v = rack_rail_ear_line(layout.cut_web, layout.hole_inset);
  Mates mates;
  // One thickness is left free at each end, where the ear joints stand: depth 300 and t 3 give 3
  // to 297.
  KOLVO_TRY(TabSlotMate ledge, make_tab_slot_mate(MateKind::Finger, "web", {{{t, t}, {layout.depth - t, t}}}, "ledge",
                                                  {{{t, t}, {t, layout.depth - t}}}, layout.fit, layout.tab_len));
  mates.push_back(std::move(ledge));
  KOLVO_TRY(TabSlotMate front, ear_mate(layout, t, v, 0));
  mates.push_back(std::move(front));
  KOLVO_TRY(TabSlotMate rear, ear_mate(layout, layout.depth - t, v, 1));
  mates.push_back(std::move(rear));
  return mates;
}

}  // namespace

double rack_rail_ear_line(double margin, double ear_offset) {
  // With margin 5, an ear_offset of 8 is raised by 1.25 to 9.25, and one of 12 by the minimum of 1
  // to 13. The inset is thus at least margin + 4.25, which keeps the slot length below between 7.5
  // and 10.
  const double inset = ear_offset + std::max(margin + 0.5 + 3.75 - ear_offset, 1.0);
  // Continuing those cases, inset 9.25 has a 7.5 slot and gives 9.25 + 3.75 + 6 = 19; inset 13
  // would have 15, is capped at 10, and gives 13 + 5 + 6 = 24.
  return inset + std::min(2 * (inset - margin - 0.5), 10.0) / 2 + 5 + 1;
}

MateAnswer rack_rail_mates(definition::EvalScope& scope) {
  for (const auto& [name, part] : scope.definition().parts) {
    if (part.rack_rail) return MateAnswer::from(rail_mates(scope, name));
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
