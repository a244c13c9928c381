// Two services for laying out an item's exploded views: which step's spread
// can pull two overlapping groups of copies apart and how far it must push,
// and the poses the motion search tests clearance in while flexing copies
// stand bent the way the steps so far leave them. Millimetres and radians.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "assembly/move_parts.h"
#include "assembly/sequence_builder.h"
#include "assembly/step_motion.h"

namespace kolvo::assembly {

struct SeparatingStep {
  std::size_t step = 0;
  double distance = 0.0;  // how far the step must push, the clearance included
};

// The step from `first_step` on that separates the group S (box A; null or
// empty: no group) from the copy n (box B): the first step moving n and no
// name of S, or the first moving all of S and not n, the later when both
// exist. The distance takes the travelling side's least point along the
// step's direction past the standing side's greatest, plus the clearance.
// Missing motions are skipped; none when no step separates them.
std::optional<SeparatingStep> separating_step(double clearance, std::span<const std::optional<StepMotion>> motions,
                                              const NameSet* group, const part::Bounds3& group_box,
                                              const std::string& copy, const part::Bounds3& copy_box,
                                              std::size_t first_step);

// What flexed_scene is built with for one exploded layout: the flex table
// (its clearance that of the item's fit), the index of the step being checked
// (the guides move it on between steps, on the same thread) and the sequence.
struct ScenePoser {
  FlexTable flex;
  std::shared_ptr<const std::size_t> checking;
  std::vector<SequenceStep> steps;
};

// The poses with the flexing copies bent no further than the spread and
// straighten steps before the checked one allow (settled after a spread);
// a copy of the list when nothing flexes.
Result<std::vector<part::PlacedPart>> flexed_scene(const ScenePoser& poser,
                                                      std::span<const part::PlacedPart> parts);

// flexed_scene as the motion search's pose provider; its failures are refusals.
PoseProvider flexed_scene_provider(std::shared_ptr<const ScenePoser> poser);

}  // namespace kolvo::assembly
