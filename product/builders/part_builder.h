// Building one part of a product for the current parameter values. One entry,
// `build_part`, picks one of four roads:
//   1. a plate named by an `edge_notch` or `captured_bottom` joint;
//   2. a part with a builder-kind section: the kind's builder;
//   3. a part with an `outline`: the generic outline road;
//   4. a part with a `plate` section: the plate builder.
// On the roads it finishes itself it adds holes, marks, text and vents in a
// fixed order. Nothing partial is ever returned: the first failure ends the
// build with its message, passed through unchanged.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "product/builders/elements/bottom_branding.h"
#include "product/builders/elements/outline.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// A kind builder's outcome: built or failed, or std::nullopt when it declines
// the part (the build then goes on as if the part had no builder section).
using KindOutcome = std::optional<Result<part::PartGeometry>>;
using KindBuilder = std::function<KindOutcome(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings)>;

struct KindBuilderRow {
  std::string_view key;  // the builder-kind section's key
  KindBuilder build;     // never empty: every kind of the table has its builder
};

// One row per builder kind (definition/builder_kinds.h), in that
// table's order, with its builder.
std::span<const KindBuilderRow> kind_builders();

// The builder of a section key, or null when the key is no builder kind. Every kind
// has its builder (kind_builders), so a key that names a kind never answers
// null.
const KindBuilder* kind_builder(std::string_view key);

// The element operations the roads finish parts with. Each fails with its
// own message, which the build passes through.
struct PartElementSteps {
  // Road 1a after its own checks: lift dips and the notched plate's geometry
  // from (inside length, inside width, t), (tab_width, inset, tab_round) and
  // the plate's x offset (-offset - t), named after the part.
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part, std::array<double, 3> dims,
                                     std::array<double, 3> tabs, double offset_x)>
      notched_plate;
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part)> rabbet_bottom;
  // Road 1b, captured style: the tabbed outline of a captured bottom for joint
  // `joint` (null when the joint is not found by name again).
  std::function<Result<geometry::Polygon>(definition::EvalScope&, std::string_view joint_name, const definition::SpecTable* joint, double t,
                                          double inside_length, double inside_width)>
      captured_bottom_outline;
  std::function<Result<part::PartGeometry>(part::PartGeometry, definition::EvalScope&, std::string_view part)> add_part_holes;
  std::function<Result<part::PartGeometry>(part::PartGeometry, const BottomBrandingSizes&, const mark_base::Settings&)>
      engrave_bottom_branding;
  std::function<Result<part::PartGeometry>(part::PartGeometry, definition::EvalScope&, std::string_view part, bool mirrored)> add_text_blocks;
  std::function<Result<part::PartGeometry>(part::PartGeometry, definition::EvalScope&, std::string_view part, const mark_base::Settings&)>
      add_part_vents;
  std::function<Result<geometry::Polygon>(definition::EvalScope&, const definition::TomlValue& outline)> outline_from_steps;
  std::function<Result<geometry::Point>(definition::EvalScope&, const definition::TomlValue* value)> path_point;
  // Nothing when the step's `when` is false.
  std::function<Result<std::optional<OutlinePathStep>>(definition::EvalScope&, const definition::TomlValue& element)> path_step;
  std::function<Result<part::PartGeometry>(part::PartGeometry, definition::EvalScope&, std::string_view part, const mark_base::Settings&)>
      add_face_marks;
  std::function<Result<std::vector<part::EdgeMark>>(const geometry::Polygon& outline, double arm, double reach)>
      pin_feet_lines;
  std::function<Result<part::PartGeometry>(part::PartGeometry, definition::EvalScope&, std::string_view part, const mark_base::Settings&)>
      place_part_maker_mark;
  std::function<Result<part::PartGeometry>(part::PartGeometry, definition::EvalScope&, std::string_view part)> add_engraved_pattern;
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part, const definition::TomlTable& plate,
                                     const mark_base::Settings&)>
      build_plate_part;
};

// The program's own element steps: each slot holds the real operation,
// which a test may replace.
const PartElementSteps& default_part_element_steps();

// The part's PartGeometry, or the first failure. Reads the scope (whose memo
// may fill) and nothing else.
Result<part::PartGeometry> build_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
Result<part::PartGeometry> build_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings,
                                const PartElementSteps& steps,
                                const std::function<const KindBuilder*(std::string_view)>& builder_for);


}  // namespace kolvo::product
