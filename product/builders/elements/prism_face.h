// A frustum product's faces (a lantern: three walls in a triangular tube,
// closed by plates) from each part's `frustum` section, and a wall's engraving
// field clear of the joints. A field is in the wall's frame: x across the face
// (0 to `face`), y along it; x1 ≥ x0 and y1 ≥ y0, possibly of zero size.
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
  double t = 0.0;      // board thickness
  double tool = 0.0;   // cutter diameter
  double face = 0.0;   // width, mm
  double length = 0.0; // along the prism, mm
};

struct PrismField {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

// "{part} is not part of a prism" without a `frustum` section (before any
// number is read); then `t`, `tool`, `face`, `length` ("frustum has no face"), role.
Result<PrismFace> frustum_face(definition::EvalScope& scope, std::string_view part_name);

// `role`, `index`, `far` as literal TOML, never evaluated: "plate" (far only
// for a boolean true) or "wall" with integer index 0 to 2
// ("a prism face has an index 0, 1 or 2"); else "a prism part is a wall or a plate".
Result<PrismRole> prism_part_role(const definition::SpecTable& section);

// Long edges inset by the joint's depth (t·√3 or t/√3 by index) plus a web,
// ends by the end allowance; a plate fails with "only a face has a field".
Result<PrismField> frustum_face_field(const PrismFace& face);

}  // namespace kolvo::product
