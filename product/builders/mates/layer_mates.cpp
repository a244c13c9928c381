/*
 * Turns the definition's `layer` joints into face-to-face mates in two passes: the joints whose
 * condition holds are gathered first, then each is read and its mates appended. A joint's contact
 * line is read in the top part's frame and shifted once to give the matching line on the lower
 * part. A row then moves both lines step by step, while a part laid on itself takes a separate
 * path that pairs neighbouring copies. Failures travel up through KOLVO_TRY, so the first one ends
 * the call and drops the mates built so far.
 */
#include "product/builders/mates/layer_mates.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "geometry/point.h"
#include "product/builders/cut_list.h"
#include "product/builders/cut_list_parts.h"
#include "product/builders/joinery/tab_slot_mates.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using definition::EvalScope;
using definition::SpecTable;
using definition::TomlValue;

namespace {

using geometry::Point;
using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

constexpr std::string_view kLayer = "layer";

// Takes the value as written, without evaluating it in the scope. A number or a list under the key
// therefore fails with the same sentence as a missing key.
Result<std::string> layer_text(const SpecTable& joint, std::string_view key) {
  const TomlValue* value = joint.arg(key);
  if (value == nullptr || !value->is_string()) return fail(joint.name + " names no " + std::string(key));
  return value->as_string();
}

// An optional copy index, rounded half up within 32 bits (NaN gives 0).
Result<std::optional<std::int32_t>> layer_copy(EvalScope& scope, const SpecTable& joint, std::string_view key) {
  const TomlValue* value = joint.arg(key);
  // Absence is kept apart from copy 0, because joint_layer_mates picks a default, or stacking,
  // only when no copy was given.
  if (value == nullptr) return std::optional<std::int32_t>();
  KOLVO_TRY(definition::ExprValue copy, definition::eval_toml_value(scope, *value));
  if (!copy.is_num()) return fail(definition::expected_number(copy));
  return std::optional<std::int32_t>(saturating_cast<std::int32_t>(round_half_up(copy.as_num())));
}

// Two numbers, or `message` for a list of another length.
Result<Point> two_numbers(EvalScope& scope, const TomlValue& value, const std::string& message) {
  KOLVO_TRY(definition::ExprValue evaluated, definition::eval_toml_value(scope, value));
  if (!evaluated.is_list()) return fail("expected a list of numbers, got " + evaluated.to_text());
  KOLVO_TRY(std::vector<double> numbers, definition::values_to_numbers(evaluated.as_list()));
  if (numbers.size() != 2) return fail(message);
  return Point{numbers[0], numbers[1]};
}

// An absent key comes back empty rather than as (0, 0), so layer_lines can tell whether `at` and
// `onto` were both written, even when one of them is zero.
Result<std::optional<Point>> layer_point(EvalScope& scope, const SpecTable& joint, std::string_view key) {
  const TomlValue* value = joint.arg(key);
  if (value == nullptr) return std::optional<Point>();
  KOLVO_TRY(Point p, two_numbers(scope, *value, joint.name + "'s " + std::string(key) + " is two numbers"));
  return std::optional<Point>(p);
}

// Here absence does mean zero, unlike in layer_point: a row that leaves out one vector keeps that
// line still while the other moves.
Result<Point> layer_row_vector(EvalScope& scope, const definition::TomlTable& row, std::string_view key) {
  const TomlValue* value = definition::table_entry(row, key);
  if (value == nullptr) return Point{0, 0};
  return two_numbers(scope, *value, "a layer's row " + std::string(key) + " is two numbers");
}

// The same contact seen twice: `tab` in the top part's frame, `slot` in the lower part's. The two
// differ by a shift only, so they have equal length and direction.
struct LayerLines {
  MateSegment tab;
  MateSegment slot;
};

// The line's numbers: four, or two points of two (only the total counts).
Result<std::vector<double>> line_numbers(EvalScope& scope, const SpecTable& joint, const TomlValue& line) {
  const Error not_a_line(joint.name + "'s line is a line: x0, y0, x1, y1 or two points");
  KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, line));
  if (!value.is_list()) return fail(not_a_line);
  const definition::ExprValue::List& items = value.as_list();
  std::vector<double> numbers;
  // The nested form is flattened in order, so {{0, 0}, {5, 0}} and {0, 0, 5, 0} both give 0, 0, 5,
  // 0.
  if (items.size() == 2 && items[0].is_list() && items[1].is_list()) {
    for (const definition::ExprValue& point : items) {
      KOLVO_TRY(std::vector<double> xy, definition::values_to_numbers(point.as_list()));
      numbers.insert(numbers.end(), xy.begin(), xy.end());
    }
  } else {
    KOLVO_TRY(numbers, definition::values_to_numbers(items));
  }
  if (numbers.size() != 4) return fail(not_a_line);
  return numbers;
}

