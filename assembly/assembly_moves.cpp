/*
 * Plans the assembly in up to three passes over one list of moves. The first walks the steps and
 * appends rigid arrangements, each step starting from the working arrangement the step before left
 * behind. The second replaces the copies in those moves with flexed ones, and the third fills in
 * the members shown bent. The later passes recognise a move by its name and step index and keep
 * the number and order of moves, so renaming, adding or dropping a move in the first pass changes
 * what they do.
 */
#include "assembly/assembly_moves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "assembly/oblique_slabs/vec3_math.h"

namespace kolvo::assembly {
namespace {

namespace sm = slab_math;
using product::StepPose;

bool has_pose(const SequenceStep& step, StepPose::Kind kind) { return step.step.pose && step.step.pose->kind == kind; }

// The turn of a named motion, its pivot carried by the spread that the first
// turned copy still has from the next step on.
MoveTurn spread_turn(const ExplodedModel& model, const MoveTurn& turn, std::size_t i) {
  MoveTurn out = turn;
  // An empty set has no first copy to read a spread from, so the pivot then stays as given.
  if (!turn.parts.empty()) out.pivot = sm::add(out.pivot, spread_offset(model, *turn.parts.begin(), i + 1));
  return out;
}

// The moves of one step with a motion, from "ready" to the motion's own.
Status emit_moving_step(const MoveInput& input, std::size_t i, const StepMotion& m,
                        std::vector<PlacedPart>& working, std::vector<AssemblyMove>& moves) {
  const SequenceStep& step = input.steps[i];
  const ExplodedModel& model = input.model;
  // Overwrites the caller's working arrangement, from which place_step_copies then works.
  KOLVO_TRY(working, place_exploded(model, working, m.copies, m.start, i));
  moves.push_back(new_assembly_move("ready", working, kShownHold, i));
  // Has the same copies as "ready" in this pass; carry_members sets the two apart by adding the
  // step's members from this move on.
  if (!members_bent_in_step(step).empty()) moves.push_back(new_assembly_move("bent", working, kShownHold, i));
  KOLVO_TRY(const std::vector<PlacedPart> base, place_step_copies(model, working, i));
  AssemblyMove pushed = new_assembly_move("pushed in", push_along_motion(base, m, 1), kShownHold, i);
  pushed.joints = m.joints;
  moves.push_back(std::move(pushed));
  if (!step.step.bent_members.empty()) moves.push_back(new_assembly_move("sprung", base, kShownHold, i));
  if (has_pose(step, StepPose::Kind::Spread)) {
    const std::size_t n = flex_angle_ladder(input.flex, step.step.pose->angle).size();
    for (std::size_t k = 1; k <= n; ++k) {
      // Squaring the share starts the slide slowly and ends it fast: with n = 4 the part of the
      // motion still to go is 0.9375, 0.75, 0.4375, then 0.
      const double share = static_cast<double>(k) / static_cast<double>(n);
      moves.push_back(new_assembly_move("spread", push_along_motion(base, m, 1 - share * share), 0.0, i));
    }
    // Makes n + 1 moves named "spread": flex_moves gives the first n the ladder's angles and this
    // last one the pose's own.
    moves.push_back(new_assembly_move("spread", base, kShownHold, i));
  }
  // A motion without a name ends where the push ends, so there is no further placement and base
  // carries over to the next step.
  if (m.name.empty()) {
    working = base;
    return ok();
  }
  KOLVO_TRY(std::vector<PlacedPart> assembled, place_step_assembled(model, base, i));
  AssemblyMove named = new_assembly_move(m.name, assembled, kShownHold, i);
  named.joints = m.joints;
  if (m.turn) named.turn = spread_turn(model, *m.turn, i);
  moves.push_back(std::move(named));
  working = std::move(assembled);
  return ok();
}

Result<std::vector<std::string>> step_part_names(const MoveInput& input, const SequenceStep& step) {
  std::vector<std::string> names;
  for (const std::string& copy : step.copies) {
    const auto found = std::find_if(input.placed.begin(), input.placed.end(),
                                    [&](const PlacedPart& p) { return p.name == copy; });
    if (found == input.placed.end()) return fail("no part " + copy);
    names.push_back(found->part->name);
  }
  return names;
}

// Bends every flexing copy in every move as far as the spread steps so far allow.
Status flex_moves(const MoveInput& input, std::vector<AssemblyMove>& moves) {
  FlexTable table = input.flex;
  table.clearance = input.clearance;
  // Only ever lowered, and kept from move to move: after a pose of 30 a later one of 45 still
  // leaves 30.
  double limit = std::numeric_limits<double>::infinity();
  bool settle = false;
  bool search = false;
  std::size_t run = 0;
  for (AssemblyMove& move : moves) {
    std::optional<NameSet> obstacles;
    const SequenceStep* step =
        move.step && *move.step < input.steps.size() ? &input.steps[*move.step] : nullptr;
    if (step != nullptr && step->step.pose) {
      const StepPose& pose = *step->step.pose;
      if (move.name == "spread") {
        ++run;
        // Takes the same arguments as in emit_moving_step, so the ladder's length matches the
        // number of in-between moves. With three angles, runs 1 to 3 take ladder[0] to ladder[2],
        // and run 4 takes the pose's angle and settles.
        const std::vector<double> ladder = flex_angle_ladder(input.flex, pose.angle);
        if (run - 1 < ladder.size()) {
          limit = std::fmin(limit, ladder[run - 1]);
          search = true;
          settle = false;
        } else {
          limit = std::fmin(limit, pose.angle);
          settle = settle || pose.kind == StepPose::Kind::Spread;
          search = false;
        }
        obstacles = names_to_set(step->copies);
      } else if (move.name == "straightened") {
        limit = std::fmin(limit, pose.angle);
        settle = settle || pose.kind == StepPose::Kind::Spread;
        search = false;
        run = 0;
      } else {
        // Each step opens with "ready", so the count starts afresh when two spread steps follow
        // each other.
        run = 0;
      }
    } else {
      run = 0;
    }
    // Moves without a pose are bent too, by the limits last set. The obstacles pointer is null
    // except on a spread move, and points into this round's optional.
    KOLVO_TRY(std::vector<PlacedPart> parts, flex_placed_parts(table, move.parts, BendLimit{limit, settle, search},
                                                               obstacles ? &*obstacles : nullptr));
    move = move_with_parts(move, std::move(parts), move.members);
  }
  return ok();
}

// Carries the list of members shown bent along the moves.
void carry_members(const MoveInput& input, std::vector<AssemblyMove>& moves) {
  std::vector<BentMember> carried;
  // Members of the copies a step itself puts in are gathered before the walk, so they show bent
  // from the "exploded" move until a "sprung" move drops them.
  for (const SequenceStep& step : input.steps) {
    for (BentMember& m : bent_members_of_step(step, true)) carried.push_back(std::move(m));
  }
  for (AssemblyMove& move : moves) {
    if (move.step && *move.step < input.steps.size()) {
      const SequenceStep& step = input.steps[*move.step];
      if (move.name == "bent") {
        for (BentMember& m : members_bent_in_step(step)) carried.push_back(std::move(m));
      } else if (move.name == "sprung") {
        if (!carried.empty() && !step.step.bent_members.empty()) {
          // Drops by equality, not by name: duplicates go together, while a member of the same
          // copy with a different hinge stays bent.
          std::erase_if(carried, [&](const BentMember& c) {
            return std::any_of(step.step.bent_members.begin(), step.step.bent_members.end(),
                               [&](const BentMember& m) { return bent_member_eq(c, m); });
          });
        }
      } else if (move.name == "pushed in") {
        // Members with an into show bent only from here, when the copy goes in;
        // members_bent_in_step keeps them out of "bent".
        for (BentMember& m : bent_members_of_step(step, false)) {
          if (!m.into.empty()) carried.push_back(std::move(m));
        }
      }
    }
    move = move_with_parts(move, move.parts, carried);
  }
}

}  // namespace

AssemblyMove new_assembly_move(std::string name, std::vector<PlacedPart> parts, double hold,
                               std::optional<std::uint64_t> step) {
  AssemblyMove m;
  m.name = std::move(name);
  m.parts = std::move(parts);
  m.hold = hold;
  m.step = step;
  return m;
}

AssemblyMove move_with_parts(const AssemblyMove& move, std::vector<PlacedPart> parts,
                             std::vector<BentMember> members) {
  AssemblyMove out = move;
  out.parts = std::move(parts);
  out.members = std::move(members);
  return out;
}

std::vector<BentMember> bent_members_of_step(const SequenceStep& step, bool named) {
  std::vector<BentMember> out;
  for (const BentMember& m : step.step.bent_members) {
    const bool among = std::find(step.copies.begin(), step.copies.end(), m.name) != step.copies.end();
    if (among == named) out.push_back(m);
  }
  return out;
}

std::vector<BentMember> members_bent_in_step(const SequenceStep& step) {
  std::vector<BentMember> out = bent_members_of_step(step, false);
  std::erase_if(out, [](const BentMember& m) { return !m.into.empty(); });
  return out;
}

bool bent_member_eq(const BentMember& a, const BentMember& b) { return same_bent_member(a, b); }

Result<std::vector<AssemblyMove>> plan_step_moves(const MoveInput& input) {
  KOLVO_TRY(std::vector<PlacedPart> working, resolve_placed_parts(input.model));
  std::vector<AssemblyMove> moves;
  AssemblyMove first = new_assembly_move("exploded", working, kShownHold, std::nullopt);
  if (!input.steps.empty()) first.view = input.steps.front().step.view;
  moves.push_back(std::move(first));
  std::map<std::string, std::size_t> seen;  // part name to how often steps put one in
  for (std::size_t i = 0; i < input.steps.size(); ++i) {
    const SequenceStep& step = input.steps[i];
    // Marks the step's first move, so the view and the quick hold below reach all of its moves and
    // none before.
    const std::size_t from = moves.size();
    const StepMotion* m = step_motion(input.model, i);
    if (m != nullptr) {
      KOLVO_TRY_STATUS(emit_moving_step(input, i, *m, working, moves));
    } else {
      // A step without a motion leaves working as it is, so this repeats the arrangement before
      // it.
      moves.push_back(new_assembly_move("ready", working, kShownHold, i));
    }
    if (has_pose(step, StepPose::Kind::Straighten)) {
      moves.push_back(new_assembly_move("straightened", working, kShownHold, i));
    }
    KOLVO_TRY(const std::vector<std::string> parts, step_part_names(input, step));
    // Quick from the third time on: when four unnamed steps each put in the same part, seen
    // reaches 2 after the second, so the third and fourth are quick. all_of over no parts is true,
    // so an unnamed step with a motion but no copies is quick as well.
    const bool quick = m != nullptr && !step.step.name && std::all_of(parts.begin(), parts.end(), [&](const auto& p) {
                         const auto found = seen.find(p);
                         return found != seen.end() && found->second >= 2;
                       });
    for (std::size_t k = from; k < moves.size(); ++k) {
      moves[k].view = step.step.view;
      if (quick) {
        // fmin leaves an in-between move at 0 instead of raising it to 0.1.
        moves[k].hold = std::fmin(moves[k].hold, kQuickHold);
        moves[k].quick = true;
      }
    }
    // Counted after the test, so a step does not count itself. Named steps are left out, and two
    // copies of a part in one step count twice.
    if (!step.step.name) {
      for (const std::string& p : parts) ++seen[p];
    }
  }
  return moves;
}

Result<std::vector<AssemblyMove>> plan_assembly_moves(const MoveInput& input) {
  KOLVO_TRY(std::vector<AssemblyMove> moves, plan_step_moves(input));
  // Without flex records the copies stay rigid, as the steps placed them.
  if (!input.flex.records.empty()) KOLVO_TRY_STATUS(flex_moves(input, moves));
  const bool members = std::any_of(input.steps.begin(), input.steps.end(),
                                   [](const SequenceStep& s) { return !s.step.bent_members.empty(); });
  if (members) carry_members(input, moves);
  return moves;
}

}  // namespace kolvo::assembly
