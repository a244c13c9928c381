/*
 * Spaces n values evenly from a to b; a single value is their midpoint.
 */
#include "definition/kind_records/linspace.h"

#include <cmath>
#include <string>

namespace kolvo::definition {

Result<std::vector<double>> linspace(double a, double b, std::int32_t n) {
  if (n < 1) return fail("count must be >= 1, got " + std::to_string(n));
  if (n == 1) {
    // Beyond this size a + b could overflow to infinity, so the halves are added instead.
    constexpr double kHalfMax = 8.988465674311579e307;
    const bool large = std::abs(a) > kHalfMax || std::abs(b) > kHalfMax;
    return std::vector<double>{large ? a / 2.0 + b / 2.0 : (a + b) / 2.0};
  }
  // n is at least 2 here, so this never divides by zero.
  const double step = (b - a) / static_cast<double>(n - 1);
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) values.push_back(a + static_cast<double>(i) * step);
  return values;
}

}  // namespace kolvo::definition
