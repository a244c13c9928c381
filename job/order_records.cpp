#include "job/order_records.h"

namespace kolvo::job {

nest::NestOptions nest_options_of(const OrderNestOptions& options, double board_length, double board_width) {
  return {options.keep_outs, board_length,          board_width,      options.spacing,
          options.margin,    options.in_hole_clearance, options.spacing_b};
}

}  // namespace kolvo::job
