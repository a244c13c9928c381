/*
 * Carries placements across one joint: for each placed near copy that the joint applies to, it
 * works out where the far copy belongs and either fills an empty slot with it or checks it against
 * what lies there. Results go straight into builder.placements, so a copy placed early in a pass
 * is seen by the rest of it. A failure or a stop halfway leaves the copies placed before it in the
 * builder.
 */
#include "assembly/spread.h"

#include <string>

#include "assembly/joint_frames.h"
#include "assembly/same_placement.h"
#include "base/cancellation.h"

namespace kolvo::assembly {

Result<bool> spread_across_joint(AssemblyBuilder& builder, const TabSlotMate& joint, bool from_tab) {
  const std::string& near_name = from_tab ? joint.tabPart : joint.slotPart;
  const std::string& far_name = from_tab ? joint.slotPart : joint.tabPart;
  const std::int32_t near_field = from_tab ? joint.tabCopy : joint.slotCopy;
  const std::int32_t far_field = from_tab ? joint.slotCopy : joint.tabCopy;
  KOLVO_TRY(std::size_t near, part_index_for_joint(builder, joint, near_name));
  KOLVO_TRY(std::size_t far, part_index_for_joint(builder, joint, far_name));
  bool placed = false;
  for (std::size_t i = 0; i < builder.copies[near].size(); ++i) {
    // A placement across a joint may clip a vented panel's material: the
    // stop is looked at before each.
    if (current_token_cancelled()) return fail(std::string(kCancelledText));
    if (i >= builder.placements[near].size() || !builder.placements[near][i].placed()) continue;
    // A joint that names its near copy speaks for that one only.
    if (near_field != part::kAnyCopy && static_cast<std::size_t>(near_field) != i) continue;
    auto& far_slots = builder.placements[far];
    std::size_t f = 0;
    // This f only picks the cut-list copy handed to the placing. With all slots taken it falls
    // back to copy 0, so the position can still be compared with the placed ones.
    if (far_field == part::kAnyCopy) {
      while (f < far_slots.size() && far_slots[f].placed()) ++f;
      if (f == far_slots.size()) f = 0;
    } else {
      KOLVO_TRY(f, check_joint_copy(builder, joint, far, far_field));
    }
    if (f >= builder.copies[far].size()) {
      return fail(builder.names[far] + " has no copy " + std::to_string(f));
    }
    // Copied: placing may not alias the slot it is read from.
    const CopyPlacement near_copy = builder.placements[near][i];
    KOLVO_TRY(CopyPlacement p, place_across_joint(builder.body_sides, joint, from_tab, near_copy,
                                                  CopyPlacement{builder.copies[far][f], {}}));
    if (far_field == part::kAnyCopy) {
      // A far copy already lying there satisfies the joint. Without this check, repeating a pass
      // would use up another slot for the same position.
      bool known = false;
      for (const CopyPlacement& there : far_slots) {
        if (there.placed() && same_placement(there, p)) {
          known = true;
          break;
        }
      }
      if (known) continue;
      // With two placed near copies and two far ones, nothing says which pair belongs together, so
      // the joint is passed over. A single far copy not yet placed leaves no such choice and goes
      // to the first near copy that gets here.
      const bool near_ambiguous = near_field == part::kAnyCopy && builder.copies[near].size() != 1;
      if (near_ambiguous && !(far_slots.size() == 1 && !far_slots[0].placed())) continue;
      std::size_t empty = 0;
      while (empty < far_slots.size() && far_slots[empty].placed()) ++empty;
      if (empty == far_slots.size()) {
        return fail("the " + joint_label(joint) + " places another copy of " + builder.names[far] +
                    ", but the cut list has " + std::to_string(builder.copies[far].size()) +
                    " and none placed lies where it says");
      }
      far_slots[empty] = std::move(p);
      placed = true;
    } else if (far_slots[f].placed()) {
      // A named far copy that is already placed is never moved; it must agree with the joint or
      // the call fails.
      if (!same_placement(far_slots[f], p)) {
        return fail("the " + joint_label(joint) + " puts copy " + std::to_string(f) + " of " + builder.names[far] +
                    " elsewhere than it lies");
      }
    } else {
      far_slots[f] = std::move(p);
      placed = true;
    }
  }
  // False also covers a joint that was already satisfied and one left open, so it does not mean
  // that the far side is placed.
  return placed;
}

}  // namespace kolvo::assembly
