// An item's assembly as named moves, each an arrangement of every copy, from
// the exploded start ("exploded") to the finished item: per step "ready",
// "bent", "pushed in", "sprung", "spread", the motion's own name ("slid",
// "turned", "swung") and "straightened". The guides picture the moves with a
// positive hold.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assembly/exploded.h"

namespace kolvo::assembly {

inline constexpr double kShownHold = 0.6;  // a move shown by itself
inline constexpr double kQuickHold = 0.1;  // the most a quick step's move is held

struct AssemblyMove {
  std::optional<std::uint64_t> step;          // none for the first move
  std::optional<MoveTurn> turn;               // from the previous move into this one
  std::optional<std::array<double, 3>> view;
  std::string name;
  std::vector<PlacedPart> parts;              // every copy
  std::vector<PlacedJoint> joints;            // the joints the step closes, on the moves that show them
  std::vector<BentMember> members;            // shown bent
  double hold = kShownHold;                   // 0 for an in-between move
  bool quick = false;                         // every move of a quick step
};

struct MoveInput {
  std::vector<PlacedPart> placed;
  std::vector<SequenceStep> steps;
  ExplodedModel model;
  FlexTable flex;
  double clearance = 0.0;            // the fit's; flexed copies are tested at 0.75 × it
};

// No turn, view, joints or members, not quick; the guides append their own
// moves with it.
AssemblyMove new_assembly_move(std::string name, std::vector<PlacedPart> parts, double hold,
                               std::optional<std::uint64_t> step);
AssemblyMove move_with_parts(const AssemblyMove& move, std::vector<PlacedPart> parts,
                             std::vector<BentMember> members);

// Members of the step whose name is among the step's copies (named) or not.
std::vector<BentMember> bent_members_of_step(const SequenceStep& step, bool named);
// The members of other copies that this step bends itself (untagged).
std::vector<BentMember> members_bent_in_step(const SequenceStep& step);
// Field-by-field equality, as same_bent_member.
bool bent_member_eq(const BentMember& a, const BentMember& b);

// The moves of the steps with rigid copies. Fails with "no placed part {}"
// from the exploded placement, "no part {}" for a step's copy that `placed`
// lacks, or a step placement's failure; nothing partial.
Result<std::vector<AssemblyMove>> plan_step_moves(const MoveInput& input);

// plan_step_moves, then the flexing copies bent as far as the moves allow and
// the bent members carried along. Fails with the first failure, a flexed
// pose's contact test's included.
Result<std::vector<AssemblyMove>> plan_assembly_moves(const MoveInput& input);

}  // namespace kolvo::assembly
