// The outline of one wall of a rectangular-plan box: finger joints on both
// upright edges, a stacking crown rising mid top edge with its matching indent
// in the bottom edge (a box stacked on it drops its indent over the crown),
// and two notches near the top edge's ends for a drop-in cover's tabs; and the
// readers of a wall's part features and of whether a joint's `sides` names it.
// Millimetres, y up, outlines counter-clockwise; a wall runs x = 0 to its
// outside length L, fingers included, y = 0 to H.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/kind_records/cut_params.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Handed by the wall panel builder to the outline step.
struct WallSpec {
  double height = 0.0;
  definition::CutParams cut;
  std::uint32_t fingers = 1;  // the corner finger count, always odd
  std::uint8_t face = 2;      // the part record's face byte
};

struct CrownSpec {
  bool has_crown = false;
  double centre_x = 0.0;      // L / 2
  double half_width = 0.0;    // half the crown's width
  double crown_height = 0.0;  // its rise above the top edge
  double indent_depth = 0.0;  // the indent's depth at its centre
  bool has_notches = false;
  double tab_width = 0.0;
  double notch_clearance = 0.0;  // notch width less tab width
};

// The body from x = t to L − t, fingers on both upright edges (depth t less
// the tab recess), grown at the bottom corners of even walls and interlocking
// with the odd ones. Fails with the finger cutter's messages.
Result<geometry::Polygon> box_wall_finger_outline(double length, double height, bool even, const definition::CutParams& cut,
                                                  std::uint32_t fingers);

// Those whose `when` holds, in order; empty for a part the definition lacks.
Result<std::vector<definition::SpecTable>> part_features_of_kind(definition::EvalScope& scope, std::string_view part, std::string_view kind);

// False without a list. Fails with "expected a number, got {}" or
// "{} is not a whole number from 0 to 1000" for elements examined before a match.
Result<bool> joint_lists_side(definition::EvalScope& scope, const definition::SpecTable& joint, std::uint32_t side);

// For the part at side a of length L. Fails with
// "{part}: a crown and its indent are cut together", "half and height must be > 0", or the readers'.
Result<CrownSpec> read_crown_spec(definition::EvalScope& scope, std::string_view part, std::uint32_t side, double length);

// The finger outline with crown and indent spliced in (or the cover notches,
// which a crowned top edge has no room for). Fails with the finger cutter's
// messages, "half and height must be > 0",
// "the {} mm stacking crown has nowhere to splice on this wall", or the polygon constructor's.
Result<part::PartGeometry> box_wall_outline(const WallSpec& spec, std::string_view part, double length, bool even,
                                      const CrownSpec& crown, double t);

}  // namespace kolvo::product
