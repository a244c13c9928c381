// The faces of a frustum product (a lantern: three walls joined at their long
// edges into a triangular tube, closed by plates), read from each part's
// `frustum` section, and the engraving field of a wall: the rectangle of its
// face that stays clear of the joints at its edges and ends.
//
// A field is (x0, y0, x1, y1) in the wall's own frame: x across the face (0 at
// one long edge, `face` at the other), y along its length; always x1 ≥ x0 and
// y1 ≥ y0, possibly of zero width or height.
#pragma once

#include <string_view>
#include <variant>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct PrismWall {
  int index = 0;  // 0, 1 or 2
  friend bool operator==(const PrismWall&, const PrismWall&) = default;
};
struct PrismPlate {
  bool far = false;  // the plate at the far end
  friend bool operator==(const PrismPlate&, const PrismPlate&) = default;
};
using PrismRole = std::variant<PrismWall, PrismPlate>;

struct PrismFace {
  PrismRole role;
  definition::CutParams cut;       // the scope's, copied whole
  double t = 0.0;      // board thickness, the scope's `t`
  double tool = 0.0;   // cutter diameter, the scope's `tool`
  double face = 0.0;   // the face's width, mm
  double length = 0.0; // along the prism, mm
};

struct PrismField {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

// The part's face: "{part} is not part of a prism" without a definition or a
// `frustum` section (before any number is read); then `t`, `tool`, `face` and
// `length` ("frustum has no face"), then the role.
Result<PrismFace> frustum_face(definition::EvalScope& scope, std::string_view part_name);

// `role`, `index` and `far` as literal TOML values, never evaluated: the string
// "plate" (far only when a TOML boolean true), or "wall" with an integer index
// 0 to 2 ("a prism face has an index 0, 1 or 2"); anything else fails with "a
// prism part is a wall or a plate".
Result<PrismRole> prism_part_role(const definition::SpecTable& section);

// A wall's field: its long edges inset by the joint's depth (t·√3 or t/√3 by
// the wall's index) plus a web, its ends by the end allowance; a plate fails
// with "only a face has a field".
Result<PrismField> frustum_face_field(const PrismFace& face);

}  // namespace kolvo::product
