// The T-slide feet of a regular ring of walls: the feet along the walls'
// bottom edge drop into the T-slots of the base and slide toward its centre,
// those along the top edge into a lid or an open ring. The plate's frame has
// its centre at the origin, side 0 facing −y and the sides following
// counter-clockwise; a wall's own frame runs x along it, y up from its foot.
// Millimetres, angles in radians.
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
  bool face_up = false;           // the plate the feet go into faces up
};

// What the ring's mates share for one call: the wall sides in ring order
// ("" where no side stands), the joints in definition order and the slots of
// every t_slide joint whose `when` held, by joint name.
struct RingContext {
  std::vector<std::string> sides;
  std::vector<NamedJoint> joints;
  std::map<std::string, TSlideSlots, std::less<>> tslides;
};

// The joints table as (name, node) pairs in definition order.
std::vector<NamedJoint> joints_list(const definition::Definition& definition);

// The slots of every t_slide joint whose `when` holds, its `into` part's face
// read from that part's plate (a part the definition lacks faces down). Fails
// with a condition's, the face's or the slot layout's sentence.
Result<std::map<std::string, TSlideSlots, std::less<>>> t_slide_slot_map(definition::EvalScope& scope,
                                                                       const std::vector<NamedJoint>& joints);

// Which copy of its part side i is: how many earlier sides name the same part
// (0 for side 0 and for an index past the sides).
Result<std::int32_t> side_copy_index(const std::vector<std::string>& sides, std::size_t i);

// One foot mate per t_slide joint (in joint order) whose `from` is `edge`
// ("walls.bottom" or "walls.top"): the wall's edge at height `z` (0 or the
// ring's height) into a panel width of slot line along side e of the plate,
// half a board in from the ring's corners, depth and motion from the side's
// first slot, clearance fit.slide (0 when below 0). Fails with "no side {}",
// "{} has no slot for side {}", the ring's, the scope's or a check's sentence.
Result<Mates> wall_t_slide_mates(definition::EvalScope& scope, const RingContext& context, std::size_t e, std::string_view edge,
                                 double z);

}  // namespace kolvo::product
