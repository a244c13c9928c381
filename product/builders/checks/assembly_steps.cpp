/*
 * Evaluates a product's written assembly steps into records for one item, keeping their order.
 * Each step is first tested by its condition, then its note and flexing members are prepared, and
 * it goes either to the sub-assembly path or to the path that makes one record per group of names.
 * A sub-assembly calls the evaluator again for its nested steps, so nesting can go as deep as the
 * definition does. Failures pass straight up, and no partial list is returned.
 */
#include "product/builders/checks/assembly_steps.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "base/quoted_text.h"
#include "base/unicode.h"
#include "product/builders/checks/text_template.h"
#include "definition/toml_value.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {
namespace {

using Direction = std::optional<std::array<double, 3>>;
using Groups = std::vector<std::vector<std::string>>;

Result<double> scalar_number(definition::EvalScope& scope, const definition::Scalar& scalar) {
  KOLVO_TRY(const definition::ExprValue value, definition::eval_scalar(scope, scalar));
  if (!value.is_num()) return fail(definition::expected_number(value));
  return value.as_num();
}

// Three numbers give their unit direction, or none when they are too short to
// have one; any other count gives none. Every element must be a number.
Result<Direction> direction(definition::EvalScope& scope, const std::vector<definition::Scalar>& elements) {
  std::vector<double> numbers;
  numbers.reserve(elements.size());
  for (const definition::Scalar& element : elements) {
    KOLVO_TRY(const double n, scalar_number(scope, element));
    numbers.push_back(n);
  }
  if (numbers.size() != 3) return Direction{};
  // Dividing by the length gives a unit vector: 0, 3, 4 becomes 0, 0.6, 0.8.
  const double length = std::hypot(numbers[0], numbers[1], numbers[2]);
  if (length < 1e-12) return Direction{};
  return Direction{std::array{numbers[0] / length, numbers[1] / length, numbers[2] / length}};
}

// The groups of names a plain step puts in, by the first rule that applies.
Result<Groups> step_groups(const definition::Step& step, definition::EvalScope& scope) {
  if (!step.parts.empty()) return Groups{step.parts};
  if (step.part && step.copies) {
    KOLVO_TRY(const double copies, scalar_number(scope, *step.copies));
    KOLVO_TRY(const std::uint32_t n, definition::whole_number_in_range(copies));
    std::vector<std::string> names;
    names.reserve(n);
    // Copies are numbered from 0, so part "leg" with 3 copies gives leg_0, leg_1 and leg_2 in a
    // single group. Zero copies still give one group, with no names in it, and therefore one
    // record.
    for (std::uint32_t i = 0; i < n; ++i) names.push_back(*step.part + "_" + std::to_string(i));
    return Groups{std::move(names)};
  }
  if (step.part) return Groups{{*step.part}};

  KOLVO_TRY(const std::vector<std::string> sides, scope.wall_sides());
  // An unfilled position is no side: it gives no group.
  Groups groups;
  for (std::size_t position = 0; position < sides.size(); ++position) {
    if (!sides[position].empty()) groups.push_back({wall_side_name(sides, position)});
  }
  const std::string_view walls = step.walls ? std::string_view(*step.walls) : std::string_view();
  if (walls == "all") return groups;
  if (walls == "last") {
    // Each wall is its own group, so keeping the final one leaves one record. With no filled sides
    // the list stays empty, and the step adds nothing without failing.
    if (groups.size() > 1) groups.erase(groups.begin(), groups.end() - 1);
    return groups;
  }
  if (walls == "all_but_last") {
    // The check matters because pop_back on an empty vector is undefined.
    if (!groups.empty()) groups.pop_back();
    return groups;
  }
  return fail(std::string("a step names a part or walls, not ") +
              (step.walls ? "Some(" + quoted_text(*step.walls) + ")" : "None"));
}

// going_in and built_moves, which plain and sub-assembly steps read alike.
Status finish_record(const definition::Step& step, definition::EvalScope& scope, AssemblyStep& record) {
  if (step.going_in) {
    KOLVO_TRY(record.going_in, direction(scope, *step.going_in));
  }
  if (step.built_moves) record.built_moves = true;
  return ok();
}

// Makes one record per group; all of them carry the same note and the same full set of bent
// members, so a step over four walls repeats both four times.
Status add_group_records(const definition::Step& step, definition::EvalScope& scope, const std::string& note,
                         const std::vector<BentMember>& members, std::vector<AssemblyStep>& out) {
  KOLVO_TRY(Groups groups, step_groups(step, scope));
  // lean, view, spread and going_in are read once per group, so a step that
  // selects no group reads none of them.
  for (std::vector<std::string>& names : groups) {
    AssemblyStep record = AssemblyStep::from_parts(std::move(names));
    record.note = note;
    if (step.lean) {
      KOLVO_TRY(const double lean, scalar_number(scope, *step.lean));
      record.pose = StepPose{StepPose::Kind::Lean, lean};
    }
    if (step.view) {
      KOLVO_TRY(record.view, direction(scope, *step.view));
    }
    if (step.spread) {
      KOLVO_TRY(const double spread, scalar_number(scope, *step.spread));
      // Lean and spread share the one pose, and spread is read later, so it wins when a step gives
      // both.
      record.pose = StepPose{StepPose::Kind::Spread, spread};
    }
    record.bent_members.insert(record.bent_members.end(), members.begin(), members.end());
    KOLVO_TRY_STATUS(finish_record(step, scope, record));
    out.push_back(std::move(record));
  }
  return ok();
}

Status add_sub_assembly(const definition::Step& step, definition::EvalScope& scope, const std::string& note,
                        const std::vector<BentMember>& members, std::vector<AssemblyStep>& out) {
  std::vector<AssemblyStep> children;
  if (!step.steps.empty()) {
    // Nested steps take precedence over the parts list and see the same scope. Without them, each
    // listed part becomes a child step of its own, in list order.
    KOLVO_TRY(children, evaluate_assembly_steps(step.steps, scope));
  } else {
    for (const std::string& part : step.parts) children.push_back(AssemblyStep::from_parts({part}));
  }
  // Checked after the children, so a failing child step is reported first.
  if (unicode::trim_white_space(*step.piece).empty()) return fail("a sub-assembly needs a name");
  // Nested steps can all be skipped by their conditions, so a sub-assembly that lists steps can
  // still end up empty here.
  if (children.empty()) return fail(*step.piece + " has no steps");

  AssemblyStep record;
  record.note = note;
  record.name = *step.piece;
  record.steps = std::move(children);
  // The sub-assembly moves as one piece, so its members slide into nothing.
  for (BentMember member : members) {
    member.into.clear();
    record.bent_members.push_back(std::move(member));
  }
  // Only going_in and built_moves are taken from the step here; its lean, view and spread are not
  // read for a sub-assembly.
  KOLVO_TRY_STATUS(finish_record(step, scope, record));
  out.push_back(std::move(record));
  return ok();
}

}  // namespace

AssemblyStep AssemblyStep::from_parts(std::vector<std::string> names) {
  AssemblyStep step;
  step.parts = std::move(names);
  return step;
}

Result<std::vector<AssemblyStep>> evaluate_assembly_steps(const std::vector<definition::Step>& steps, definition::EvalScope& scope) {
  std::vector<AssemblyStep> out;
  for (const definition::Step& step : steps) {
    // The condition comes first so that a step that does not apply cannot fail on its note, joint
    // or numbers.
    KOLVO_TRY(const bool counts, definition::eval_condition(scope, step.when));
    if (!counts) continue;
    std::string note;
    if (step.note) {
      KOLVO_TRY(note, render_template(*step.note, scope));
    }
    std::vector<BentMember> members;
    if (step.flex) {
      // Members are worked out once per step, before any group is selected, so a bad joint fails
      // the step even if it would select no walls.
      KOLVO_TRY(members, flex_members(*step.flex, scope.definition().joints, scope));
    }
    if (step.piece) {
      KOLVO_TRY_STATUS(add_sub_assembly(step, scope, note, members, out));
    } else {
      KOLVO_TRY_STATUS(add_group_records(step, scope, note, members, out));
    }
  }
  return out;
}

}  // namespace kolvo::product
