// The cut list of one item: every part the product has for the item's values
// (in the order of parts_to_build), each with the number of times it is cut,
// then the dividers of its tray and the bars of its assembly grids. It decides
// which builder makes each part, how many copies are cut and which stock
// thickness a part carries; the builders lay out the geometry.
//
// The builders it stands on are handed in as CutListSteps, so that tests can
// record what was asked of them and hand back parts of their own; a failing
// builder fails only the products that reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/cut_list_entry.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct CutListSteps {
  // Any part that no wall places, through its builder kind or its outline.
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part, const mark_base::Settings&)> build_part;
  // The part standing at wall position `position` of the plan.
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part, std::uint32_t position,
                                     const mark_base::Settings&)>
      build_wall_panel;
  // Whether a part standing at several positions differs from position to
  // position (a pattern that runs on round the walls).
  std::function<Result<bool>(definition::EvalScope&, std::string_view part)> needs_panel_per_position;
  // The dividers of the tray described by `tray` (a part's tray section).
  std::function<Result<std::vector<part::CutListEntry>>(definition::EvalScope&, const definition::SpecTable& tray)> tray_extra_parts;
  // The two bars (quantity 2 each) of every assembly grid whose condition
  // holds, in the order of the joints.
  std::function<Result<std::vector<part::CutListEntry>>(definition::EvalScope&)> assembly_grid_bars;
};

// The program's own builders: each slot holds the real builder, which a
// test may replace.
const CutListSteps& default_cut_list_steps();

// The entries, or the first error met (a called step's unchanged, or "expected
// a number, got {}", "{} is not a whole number from 0 to 1000", "part {}'s name
// is {}, not text", "quantity must be >= 1, got {}", "{} is not part of a
// tray"); nothing partial is returned. `settings` go to the builders unchanged.
Result<std::vector<part::CutListEntry>> build_cut_list(definition::EvalScope& scope, const mark_base::Settings& settings);
Result<std::vector<part::CutListEntry>> build_cut_list(definition::EvalScope& scope, const mark_base::Settings& settings,
                                                 const CutListSteps& steps);

// How many copies of the part are cut: 1 without a definition or a `copies`
// key, else its value, "expected a number, got {}" or "{} is not a whole
// number from 0 to 1000".
Result<std::uint32_t> part_copy_count(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
