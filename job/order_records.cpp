/*
 * Compares orders by number and placing, and derives a single nest's options from an order nest's
 * settings.
 */
#include "job/order_records.h"

namespace kolvo::job {

bool same_placing(const OrderPlacing& a, const OrderPlacing& b) {
  if (a.mode != b.mode) return false;
  // Sizes are ignored unless the mode is fixed, so two `auto` placings of different width still
  // match.
  return a.mode != OrderPlacing::Mode::Fixed || (a.width == b.width && a.length == b.length);
}

bool same_order(const PartOrder& a, const PartOrder& b) {
  return a.number == b.number && same_placing(a.placing, b.placing);
}

nest::NestOptions nest_options_of(const OrderNestOptions& options, double board_width, double board_length) {
  return {options.keep_outs, board_width,          board_length,      options.spacing,
          options.margin,    options.in_hole_clearance, options.spacing_b};
}

}  // namespace kolvo::job
