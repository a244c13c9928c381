/*
 * Turns assembly steps into a checked sequence by walking them in order while one shared state
 * records which copies have joined and which tapes are on. A step with a name is walked
 * recursively as its own scope, and its result then enters the enclosing scope as one piece. When
 * no steps are given, an order is first derived by following joints from the start copy and then
 * sent through the same walk, so both routes meet the same checks. Whether each copy has joined
 * and each tape has come off can only be judged after the walk. Any failure ends the build without
 * a result.
 */
#include "assembly/sequence_builder.h"

#include <algorithm>
#include <optional>
#include <set>

namespace kolvo::assembly {
namespace {

// The working state of one build; the placed lists are per scope and live in
// the walk's frames.
struct SequenceState {
  std::vector<std::string> copy_names;  // model order
  std::vector<PlacedJoint> joints;
  std::vector<std::string> joined;  // every scope, in joining order
  // Shared by the scopes, so a copy used inside a sub-assembly cannot be put in again outside it.
  NameSet joined_set;
  NameSet sub_assembly_names;
  // Also shared by the scopes: a tape put on inside a sub-assembly may come off in a later step
  // outside it.
  std::vector<Tape> tapes_on;  // in the order they were put on
  std::vector<SequenceStep> steps_out;
  std::unordered_map<std::string, std::string> part_of_copy;
};

bool is_part_name(const SequenceState& state, const std::string& name) {
  return std::any_of(state.part_of_copy.begin(), state.part_of_copy.end(),
                     [&](const auto& entry) { return entry.second == name; });
}

bool contains(std::span<const std::string> names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool joint_links(const PlacedJoint& j, const std::string& a, const std::string& b) {
  return (j.tab_copy == a && j.slot_copy == b) || (j.tab_copy == b && j.slot_copy == a);
}

// The connected groups of a plain step's copies, in the order of their first
// copies; two copies connect when a joint has one at each end.
std::vector<NameSet> connected_groups(const SequenceState& state, const std::vector<std::string>& copies) {
  // A flood fill over the joints. Copies A, B and C with a single joint between A and C give {A,
  // C} and {B}; a joint to a copy outside the step links nothing here.
  std::vector<NameSet> groups;
  std::vector<bool> taken(copies.size(), false);
  for (std::size_t first = 0; first < copies.size(); ++first) {
    if (taken[first]) continue;
    NameSet group;
    std::vector<std::size_t> stack{first};
    taken[first] = true;
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      group.insert(copies[at]);
      for (std::size_t other = 0; other < copies.size(); ++other) {
        if (taken[other]) continue;
        const bool linked = std::any_of(state.joints.begin(), state.joints.end(), [&](const PlacedJoint& j) {
          return joint_links(j, copies[at], copies[other]);
        });
        if (!linked) continue;
        // Marked when pushed, not when popped, so that a copy reachable by two joints enters the
        // stack once.
        taken[other] = true;
        stack.push_back(other);
      }
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

// Each end of a tape may name a copy or a part, and the ends may come in either order. A tape
// naming parts therefore matches a joint between any copies of them.
bool tape_matches(const Tape& tape, const PlacedJoint& j) {
  const auto tab_side = [&](const std::string& name) { return name == j.tab_copy || name == j.mate.tabPart; };
  const auto slot_side = [&](const std::string& name) { return name == j.slot_copy || name == j.mate.slotPart; };
  return (tab_side(tape.a) && slot_side(tape.b)) || (tab_side(tape.b) && slot_side(tape.a));
}

// Declared ahead because this walk and step_copies call each other.
Result<std::vector<std::string>> walk_steps(SequenceState& state, std::span<const AssemblyStep> steps,
                                            const std::string& scope, std::uint64_t depth);

// A step counts the copies of a part as part_0, part_1, ...; a part cut once
// has its one copy named as the part, so "part_0" means that copy (as the
// joints' copy 0 and the assembly numbers read it). Otherwise the entry as
// written.
std::string entry_copy_name(const SequenceState& state, const std::string& entry) {
  constexpr std::string_view kFirst = "_0";
  // A name that exists as written wins, so "leg_0" is left alone when there is a copy of that
  // name.
  if (contains(state.copy_names, entry) || is_part_name(state, entry)) return entry;
  if (!entry.ends_with(kFirst)) return entry;
  const std::string base = entry.substr(0, entry.size() - kFirst.size());
  const auto part = state.part_of_copy.find(base);
  if (part == state.part_of_copy.end() || part->second != base) return entry;
  const auto copies = std::count_if(state.part_of_copy.begin(), state.part_of_copy.end(),
                                    [&](const auto& other) { return other.second == base; });
  // With one copy "shelf" of the part "shelf", "shelf_0" becomes "shelf". With more copies of that
  // part the entry stays as written, and the caller then refuses it as unknown.
  return copies == 1 ? base : entry;
}

// The copies a step puts in; plain steps join theirs here.
Result<std::vector<std::string>> step_copies(SequenceState& state, AssemblyStep& step, std::uint64_t depth) {
  std::vector<std::string> copies;
  if (step.name) {
    if (state.sub_assembly_names.contains(*step.name)) return fail("two sub-assemblies are named " + *step.name);
    // Registered before the inner walk, so a sub-assembly nested in another of the same name is
    // refused too.
    state.sub_assembly_names.insert(*step.name);
    KOLVO_TRY(const std::vector<std::string> inner, walk_steps(state, step.steps, *step.name, depth + 1));
    const NameSet inner_set = names_to_set(inner);
    // The inner walk returns placing order; filtering the model's list restores model order. These
    // copies were marked as joined by the inner steps, so marking them again here would fail.
    for (const std::string& name : state.copy_names) {
      if (inner_set.contains(name)) copies.push_back(name);
    }
    return copies;
  }
  for (std::string& entry : step.parts) {
    // Writes the resolved name back into the step, so the recorded step carries it.
    entry = entry_copy_name(state, entry);
    if (!contains(state.copy_names, entry) && !is_part_name(state, entry)) {
      return fail("no part or copy named " + entry);
    }
  }
  // Naming both a part and one of its copies selects that copy once; only a copy from an earlier
  // step can fail below.
  copies = copies_named(state.copy_names, step.parts, state.part_of_copy);
  for (const std::string& copy : copies) {
    if (state.joined_set.contains(copy)) return fail(copy + " joins twice");
    state.joined.push_back(copy);
    state.joined_set.insert(copy);
  }
  return copies;
}

Status take_tapes_off(SequenceState& state, const AssemblyStep& step) {
  for (const Tape& tape : step.tape_off) {
    const auto on = std::find(state.tapes_on.begin(), state.tapes_on.end(), tape);
    if (on == state.tapes_on.end()) return fail(tape_text(tape) + " is taken off before it is put on");
    state.tapes_on.erase(on);
  }
  return ok();
}

Status put_tapes_on(SequenceState& state, const AssemblyStep& step, const NameSet& after) {
  for (const Tape& tape : step.tape_on) {
    // Any joint among the scope's copies will do, whether this step closes it or an earlier one
    // did.
    const bool covers = std::any_of(state.joints.begin(), state.joints.end(), [&](const PlacedJoint& j) {
      return joint_within(j, after) && tape_matches(tape, j);
    });
    if (!covers) return fail(tape_text(tape) + " covers no joint that is there");
    if (std::find(state.tapes_on.begin(), state.tapes_on.end(), tape) != state.tapes_on.end()) {
      return fail(tape_text(tape) + " is already on");
    }
    state.tapes_on.push_back(tape);
  }
  return ok();
}

Result<std::vector<std::string>> walk_steps(SequenceState& state, std::span<const AssemblyStep> steps,
                                            const std::string& scope, std::uint64_t depth) {
  std::vector<std::string> placed;
  // Taken by value because step_copies rewrites the part names, and the caller's steps must stay
  // as they are.
  for (AssemblyStep step : steps) {
    KOLVO_TRY(const std::vector<std::string> copies, step_copies(state, step, depth));
    const NameSet copy_set = names_to_set(copies);
    std::vector<NameSet> groups;
    if (step.name) {
      // A sub-assembly counts as one group, since its own walk has already checked that it holds
      // together.
      groups.push_back(copy_set);
    } else {
      groups = connected_groups(state, copies);
    }
    const NameSet before = names_to_set(placed);
    if (placed.empty()) {
      // The test for no copies is needed for an empty sub-assembly, which still has one (empty)
      // group.
      if (copies.empty() || groups.size() != 1 || step.built_moves) {
        const std::string label = depth == 0 ? std::string("the first step") : scope + "'s first step";
        return fail(label + " must be one piece: " + name_list_text(copies));
      }
    } else {
      // Each group must reach the placed copies by itself; one that does cannot carry another
      // along. A plain step without copies has no groups and passes, so it can serve just to
      // change tapes.
      for (const NameSet& group : groups) {
        if (!joins_sets(state.joints, group, before)) {
          return fail(name_set_text(group) + " mates into nothing already in " + scope);
        }
      }
    }
    NameSet after = before;
    after.insert(copies.begin(), copies.end());
    std::vector<PlacedJoint> closed;
    for (const PlacedJoint& joint : state.joints) {
      if (!joint_within(joint, after) || joint_within(joint, before)) continue;
      // With A placed and joints A-B and B-C, a plain step adding B and C closes both. If B and C
      // come as a sub-assembly, it closes only A-B, as B-C was closed inside.
      if (step.name && joint_within(joint, copy_set)) continue;
      closed.push_back(joint);
    }
    // Tapes come off before others go on, so one step may remove a tape and put the same one back.
    KOLVO_TRY_STATUS(take_tapes_off(state, step));
    KOLVO_TRY_STATUS(put_tapes_on(state, step, after));
    // Recorded before the copies are added to placed, which must still show what was there
    // beforehand. Inner steps are already in the list by now.
    state.steps_out.push_back(SequenceStep{step, copies, std::move(closed), placed, scope, depth});
    placed.insert(placed.end(), copies.begin(), copies.end());
  }
  return placed;
}

}  // namespace

std::string start_copy_name(std::span<const std::string> copy_names, std::string_view start) {
  const std::string name(start);
  if (contains(copy_names, name)) return name;
  // The fallback is not looked up, so the result may name no copy at all.
  return name + "_0";
}

bool joint_within(const PlacedJoint& joint, const NameSet& set) {
  return set.contains(joint.tab_copy) && set.contains(joint.slot_copy);
}

// The two ends must lie in different arguments, in either direction; an empty set joins nothing.
bool joins_sets(std::span<const PlacedJoint> joints, const NameSet& a, const NameSet& b) {
  return std::any_of(joints.begin(), joints.end(), [&](const PlacedJoint& j) {
    return (a.contains(j.tab_copy) && b.contains(j.slot_copy)) || (a.contains(j.slot_copy) && b.contains(j.tab_copy));
  });
}

std::vector<std::string> copies_named(std::span<const std::string> copy_names, std::span<const std::string> names,
                                      const std::unordered_map<std::string, std::string>& part_of_copy) {
  std::vector<std::string> out;
  // Looping over the copies rather than the names gives model order and keeps repeated names from
  // adding a copy twice.
  for (const std::string& copy : copy_names) {
    bool selected = contains(names, copy);
    if (!selected && !part_of_copy.empty()) {
      const auto part = part_of_copy.find(copy);
      selected = part != part_of_copy.end() && contains(names, part->second);
    }
    if (selected) out.push_back(copy);
  }
  return out;
}

Result<AssemblySequence> build_assembly_sequence(const AssemblyModel& model, std::span<const AssemblyStep> steps,
                                                 std::string_view start) {
  SequenceState state;
  for (const part::PlacedPart& copy : model.built) {
    state.copy_names.push_back(copy.name);
    state.part_of_copy.emplace(copy.name, copy.part ? copy.part->name : std::string());
  }
  state.joints = model.joints;
  const std::string first = start_copy_name(state.copy_names, start);
  if (!steps.empty()) {
    KOLVO_TRY_STATUS(walk_steps(state, steps, "", 0));
  } else {
    // If the start names no copy, as in an empty model, this order is refused either below or in
    // the walk.
    NameSet placed{first};
    std::vector<AssemblyStep> order{AssemblyStep::from_parts({first})};
    while (placed.size() < state.copy_names.size()) {
      std::optional<std::string> next;
      // The scan restarts from the front after each addition. From A, with joints A-C and C-B, B
      // is not yet reachable, so C comes first and B next.
      for (const std::string& copy : state.copy_names) {
        if (!placed.contains(copy) && joins_sets(state.joints, NameSet{copy}, placed)) {
          next = copy;
          break;
        }
      }
      // Stops here when the joints leave some copies unconnected; otherwise the loop would never
      // end.
      if (!next) return fail("no joint reaches the rest from " + name_set_text(placed));
      placed.insert(*next);
      order.push_back(AssemblyStep::from_parts({*next}));
    }
    KOLVO_TRY_STATUS(walk_steps(state, order, "", 0));
  }
  std::vector<std::string> missing;
  for (const std::string& copy : state.copy_names) {
    if (!state.joined_set.contains(copy)) missing.push_back(copy);
  }
  if (!missing.empty()) return fail("never joins: " + name_list_text(missing));
  if (!state.tapes_on.empty()) return fail("tape never taken off: " + tape_list_text(state.tapes_on));
  // The state is moved out only after the last check has passed.
  return AssemblySequence{std::move(state.steps_out), std::move(state.joints)};
}

}  // namespace kolvo::assembly
