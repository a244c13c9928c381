// The T-shaped slots of a plate that a ring of walls is slid into: for every
// head of every wall, a wide pocket through which the head drops and a narrow
// neck slot toward the plate's centre into which the wall then slides, so that
// the head hooks under the plate. A leaning wall (the joint's turn) gets a
// longer pocket. The plate builder cuts the outlines; the ring mates of the
// 3-D assembly read each slot's slide. Millimetres, the plate's frame (see
// ring_walk.h); turns in radians.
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
  double slide = 0.0;         // how far the wall slides once its head has dropped in
  double pocket_depth = 0.0;  // t + fit + L · tan β + t · (1 / cos β − 1)
  double travel = 0.0;        // pocket_depth + slide
  std::array<double, 2> before_slide{0.0, 0.0};  // always (0, 0) here
  geometry::Point slide_vector;  // slide times the unit vector from the wall toward the centre
  std::array<double, 2> after_slide{0.0, 0.0};   // always (0, 0) here
};

// Copies of every joint of kind `t_slide` whose `into` is the literal text
// `part_name`, in definition order; their `when` is not looked at.
std::vector<NamedJoint> t_slide_joints_into(const definition::Definition& definition, std::string_view part_name);

// The slots of one t_slide joint, side by side round the ring (the first
// min(wall sides, ring sides) sides) and along a side in the order of the
// joint's centres; mirrored about y = 0 when `face_up` is set. A side whose
// name has an entry in the joint's heads takes that head, every other side
// the joint's own. Fails with "a foot leans from 0 up to square and passes a
// length of at least 0, got {} rad over {} mm", "a slide of {} mm leaves
// nothing of the head under the plate at fit {}", "a grip of {} mm is not
// within the round {}" and the messages of the values, heads and rounding
// read; nothing partial is returned.
Result<std::vector<TSlideSlot>> t_slide_slots(definition::EvalScope& scope, const NamedJoint& joint, bool face_up);

}  // namespace kolvo::product
