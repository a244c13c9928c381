/*
 * Grows a hooked tab on a stem outline and checks, from the cut settings alone, that the bit can
 * enter the bin clip's slot.
 */
#include "product/builders/kinds/pumpkin_stem_hooks.h"

#include <cmath>
#include <string>

#include "base/float_text.h"
#include "product/builders/kinds/pumpkin_stem_side.h"
#include "product/builders/joinery/twist_lock/grow.h"

namespace kolvo::product {

Result<geometry::Polygon> grow_stem_hook(const PumpkinStemLayout& layout, const geometry::Polygon& outline,
                                         double x) {
  KOLVO_TRY(std::size_t foot, straight_foot_edge(outline, x));
  // The tab is placed by distance along the edge, not by x: on a foot starting at x = -40, a tab
  // at x = 10 sits 50 along.
  return grow_twist_lock(outline, foot, x - outline.vertices()[foot].x, true, layout.hook);
}

Status check_clip_slot_tool(const definition::CutParams& cut) {
  const double bit = 2 * cut.corner_radius;
  const double slot = 2 * cut.material_thickness + slide_gap(cut);
  // A bit exactly as wide as the slot passes.
  if (bit > slot) {
    return fail("TOOL: a " + format_fixed_decimals(bit, 2) + " mm bit cannot cut the clip's " +
                format_fixed_decimals(slot, 2) +
                " mm slot, two walls and the fit wide — use a narrower bit or thicker stock");
  }
  return ok();
}

}  // namespace kolvo::product
