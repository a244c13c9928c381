// A vented box bottom's lettering along its two solid end strips: the maker's
// credit, then the order and serial numbers, default line font, group "footer".
// Millimetres, y up, the bottom's frame (0, 0) to (length − 2t, width − 2t).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "geometry/rect.h"
#include "mark_base/settings.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// One `box_vents` entry's values.
struct BoxVentParams {
  double t = 0.0;
  double length = 0.0;  // outside
  double width = 0.0;
  double height = 0.0;
  double web = 0.0;
  double border = 0.0;
  double letter_w = 0.0;
  double letter_h = 0.0;
  double end_panel_w = 0.0;
  // Kept clear at the foot of each wall: max(t + joint allowance, tool) +
  // 2 × tool, a NaN operand of the max ignored.
  double floor_clearance = 0.0;
  bool handle = false;  // the end walls carry a handle hole
};

// At the short ends, at least 14 mm wide, the border in from the long edges;
// none without room inside the border. Fails only on NaN input (the rectangle's messages).
Result<std::optional<std::array<geometry::Rect, 2>>> bottom_end_strips(const BoxVentParams& params);

// Centred, as large as 90 % of the strip allows up to 4 mm; `turn` +1 reads
// up, −1 down. Blank text or no room for 1 mm letters leaves the part as is.
Result<part::PartGeometry> engrave_strip_line(part::PartGeometry part, const geometry::Rect& strip, std::string_view text,
                                        double turn);

// "{name} - {web address}" along the first strip, order and serial lines
// three spaces apart along the second; unchanged without strips.
Result<part::PartGeometry> bottom_strip_lettering(part::PartGeometry part, const BoxVentParams& params,
                                            const mark_base::Settings& settings);

}  // namespace kolvo::product
