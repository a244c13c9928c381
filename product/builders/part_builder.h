// One part built for the current values. `build_part` takes one of four roads:
//   1. a plate named by an `edge_notch` or `captured_bottom` joint;
//   2. a builder-kind section: the kind's builder;
//   3. an `outline`: the generic outline road;
//   4. a `plate` section: the plate builder.
// Roads it finishes add holes, marks, text and vents in a fixed order. Nothing
// partial: the first failure ends the build, its message unchanged.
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

// std::nullopt declines the part: the build goes on as without a builder section.
using KindOutcome = std::optional<Result<part::PartGeometry>>;
using KindBuilder = std::function<KindOutcome(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings)>;

struct KindBuilderRow {
  std::string_view key;  // the builder-kind section's key
  KindBuilder build;     // never empty
};

// One row per builder kind, in definition/builder_kinds.h's order.
std::span<const KindBuilderRow> kind_builders();

// Null only when the key is no builder kind.
const KindBuilder* kind_builder(std::string_view key);

// The element operations the roads finish parts with; the build passes each
// one's failure through.
struct PartElementSteps {
  // Road 1a after its own checks: lift dips and the notched plate's geometry
  // from (inside length, inside width, t), (tab_width, inset, tab_round) and
  // the plate's x offset (-offset - t), named after the part.
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part, std::array<double, 3> dims,
                                     std::array<double, 3> tabs, double offset_x)>
      notched_plate;
  std::function<Result<part::PartGeometry>(definition::EvalScope&, std::string_view part)> rabbet_bottom;
  // Road 1b, captured style (`joint` null when not found by name again).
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

// The real operations; a test may replace any slot.
const PartElementSteps& default_part_element_steps();

// Reads the scope (whose memo may fill) and nothing else.
Result<part::PartGeometry> build_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);
Result<part::PartGeometry> build_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings,
                                const PartElementSteps& steps,
                                const std::function<const KindBuilder*(std::string_view)>& builder_for);


}  // namespace kolvo::product
