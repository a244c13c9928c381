// The lettering of a vented box's bottom: one line along each of its two solid
// end strips, the maker's credit in the first and the order and serial numbers
// in the second, turned to run along the strip in the default line font and
// engraved under "footer".
//
// Conventions: millimetres, y up, the bottom plate's frame from (0, 0) to
// (length − 2t, width − 2t).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "geometry/rect.h"
#include "mark_base/settings.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The values of one `box_vents` entry, as its geometry and lettering read them.
struct BoxVentParams {
  double t = 0.0;
  double length = 0.0;  // outside length of the box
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

// The strips at the bottom's two short ends, at least 14 mm wide and the
// border in from its long edges; none when the bottom has no room inside its
// border. Fails only with the rectangle's messages (NaN input).
Result<std::optional<std::array<geometry::Rect, 2>>> bottom_end_strips(const BoxVentParams& params);

// The text as one line along the strip, centred on it, as large as 90 % of
// the strip allows up to 4 mm; `turn` +1 reads up the strip, −1 down it. A
// blank text, or a strip too small for 1 mm letters, leaves the part as it is.
Result<part::PartGeometry> engrave_strip_line(part::PartGeometry part, const geometry::Rect& strip, std::string_view text,
                                        double turn);

// "{name} - {web address}" along the first strip, the order and serial lines
// three spaces apart along the second; the part unchanged without strips.
Result<part::PartGeometry> bottom_strip_lettering(part::PartGeometry part, const BoxVentParams& params,
                                            const mark_base::Settings& settings);

}  // namespace kolvo::product
