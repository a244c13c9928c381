// For an item with no assembly steps: an order in which its copies go together
// one at a time, each joined to what is built and able to move in without
// passing through it. Depth first in model order with backtracking; a placed
// set that led nowhere is never explored again. A copy refused for good (no way
// in even with every joint it has, see can_add_copy) makes every placed set
// holding the one it met and not the copy a dead end at once, so copies whose
// order does not matter are not tried in every subset behind it. Exponential
// in the worst case, so bounded: the thread's cancel token is checked at every
// expansion, and it gives up after a fixed number of motion searches.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "assembly/model.h"
#include "assembly/name_sets.h"
#include "base/result.h"
#include "product/builders/checks/assembly_steps.h"

namespace kolvo::assembly {

inline constexpr std::uint64_t kMostOrderMotionSearches = 10000;

// One single-copy step per copy, going together from `start` (the fold's root,
// as for build_assembly_sequence) over the caller's posed view. Fails with
// "no order one copy at a time goes together from {start}",
// "no order one copy at a time was found for {start} within {n} motion searches",
// the cancelled text when the thread's token is cancelled, or a motion
// search's failure that is not a refusal.
Result<std::vector<product::AssemblyStep>> find_copy_order(const AssemblyModel& model, std::string_view start,
                                                           std::span<const part::PlacedPart> posed,
                                                           double fit_clearance,
                                                           std::uint64_t most_motion_searches = kMostOrderMotionSearches);

// In model joint order.
std::vector<PlacedJoint> joints_to_placed(std::span<const PlacedJoint> joints, const std::string& copy,
                                          const NameSet& placed);

}  // namespace kolvo::assembly
