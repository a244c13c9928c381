// Evenly spaced positions: tab rows, hook rows, hole rows.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"

namespace kolvo::definition {

// n values from a to b, both ends included (the last one computed, not set to
// b); one value is the midpoint. "count must be >= 1, got {n}" below 1.
Result<std::vector<double>> linspace(double a, double b, std::int32_t n);

}  // namespace kolvo::definition
