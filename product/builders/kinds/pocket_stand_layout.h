// The pocket stand (the leaflet display): a tall back board, a low front board
// and a floor between them, each tabbed into two side cheeks, the pocket
// leaning back on the counter. The pocket's own frame has u across it from
// the front board's inner face to the back and v up from the floor's top; the
// cheek's frame (x along the counter, y up) is that frame leaned back by the
// angle: u along (cos a, −sin a), v along (sin a, cos a). Millimetres.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/rect.h"
#include "product/builders/joinery/tabbed_panel.h"
#include "definition/definition.h"
#include "definition/toml_value.h"
#include "definition/expr/eval_scope.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct PocketStandLayout {
  // The pocket frame's origin in the cheek's frame, placed so that the
  // cheek's front lower corner lies on x = 0 and its back lower corner on y = 0.
  double origin_x = 0.0;
  double origin_y = 0.0;
  double t = 0.0;
  double fit = 0.0;     // effective joint fit
  double slot_w = 0.0;  // a mortise a board seats in
  double web = 0.0;
  double margin = 0.0;  // wood kept round each board in the cheek
  double board_w = 0.0;
  double pocket = 0.0;  // front board to back board
  double back_h = 0.0;
  double front_h = 0.0;
  double sin_a = 0.0;
  double cos_a = 1.0;
  definition::CutParams cut;
};

// board_w, pocket, angle (degrees), back_h, front_h, after the scope's tool;
// "{} is not part of a pocket stand" for a part without the section. No key
// is range-checked here: the product's own checks do that.
Result<PocketStandLayout> pocket_stand_layout(definition::EvalScope& scope, std::string_view part);

// The section's "role" as written, never evaluated; empty when it is absent
// or not a text. "{} is not part of a pocket stand".
Result<std::string> pocket_stand_part_role(const definition::Definition& definition, std::string_view part);

// The tab row of a board `span` long between the cheeks (the floor's is the
// pocket, the back's and front's t + their heights), with the board it
// belongs to: board_w across, span long, tabs up both long edges.
Result<TabbedPanelSpec> pocket_floor_tabs(const PocketStandLayout& layout, double span);

// The texts among a TOML array's elements, in order; other elements (and a
// value that is not an array) give nothing.
std::vector<std::string> spec_text_list(const definition::TomlValue& array);

// The rectangle as a list of one, or the empty list.
std::vector<geometry::Rect> single_rect_list(const std::optional<geometry::Rect>& rect);

}  // namespace kolvo::product
