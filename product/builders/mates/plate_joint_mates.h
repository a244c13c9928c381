// Plates joined to a rectangular ring of walls: a captured bottom in a rabbet
// (ribs on it between sides 0 and 2) or tabbed into slots at a band height, and
// a plate whose long edges sit in one wall's notch line. Edge j of the plate
// (L by W from (0, 0), counter-clockwise, edge 0 along +x) meets wall side j.
// Millimetres in each part's flat frame.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Each `kind` joint ("captured_bottom" or "edge_notch"), in order, whose `when`
// holds and whose `plate` is in `parts`; others skipped silently. The first
// failure ends it, nothing partial: the scope's, a condition's, "{} has no {}",
// "{} notches no wall", a count's or a mate check's sentence.
Result<Mates> plate_joint_mates(definition::EvalScope& scope, const std::vector<std::string>& parts, std::string_view kind);

// The tongue's reach into the wall, t/2 − fit.joint, and its stop short of
// each corner, fit.joint + tool/2. Reads fit.joint, tool, then t.
Result<std::pair<double, double>> rabbet_offsets(definition::EvalScope& scope);

// Per rib (rib_positions): left end into side 0, right into side 2, on the
// plate; none without a text `rib` or with two sides or fewer. `tongue` is the
// rabbet's first offset; ribs fit as tightly as the tongue.
Result<Mates> rib_mates(definition::EvalScope& scope, std::string_view joint_name, const definition::SpecTable& joint,
                        const std::vector<std::string>& sides, double tongue);

// (0, 0) → (L, 0) and (L, W) → (0, W) into the wall's notch line
// (t, H) → (L + t, H); `clearance` is the notch's play.
Result<Mates> edge_notch_mates(std::string_view plate, std::string_view wall, double length, double width, double t,
                               double height, double clearance);

}  // namespace kolvo::product
