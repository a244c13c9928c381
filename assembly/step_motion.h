// The motion search: how one step's copies go in among those already built.
// From the finished item, with a start turn, swing or slide when a joint asks,
// it looks for a straight way out through nothing (a given direction, a
// pushed-in sweep for a spread step, or candidates in turn); the way in is
// that way reversed. Millimetres and radians.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assembly/clear_way.h"
#include "assembly/sequence_builder.h"

namespace kolvo::assembly {

// The turn that takes the turned copies from their start poses back to where
// they sit: `angle` about the unit `axis` through `pivot`, right-hand rule.
struct MoveTurn {
  NameSet parts;
  Vec3 pivot{};
  Vec3 axis{};
  double angle = 0.0;
};

struct StepMotion {
  std::optional<MoveTurn> turn;
  std::vector<PlacedPart> start;   // the input poses with the start turn or slide applied
  std::string name;                // "slid", "turned", "swung" or empty
  std::vector<PlacedJoint> joints; // the step's closed joints
  NameSet copies;
  NameSet others;                  // the copies placed before it
  NameSet moving;                  // the side that travels
  Vec3 direction{};                // the way out; in along its reverse
  double travel = 0.0;             // from the start until clear, the pushed-in part included
  double distance = 0.0;           // pushed in while still overlapping (spread steps); 0 otherwise
};

// The poses in which clearance is tested, from the poses the search prepared.
// Called once per search, before any sweep.
using PoseProvider = std::function<MotionResult<std::vector<PlacedPart>>(std::span<const PlacedPart> poses)>;

PoseProvider unchanged_poses();

// `poses` holds every copy of the item where it sits. Fails blocked with
// "a motion axis has no length", "{} have no clear way in to {}",
// "{} cannot go in to {} along {}", "{} meet nothing clear going in to {} along {}"
// or a contact or bending sentence; not blocked with "no part {}", a sweep too
// long to sample, or the provider's own failure as it gives it.
MotionResult<StepMotion> find_step_motion(const SequenceStep& step, const NameSet& placed,
                                          std::span<const PlacedPart> poses, const MotionLengths& lengths,
                                          const PoseProvider& provider);

// Whether the joint sets the pose a step's motion starts from: a turn, swing
// or slide hint, or a T-slide whose slot copy is slid back first. A step
// whose joints set none starts from where its copies sit.
bool joint_sets_start_pose(const PlacedJoint& joint);

// The joints neither of whose copies is in `names`.
std::vector<PlacedJoint> joints_clear_of(std::span<const PlacedJoint> joints, const NameSet& names);
// The directions with a positive (or NaN) dot product with `reference` first,
// the rest after, each group in its given order.
std::vector<Vec3> order_by_facing(std::span<const Vec3> directions, const Vec3& reference);

}  // namespace kolvo::assembly
