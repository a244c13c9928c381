/*
 * Checks a hooked tab's dimensions and derives the slot its head drops through, with the slide
 * that then hooks it. HookProfile::create vets the shape; t_slide_foot_slot turns it into a
 * rectangle and a slide vector about a point. foot_slot_along places that same slot by its
 * distance along a row.
 */
#include "product/builders/joinery/t_slide/foot.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/float_text.h"

namespace kolvo::product {

using geometry::Point;

Result<HookProfile> HookProfile::create(double head_width, double hook, double neck_height, double head_height,
                                        double ramp, double round, double tip) {
  if (!(head_width > 0)) return fail("headWidth must be > 0, got " + format_display(head_width));
  if (!(round >= 0 && tip >= 0)) return fail("round and tip must be >= 0");
  if (!(hook > 0) || hook + round >= head_width) {
    return fail("hook must be > 0 and leave a neck: got " + format_display(hook) + " on a " +
                format_display(head_width) + " head");
  }
  // A zero or negative neck height fails here too, since a ramp of 0 already reaches it.
  if (!(ramp >= 0) || ramp >= neck_height) {
    return fail("ramp must be >= 0 and below the " + format_display(neck_height) + " neck height, got " +
                format_display(ramp));
  }
  if (!(head_height > 0)) return fail("headHeight must be > 0, got " + format_display(head_height));
  return HookProfile{head_width, hook, neck_height, head_height, ramp, round, tip};
}

Result<FootSlot> t_slide_foot_slot(Point p, Point d, bool forward, const HookProfile& hook, double clearance,
                                   double thickness) {
  const double c = clearance >= 0 ? clearance : 0.0;
  if (!(thickness > 0)) return fail("thickness must be > 0");
  if (c / 2 >= hook.hook) {
    return fail("a " + format_display(hook.hook) + " mm hook cannot overhang at " + format_display(c) +
                " mm clearance");
  }
  // A zero direction makes the factor infinite and e NaN, which Polygon::create then refuses.
  Point e = d * (1.0 / std::hypot(d.x, d.y));
  if (!forward) e = e * -1.0;
  const Point n{e.y, -e.x};
  // The head drops in with c/2 + round to spare behind it and c ahead of it.
  const double a0 = -(hook.head_width / 2 + hook.hook + c + hook.round);
  // With a 10 mm head, hook 3, round 1 and c 0.2, the slot runs from -9.2 to 2.1. The head drops
  // in with its front at 1.9 and slides 3.1 to 5, so it ends centred on p and 2.9 past the slot's
  // front.
  const double a1 = hook.head_width / 2 - hook.hook + c / 2;
  const double m = (thickness + c) / 2;
  std::vector<Point> corners = {p + e * a0 + n * m, p + e * a1 + n * m, p + e * a1 - n * m, p + e * a0 - n * m};
  auto outline = geometry::Polygon::create(std::move(corners));
  if (!outline) return fail(outline.error().to_error());
  return FootSlot{std::move(outline).value(), thickness + c, e * (hook.hook + c / 2)};
}

Result<FootSlot> foot_slot_along(double s, const FootSlotRow& row) {
  // The callee normalises only the slot's own axis, so the row's direction must be unit length for
  // s to count millimetres.
  return t_slide_foot_slot(row.direction * s, row.direction, true, row.hook, row.clearance, row.thickness);
}

}  // namespace kolvo::product
