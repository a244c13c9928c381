/*
 * Builds the list of panels to cut, each with its quantity. Each name from parts_to_build goes to
 * the wall builder when it occurs among the wall sides and to the general part builder otherwise,
 * and its entries then take the thickness of their stock role. Tray dividers follow, and grid bars
 * come last because they depend on the entries collected before them. The building steps are
 * reached through CutListSteps, so a caller can replace them, and the first failure ends the whole
 * build.
 */
#include "product/builders/cut_list.h"

#include <algorithm>
#include <string>
#include <utility>

#include "product/builders/assembly_grid.h"
#include "product/builders/cut_list_parts.h"
#include "product/builders/geometry_refusal.h"
#include "product/builders/joinery/wall_face.h"
#include "product/builders/joinery/wall_panel.h"
#include "product/builders/part_builder.h"
#include "product/builders/kinds/tray_dividers.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using definition::EvalScope;

namespace {

using part::CutListEntry;
using part::PartGeometry;
using Entries = std::vector<CutListEntry>;

// The indexes at which the part stands in the wall order, ascending. For sides {a, b, a, b} part
// "a" gives {0, 2}. An empty result is how build_cut_list recognises a part that is not a wall.
std::vector<std::uint32_t> positions_of(const std::vector<std::string>& sides, const std::string& part) {
  std::vector<std::uint32_t> positions;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (sides[i] == part) positions.push_back(static_cast<std::uint32_t>(i));
  }
  return positions;
}

// A part the walls place: one panel per position when the positions differ,
// else one panel cut once per position.
Result<Entries> wall_part_entries(EvalScope& scope, const std::string& part,
                                  const std::vector<std::uint32_t>& positions, const mark_base::Settings& settings,
                                  const CutListSteps& steps) {
  Entries entries;
  bool per_position = false;
  // A single position has nothing to differ from, so the step is not asked. With two positions,
  // equal panels give one entry with quantity 2 and differing panels give two entries with
  // quantity 1.
  if (positions.size() > 1) {
    KOLVO_TRY(per_position, steps.needs_panel_per_position(scope, part));
  }
  if (!per_position) {
    // front() needs at least one position; build_cut_list comes here only when the list is not
    // empty.
    KOLVO_TRY(PartGeometry panel, steps.build_wall_panel(scope, part, positions.front(), settings));
    entries.push_back(CutListEntry{std::move(panel), static_cast<std::uint32_t>(positions.size())});
    return entries;
  }
  for (std::uint32_t position : positions) {
    KOLVO_TRY(PartGeometry panel, steps.build_wall_panel(scope, part, position, settings));
    entries.push_back(CutListEntry{std::move(panel), 1});
  }
  return entries;
}

// A null definition or one without a copies expression counts as one. The lower bound is not
// checked here but in other_part_entries, so part_copy_count does not apply that check.
Result<std::uint32_t> copies_of(EvalScope& scope, const definition::PartDef* def) {
  if (def == nullptr || !def->copies) return 1u;
  KOLVO_TRY(definition::ExprValue copies, definition::eval_scalar(scope, *def->copies));
  if (!copies.is_num()) return fail(definition::expected_number(copies));
  return definition::whole_number_in_range(copies.as_num());
}

// Any other part: its builder, its copies and its display name.
Result<Entries> other_part_entries(EvalScope& scope, const std::string& part, const mark_base::Settings& settings,
                                   const CutListSteps& steps) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  // The copies expression is evaluated before the build, so its failure is reported ahead of a
  // geometry failure, whereas a count below 1 is refused only after the build and the name.
  KOLVO_TRY(std::uint32_t copies, copies_of(scope, def));
  KOLVO_TRY(PartGeometry geometry, steps.build_part(scope, part, settings));
  if (def != nullptr && def->name) {
    KOLVO_TRY(definition::ExprValue name, definition::eval_scalar(scope, *def->name));
    if (!name.is_text()) return fail("part " + part + "'s name is " + definition::value_excerpt(name) + ", not text");
    // The display name replaces the builder's name, and has_wall_entry later compares this same
    // field with the wall sides.
    geometry.name = name.as_text();
  }
  // Leaving a part out is the `cut` condition's job, not a count of 0.
  if (copies < 1) return fail("quantity must be >= 1, got " + std::to_string(copies));
  Entries entries;
  entries.push_back(CutListEntry{std::move(geometry), copies});
  return entries;
}

// A part that a later stock role lists is cut from that role's stock; the
// first role is the product's main stock.
Status apply_stock_role(EvalScope& scope, const std::string& part, Entries& entries) {
  const auto& roles = scope.definition().stock_roles;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    const std::vector<std::string>& listed = roles[i].second.parts;
    if (std::find(listed.begin(), listed.end(), part) == listed.end()) continue;
    // Roles are searched in order and the first that lists the part decides. A part listed in the
    // first role keeps its built thickness even if a later role lists it too.
    if (i == 0) return ok();
    KOLVO_TRY(double thickness, scope.part_thickness(part));
    for (CutListEntry& entry : entries) entry.geometry.thickness = thickness;
    return ok();
  }
  return ok();
}

