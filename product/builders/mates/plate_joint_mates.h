// Plates joined to a rectangular ring of walls through the joints table: a
// captured bottom resting in a rabbet round the walls (with ribs standing on
// it between sides 0 and 2) or held by tabs in slots at a band height, and a
// plate whose two long edges sit in the notch line of one wall. Edge j of the
// plate's rectangle (L by W from (0, 0), counter-clockwise, edge 0 along +x)
// meets wall side j. Millimetres in each part's flat frame.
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

// The mates of every joint of `kind` ("captured_bottom" or "edge_notch"), in
// the joints' order, whose `when` holds and whose `plate` text is one of
// `parts`; others are skipped silently. The first failure ends the call with
// nothing partial: the scope's, a condition's, "{} has no {}", "{} notches no
// wall", a count's or a mate check's sentence.
Result<Mates> plate_joint_mates(definition::EvalScope& scope, const std::vector<std::string>& parts, std::string_view kind);

// The rabbet's two offsets: how far the plate's tongue reaches past its edge
// into the wall, t/2 − fit.joint, and how far it stops short of each corner,
// fit.joint + tool/2. Reads fit.joint, tool, then t.
Result<std::pair<double, double>> rabbet_offsets(definition::EvalScope& scope);

// Two mates per rib (positions from rib_positions): its left end into wall
// side 0 and its right end into side 2, standing on the plate; none without a
// text `rib` or with two wall sides or fewer. `tongue` is the rabbet's first
// offset; the ribs fit as tightly as the tongue.
Result<Mates> rib_mates(definition::EvalScope& scope, std::string_view joint_name, const definition::SpecTable& joint,
                        const std::vector<std::string>& sides, double tongue);

// The plate's edges (0, 0) → (L, 0) and (L, W) → (0, W) into the notch line
// (t, H) → (L + t, H) of the notched wall, `clearance` the notch's play.
Result<Mates> edge_notch_mates(std::string_view plate, std::string_view wall, double length, double width, double t,
                               double height, double clearance);

}  // namespace kolvo::product