Result<LayerLines> layer_lines(EvalScope& scope, const SpecTable& joint) {
  // A joint without a `line` still gets a segment of some length, from (0, 0) to (1, 0), which
  // `at` or `onto` can then place.
  std::vector<double> numbers = {0, 0, 1, 0};
  if (const TomlValue* line = joint.arg("line")) {
    KOLVO_TRY(numbers, line_numbers(scope, joint, *line));
  }
  KOLVO_TRY(std::optional<Point> at, layer_point(scope, joint, "at"));
  KOLVO_TRY(std::optional<Point> onto, layer_point(scope, joint, "onto"));
  if (at && onto) return fail("a " + joint.name + " gives at or onto, not both");
  const Point offset = at ? *at : onto ? Point{onto->x - numbers[0], onto->y - numbers[1]} : Point{0, 0};
  const MateSegment tab{{{numbers[0], numbers[1]}, {numbers[2], numbers[3]}}};
  const MateSegment slot{
      {{numbers[0] + offset.x, numbers[1] + offset.y}, {numbers[2] + offset.x, numbers[3] + offset.y}}};
  return LayerLines{tab, slot};
}

MateSegment moved(const MateSegment& line, Point by, double times) {
  return {{{line[0].x + times * by.x, line[0].y + times * by.y}, {line[1].x + times * by.x, line[1].y + times * by.y}}};
}

// Copy `first` + i, saturating: an index past every copy rather than an overflow.
std::int32_t nth_copy(std::int32_t first, std::uint32_t i) {
  // A double holds the sum of two 32-bit integers exactly, so only the cast back can clamp:
  // 2147483647 + 1 stays 2147483647.
  return saturating_cast<std::int32_t>(static_cast<double>(first) + static_cast<double>(i));
}

// The defaults stand for a joint without a `row`: one mate with neither line moved. `step` moves
// the line on the lower part and `at_step` the line on the top part.
struct Row {
  std::uint32_t count = 1;
  Point step{0, 0};
  Point at_step{0, 0};
};

Result<Row> layer_row(EvalScope& scope, const SpecTable& joint) {
  const TomlValue* row = joint.arg("row");
  if (row == nullptr) return Row{};
  // A `row` that is not a table is treated as one without a count, so both fail with the same
  // sentence.
  const TomlValue* count = row->is_table() ? definition::table_entry(row->as_table(), "count") : nullptr;
  if (count == nullptr) return fail("a layer's row has a count");
  KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *count));
  if (!value.is_num()) return fail(definition::expected_number(value));
  Row result;
  // The count sizes the row, so it is held to whole numbers up to the cap.
  KOLVO_TRY(result.count, definition::whole_number_in_range(value.as_num()));
  KOLVO_TRY(result.step, layer_row_vector(scope, row->as_table(), "step"));
  KOLVO_TRY(result.at_step, layer_row_vector(scope, row->as_table(), "at_step"));
  return result;
}

