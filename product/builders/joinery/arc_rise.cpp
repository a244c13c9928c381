/*
 * Derives the rise through the arc's radius: half 30, height 10 and offset 5 give radius 50 + 5 =
 * 55 and a rise of about 8.90.
 */
#include "product/builders/joinery/arc_rise.h"

#include <cmath>

#include "base/float_text.h"

namespace kolvo::product {

Result<ArcRise> arc_from_half_and_height(double half, double height, double offset) {
  // Written negated so that NaN is refused too.
  if (!(half > 0) || !(height > 0)) return fail("half and height must be > 0");
  const double radius = offset + (half * half + height * height) / (2 * height);
  // Keeps the square root below from a negative argument.
  if (!(radius >= half)) {
    return fail("an offset of " + format_display(offset) + " leaves a radius of " + format_display(radius) +
                " mm, shorter than the half chord " + format_display(half));
  }
  return ArcRise{half, radius - std::sqrt(radius * radius - half * half)};
}

}  // namespace kolvo::product
