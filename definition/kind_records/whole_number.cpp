/*
 * Turns doubles into counts from 0 to 1000, either accepting only whole values or rounding halves
 * up.
 */
#include "definition/kind_records/whole_number.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/float_text.h"
#include "base/numeric.h"

namespace kolvo::definition {

Result<std::uint32_t> whole_number_in_range(double x) {
  const double k = std::round(x);
  // NaN fails these comparisons and so reaches the error. 5.9999 rounds to 6 but is 0.0001 away,
  // so it fails too.
  if (k >= 0.0 && k <= 1000.0 && std::fabs(k - x) < std::numeric_limits<double>::epsilon()) {
    return saturating_cast<std::uint32_t>(k);
  }
  return fail(format_display(x) + " is not a whole number from 0 to 1000");
}

Result<std::uint32_t> whole_count(double x) {
  const double n = std::floor(x + 0.5);
  if (n >= 0.0 && n <= 1000.0) return saturating_cast<std::uint32_t>(n);
  return fail(format_display(x) + " is not a count from 0 to 1000");
}

}  // namespace kolvo::definition
