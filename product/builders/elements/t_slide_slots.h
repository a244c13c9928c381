// A plate's T-slots for a ring of walls: per wall head, a wide pocket the head
// drops through and a neck toward the centre the wall slides into, hooking the
// head under the plate; a leaning wall (the joint's turn) gets a longer pocket.
// The ring mates read each slot's slide. Millimetres, the plate's frame
// (ring_walk.h); turns in radians.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/definition.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "product/builders/elements/plate_openings.h"

namespace kolvo::product {

struct TSlideSlot {
  geometry::Polygon outline;  // counter-clockwise, in the plate's frame
  double slide = 0.0;         // after the head has dropped in
  double pocket_depth = 0.0;  // t + fit + L · tan β + t · (1 / cos β − 1)
  double travel = 0.0;        // pocket_depth + slide
  std::array<double, 2> before_slide{0.0, 0.0};  // always (0, 0) here
  geometry::Point slide_vector;  // slide times the unit vector from the wall toward the centre
  std::array<double, 2> after_slide{0.0, 0.0};   // always (0, 0) here
};

// Every `t_slide` joint whose `into` is literally `part_name`, in definition
// order; `when` is not looked at.
std::vector<NamedJoint> t_slide_joints_into(const definition::Definition& definition, std::string_view part_name);

// Round the first min(wall sides, ring sides) sides, along each in the order
// of the joint's centres; mirrored about y = 0 when `face_up`. A side named in
// the joint's heads takes that head, others the joint's own. Fails, returning
// nothing partial, with "a foot leans from 0 up to square and passes a length of at least 0, got {} rad over {} mm",
// "a slide of {} mm leaves nothing of the head under the plate at fit {}",
// "a grip of {} mm is not within the round {}" or the values', heads' and rounding's messages.
Result<std::vector<TSlideSlot>> t_slide_slots(definition::EvalScope& scope, const NamedJoint& joint, bool face_up);

}  // namespace kolvo::product
