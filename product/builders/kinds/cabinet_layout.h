// A carcass of openings stacked between bottom and top, with sides and back
// (top, bottom, back may be left off) and a fill per opening: a `cabinet`
// section resolved for the current values into the record the builder, the
// assembly, the check and the expression names all start from. Millimetres,
// heights up from the underside; T is the board thickness.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct CabinetSlides {
  std::string slide;           // e.g. "roller"
  double slide_length = 0.0;   // as read; 0 or less picks a standard roller
  double roller_length = 0.0;  // 0 unless the slide is "roller"
  double slide_setback = 0.0;
};

struct CabinetLayout {
  std::vector<double> openings;  // heights, bottom to top
  std::vector<std::string> fills;
  std::vector<std::string> open_panels;  // "top", "bottom", "back" left off
  std::vector<double> opening_bottoms;   // one per opening
  CabinetSlides slides;
  definition::CutParams cut;
  double thickness = 0.0;        // T
  double joint_allowance = 0.0;  // jointFit, less the kerf on a laser
  double web = 0.0;              // min(T, tool)
  double w = 0.0;
  double d = 0.0;
  double tab_w = 0.0;
  double back_inset = 0.0;
  double opening_width = 0.0;    // w − 2T
  double external_height = 0.0;  // the panels, the openings and the dividers between them
  double interior_height = 0.0;  // external_height − 2T
  double shelf_depth = 0.0;      // d − back_inset − T
  double back_centre = 0.0;      // d − back_inset − T/2
  double edge_margin = 0.0;
  std::int32_t height_tabs = 0;
  std::int32_t width_tabs = 0;
  std::int32_t depth_fingers = 0;
};

// Fails at the first failing read with "{} is not part of a cabinet",
// "cabinet has no {}", "{} is {}, not a list", "expected a number, got {}" or
// the scope's message.
Result<CabinetLayout> cabinet_layout(definition::EvalScope& scope, std::string_view part);

// An entry of open_panels is exactly `panel` ("top", "bottom", "back").
bool cabinet_leaves_off(const CabinetLayout& layout, std::string_view panel);

// Fails with "cabinet has no {}" or "{} is {}, not a list".
Result<definition::ExprValue::List> cabinet_list(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key);

// Each element's text form.
Result<std::vector<std::string>> cabinet_text_list(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key);

// T, then each next bottom above the previous opening and a T divider.
std::vector<double> opening_bottoms(const std::vector<double>& openings, double t);

// For `available` mm of depth.
Result<CabinetSlides> cabinet_slides(definition::EvalScope& scope, const definition::SpecTable& section, double available);

// The longest standard roller slide (600, 550, … 250 mm) leaving 3 mm of the
// available depth; none below 253 mm.
std::optional<double> standard_roller_length(double available);

// {part}.{name}: copies, has_back, omits_bottom, shelf_depth, slide_length,
// opening_width, external_height, interior_height, drawer_openings;
// "a cabinet gives no {}" for any other.
Result<definition::ExprValue> cabinet_value(definition::EvalScope& scope, std::string_view part, std::string_view name);

}  // namespace kolvo::product
