// The moving pieces of a flexing assembly step: a step may name a `pivot` joint
// (a part turning on an arm) or a `t_slide` joint (wall panels sliding along
// the slide), and each piece that bends or slides is described as a bent
// member. The assembly planner and the guides read these records; every member
// passes `check_bent_member` as soon as it is built.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "definition/ordered_map.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// One moving piece; millimetres, in the member's own plane.
struct BentMember {
  std::string name;            // the part or wall side that moves
  geometry::Polygon outline;   // an axis-aligned rectangle
  std::string into;            // a t-slide's `into` text; empty for a pivot
  geometry::Point hinge_start;
  geometry::Point hinge_end;
  double depth = 0.0;
  double tip = 0.0;            // signed offset of the member's tip
  double yoke = 0.0;
  bool sliding = false;        // t-slide members slide, pivot members turn

  // The distance from the hinge start to the hinge end.
  double length() const;
};

// Accepts a member whose length and depth are above 0, whose yoke is at least
// 0 and whose tip is smaller in magnitude than 0.85 x its length. Written as
// acceptance tests, so a NaN anywhere is refused: "{name}: a bent member needs
// a length, a depth and a yoke of at least 0, got {length} x {depth}, yoke
// {yoke}", or "{name}: a {length} mm member's hinged end cannot carry its tip
// {tip} mm" (shortest number forms).
Status check_bent_member(const BentMember& member);

// The name the side at `position` carries in steps: its own name when no other
// side has it, else name_n with n the count of same-named sides before it. An
// empty (unfilled) position has the empty name and counts for no other.
std::string wall_side_name(const std::vector<std::string>& sides, std::size_t position);

// The members of the joint a step's `flex` key names: two for a pivot, one per
// named wall side for a t-slide. Fails with "no joint {name}", "a {kind} has no
// bend", the joint's own reading messages, or the first member check's message.
Result<std::vector<BentMember>> flex_members(std::string_view joint_name, const definition::OrderedMap<definition::SpecTable>& joints,
                                             definition::EvalScope& scope);

}  // namespace kolvo::product
