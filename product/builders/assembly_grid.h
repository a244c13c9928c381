// The assembly grids a product asks for: jigs of two long and two cross bars
// that slot together and drop over the tops of a box's walls, holding them
// square and at size while the glue sets, and lift off afterwards. A grid is
// an `assembly_grid` joint naming its two bar parts (`long`, `cross`).
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/kind_records/cut_params.h"
#include "part/cut_list_entry.h"

namespace kolvo::product {

// One grid's measures, mm.
struct AssemblyGrid {
  std::string long_name;   // the long bars' part name
  std::string cross_name;  // the cross bars' part name
  std::string wall_part;   // the part on the second wall side
  definition::CutParams cut;
  double outer_length = 0.0;  // walls.inside_length + 2T
  double outer_width = 0.0;   // walls.inside_width + 2T
  double wall_height = 0.0;
  double cavity_height = 0.0;  // above the captured bottom
  double crown_half_width = 0.0;  // of the second side's crown; 0 without one
  friend bool operator==(const AssemblyGrid&, const AssemblyGrid&) = default;
};

// The definition's `assembly_grid` joints whose `when` holds (no `when`
// holds), in the order of the joints map. Fails with a condition's error.
Result<std::vector<definition::SpecTable>> assembly_grids(definition::EvalScope& scope);

// Reads `t`, the wall sides ("the grid needs a ring of four walls" below two),
// the second side's first crown whose `when` holds, the first captured
// bottom ("the grid needs a captured bottom"), the walls' inside sizes and
// height, the bottom's cavity height, then the grid's `long` and `cross`
// ("assembly_grid has no {}"). The first failure's sentence.
Result<AssemblyGrid> resolve_assembly_grid(definition::EvalScope& scope, const definition::SpecTable& grid);

// The long bar, then the cross bar, two of each: 5T high, each 12 longer than
// the box it spans, a notch over each wall at its ends and two crossing
// slots, the long bar's from the top, the cross bar's from the bottom, set
// midway between a long wall and the crown's crest. The notch or outline
// builder's sentence on failure.
Result<std::vector<part::CutListEntry>> build_assembly_grid_bars(const AssemblyGrid& grid);

// Every grid's bars, in the order of the grids.
Result<std::vector<part::CutListEntry>> assembly_grid_bars(definition::EvalScope& scope);

}  // namespace kolvo::product
