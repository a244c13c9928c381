/*
 * Turns a part's hole entries into geometry, one entry after another. Each entry is built by one
 * of four routes: a grip, a fastener hole, a blind pocket, or a plain through hole that may also
 * be a window. The part is moved into each step and comes back changed, so a later entry works on
 * a part that already carries the earlier holes.
 */
#include "product/builders/elements/holes.h"

#include <string>
#include <utility>
#include <vector>

#include "mark/mark_readers.h"
#include "mark/part_holes.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "part/contour_builder.h"
#include "part/part_edits.h"

namespace kolvo::product {

using part::PartGeometry;

namespace {

Result<PartGeometry> add_grip(PartGeometry part, definition::EvalScope& scope, const definition::TomlValue& grip) {
  KOLVO_TRY(double at, mark::grip_number(grip, scope, "at"));
  KOLVO_TRY(double rim, mark::grip_number(grip, scope, "rim"));
  KOLVO_TRY(double width, mark::grip_number(grip, scope, "width"));
  return mark::cut_handle(std::move(part), at, rim, width);
}

// The order of the tests decides when an entry has several keys: grip wins over everything, and
// fastener wins over pocket, block and window.
Result<PartGeometry> add_hole(PartGeometry part, definition::EvalScope& scope, const definition::SpecTable& entry) {
  if (const definition::TomlValue* grip = entry.arg("grip")) return add_grip(std::move(part), scope, *grip);
  KOLVO_TRY(geometry::Polygon shape, mark::build_hole(scope, entry));
  KOLVO_TRY(bool fastener, mark::spec_table_flag(scope, entry, "fastener"));
  if (fastener) return part::add_polygons(std::move(part), {std::move(shape)}, "fastener", 0, 0);
  if (const definition::TomlValue* pocket = entry.arg("pocket")) {
    KOLVO_TRY(definition::ExprValue depth, definition::eval_toml_value(scope, *pocket));
    // A depth expression may evaluate to something other than a number; that ends the entry with a
    // message instead of cutting a wrong depth.
    if (!depth.is_num()) return fail(definition::expected_number(depth));
    return part::add_pocket(std::move(part), std::move(shape), depth.as_num());
  }
  const definition::TomlValue* block = entry.arg("block");
  // A block that is absent or not a string gives the empty group name.
  const std::string group = block != nullptr && block->is_string() ? block->as_string() : std::string();
  KOLVO_TRY(bool window, mark::spec_table_flag(scope, entry, "window"));
  // The window list keeps its own clone, which must be taken before the next line moves the shape
  // away.
  if (window) part.windows.push_back(shape.clone());
  return part::add_polygons(std::move(part), {std::move(shape)}, group, 0, 0);
}

}  // namespace

Result<PartGeometry> add_part_holes(PartGeometry part, definition::EvalScope& scope, std::string_view part_name) {
  KOLVO_TRY(std::vector<definition::SpecTable> entries, mark::part_hole_specs(scope, part_name));
  for (const definition::SpecTable& entry : entries) {
    KOLVO_TRY(part, add_hole(std::move(part), scope, entry));
  }
  return part;
}

}  // namespace kolvo::product
