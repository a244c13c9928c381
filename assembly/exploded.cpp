/*
 * Computes poses of copies spread apart along the directions their steps move them, without
 * changing the ExplodedModel it is given. Placement rests on one index: a name's place in
 * `assembled` also picks its entry in a motion's `start` and in the caller's poses, so those lists
 * must run in the same order. spread_offset sums the weighted directions, spread_entry adds the
 * sum to a frame's origin, and the placing functions differ in the poses they begin from and the
 * steps they count.
 */
#include "assembly/exploded.h"

#include <cmath>

#include "assembly/oblique_slabs/vec3_math.h"

namespace kolvo::assembly {
namespace {

namespace sm = slab_math;

constexpr double kTwoDegrees = 0.03490658503988659;
constexpr double kMostRungs = 180;

Unexpected<Error> no_placed_part(const std::string& name) { return fail("no placed part " + name); }

PlacedPart spread_entry(const ExplodedModel& model, const PlacedPart& entry, const std::string& name,
                        std::size_t first_step) {
  PlacedPart out = entry;
  out.frame.origin = sm::add(out.frame.origin, spread_offset(model, name, first_step));
  return out;
}

// Spread is counted from step i + 1, leaving out the step's own. A copy gets the same offset in
// both variants, so its two placements differ only as `start` and `assembled` do.
Result<std::vector<PlacedPart>> place_step(const ExplodedModel& model, std::span<const PlacedPart> poses,
                                           std::size_t i, bool assembled) {
  const StepMotion* motion = step_motion(model, i);
  if (motion == nullptr) return fail("step " + std::to_string(i) + " moves nothing");
  return place_exploded(model, poses, collect_text_set(*motion),
                        assembled ? std::span<const PlacedPart>(model.assembled) : std::span(motion->start), i + 1);
}

}  // namespace

ExplodedModel ExplodedModel::over(std::vector<PlacedPart> assembled, std::vector<std::optional<StepMotion>> motions,
                                  std::vector<double> spread_weights) {
  ExplodedModel model{std::move(assembled), std::move(motions), std::move(spread_weights), {}};
  // emplace leaves an existing key alone, which binds a repeated name to its first index. The
  // indices are not refreshed later, so `assembled` must keep its order once the model is built.
  for (std::size_t k = 0; k < model.assembled.size(); ++k) model.positions.emplace(model.assembled[k].name, k);
  return model;
}

const StepMotion* step_motion(const ExplodedModel& model, std::size_t i) {
  if (i >= model.motions.size() || !model.motions[i]) return nullptr;
  // Points into the model, so it is valid only while `motions` is left unchanged.
  return &*model.motions[i];
}

Result<std::uint64_t> copy_index(const ExplodedModel& model, const std::string& name) {
  const auto found = model.positions.find(name);
  if (found == model.positions.end()) return no_placed_part(name);
  return found->second;
}

NameSet collect_text_set(const StepMotion& motion) {
  NameSet out = motion.copies;
  out.insert(motion.others.begin(), motion.others.end());
  return out;
}

Vec3 spread_offset(const ExplodedModel& model, const std::string& name, std::size_t first_step) {
  Vec3 sum{0.0, 0.0, 0.0};
  // With weights {10, 20} and a name moved along x by step 0 and along z by step 1, the offset is
  // (10, 0, 20) from step 0 and (0, 0, 20) from step 1.
  for (std::size_t k = first_step; k < model.motions.size(); ++k) {
    const StepMotion* m = step_motion(model, k);
    if (m == nullptr || m->moving.empty() || !m->moving.contains(name)) continue;
    const double w = k < model.spread_weights.size() ? model.spread_weights[k] : 0.0;
    sum = sm::add(sum, sm::scale(m->direction, w));
  }
  return sum;
}

Result<std::vector<PlacedPart>> place_exploded(const ExplodedModel& model, std::span<const PlacedPart> poses,
                                               const NameSet& names, std::span<const PlacedPart> start,
                                               std::size_t first_step) {
  std::vector<PlacedPart> out(poses.begin(), poses.end());
  for (const std::string& name : names) {
    KOLVO_TRY(const std::uint64_t p, copy_index(model, name));
    if (p >= start.size()) return no_placed_part(name);
    // The offset goes onto the pose in `start`, not the one in `out`, so placing a result again
    // does not add the spread twice.
    PlacedPart placed = spread_entry(model, start[p], name, first_step);
    // A copy beyond the end of `poses` is still checked, then dropped: the result keeps the length
    // of `poses`.
    if (p < out.size()) out[p] = std::move(placed);
  }
  return out;
}

Result<std::vector<PlacedPart>> place_step_copies(const ExplodedModel& model, std::span<const PlacedPart> poses,
                                                  std::size_t i) {
  return place_step(model, poses, i, false);
}

Result<std::vector<PlacedPart>> place_step_assembled(const ExplodedModel& model, std::span<const PlacedPart> poses,
                                                     std::size_t i) {
  return place_step(model, poses, i, true);
}

std::vector<PlacedPart> push_along_motion(std::span<const PlacedPart> poses, const StepMotion& motion,
                                          double fraction) {
  std::vector<PlacedPart> out(poses.begin(), poses.end());
  if (motion.distance == 0.0 || fraction == 0.0) return out;
  const Vec3 shift = sm::scale(motion.direction, fraction * motion.distance);
  for (PlacedPart& p : out) {
    if (motion.moving.contains(p.name)) p.frame.origin = sm::add(p.frame.origin, shift);
  }
  return out;
}

std::vector<double> flex_angle_ladder(const FlexTable& flex, double target) {
  double top = -std::numeric_limits<double>::infinity();
  bool any = false;
  for (const auto& [name, record] : flex.records) {
    if (std::isnan(record.flex_angle)) continue;
    top = any ? std::fmax(top, record.flex_angle) : record.flex_angle;
    any = true;
  }
  if (!any || std::isinf(top)) top = target;
  const double drop = top - target;
  // The negated test also catches a NaN drop, before it reaches the rung count.
  if (!(drop > 1e-12)) return {};
  // A drop of 0.1 over 0.0349 is 2.87, rounded up to 3 rungs about 0.033 apart. Counting k from 1
  // leaves out the top angle itself.
  const double n = std::fmin(std::ceil(drop / kTwoDegrees), kMostRungs);
  std::vector<double> ladder;
  for (double k = 1; k <= n; ++k) ladder.push_back(top - drop * k / n);
  return ladder;
}

Result<std::vector<PlacedPart>> resolve_placed_parts(const ExplodedModel& model) {
  std::vector<PlacedPart> out;
  out.reserve(model.assembled.size());
  for (std::size_t p = 0; p < model.assembled.size(); ++p) {
    const PlacedPart& copy = model.assembled[p];
    std::span<const PlacedPart> start = model.assembled;
    // The break keeps the earliest motion naming the copy; without it the last one would win.
    for (const std::optional<StepMotion>& m : model.motions) {
      if (m && (m->copies.contains(copy.name) || m->others.contains(copy.name))) {
        start = m->start;
        break;
      }
    }
    if (p >= start.size()) return no_placed_part(copy.name);
    PlacedPart placed{copy.name, copy.part, start[p].frame};
    // Counted from step 0, so the spread of the step that brings the copy in is included, unlike
    // in place_step.
    out.push_back(spread_entry(model, placed, copy.name, 0));
  }
  return out;
}

}  // namespace kolvo::assembly
