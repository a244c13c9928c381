// Counts that definitions give as doubles (sides, side indices, fingers) read
// as small whole numbers.
#pragma once

#include <cstdint>

#include "base/result.h"

namespace kolvo::definition {

// The whole number k from 0 to 1000 with |k - x| below the double epsilon
// (2.220446049250313e-16), else "{x} is not a whole number from 0 to 1000" with
// x in its shortest text form. NaN and the infinities fail.
Result<std::uint32_t> whole_number_in_range(double x);

// The count rule of the rack kinds: n = floor(x + 0.5), which must be a whole
// number from 0 to 1000, else "{x} is not a count from 0 to 1000" (x as read,
// in its shortest text form). NaN and the infinities fail.
Result<std::uint32_t> whole_count(double x);

}  // namespace kolvo::definition
