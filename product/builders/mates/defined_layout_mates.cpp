/*
 * Turns the joints of a product that lays out its own walls into mates, choosing the route by what
 * is really cut. The build list is read first and the wall sides are checked against it: a
 * rectangle with a cut wall gets the whole box sequence, another plan with a cut wall gets the
 * ring mates, and the remaining cases get layer joints alone. Mates keep the order of the steps
 * that made them, and a failing step returns at once and drops what was gathered.
 */
#include "product/builders/mates/defined_layout_mates.h"

#include <algorithm>
#include <string>
#include <vector>

#include "product/builders/assembly_grid.h"
#include "product/builders/cut_list_parts.h"
#include "product/builders/mates/assembly_grid_mates.h"
#include "product/builders/mates/capture_mate.h"
#include "product/builders/mates/layer_mates.h"
#include "product/builders/mates/plate_joint_mates.h"
#include "product/builders/mates/ring_mates.h"
#include "product/builders/mates/wall_corner_mates.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A rectangle of walls: its bottoms, corners, notched plates, jigs, then the
// layers, in that order.
Result<Mates> box_mates(definition::EvalScope& scope, const std::vector<std::string>& parts) {
  KOLVO_TRY(Mates mates, plate_joint_mates(scope, parts, "captured_bottom"));
  KOLVO_TRY(Mates corners, wall_corner_mates(scope));
  append_mates(mates, std::move(corners));
  KOLVO_TRY(Mates notches, plate_joint_mates(scope, parts, "edge_notch"));
  append_mates(mates, std::move(notches));
  KOLVO_TRY(std::vector<definition::SpecTable> grids, assembly_grids(scope));
  for (const definition::SpecTable& node : grids) {
    KOLVO_TRY(AssemblyGrid grid, resolve_assembly_grid(scope, node));
    KOLVO_TRY(Mates bars, assembly_grid_mates(grid));
    append_mates(mates, std::move(bars));
  }
  KOLVO_TRY(Mates layers, layer_mates(scope));
  append_mates(mates, std::move(layers));
  return mates;
}

// Walls whose parts are not cut and whose plan is a ring: only the layer
// joints between cut parts, each one face-on-face mate.
Result<Mates> layer_on_plate_mates(definition::EvalScope& scope, const std::vector<std::string>& parts) {
  Mates mates;
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != "layer") continue;
    // Both boards of the joint must be in the build list. The test stands ahead of eval_condition,
    // so the condition of a joint with an uncut board is not evaluated and cannot fail the item.
    if (!contains(parts, literal_text(joint, "part", "")) || !contains(parts, literal_text(joint, "on", ""))) continue;
    KOLVO_TRY(bool applies, definition::eval_condition(scope, joint.when));
    if (!applies) continue;
    KOLVO_TRY(part::TabSlotMate mate, capture_mate(scope, joint));
    mates.push_back(std::move(mate));
  }
  return mates;
}

}  // namespace

Result<Mates> defined_layout_mates(definition::EvalScope& scope) {
  KOLVO_TRY(std::vector<std::string> parts, parts_to_build(scope));
  if (!scope.definition().walls) return layer_mates(scope);
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  // One cut side is enough: with four sides named and one of them in the build list, the box or
  // ring route is taken.
  const bool walled = std::any_of(sides.begin(), sides.end(), [&](const std::string& s) { return contains(parts, s); });
  const bool rect = scope.definition().walls->plan.name == "rect";
  if (walled && rect) return box_mates(scope, parts);
  if (walled) return ring_mates(scope);
  // From here on no wall is cut.
  if (rect) return layer_mates(scope);
  return layer_on_plate_mates(scope, parts);
}

}  // namespace kolvo::product
