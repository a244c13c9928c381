/*
 * Turns `assembly_grid` joints into cut list entries. assembly_grid_bars picks the joints that
 * apply, has resolve_assembly_grid read what each needs from the scope into an AssemblyGrid, and
 * passes that to build_assembly_grid_bars, which works from the struct alone. The first error ends
 * the whole run, so no partial list comes back.
 */
#include "product/builders/assembly_grid.h"

#include <utility>

#include "product/builders/joinery/stacking_edge.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

using part::CutListEntry;
using part::PartGeometry;

namespace {

// A bar reaches this far past each wall's outer face.
constexpr double kOverhang = 6.0;

// Returns the joint's own key, not its kind, because the scope's values are looked up under that
// key, as in "base.cavity_height". The pointer refers into the definition and must not outlive it.
const std::string* first_captured_bottom(const definition::Definition& definition) {
  for (const auto& [name, joint] : definition.joints) {
    if (joint.name == "captured_bottom") return &name;
  }
  return nullptr;
}

Result<double> crown_half_width(definition::EvalScope& scope, const std::string& part) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  // A wall side may name a part that has no definition; it counts as having no crown.
  if (def == nullptr) return 0.0;
  for (const definition::SpecTable& feature : def->features) {
    if (feature.name != "crown") continue;
    KOLVO_TRY(bool holds, definition::eval_condition(scope, feature.when));
    // The first crown that holds decides; later ones are not evaluated, so an error in their
    // conditions does not surface.
    if (!holds) continue;
    KOLVO_TRY(double width, definition::spec_table_require_number(scope, feature, "width"));
    return width * 0.5;
  }
  return 0.0;
}

// The bar begins kOverhang before the box's outer face, so positions measured on the box need
// kOverhang added before they go into the edges.
Result<geometry::Polygon> bar_outline(double span, double t, const PanelEdges& edges) {
  return stacking_edge_profile(span + 2 * kOverhang, 5 * t, t, edges);
}

}  // namespace

Result<std::vector<definition::SpecTable>> assembly_grids(definition::EvalScope& scope) {
  std::vector<definition::SpecTable> grids;
  for (const auto& [name, joint] : scope.definition().joints) {
    if (joint.name != "assembly_grid") continue;
    KOLVO_TRY(bool holds, definition::eval_condition(scope, joint.when));
    if (holds) grids.push_back(joint);
  }
  return grids;
}

Result<AssemblyGrid> resolve_assembly_grid(definition::EvalScope& scope, const definition::SpecTable& grid) {
  AssemblyGrid resolved;
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(std::vector<std::string> sides, scope.wall_sides());
  // Guards the read of sides[1] below.
  if (sides.size() < 2) return fail("the grid needs a ring of four walls");
  resolved.wall_part = sides[1];
  KOLVO_TRY(resolved.crown_half_width, crown_half_width(scope, resolved.wall_part));
  const std::string* bottom = first_captured_bottom(scope.definition());
  if (bottom == nullptr) return fail("the grid needs a captured bottom");
  KOLVO_TRY(double inside_length, scope.number("walls.inside_length"));
  KOLVO_TRY(double inside_width, scope.number("walls.inside_width"));
  KOLVO_TRY(resolved.wall_height, scope.number("walls.height"));
  KOLVO_TRY(resolved.cavity_height, scope.number(*bottom + ".cavity_height"));
  KOLVO_TRY(resolved.long_name, assembly_grid_text(grid, "long"));
  KOLVO_TRY(resolved.cross_name, assembly_grid_text(grid, "cross"));
  resolved.cut = scope.cut_params();
  resolved.outer_length = inside_length + 2 * t;
  resolved.outer_width = inside_width + 2 * t;
  return resolved;
}

Result<std::vector<CutListEntry>> build_assembly_grid_bars(const AssemblyGrid& grid) {
  const double t = grid.cut.material_thickness;
  const double lift = slide_gap(grid.cut);
  const double crossing_width = t + definition::effective_joint_fit(grid.cut);
  // Half the bar's height of 5t. The long bar's slot from the top and the cross bar's from below
  // then add up to the full height, and the bars sit flush when slotted together.
  const double crossing_depth = 2.5 * t;
  const double length = grid.outer_length;
  const double width = grid.outer_width;

  KOLVO_TRY(std::vector<StackingNotch> long_ends, grid_wall_notches(t, lift, length));
  // The negative depth cuts into the bar. These slots go in the top edge's list, apart from the
  // wall notches at the bottom.
  KOLVO_TRY(std::vector<StackingNotch> long_crossings,
            edge_features_at(PositionRow{{length / 4 + kOverhang, 3 * length / 4 + kOverhang}, crossing_width},
                             -crossing_depth));
  KOLVO_TRY(geometry::Polygon long_outline, bar_outline(length, t, PanelEdges{long_ends, long_crossings, {}, {}}));

  // The long bars stand midway between a long wall's inner face and the edge
  // of the end walls' crown.
  const double g = (t + width / 2 - grid.crown_half_width) / 2;
  KOLVO_TRY(std::vector<StackingNotch> cross_bottom, grid_wall_notches(t, lift, width));
  // g counts from the outer face. With width 110, t 5 and no crown it is 30, which puts the slots
  // at 36 and 86, mirrored about the middle of the 122 mm bar.
  KOLVO_TRY(std::vector<StackingNotch> cross_crossings,
            edge_features_at(PositionRow{{g + kOverhang, width - g + kOverhang}, crossing_width}, -crossing_depth));
  // Both kinds of notch open at the cross bar's bottom, so they share one list. The crossings lie
  // between the end notches but are appended after them, so the list is not sorted by position.
  cross_bottom.insert(cross_bottom.end(), cross_crossings.begin(), cross_crossings.end());
  KOLVO_TRY(geometry::Polygon cross_outline, bar_outline(width, t, PanelEdges{cross_bottom, {}, {}, {}}));

  std::vector<CutListEntry> bars;
  bars.push_back(CutListEntry{PartGeometry(grid.long_name, std::move(long_outline), t), 2});
  bars.push_back(CutListEntry{PartGeometry(grid.cross_name, std::move(cross_outline), t), 2});
  return bars;
}

Result<std::vector<CutListEntry>> assembly_grid_bars(definition::EvalScope& scope) {
  KOLVO_TRY(std::vector<definition::SpecTable> grids, assembly_grids(scope));
  std::vector<CutListEntry> bars;
  for (const definition::SpecTable& grid : grids) {
    KOLVO_TRY(AssemblyGrid resolved, resolve_assembly_grid(scope, grid));
    KOLVO_TRY(std::vector<CutListEntry> pair, build_assembly_grid_bars(resolved));
    for (CutListEntry& bar : pair) bars.push_back(std::move(bar));
  }
  return bars;
}

}  // namespace kolvo::product
