/*
 * Grows a stem's hook from the flat foot edge that spans a given x, and refuses a bit too wide for
 * the clip's slot.
 */
#include "product/build/kinds/pumpkin_stem_hooks.h"

#include <cmath>
#include <string>

#include "base/float_text.h"
#include "product/build/joinery/twist_lock/grow.h"

namespace kolvo::product {

using geometry::Point;

Result<geometry::Polygon> grow_stem_hook(const PumpkinStemLayout& layout, const geometry::Polygon& outline,
                                         double x) {
  const auto& v = outline.vertices();
  const auto& arcs = outline.edge_arcs();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i];
    const Point b = v[(i + 1) % v.size()];
    const bool straight = i >= arcs.size() || !arcs[i].is_arc();
    // The foot must lie on y = 0, run left to right and hold x strictly inside; the hook's place
    // is then measured from the edge's start.
    if (std::abs(a.y) < 1e-9 && std::abs(b.y) < 1e-9 && a.x < x && x < b.x && straight) {
      return grow_twist_lock(outline, i, x - a.x, true, layout.hook);
    }
  }
  return fail("no straight foot across x = " + format_display(x));
}

Status check_clip_slot_tool(const CutParams& cut) {
  const double bit = 2 * cut.corner_radius;
  const double slot = 2 * cut.material_thickness + slide_gap(cut);
  // Thickness 3 and a gap of 0.2 make a 6.2 slot, so a corner radius of 3.175 (a 6.35 bit) is
  // refused; an equal width passes.
  if (bit > slot) {
    return fail("TOOL: a " + format_fixed_decimals(bit, 2) + " mm bit cannot cut the clip's " +
                format_fixed_decimals(slot, 2) +
                " mm slot, two walls and the fit wide — use a narrower bit or thicker stock");
  }
  return ok();
}

}  // namespace kolvo::product
