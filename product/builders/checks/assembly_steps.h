// A product's own assembly order: the `assembly` steps evaluated for an item,
// one AssemblyStep per group of parts or sub-assembly, read by the planner and
// guides; without steps the planner finds an order itself.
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

// Held together by tape between steps.
struct Tape {
  std::string a;
  std::string b;
  friend bool operator==(const Tape&, const Tape&) = default;
};

// Angle in radians. Product steps give lean and spread; the planner adds straighten.
struct StepPose {
  enum class Kind { Lean, Spread, Straighten };
  Kind kind = Kind::Lean;
  double angle = 0.0;
  friend bool operator==(const StepPose&, const StepPose&) = default;
};

// A copy copies everything, nested steps too.
struct AssemblyStep {
  std::optional<std::array<double, 3>> view;      // unit direction of the pictures
  std::optional<std::array<double, 3>> going_in;  // unit direction the moving side comes in along
  std::vector<std::string> parts;                 // part, copy or wall side names
  std::vector<Tape> tape_on;                      // left empty by the product's steps
  std::vector<Tape> tape_off;
  std::string note;                               // rendered; empty for none
  std::vector<BentMember> bent_members;
  std::optional<std::string> name;                // a sub-assembly's, as written
  std::vector<AssemblyStep> steps;                // a sub-assembly's
  std::optional<StepPose> pose;
  bool built_moves = false;                       // the built part moves onto this step's parts

  // Nothing else set.
  static AssemblyStep from_parts(std::vector<std::string> names);
};

// In step order; `scope`'s definition gives the joints `flex` names and the
// wall sides. A step whose `when` is false adds nothing, read no further. The
// first failure ends it all, with eval_condition's, render_template's,
// flex_members', EvalScope::wall_sides' or the expression language's message,
// or "expected a number, got {v}" (copies, lean, spread, view, going_in),
// "{n} is not a whole number from 0 to 1000" (copies),
// "a step names a part or walls, not None" / "... not Some(\"{walls}\")" (escaped),
// "a sub-assembly needs a name" (blank, checked after its children), "{piece} has no steps".
Result<std::vector<AssemblyStep>> evaluate_assembly_steps(const std::vector<definition::Step>& steps, definition::EvalScope& scope);

}  // namespace kolvo::product
