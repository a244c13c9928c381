/*
 * Finds the step that can pull an overlapping pair apart, and bends flexing copies for clearance
 * tests. separating_step looks for motions that move one side of the pair and not the other, then
 * measures the push from the two bounding boxes. flexed_scene gathers bend limits from the steps
 * before the checked one, and flexed_scene_provider wraps it for the motion search, reading the
 * checked step anew at each call.
 */
#include "assembly/exploded_view.h"

#include <cmath>
#include <limits>

namespace kolvo::assembly {
namespace {

// A null group passes both this test and holds_none, as an empty one does, so the copy alone then
// decides how a step counts.
bool holds_all(const NameSet& moving, const NameSet* group) {
  if (group == nullptr) return true;
  return std::all_of(group->begin(), group->end(), [&](const std::string& n) { return moving.contains(n); });
}

bool holds_none(const NameSet& moving, const NameSet* group) {
  if (group == nullptr) return true;
  return std::none_of(group->begin(), group->end(), [&](const std::string& n) { return moving.contains(n); });
}

}  // namespace

std::optional<SeparatingStep> separating_step(double clearance, std::span<const std::optional<StepMotion>> motions,
                                              const NameSet* group, const part::Bounds3& group_box,
                                              const std::string& copy, const part::Bounds3& copy_box,
                                              std::size_t first_step) {
  std::optional<std::size_t> copy_moves;   // j: the copy travels, the group stands
  std::optional<std::size_t> group_moves;  // i: the group travels, the copy stands
  for (std::size_t k = first_step; k < motions.size(); ++k) {
    if (!motions[k]) continue;
    const NameSet& moving = motions[k]->moving;
    const bool has_copy = moving.contains(copy);
    if (!copy_moves && has_copy && holds_none(moving, group)) copy_moves = k;
    if (!group_moves && !has_copy && holds_all(moving, group)) group_moves = k;
  }
  if (!copy_moves && !group_moves) return std::nullopt;
  // The two indices are never equal: one needs the copy in the moving set, the other needs it out.
  const bool copy_travels = copy_moves && (!group_moves || *copy_moves > *group_moves);
  const std::size_t step = copy_travels ? *copy_moves : *group_moves;
  const part::Bounds3& standing = copy_travels ? group_box : copy_box;
  const part::Bounds3& travelling = copy_travels ? copy_box : group_box;
  const part::Vec3& d = motions[step]->direction;
  double distance = clearance;
  // The larger product on each axis gives the box's furthest reach along d without trying its
  // corners. With d = (0, 0, 1), clearance 1, standing top at z = 10 and travelling bottom at z =
  // 4, the distance is 1 + 10 − 4 = 7. It is negative when the travelling side is already past by
  // more than the clearance.
  for (int k = 0; k < 3; ++k) distance += std::fmax(d[k] * standing.min[k], d[k] * standing.max[k]);
  for (int k = 0; k < 3; ++k) distance += std::fmax(-d[k] * travelling.min[k], -d[k] * travelling.max[k]);
  return SeparatingStep{step, distance};
}

Result<std::vector<part::PlacedPart>> flexed_scene(const ScenePoser& poser,
                                                      std::span<const part::PlacedPart> parts) {
  if (poser.flex.records.empty()) return part::clone_placed_parts(parts);
  // With no checked step no pose counts and the limit stays infinite; an index past the end takes
  // in all steps.
  const std::size_t until = std::min(poser.checking ? *poser.checking : 0, poser.steps.size());
  double limit = std::numeric_limits<double>::infinity();
  bool settle = false;
  for (std::size_t k = 0; k < until; ++k) {
    const auto& pose = poser.steps[k].step.pose;
    if (!pose || pose->kind == product::StepPose::Kind::Lean) continue;
    limit = std::fmin(limit, pose->angle);
    settle = settle || pose->kind == product::StepPose::Kind::Spread;
  }
  return flex_placed_parts(poser.flex, std::vector<part::PlacedPart>(parts.begin(), parts.end()),
                           BendLimit{limit, settle, false}, nullptr);
}

PoseProvider flexed_scene_provider(std::shared_ptr<const ScenePoser> poser) {
  return [poser = std::move(poser)](std::span<const part::PlacedPart> parts)
             -> MotionResult<std::vector<part::PlacedPart>> {
    auto posed = flexed_scene(*poser, parts);
    if (!posed) return blocked_failure(posed.error().message);
    return std::move(*posed);
  };
}

}  // namespace kolvo::assembly
