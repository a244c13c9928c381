#include "assembly/copy_order.h"

#include <algorithm>
#include <set>

#include "assembly/sequence_builder.h"
#include "assembly/step_motion.h"
#include "base/cancellation.h"

namespace kolvo::assembly {
namespace {

// A copy refused past `placed` with every direction its joints will ever
// offer: it meets at least these copies whenever it goes in later, so no
// placed set that holds them and not the copy leads to a whole order.
struct StuckCopy {
  std::string copy;
  NameSet placed;
};

struct OrderSearch {
  std::vector<std::string> copy_names;
  NameSet all_copies;
  std::vector<PlacedJoint> joints;
  std::span<const part::PlacedPart> posed;
  std::set<NameSet> dead_ends;
  std::vector<StuckCopy> stuck;
  MotionLengths lengths;
  std::string start;
  std::uint64_t searches = 0;
  std::uint64_t most_searches = 0;
};

// Can c go in next: yes, not now, or never from a set holding the placed one.
enum class Addable { yes, not_now, never };

// Whether c has a way in to the placed set with these joints closing.
Result<bool> has_way_in(OrderSearch& search, const std::string& c, std::vector<PlacedJoint> joints,
                        const NameSet& placed) {
  if (search.searches >= search.most_searches) {
    return fail("no order one copy at a time was found for " + search.start + " within " +
                std::to_string(search.most_searches) + " motion searches");
  }
  ++search.searches;
  SequenceStep candidate;
  candidate.step = product::AssemblyStep::from_parts({c});
  candidate.copies = {c};
  candidate.closed = std::move(joints);
  candidate.placed_before.assign(placed.begin(), placed.end());
  auto motion = find_step_motion(candidate, placed, search.posed, search.lengths, unchanged_poses());
  if (motion) return true;
  if (motion.error().blocked) return false;
  return fail(motion.error().message);
}

// Whether c can go in next: joined to the placed set and with a way in. A
// refused copy whose joints set no start pose is asked once more with all its
// joints, as if every copy it joins were placed: the way in it is offered
// then covers every direction it will ever be offered, and later placed sets
// only add copies in its way, so a refusal then is for good.
Result<Addable> can_add_copy(OrderSearch& search, const std::string& c, const NameSet& placed) {
  std::vector<PlacedJoint> joints = joints_to_placed(search.joints, c, placed);
  if (joints.empty()) return Addable::not_now;
  KOLVO_TRY(const bool now, has_way_in(search, c, joints, placed));
  if (now) return Addable::yes;
  std::vector<PlacedJoint> every = joints_to_placed(search.joints, c, search.all_copies);
  if (std::any_of(every.begin(), every.end(), joint_sets_start_pose)) return Addable::not_now;
  if (every.size() != joints.size()) {
    KOLVO_TRY(const bool ever, has_way_in(search, c, std::move(every), placed));
    if (ever) return Addable::not_now;
  }
  return Addable::never;
}

bool holds_stuck_copy(const OrderSearch& search, const NameSet& placed) {
  return std::any_of(search.stuck.begin(), search.stuck.end(), [&](const StuckCopy& s) {
    return !placed.contains(s.copy) &&
           std::includes(placed.begin(), placed.end(), s.placed.begin(), s.placed.end());
  });
}

// Found (true), not found (false), or the failure that ends the search.
Result<bool> order_search_step(OrderSearch& search, std::vector<std::string>& order) {
  if (current_token_cancelled()) return fail(std::string(kCancelledText));
  if (order.size() == search.copy_names.size()) return true;
  const NameSet placed = names_to_set(order);
  if (search.dead_ends.contains(placed)) return false;
  if (holds_stuck_copy(search, placed)) {
    search.dead_ends.insert(placed);
    return false;
  }
  for (const std::string& c : search.copy_names) {
    if (placed.contains(c)) continue;
    KOLVO_TRY(const Addable can, can_add_copy(search, c, placed));
    if (can == Addable::never) {
      search.stuck.push_back(StuckCopy{c, placed});
      search.dead_ends.insert(placed);
      return false;
    }
    if (can == Addable::not_now) continue;
    order.push_back(c);
    KOLVO_TRY(const bool found, order_search_step(search, order));
    if (found) return true;
    order.pop_back();
  }
  search.dead_ends.insert(placed);
  return false;
}

}  // namespace

std::vector<PlacedJoint> joints_to_placed(std::span<const PlacedJoint> joints, const std::string& copy,
                                          const NameSet& placed) {
  std::vector<PlacedJoint> out;
  for (const PlacedJoint& j : joints) {
    if ((j.tab_copy == copy && placed.contains(j.slot_copy)) || (j.slot_copy == copy && placed.contains(j.tab_copy))) {
      out.push_back(j);
    }
  }
  return out;
}

Result<std::vector<product::AssemblyStep>> find_copy_order(const AssemblyModel& model, std::string_view start,
                                                           std::span<const part::PlacedPart> posed,
                                                           double fit_clearance, std::uint64_t most_motion_searches) {
  OrderSearch search;
  for (const part::PlacedPart& copy : model.built) search.copy_names.push_back(copy.name);
  search.all_copies = names_to_set(search.copy_names);
  search.joints = model.joints;
  search.posed = posed;
  search.lengths = motion_lengths_for(posed, fit_clearance);
  search.start = std::string(start);
  search.most_searches = most_motion_searches;
  std::vector<std::string> order{start_copy_name(search.copy_names, start)};
  KOLVO_TRY(const bool found, order_search_step(search, order));
  if (!found) return fail("no order one copy at a time goes together from " + search.start);
  std::vector<product::AssemblyStep> steps;
  for (const std::string& name : order) steps.push_back(product::AssemblyStep::from_parts({name}));
  return steps;
}

}  // namespace kolvo::assembly