// Each copy of the part on the one before it.
Result<Mates> stack_layer_mates(EvalScope& scope, const SpecTable& joint, const std::string& part, double t) {
  KOLVO_TRY(LayerLines lines, layer_lines(scope, joint));
  KOLVO_TRY(double gap, definition::spec_table_number(scope, joint, "gap", 0));
  KOLVO_TRY(std::uint32_t copies, part_copy_count(scope, part));
  Mates mates;
  // Starts at 1 because copy 0 has no copy under it. Three copies give two mates, 1 on 0 and 2 on
  // 1; one copy or none gives an empty list.
  for (std::uint32_t i = 1; i < copies; ++i) {
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::Layer, part, lines.tab, part, lines.slot, gap, t));
    KOLVO_TRY(mate, with_copies(mate, static_cast<std::int32_t>(i), static_cast<std::int32_t>(i - 1)));
    mates.push_back(std::move(mate));
  }
  return mates;
}

Result<Mates> joint_layer_mates(EvalScope& scope, const SpecTable& joint, const std::vector<std::string>& parts,
                                double t) {
  KOLVO_TRY(std::string part, layer_text(joint, "part"));
  KOLVO_TRY(std::string on, layer_text(joint, "on"));
  const auto is_cut = [&parts](const std::string& name) {
    return std::find(parts.begin(), parts.end(), name) != parts.end();
  };
  // A joint to a part that is not being cut is skipped, not failed. Both names are needed before
  // this test, but the remaining keys are not evaluated for a skipped joint.
  if (!is_cut(part) || !is_cut(on)) return Mates{};
  KOLVO_TRY(std::optional<std::int32_t> part_copy, layer_copy(scope, joint, "part_copy"));
  KOLVO_TRY(std::optional<std::int32_t> on_copy, layer_copy(scope, joint, "on_copy"));
  // A single copy key or a `row` is enough to leave the stacking path, even when the part lies on
  // itself.
  if (part == on && !part_copy && !on_copy && joint.arg("row") == nullptr) {
    return stack_layer_mates(scope, joint, part, t);
  }
  KOLVO_TRY(LayerLines lines, layer_lines(scope, joint));
  KOLVO_TRY(double gap, definition::spec_table_number(scope, joint, "gap", 0));
  KOLVO_TRY(Row row, layer_row(scope, joint));
  KOLVO_TRY(std::uint32_t part_copies, part_copy_count(scope, part));
  KOLVO_TRY(std::uint32_t on_copies, part_copy_count(scope, on));
  // With several copies and no key, the top part's copy 0 lies on the lower part's last copy: four
  // copies give index 3, the one stack_layer_mates leaves uppermost.
  const std::int32_t tab_default = part_copies < 2 ? kAnyCopy : 0;
  const std::int32_t slot_default = on_copies < 2 ? kAnyCopy : static_cast<std::int32_t>(on_copies - 1);
  Mates mates;
  for (std::uint32_t i = 0; i < row.count; ++i) {
    KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(MateKind::Layer, part, moved(lines.tab, row.at_step, i), on,
                                                   moved(lines.slot, row.step, i), gap, t));
    // Copy numbers advance along the row only where the joint gave a first one: `part_copy` 2 in a
    // row of three uses copies 2, 3 and 4. A default stays the same for the whole row.
    KOLVO_TRY(mate, with_copies(mate, part_copy ? nth_copy(*part_copy, i) : tab_default,
                                on_copy ? nth_copy(*on_copy, i) : slot_default));
    mates.push_back(std::move(mate));
  }
  return mates;
}

}  // namespace

Result<Mates> layer_mates(EvalScope& scope) {
  KOLVO_TRY(std::vector<std::string> parts, parts_to_build(scope));
  KOLVO_TRY(double t, scope.number("t"));
  // Conditions are settled for the whole definition before a mate is built, so a failing condition
  // on a later joint is reported ahead of a bad line on an earlier one. The pointers refer to the
  // definition's own joints, which must stay in place until the second loop ends.
  std::vector<const SpecTable*> kept;
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != kLayer) continue;
    KOLVO_TRY(bool applies, definition::eval_condition(scope, joint.when));
    if (applies) kept.push_back(&joint);
  }
  Mates mates;
  for (const SpecTable* joint : kept) {
    KOLVO_TRY(Mates more, joint_layer_mates(scope, *joint, parts, t));
    append_mates(mates, std::move(more));
  }
  return mates;
}

}  // namespace kolvo::product
