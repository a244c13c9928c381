// The walls section of a product: a rect plan of four walls or a regular plan
// of n. Sides are numbered from 0 around the ring; on a rect plan 0 and 2 are
// the length walls, 1 and 3 the width walls. Mm and radians. Nothing is
// cached: every call re-evaluates the section.
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/wall_ring.h"

namespace kolvo::definition {

// What vents and joints of a polygonal plate or opening are laid out in.
struct RingFrame {
  double flats = 0.0;  // the plate's apothem (0 without a plate name)
  double side = 0.0;   // 0 without a plate name
  double step = 0.0;   // 2π/n
  double width = 0.0;  // the caller's
  double web = 0.0;    // the scope's
};

// The walls.{x} names: sides, finger_count, height, then the rect names
// (inside_length, inside_width) or the ring names (side, middle, apothem,
// interior_angle, reach, inner, panel_width).
Result<ExprValue> walls_value(EvalScope& scope, std::string_view x);

// inside_length and inside_width of a rect plan; anything else fails with
// "rect walls gives no {x}" (after t is read).
Result<ExprValue> rect_wall_value(EvalScope& scope, const SpecTable& plan, std::string_view x);

// The ring's own numbers: the side at the apothem, and how far the corner
// joint reaches in from each end of a side, t × max(sin θ, 1 / tan(θ / 2)) for
// the interior angle θ.
double ring_side(double apothem, std::uint32_t n);
double ring_reach(const WallRing& ring);
// One flat panel: the side less the corner joint's reach.
double ring_panel_width(const WallRing& ring);

// Of the plate or opening `name` ({name}.flats, {name}.side), or of the walls
// alone without one.
Result<RingFrame> ring_frame(EvalScope& scope, std::optional<std::string_view> name, double width);

}  // namespace kolvo::definition
