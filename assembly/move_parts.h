// Parts carried along their motions in an assembly step: turned about an axis
// and translated, each translation backed off until the moved part no longer
// meets the parts it must stay clear of. The planner's exploded layout and its
// step builder place the parts of a step with these; the flexed poses of
// bending copies are the same operation under the flex table's names.
// Millimetres and radians; points and vectors are (x, y, z).
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

// How one part moves in a step.
struct PartMotion {
  part::Vec3 pivot{};       // in the part's own coordinates
  part::Vec3 axis_point{};  // part coordinates: the turn axis runs from `pivot` towards it
  double angle = 0.0;          // the whole turn
  double turn_share = 0.0;     // the share of the turn the motion allows
  part::Vec3 translation{};  // world coordinates, the whole move
};

// The motions of a step by part name; contacts are tested at 0.75 × clearance.
struct MotionTable {
  std::unordered_map<std::string, PartMotion> motions;
  double clearance = 0.0;  // mm
};

// What a step is shown at.
struct StepView {
  double progress = 1.0;    // caps every motion's turn share; NaN caps nothing
  bool held = false;        // translations are not applied
  bool keep_clear = false;  // translations are backed off to keep moved parts clear of obstacles
};

// The part moved by fraction × translation, then, when |turn_share| > 1e-12,
// turned by turn_share × angle about the line through the pivot (carried with
// the moved frame) along the mapped axis (world z when the axis points
// coincide). Name copied, piece shared; cannot fail.
part::PlacedPart move_part(const part::PlacedPart& placed, const PartMotion& motion, double turn_share,
                              double fraction);

// Every part of the list placed for the step, in order; a part without a
// motion is copied unchanged. With `keep_clear` and obstacles, each
// translation is backed off by sixteen halvings until the moved part meets
// none of the listed parts (at their input placements) whose name is an
// obstacle. Fails with the first contact test's sentence; nothing partial.
Result<std::vector<part::PlacedPart>> move_parts_clear(const MotionTable& table,
                                                          const std::vector<part::PlacedPart>& parts,
                                                          const StepView& view,
                                                          const std::set<std::string>* obstacles);

// A part that bends while the item goes together: turned about a hinge line
// (two points in the copy's own coordinates) by its bend angle times
// `angle_factor`, and shifted along `shift` (world).
struct FlexRecord {
  part::Vec3 hinge_from{};
  part::Vec3 hinge_to{};
  double angle_factor = 1.0;
  double flex_angle = 0.0;  // the largest bend angle, radians
  part::Vec3 shift{};
};

// The flex records by copy name, with the fit clearance of the assembly.
struct FlexTable {
  std::unordered_map<std::string, FlexRecord> records;
  double clearance = 0.0;  // mm
};

// How far the flexing copies may bend in a move: no further than `angle`; with
// `settle` they stand unshifted, with `search` alone each shifts as far as it
// can without touching the obstacles.
struct BendLimit {
  double angle = 0.0;
  bool settle = false;
  bool search = false;
};

// The poses with every flexing copy bent: `move_parts_clear` over the flex
// table read as motions (hinge as pivot and axis point, bend angle as turn
// share, capped by the limit, the shift as translation).
Result<std::vector<part::PlacedPart>> flex_placed_parts(const FlexTable& table,
                                                           const std::vector<part::PlacedPart>& poses,
                                                           const BendLimit& limit,
                                                           const std::set<std::string>* obstacles);

}  // namespace kolvo::assembly
