// The cabinet layout: a carcass of openings stacked between a bottom and a top
// panel, with sides and a back (top, bottom and back may be left off) and a
// fill for each opening. A part's `cabinet` section is resolved here, for the
// current values, into the one record that the cabinet builder, the assembly,
// the cabinet check and the `cabinet` names of the expression language start
// from.
//
// Lengths in mm; heights measured up from the cabinet's underside. T is the
// stock's board thickness.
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
  std::string slide;           // the slide kind as text, e.g. "roller"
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
  double web = 0.0;              // the smaller of T and the tool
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

// The layout of the part's `cabinet` section. Fails with "{} is not part of a
// cabinet", "cabinet has no {}", "{} is {}, not a list", "expected a number,
// got {}" or the scope's message; the first failing read ends it.
Result<CabinetLayout> cabinet_layout(definition::EvalScope& scope, std::string_view part);

// Whether an entry of open_panels is exactly `panel` ("top", "bottom",
// "back"): that panel is left off.
bool cabinet_leaves_off(const CabinetLayout& layout, std::string_view panel);

// The key's value evaluated, as a list: "cabinet has no {}" when missing,
// "{} is {}, not a list" when it is not one.
Result<definition::ExprValue::List> cabinet_list(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key);

// cabinet_list with each element's text form.
Result<std::vector<std::string>> cabinet_text_list(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view key);

// T, then each next bottom above the previous opening and a T divider.
std::vector<double> opening_bottoms(const std::vector<double>& openings, double t);

// The slide kind, its lengths and the roller length for `available` mm of depth.
Result<CabinetSlides> cabinet_slides(definition::EvalScope& scope, const definition::SpecTable& section, double available);

// The longest standard roller slide (600, 550, … 250 mm) leaving 3 mm of the
// available depth; none below 253 mm.
std::optional<double> standard_roller_length(double available);

// The `cabinet` names of {part}.{name}: copies, has_back, omits_bottom,
// shelf_depth, slide_length, opening_width, external_height, interior_height,
// drawer_openings; "a cabinet gives no {}" for any other.
Result<definition::ExprValue> cabinet_value(definition::EvalScope& scope, std::string_view part, std::string_view name);

}  // namespace kolvo::product
