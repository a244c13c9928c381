/*
 * Poses each part that has a motion: the turn is settled first, then the fraction of the
 * translation, and `move_part` builds the result. The search for that fraction poses its trials
 * through the same function, so the pose tested is the pose returned. Obstacles are read from the
 * input list and not from poses already produced, so the order of the parts does not affect where
 * each one ends up.
 */
#include "assembly/move_parts.h"

#include <cmath>

#include "assembly/oblique_slabs/vec3_math.h"
#include "assembly/slab_contact.h"

namespace kolvo::assembly {
namespace {

using part::PlacedPart;
using part::Vec3;
namespace sm = slab_math;

constexpr int kHalvings = 16;

// Part coordinates to world without the origin, so it suits offsets and directions; a point needs
// the origin added.
Vec3 frame_vector(const part::Frame3& f, const Vec3& x) {
  return sm::add(sm::add(sm::scale(f.u, x[0]), sm::scale(f.v, x[1])), sm::scale(f.w, x[2]));
}

// Whether the part moved with this fraction meets any obstacle of the list.
Result<bool> meets_obstacle(const PlacedPart& part, const PartMotion& motion, double turn, double fraction,
                            const std::vector<PlacedPart>& parts, const std::set<std::string>& obstacles,
                            double tolerance) {
  const PlacedPart moved = move_part(part, motion, turn, fraction);
  for (const PlacedPart& other : parts) {
    if (!obstacles.contains(other.name)) continue;
    auto meet = slab_contact(moved, other, tolerance);
    if (!meet) return fail(meet.error());
    if (*meet) return true;
  }
  return false;
}

// The largest fraction of the translation, to 2^-16, at which the part meets
// no obstacle: 1 when the whole move is clear.
Result<double> clear_fraction(const PlacedPart& part, const PartMotion& motion, double turn,
                              const std::vector<PlacedPart>& parts, const std::set<std::string>& obstacles,
                              double tolerance) {
  // Tried separately because the midpoints below approach 1 but never reach it.
  auto whole = meets_obstacle(part, motion, turn, 1.0, parts, obstacles, tolerance);
  if (!whole) return fail(whole.error());
  if (!*whole) return 1.0;
  // 0 is taken as clear without a test, so a part that meets something at every midpoint gets
  // exactly 0.
  double lo = 0.0;
  double hi = 1.0;
  // Relies on contact, once begun, lasting to the full translation. If it begins at 0.3, the trial
  // at 0.5 lowers `hi`, 0.25 raises `lo` and 0.375 lowers `hi` again. `lo` is returned because it
  // is the clear end.
  for (int i = 0; i < kHalvings; ++i) {
    const double mid = (lo + hi) / 2;
    auto meet = meets_obstacle(part, motion, turn, mid, parts, obstacles, tolerance);
    if (!meet) return fail(meet.error());
    (*meet ? hi : lo) = mid;
  }
  return lo;
}

}  // namespace

PlacedPart move_part(const PlacedPart& placed, const PartMotion& motion, double turn_share, double fraction) {
  part::Frame3 frame = placed.frame;
  frame.origin = sm::add(frame.origin, sm::scale(motion.translation, fraction));
  if (std::fabs(turn_share) > 1e-12) {
    // Uses the origin already translated; the shift must come first or the part would turn about
    // the place its pivot has left.
    const Vec3 pivot = sm::add(frame.origin, frame_vector(frame, motion.pivot));
    Vec3 axis = frame_vector(frame, sm::sub(motion.axis_point, motion.pivot));
    const double len = sm::length(axis);
    // NaN compares false with 1e-12, so it needs its own test to reach the fallback axis.
    axis = len < 1e-12 || std::isnan(len) ? Vec3{0.0, 0.0, 1.0} : sm::scale(axis, 1.0 / len);
    frame = part::turn_placement(frame, pivot, axis, turn_share * motion.angle);
  }
  return PlacedPart{placed.name, placed.part, frame};
}

Result<std::vector<PlacedPart>> move_parts_clear(const MotionTable& table, const std::vector<PlacedPart>& parts,
                                                 const StepView& view, const std::set<std::string>* obstacles) {
  const double tolerance = 0.75 * table.clearance;
  std::vector<PlacedPart> out;
  out.reserve(parts.size());
  for (const PlacedPart& part : parts) {
    const auto found = table.motions.find(part.name);
    if (found == table.motions.end()) {
      out.push_back(part);
      continue;
    }
    const PartMotion& motion = found->second;
    // `fmin` ignores a NaN operand, which is how a NaN progress caps nothing. The turn is applied
    // in full even when the translation is held or backed off.
    const double turn = std::fmin(motion.turn_share, view.progress);
    double fraction = 1.0;
    // Takes precedence over `keep_clear`: with both set, no contact test is run.
    if (view.held) {
      fraction = 0.0;
    } else if (view.keep_clear && obstacles != nullptr && !obstacles->empty()) {
      auto clear = clear_fraction(part, motion, turn, parts, *obstacles, tolerance);
      if (!clear) return fail(clear.error());
      fraction = *clear;
    }
    out.push_back(move_part(part, motion, turn, fraction));
  }
  return out;
}

Result<std::vector<PlacedPart>> flex_placed_parts(const FlexTable& table, const std::vector<PlacedPart>& poses,
                                                  const BendLimit& limit, const std::set<std::string>* obstacles) {
  MotionTable motions;
  motions.clearance = table.clearance;
  motions.motions.reserve(table.records.size());
  // Filled by position: the factor goes in as the whole turn and the bend angle as the share, so
  // the cap acts on radians. A flex angle of 0.4 under a limit of 0.25 with factor 2 turns the
  // copy by 0.5.
  for (const auto& [name, record] : table.records) {
    motions.motions.emplace(name, PartMotion{record.hinge_from, record.hinge_to, record.angle_factor,
                                             record.flex_angle, record.shift});
  }
  // Also by position: `settle` becomes `held` and `search` becomes `keep_clear`; as both are bool,
  // swapping them would still compile.
  const StepView view{limit.angle, limit.settle, limit.search};
  return move_parts_clear(motions, poses, view, obstacles);
}

}  // namespace kolvo::assembly
