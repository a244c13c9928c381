// T-slide joints: a panel held by T-shaped feet, a neck through a slot in the
// neighbouring panel and a wider head hooking behind it. Lengths in mm.
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::definition {

// The cross-section of one foot. Its hook, (head_width - neck_width) / 2, is
// the overhang on each side of the neck; its rise is neck + head height.
struct TSlideFoot {
  double head_width = 0.0;
  double neck_width = 0.0;
  double neck_height = 0.0;  // the board thickness when built here
  double head_height = 0.0;
  double round = 0.0;  // relief round at the neck's corners; 0 when there is no room

  // The checked constructor ("new" is taken). Fails, in this order, with
  // "a foot needs a neck, a head and a round of at least 0, got neck {} x {}, head height {}, round {}",
  // "the head must hook twice its round past the neck: a {} mm head on a {} mm neck hooks {} mm a side, round {}"
  // and "a {} mm neck cannot take a round of {} mm at both ends".
  static Result<TSlideFoot> create(double head_width, double neck_width, double neck_height, double head_height,
                                   double round);

  // rise, head_width, neck_width, round, neck_height, head_height; nothing for
  // another name.
  std::optional<double> value(std::string_view name) const;
};

// The section's own foot, from t, neck, catch, head, grip (default 0), the
// fit and the cut's corner radius.
Result<TSlideFoot> t_slide_spec(EvalScope& scope, const SpecTable& joint);

// The foot of the named entry of the section's heads table: "no head for {}",
// "the head for {} has no width".
Result<TSlideFoot> t_slide_head(EvalScope& scope, const SpecTable& joint, std::string_view name);

// fit.joint when the fit key is the text joint, else fit.slide.
Result<double> slide_fit(EvalScope& scope, const SpecTable& joint);

// 1 or 2 feet along a panel for a foot of that head width and round.
Result<int> t_slide_foot_count(EvalScope& scope, const SpecTable& joint, double head_width, double round);

// (walls.panel_width - walls.reach) / 4.
Result<double> t_slide_foot_spacing(EvalScope& scope);

// [walls.middle], or two spaced about it.
Result<ExprValue> t_slide_foot_centres(EvalScope& scope, const SpecTable& joint, double head_width, double round);

// The {joint}.{x} names: the foot's values, {head}.{value} of a named head,
// count, spacing, centres, slot_inner, and slide, turn, room, reach.
Result<ExprValue> t_slide_value(EvalScope& scope, const SpecTable& joint, std::string_view x);

}  // namespace kolvo::definition
