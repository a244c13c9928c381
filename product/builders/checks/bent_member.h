// A flexing step's moving pieces: each part turning on a `pivot` arm or wall
// panel sliding on a `t_slide` is a bent member, read by the planner and guides;
// each passes `check_bent_member` as soon as it is built.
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

// Millimetres, in the member's own plane.
struct BentMember {
  std::string name;            // part or wall side
  geometry::Polygon outline;   // an axis-aligned rectangle
  std::string into;            // a t-slide's `into` text; empty for a pivot
  geometry::Point hinge_start;
  geometry::Point hinge_end;
  double depth = 0.0;
  double tip = 0.0;            // signed offset of the member's tip
  double yoke = 0.0;
  bool sliding = false;        // t-slide members slide, pivot members turn

  // Hinge start to hinge end.
  double length() const;
};

// Length and depth above 0, yoke at least 0, |tip| under 0.85 x length;
// acceptance tests, so any NaN is refused:
// "{name}: a bent member needs a length, a depth and a yoke of at least 0, got {length} x {depth}, yoke {yoke}",
// or "{name}: a {length} mm member's hinged end cannot carry its tip {tip} mm" (shortest number forms).
Status check_bent_member(const BentMember& member);

// Its own name when unique, else name_n, n the same-named sides before it. An
// empty (unfilled) position has the empty name and counts for no other.
std::string wall_side_name(const std::vector<std::string>& sides, std::size_t position);

// Two for a pivot, one per named wall side for a t-slide. Fails with
// "no joint {name}", "a {kind} has no bend", the joint's reading messages, or
// the first member check's.
Result<std::vector<BentMember>> flex_members(std::string_view joint_name, const definition::OrderedMap<definition::SpecTable>& joints,
                                             definition::EvalScope& scope);

}  // namespace kolvo::product
