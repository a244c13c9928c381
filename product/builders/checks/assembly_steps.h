// A product's own assembly order: the definition's `assembly` steps evaluated
// for an item's values, one AssemblyStep per group of parts (or one per
// sub-assembly). The assembly planner and the guides read these records; a
// product without steps leaves the planner to find an order itself.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "product/builders/checks/bent_member.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Two copies or parts held together by tape between steps.
struct Tape {
  std::string a;
  std::string b;
  friend bool operator==(const Tape&, const Tape&) = default;
};

// How a step's parts are posed while it is done, with an angle in radians.
// Product steps give lean and spread; the planner adds straighten.
struct StepPose {
  enum class Kind { Lean, Spread, Straighten };
  Kind kind = Kind::Lean;
  double angle = 0.0;
  friend bool operator==(const StepPose&, const StepPose&) = default;
};

// One step of an item's assembly; a copy copies everything, nested steps too.
struct AssemblyStep {
  std::optional<std::array<double, 3>> view;      // unit direction of the step's pictures
  std::optional<std::array<double, 3>> going_in;  // unit direction the moving side comes in along
  std::vector<std::string> parts;                 // part, copy or wall side names a plain step puts in
  std::vector<Tape> tape_on;                      // left empty by the product's steps
  std::vector<Tape> tape_off;
  std::string note;                               // rendered; empty when there is none
  std::vector<BentMember> bent_members;
  std::optional<std::string> name;                // a sub-assembly's name, as written
  std::vector<AssemblyStep> steps;                // a sub-assembly's own steps
  std::optional<StepPose> pose;
  bool built_moves = false;                       // the built part moves onto this step's parts

  // A step with these parts and nothing else.
  static AssemblyStep from_parts(std::vector<std::string> names);
};

// The records of `steps` in step order, evaluated in `scope` (whose definition
// gives the joints a `flex` names and the wall sides). A step whose `when` is
// false adds nothing and nothing else of it is read. The first failure ends
// the whole evaluation, with the message of eval_condition, render_template,
// flex_members, EvalScope::wall_sides or the expression language, or:
// "expected a number, got {v}" (copies, lean, spread, view and going_in
// elements), "{n} is not a whole number from 0 to 1000" (copies), "a step
// names a part or walls, not None" / "... not Some(\"{walls}\")" (quoted with
// escapes), "a sub-assembly needs a name" (a blank piece, checked after its
// children) and "{piece} has no steps".
Result<std::vector<AssemblyStep>> evaluate_assembly_steps(const std::vector<definition::Step>& steps, definition::EvalScope& scope);

}  // namespace kolvo::product
