/*
 * Edits work on a part taken by value and handed back, so a caller that passes a copy keeps its
 * own record unchanged.
 */
#include "part/part_edits.h"

#include <optional>
#include <utility>

#include "base/float_text.h"

namespace kolvo::part {

Result<PartGeometry> add_pocket(PartGeometry part, geometry::Polygon region, double depth) {
  // Every comparison with NaN is false, so the negated range turns a NaN depth into a failure.
  if (!(depth > 0.0 && depth < part.thickness)) {
    return fail("a pocket's depth must lie between 0 and the " + format_display(part.thickness) +
                " mm thickness, got " + format_display(depth));
  }
  part.pockets.push_back(Pocket{std::nullopt, std::move(region), depth, true, false});
  return part;
}

PartGeometry with_name(PartGeometry part, std::string name) {
  part.name = std::move(name);
  return part;
}

double cutter_radius(const mark_base::Settings& settings) {
  if (settings.text("MACHINING", "") == "laser") return 0.0;
  // With no usable entry the radius is 3.175 / 2 = 1.5875 mm.
  return settings.number("TOOL", 3.175) / 2.0;
}

}  // namespace kolvo::part
