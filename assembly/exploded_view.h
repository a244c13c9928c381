// For laying out exploded views: which step's spread pulls two overlapping
// groups apart and how far, and the poses the motion search tests clearance in
// with flexing copies bent as the steps so far leave them. Millimetres, radians.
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

// The step separating the group (null or empty: none) from the copy: from
// `first_step` on, the first moving the copy and no name of the group, or the
// first moving all of the group and not the copy, the later when both exist;
// none when no step does. The distance takes the travelling side's least
// point along the direction past the standing side's greatest, plus the
// clearance. Missing motions are skipped.
std::optional<SeparatingStep> separating_step(double clearance, std::span<const std::optional<StepMotion>> motions,
                                              const NameSet* group, const part::Bounds3& group_box,
                                              const std::string& copy, const part::Bounds3& copy_box,
                                              std::size_t first_step);

// One exploded layout's flexed_scene input.
struct ScenePoser {
  FlexTable flex;                               // clearance that of the item's fit
  std::shared_ptr<const std::size_t> checking;  // the step checked; moved on by the guides, same thread
  std::vector<SequenceStep> steps;
};

// Flexing copies bent no further than the spread and straighten steps before
// the checked one allow (settled after a spread); a copy when nothing flexes.
Result<std::vector<part::PlacedPart>> flexed_scene(const ScenePoser& poser,
                                                      std::span<const part::PlacedPart> parts);

// flexed_scene as the motion search's pose provider; its failures are refusals.
PoseProvider flexed_scene_provider(std::shared_ptr<const ScenePoser> poser);

}  // namespace kolvo::assembly
