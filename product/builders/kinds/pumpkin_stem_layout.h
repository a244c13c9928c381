// The jack-o'-lantern's stem: flat across the lid's chimney, two hooked tabs
// dropping into lid foot slots and sliding to catch, stiffened by two tabbed
// side pieces; one layout for stem, sides and the lid's cuts. Millimetres, the
// lid's coordinates, origin at its centre.
#pragma once

#include <string_view>

#include "base/result.h"
#include "geometry/point.h"
#include "product/builders/joinery/t_slide/foot.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"

namespace kolvo::product {

struct PumpkinStemLayout {
  FootSlot outer_slot;  // at outer_at along direction
  FootSlot inner_slot;  // at -inner_at along direction
  double thickness = 0.0;
  double joint = 0.0;      // joint allowance
  double clearance = 0.0;  // slide allowance; may be negative
  double web = 0.0;        // cut web
  double height = 0.0;     // neck above the lid
  geometry::Point direction;  // the stem's length in the lid
  geometry::Point across;     // square to it: where the side pieces stand
  double half_length = 0.0;   // of the bar
  double neck_width = 0.0;
  double bar_height = 0.0;
  double eye_radius = 0.0;
  HookProfile hook;
  double outer_at = 0.0;
  double inner_at = 0.0;
  double side_offset = 0.0;  // stem's centre plane to a side piece's inner end
  double side_tab = 0.0;     // length
  double side_tab_at = 0.0;  // its centre from the side piece's inner end
  double side_length = 0.0;  // of the side piece's foot
};

// A pumpkin_stem section or a lid's stem_cuts entry: chimney, height,
// inner_face, side (required numbers), the walls ring, side as a wall index,
// tool, hook profile and foot slots, each failure passed on.
Result<PumpkinStemLayout> pumpkin_stem_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// From the lid's centre: the farther of either foot slot's farthest point
// along the stem's line and a side tab slot's far end.
double pumpkin_stem_cut_reach(const PumpkinStemLayout& layout);

// web and cut_reach; "a pumpkin stem gives no {}".
Result<definition::ExprValue> pumpkin_stem_value(const PumpkinStemLayout& layout, std::string_view member);

}  // namespace kolvo::product
