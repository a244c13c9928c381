// Parts carried along their motions in an assembly step: turned about an axis
// and translated, each translation backed off until the moved part meets none
// it must stay clear of. Bending copies' flexed poses are the same operation
// under the flex table's names. Millimetres and radians.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

struct PartMotion {
  part::Vec3 pivot{};       // in the part's own coordinates
  part::Vec3 axis_point{};  // part coordinates: the turn axis runs from `pivot` towards it
  double angle = 0.0;          // the whole turn
  double turn_share = 0.0;     // allowed by the motion
  part::Vec3 translation{};  // world coordinates, the whole move
};

// The motions of a step by part name; contacts are tested at 0.75 × clearance.
struct MotionTable {
  std::unordered_map<std::string, PartMotion> motions;
  double clearance = 0.0;  // mm
};

struct StepView {
  double progress = 1.0;    // caps every motion's turn share; NaN caps nothing
  bool held = false;        // translations are not applied
  bool keep_clear = false;  // translations backed off to clear the obstacles
};

// Moved by fraction × translation, then, when |turn_share| > 1e-12, turned by
// turn_share × angle about the pivot (carried with the moved frame) along the
// mapped axis (world z when the axis points coincide). Piece shared.
part::PlacedPart move_part(const part::PlacedPart& placed, const PartMotion& motion, double turn_share,
                              double fraction);

// In order; a part without a motion is copied. With `keep_clear` and
// obstacles, each translation is backed off by sixteen halvings until the part
// meets no obstacle in the list (at their input placements). Fails with the first
// contact test's sentence; nothing partial.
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

// `move_parts_clear` over the flex table read as motions (hinge as pivot and
// axis point, bend angle capped by the limit as turn share, shift as
// translation).
Result<std::vector<part::PlacedPart>> flex_placed_parts(const FlexTable& table,
                                                           const std::vector<part::PlacedPart>& poses,
                                                           const BendLimit& limit,
                                                           const std::set<std::string>* obstacles);

}  // namespace kolvo::assembly
