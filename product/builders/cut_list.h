// One item's cut list: every part for its values (parts_to_build order) with
// its cut count, then its tray's dividers and its assembly grids' bars. It
// picks each part's builder, copies and stock thickness; builders lay out the
// geometry. They come in as CutListSteps, so tests can record the calls and
// answer with their own parts; a failing builder fails only the products reaching it.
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
  // Parts no wall places, by builder kind or outline.
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part, const mark_base::Settings&)> build_part;
  // At wall position `position` of the plan.
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part, std::uint32_t position,
                                     const mark_base::Settings&)>
      build_wall_panel;
  // Differs per position (a pattern running round the walls).
  std::function<Result<bool>(definition::EvalScope&, std::string_view part)> needs_panel_per_position;
  // `tray` is a part's tray section.
  std::function<Result<std::vector<part::CutListEntry>>(definition::EvalScope&, const definition::SpecTable& tray)> tray_extra_parts;
  // Two bars (quantity 2 each) per holding assembly grid, in joint order.
  std::function<Result<std::vector<part::CutListEntry>>(definition::EvalScope&)> assembly_grid_bars;
};

// The real builders; a test may replace any slot.
const CutListSteps& default_cut_list_steps();

// Nothing partial: the first error (a step's unchanged, or "expected a number, got {}",
// "{} is not a whole number from 0 to 1000", "part {}'s name is {}, not text",
// "quantity must be >= 1, got {}", "{} is not part of a tray"). `settings` go to the builders unchanged.
Result<std::vector<part::CutListEntry>> build_cut_list(definition::EvalScope& scope, const mark_base::Settings& settings);
Result<std::vector<part::CutListEntry>> build_cut_list(definition::EvalScope& scope, const mark_base::Settings& settings,
                                                 const CutListSteps& steps);

// 1 without a definition or `copies`; else its value, or fails with
// "expected a number, got {}" or "{} is not a whole number from 0 to 1000".
Result<std::uint32_t> part_copy_count(definition::EvalScope& scope, std::string_view part);

}  // namespace kolvo::product
