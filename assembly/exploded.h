// The exploded placement of an item: copies spread apart along the way each
// step brings them in. The guides raise the spread weights until every piece
// is clear; this only evaluates a given model. Millimetres and radians; no
// input is changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "assembly/move_parts.h"
#include "assembly/step_motion.h"
#include "base/result.h"

namespace kolvo::assembly {

struct ExplodedModel {
  std::vector<PlacedPart> assembled;             // every copy where it sits in the finished item
  std::vector<std::optional<StepMotion>> motions;  // one per sequence step; none: the step moves nothing
  std::vector<double> spread_weights;            // one per step; missing ones weigh 0
  std::unordered_map<std::string, std::uint64_t> positions;  // copy name to its place in `assembled`

  // The first of a repeated name is kept.
  static ExplodedModel over(std::vector<PlacedPart> assembled, std::vector<std::optional<StepMotion>> motions,
                            std::vector<double> spread_weights);
};

// None also past the end of the list.
const StepMotion* step_motion(const ExplodedModel& model, std::size_t i);

// "no placed part {}" when missing.
Result<std::uint64_t> copy_index(const ExplodedModel& model, const std::string& name);
// The motion's copies and the copies placed before it.
NameSet collect_text_set(const StepMotion& motion);
// The sum, over the steps from first_step on whose moving side holds the
// name, of the step's spread weight times its direction.
Vec3 spread_offset(const ExplodedModel& model, const std::string& name, std::size_t first_step);
// The poses with every named copy (in byte order) replaced by its entry of
// `start` moved by its spread offset from first_step. Fails with
// "no placed part {}" for a name without a position, or whose position
// `start` lacks.
Result<std::vector<PlacedPart>> place_exploded(const ExplodedModel& model, std::span<const PlacedPart> poses,
                                               const NameSet& names, std::span<const PlacedPart> start,
                                               std::size_t first_step);
// The copies of step i and those placed before it at the step's start poses,
// spread by the later steps. Fails with "step {i} moves nothing" or as
// place_exploded.
Result<std::vector<PlacedPart>> place_step_copies(const ExplodedModel& model, std::span<const PlacedPart> poses,
                                                  std::size_t i);
// As place_step_copies, at their assembled poses.
Result<std::vector<PlacedPart>> place_step_assembled(const ExplodedModel& model, std::span<const PlacedPart> poses,
                                                     std::size_t i);
// The moving copies pushed by fraction × distance along the motion's direction.
std::vector<PlacedPart> push_along_motion(std::span<const PlacedPart> poses, const StepMotion& motion,
                                          double fraction);
// The bend angles a spread step's flexing copies come back through, in steps
// of at most 2 degrees, from the table's largest flex angle down to `target`
// (the last rung); empty when there is nothing to come back. At most 180
// rungs: a drop beyond a whole turn is shared out over them.
std::vector<double> flex_angle_ladder(const FlexTable& flex, double target);
// Every assembled copy at the start pose of the first motion that names it
// (its assembled pose when none does), spread from step 0: the exploded start.
Result<std::vector<PlacedPart>> resolve_placed_parts(const ExplodedModel& model);

}  // namespace kolvo::assembly