// The dividers of the first part, in definition order, with a tray section.
Status append_tray_parts(EvalScope& scope, const CutListSteps& steps, Entries& cut_list) {
  const definition::Definition& definition = scope.definition();
  // Only the first tray section yields dividers; those of later parts are not read.
  auto tray_part = std::find_if(definition.parts.begin(), definition.parts.end(),
                                [](const auto& entry) { return entry.second.tray.has_value(); });
  if (tray_part == definition.parts.end()) return ok();
  const definition::PartDef* def = definition::part_def(definition, tray_part->first);
  if (def == nullptr || !def->tray) return fail(tray_part->first + " is not part of a tray");
  KOLVO_TRY(definition::SpecTable tray, definition::SpecTable::from_pairs("tray", *def->tray));
  KOLVO_TRY(Entries dividers, steps.tray_extra_parts(scope, tray));
  // Dividers join the list directly, without passing through apply_stock_role, so they keep the
  // thickness their step gave them.
  for (CutListEntry& entry : dividers) cut_list.push_back(std::move(entry));
  return ok();
}

// Grid bars only hold wall parts together: they come once, when some entry is
// a part that stands on a wall.
bool has_wall_entry(const std::vector<std::string>& sides, const Entries& cut_list) {
  // Entries are matched by geometry name, and unnamed ones are skipped so that they cannot match
  // an empty side.
  return std::any_of(cut_list.begin(), cut_list.end(), [&](const CutListEntry& entry) {
    return !entry.geometry.name.empty() &&
           std::find(sides.begin(), sides.end(), entry.geometry.name) != sides.end();
  });
}

}  // namespace

const CutListSteps& default_cut_list_steps() {
  // Built once on first use and kept until the program ends, so the returned reference stays valid
  // for callers that hold on to it.
  static const CutListSteps steps{
      [](EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
        return build_part(scope, part, settings);
      },
      [](EvalScope& scope, std::string_view part, std::uint32_t position, const mark_base::Settings& settings) {
        return build_wall_panel(scope, part, position, settings);
      },
      [](EvalScope& scope, std::string_view part) { return needs_panel_per_position(scope, part); },
      [](EvalScope& scope, const definition::SpecTable& tray) { return tray_extra_parts(scope, tray); },
      [](EvalScope& scope) { return assembly_grid_bars(scope); },
  };
  return steps;
}

Result<std::vector<CutListEntry>> build_cut_list(EvalScope& scope, const mark_base::Settings& settings) {
  return build_cut_list(scope, settings, default_cut_list_steps());
}

Result<std::vector<CutListEntry>> build_cut_list(EvalScope& scope, const mark_base::Settings& settings,
                                                 const CutListSteps& steps) {
  // Stays empty for a product without walls; every part then takes the general path and no grid
  // bars are added.
  std::vector<std::string> sides;
  if (scope.definition().walls) {
    KOLVO_TRY(sides, scope.wall_sides());
  }
  KOLVO_TRY(std::vector<std::string> names, parts_to_build(scope));

  Entries cut_list;
  for (const std::string& name : names) {
    const std::vector<std::uint32_t> positions = positions_of(sides, name);
    Result<Entries> entries = positions.empty() ? other_part_entries(scope, name, settings, steps)
                                                : wall_part_entries(scope, name, positions, settings, steps);
    // A failure from either path, including a bad copies count or name, is reworded with the
    // part's name and the maker settings. Failures from the stock role and later steps pass on
    // unchanged.
    if (!entries) return fail(maker_geometry_refusal(scope.definition(), settings, name, entries.error()));
    // This has to follow the build, since it overwrites the thickness in finished geometry.
    KOLVO_TRY_STATUS(apply_stock_role(scope, name, *entries));
    for (CutListEntry& entry : *entries) cut_list.push_back(std::move(entry));
  }
  KOLVO_TRY_STATUS(append_tray_parts(scope, steps, cut_list));
  // Having walls in the definition is not enough: if no wall part made it into the list, there is
  // nothing for the bars to hold.
  if (!sides.empty() && has_wall_entry(sides, cut_list)) {
    KOLVO_TRY(Entries bars, steps.assembly_grid_bars(scope));
    for (CutListEntry& entry : bars) cut_list.push_back(std::move(entry));
  }
  return cut_list;
}

// Gives the count without building any geometry, by the same evaluation the cut list uses for
// parts that are not walls. For a wall part it does not count positions.
Result<std::uint32_t> part_copy_count(EvalScope& scope, std::string_view part) {
  return copies_of(scope, definition::part_def(scope.definition(), part));
}

}  // namespace kolvo::product
