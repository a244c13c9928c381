// Assembly grids: jigs of two long and two cross bars slotted together over a
// box's wall tops, holding it square and at size while the glue sets. A grid
// is an `assembly_grid` joint naming its bar parts (`long`, `cross`).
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
  std::string long_name;   // part names
  std::string cross_name;
  std::string wall_part;   // on the second wall side
  definition::CutParams cut;
  double outer_length = 0.0;  // walls.inside_length + 2T
  double outer_width = 0.0;   // walls.inside_width + 2T
  double wall_height = 0.0;
  double cavity_height = 0.0;  // above the captured bottom
  double crown_half_width = 0.0;  // of the second side's crown; 0 without one
  friend bool operator==(const AssemblyGrid&, const AssemblyGrid&) = default;
};

// Those whose `when` holds (no `when`: holds), in joint order; fails with a condition's error.
Result<std::vector<definition::SpecTable>> assembly_grids(definition::EvalScope& scope);

// Reads `t`, the wall sides ("the grid needs a ring of four walls" below two),
// the second side's first holding crown, the first captured bottom
// ("the grid needs a captured bottom"), the walls' inside sizes and height, the
// cavity height, then `long` and `cross` ("assembly_grid has no {}"); fails at the first.
Result<AssemblyGrid> resolve_assembly_grid(definition::EvalScope& scope, const definition::SpecTable& grid);

// Long then cross, two each: 5T high, 12 longer than the box, a notch over
// each end wall, two crossing slots (long from the top, cross from the bottom)
// midway between a long wall and the crown's crest. Fails with the notch or
// outline builder's sentence.
Result<std::vector<part::CutListEntry>> build_assembly_grid_bars(const AssemblyGrid& grid);

// In grid order.
Result<std::vector<part::CutListEntry>> assembly_grid_bars(definition::EvalScope& scope);

}  // namespace kolvo::product
