// The upright fob (keychain, zipper pull): a flat tag on end, a ring hole near
// the top, its face engraved in a column below: widths by height, the hole and
// the free column. x 0 to w across, y 0 (foot) to l (top). Millimetres.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"

namespace kolvo::product {

namespace upright_fob {
inline constexpr double kTan15 = 0.2679491924311228;
inline constexpr double kBoneRatio = 1.5;  // a bone is at least this many widths long
}  // namespace upright_fob

struct UprightFobShape {
  std::string shape;  // "rounded", "oval", "house", "leaf", "bone"; others draw as rounded
  double l = 0.0;
  double w = 0.0;
  double corner_r = 0.0;
  double inset = 0.0;  // top reference down to the hole's centre
  double ring_r = 0.0;
  double reserve = 0.0;  // at the foot, for a line of text
};

// The engraving column under the hole.
struct UprightFobFace {
  double cx = 0.0;
  double top = 0.0;
  double bottom = 0.0;
  double width = 0.0;
};

// shape (an expression giving a word), l, w, corner_r, inset, hole_d (kept
// halved), reserve; "{} is not an upright fob".
Result<UprightFobShape> upright_fob_shape(definition::EvalScope& scope, std::string_view part);

// Width and length back, or
// "a bone needs a positive width and a length at least 1.5 times it, got {w} x {l}".
Result<std::pair<double, double>> bone_check(double w, double l);

// Where the inset is measured from: l; the eaves for a house; the notch
// between the top knuckles for a bone (after the bone check).
Result<double> fob_top_reference(const UprightFobShape& shape);

// 3 mm for exactly "house" or "rounded", 0.35 w for every other word.
double fob_foot_margin(const UprightFobShape& shape);

// The outline's half-width at height y; only a bone can fail.
Result<double> fob_half_width(const UprightFobShape& shape, double y);

// 90 % of the narrowest outline width between the heights, at most 72 % of w,
// never below 0.
Result<double> fob_column_width(const UprightFobShape& shape, double bottom, double top);

Result<UprightFobFace> upright_fob_face(const UprightFobShape& shape);

// hole_x, hole_y, cx, top, bottom, width; "an upright fob gives no {}".
Result<definition::ExprValue> upright_fob_value(const UprightFobShape& shape, std::string_view member);

}  // namespace kolvo::product
