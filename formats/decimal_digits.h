// The significant decimal digits of a double, from which both the SVG and the
// STEP number texts print, so a number reads alike in both.
#pragma once

#include <array>
#include <cstdint>

namespace kolvo::formats {

// value = d1.d2d3...dn x 10^exponent. `digits` holds 1 to 17 ASCII digits, the
// first non-zero, no trailing zeros; positions from `count` on read as '0'.
struct DecimalDigits {
  std::array<char, 17> digits{};
  int count = 0;
  std::int32_t exponent = 0;

  // 0 is the leading digit; '0' past the last.
  char at(int position) const noexcept {
    return position >= 0 && position < count ? digits[static_cast<unsigned>(position)] : '0';
  }
};

// The shortest digits that read back as `value`. For subnormals, for a single
// digit that is not an exact whole number below 10^16, and for 16 or 17 digits
// of a whole value (or one whose lowest set bit sits at the last digit), the
// digits are derived again by exact rounding to max(count, 2) digits and used
// when that text also reads back; so the smallest subnormal is "49" x 10^-324.
// Works on stack buffers only. Precondition: finite and greater than zero.
DecimalDigits decimal_digits(double value);

}  // namespace kolvo::formats
