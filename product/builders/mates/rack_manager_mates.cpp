/*
 * Makes one twist-lock mate for each finger of a cable manager against its face plate.
 * rack_manager_mates picks the first part with a rack_manager section and reads the face's name
 * from it; finger_mates then takes the finger layout, and for each finger its hooks and its x, and
 * records the hook's slide as the mate's second motion.
 */
#include "product/builders/mates/rack_manager_mates.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/kinds/rack_manager.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

Result<Mates> finger_mates(definition::EvalScope& scope, const std::string& part, const std::string& face) {
  KOLVO_TRY(CableManagerFinger finger, cable_manager_finger(scope, part));
  const geometry::Rect& field = finger.field;
  const double play = finger.slide_allowance;
  // The fingers the builder cuts: a count that stays bounded whatever the pitch.
  const std::uint32_t n = cable_manager_fingers(finger);
  Mates mates;
  for (std::uint32_t j = 0; j < n; ++j) {
    KOLVO_TRY(std::vector<FootSlot> hooks, rack_manager_finger_hooks(finger, j));
    // The slide is read from the first hook below, so an empty list has to stop here.
    if (hooks.empty()) return fail("a finger has a hook");
    const double x = cable_manager_finger_x(finger, j);
    // Edge and line both run downward over the same length: a field from 10 to 50 pairs 40 with 50
    // and 0 with 10.
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::TwistLock, part,
                                                   {{{0, field.max_y - field.min_y}, {0, 0}}}, face,
                                                   {{{x, field.max_y}, {x, field.min_y}}}, std::max(play, 0.0),
                                                   finger.t + play));
    mate.tabCopy = static_cast<std::int32_t>(j);
    mate.slotCopy = kAnyCopy;
    mate.further = {0, 0, hooks.front().slide.x, hooks.front().slide.y, 0, 0};
    mate.flags[0] = 1;  // the finger meets the plate's back face
    // Copies, slide and flag were written straight into the mate after it was built, so the
    // finished mate is checked again.
    KOLVO_TRY(mate, check_tab_slot_mate(std::move(mate)));
    mates.push_back(std::move(mate));
  }
  return mates;
}

}  // namespace

MateAnswer rack_manager_mates(definition::EvalScope& scope) {
  for (const auto& [name, part] : scope.definition().parts) {
    if (!part.rack_manager) continue;
    const definition::TomlValue* face = definition::table_entry(*part.rack_manager, "face");
    // The first rack_manager part settles the matter: without a usable face name the search ends
    // rather than trying the next part.
    if (face == nullptr || !face->is_string()) return MateAnswer::declined();
    return MateAnswer::from(finger_mates(scope, name, face->as_string()));
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
