/*
 * Cuts a lid for each of its stem features that applies, threading the part through one cut after
 * another so that several features add up. A part with no definition, or with no such feature,
 * comes back unchanged. A condition or layout that fails ends the whole call.
 */
#include "product/builders/kinds/stem_cuts.h"

#include <cmath>
#include <utility>
#include <vector>

#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/pumpkin_stem_layout.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "part/contour_builder.h"

namespace kolvo::product {

Result<part::PartGeometry> add_stem_cuts(part::PartGeometry part, definition::EvalScope& scope, std::string_view part_name) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr) return part;
  std::vector<definition::SpecTable> features;
  for (const definition::SpecTable& feature : def->features) {
    if (feature.name == "stem_cuts") features.push_back(feature);
  }
  for (const definition::SpecTable& feature : features) {
    KOLVO_TRY(bool made, definition::eval_condition(scope, feature.when));
    if (!made) continue;
    KOLVO_TRY(PumpkinStemLayout layout, pumpkin_stem_layout(scope, feature));
    part = part::add_polygons(std::move(part), {layout.inner_slot.outline}, "", 0, 1);
    part = part::add_polygons(std::move(part), {layout.outer_slot.outline}, "", 0, 1);
    // The side pieces stand along `across`, their slots this far either side
    // of the centre: the same distance the side pieces are built to.
    const geometry::Point across = layout.across;
    const double distance = layout.side_offset + layout.side_tab_at;
    // The slot is 4 longer than wide, with its length along `across`: joint 0.2 and thickness 3
    // give 7.2 by 3.2. Both centres are measured from the part's origin, and `across` must have
    // length 1 for `distance` to hold.
    const double length = layout.joint + layout.thickness + 4.0;
    const double width = layout.joint + layout.thickness;
    const double angle = std::atan2(across.y, across.x);
    KOLVO_TRY(part, cut_slot(std::move(part), across * -distance, length, width, angle));
    KOLVO_TRY(part, cut_slot(std::move(part), across * distance, length, width, angle));
  }
  return part;
}

}  // namespace kolvo::product
