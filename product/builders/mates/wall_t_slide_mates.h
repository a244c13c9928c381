// A regular ring's T-slide feet: bottom feet drop into the base's T-slots and
// slide toward its centre, top feet into a lid or an open ring. Plate frame:
// centre at the origin, side 0 facing −y, sides counter-clockwise; wall frame:
// x along it, y up from its foot. Millimetres, radians.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "product/builders/elements/t_slide_slots.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct TSlideSlots {
  std::vector<TSlideSlot> slots;  // side after side, one per foot
  bool face_up = false;           // of the plate the feet go into
};

// Shared for one call: wall sides in ring order ("" where none stands),
// joints in definition order, and each held t_slide joint's slots by name.
struct RingContext {
  std::vector<std::string> sides;
  std::vector<NamedJoint> joints;
  std::map<std::string, TSlideSlots, std::less<>> tslides;
};

// In definition order.
std::vector<NamedJoint> joints_list(const definition::Definition& definition);

// Each t_slide joint whose `when` holds; the face from its `into` part's plate
// (a missing part faces down). Fails with a condition's, the face's or the slot
// layout's sentence.
Result<std::map<std::string, TSlideSlots, std::less<>>> t_slide_slot_map(definition::EvalScope& scope,
                                                                       const std::vector<NamedJoint>& joints);

// Earlier sides naming the same part (0 for side 0 and past the sides).
Result<std::int32_t> side_copy_index(const std::vector<std::string>& sides, std::size_t i);

// Per t_slide joint (joint order) from `edge` ("walls.bottom" or "walls.top"):
// the wall's edge at `z` (0 or the ring's height) into a panel width of slot
// line along plate side e, half a board in from the corners; depth and motion
// from the side's first slot, clearance fit.slide (0 when below 0). Fails with
// "no side {}", "{} has no slot for side {}", the ring's, scope's or a check's sentence.
Result<Mates> wall_t_slide_mates(definition::EvalScope& scope, const RingContext& context, std::size_t e, std::string_view edge,
                                 double z);

}  // namespace kolvo::product
