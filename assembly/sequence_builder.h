// An item's assembly steps walked into a sequence that can be followed, scope
// by scope (a sub-assembly is a scope of its own). One that cannot be followed
// is refused with the first fault met; nothing partial, nothing kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembly/model.h"
#include "assembly/name_sets.h"
#include "base/result.h"
#include "product/builders/checks/assembly_steps.h"

namespace kolvo::assembly {

using product::AssemblyStep;
using product::Tape;

// One walked step; a sub-assembly's inner steps come before its own.
struct SequenceStep {
  AssemblyStep step;
  std::vector<std::string> copies;         // put in, in model order
  std::vector<PlacedJoint> closed;         // joints it closes, in model joint order
  std::vector<std::string> placed_before;  // copies of its scope placed before it, in placing order
  std::string scope;                       // the enclosing sub-assembly's name; empty at the top
  std::uint64_t depth = 0;                 // 0 at the top, one more per enclosing sub-assembly
};

struct AssemblySequence {
  std::vector<SequenceStep> steps;
  std::vector<PlacedJoint> joints;  // the model's
};

// Over the model's built copies. With no steps, one step per copy from `start`
// (the fold's root: a copy name, or a part whose "_0" copy is meant), each the
// first copy in model order a joint reaches from those placed. Fails with the
// walk's messages ("{} joins twice", "{} must be one piece: {}",
// "{} mates into nothing already in {}", the tape messages, ...),
// "no joint reaches the rest from {}", "never joins: {}" or
// "tape never taken off: {}".
Result<AssemblySequence> build_assembly_sequence(const AssemblyModel& model, std::span<const AssemblyStep> steps,
                                                 std::string_view start);

// The copy named `start`, else its "_0" copy.
std::string start_copy_name(std::span<const std::string> copy_names, std::string_view start);

// Some joint has one copy in `a` and the other in `b`.
bool joins_sets(std::span<const PlacedJoint> joints, const NameSet& a, const NameSet& b);
bool joint_within(const PlacedJoint& joint, const NameSet& set);
// The copy names, in model order, that equal an entry of `names` or whose part
// (by `part_of_copy`; only equality counts when the map is empty) does.
std::vector<std::string> copies_named(std::span<const std::string> copy_names, std::span<const std::string> names,
                                      const std::unordered_map<std::string, std::string>& part_of_copy);

}  // namespace kolvo::assembly
