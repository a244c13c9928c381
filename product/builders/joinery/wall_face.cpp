/*
 * Decides from a part's definition whether each wall position needs a panel of its own. The check
 * first finds the one face feature that counts, then tests a window's wrap and pattern, and turns
 * to the part's box_vents marks only when the window has not settled it. Conditions are evaluated
 * in the caller's scope as each walk reaches them.
 */
#include "product/builders/joinery/wall_face.h"

#include "product/builders/elements/box_vents.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/patterns/fretwork_style.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {

Result<std::optional<definition::SpecTable>> first_face_feature(definition::EvalScope& scope, std::string_view part) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr) return std::optional<definition::SpecTable>{};
  for (const definition::SpecTable& feature : def->features) {
    if (feature.name != "jack_face" && feature.name != "window") continue;
    KOLVO_TRY(bool enabled, definition::eval_condition(scope, feature.when));
    if (enabled) return std::optional<definition::SpecTable>{feature};
  }
  return std::optional<definition::SpecTable>{};
}

bool window_pattern_wraps(std::string_view pattern) {
  if (pattern == "rect") return false;
  const std::optional<FretworkStyle> style = fretwork_style_from_name(pattern);
  // A name that is no fretwork style is cut as a tiling, and a tiling can follow the wrapped
  // strip.
  if (!style) return true;
  using namespace fretwork_style;
  return *style != kSunburst && *style != kSkyline && *style != kChevrons && *style != kHalftone;
}

Result<bool> needs_panel_per_position(definition::EvalScope& scope, std::string_view part) {
  KOLVO_TRY(std::optional<definition::SpecTable> face, first_face_feature(scope, part));
  // Only the first enabled face feature is looked at, so a wrapping window listed after an enabled
  // jack_face has no say here.
  if (face && face->name == "window" && face->arg("wrap") != nullptr) {
    KOLVO_TRY(std::string wrap, definition::spec_text(scope, *face, "wrap"));
    if (wrap == "yes") {
      KOLVO_TRY(std::string pattern, definition::spec_text(scope, *face, "pattern"));
      if (window_pattern_wraps(pattern)) return true;
    }
  }
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr) return false;
  for (const definition::SpecTable& mark : def->marks) {
    if (mark.name != "box_vents") continue;
    KOLVO_TRY(bool enabled, definition::eval_condition(scope, mark.when));
    // Skipping a disabled mark before its wrap is read keeps an error in that text from failing
    // the part.
    if (!enabled || mark.arg("wrap") == nullptr) continue;
    KOLVO_TRY(std::string wrap, box_vents_text(scope, mark, "wrap"));
    if (wrap == "yes") return true;
  }
  return false;
}

}  // namespace kolvo::product
