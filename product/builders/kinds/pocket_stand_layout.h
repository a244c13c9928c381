// The leaflet pocket stand: tall back, low front and floor between, tabbed
// into two cheeks, leaning back on the counter. Pocket frame: u from the front
// board's inner face back, v up from the floor's top; the cheek's frame (x along
// the counter, y up) has u along (cos a, −sin a), v along (sin a, cos a). Millimetres.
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
  // The pocket frame's origin in the cheek's frame: the cheek's front lower
  // corner on x = 0, its back lower corner on y = 0.
  double origin_x = 0.0;
  double origin_y = 0.0;
  double t = 0.0;
  double fit = 0.0;     // effective joint fit
  double slot_w = 0.0;  // mortise a board seats in
  double web = 0.0;
  double margin = 0.0;  // wood round each board in the cheek
  double board_w = 0.0;
  double pocket = 0.0;  // front board to back board
  double back_h = 0.0;
  double front_h = 0.0;
  double sin_a = 0.0;
  double cos_a = 1.0;
  definition::CutParams cut;
};

// After the scope's tool: board_w, pocket, angle (degrees), back_h, front_h;
// "{} is not part of a pocket stand" without the section. No range checks
// here: the product's checks do that.
Result<PocketStandLayout> pocket_stand_layout(definition::EvalScope& scope, std::string_view part);

// "role" as written, never evaluated; empty when absent or not a text.
// "{} is not part of a pocket stand".
Result<std::string> pocket_stand_part_role(const definition::Definition& definition, std::string_view part);

// A board `span` long between the cheeks (the floor's the pocket, back's and
// front's t + their heights), board_w across, tabs up both long edges.
Result<TabbedPanelSpec> pocket_floor_tabs(const PocketStandLayout& layout, double span);

// The text elements, in order; others (and a non-array) give nothing.
std::vector<std::string> spec_text_list(const definition::TomlValue& array);

std::vector<geometry::Rect> single_rect_list(const std::optional<geometry::Rect>& rect);

}  // namespace kolvo::product
