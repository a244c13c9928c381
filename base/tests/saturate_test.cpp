/*
 * Checks that saturating_narrow keeps values that fit and otherwise stops at the nearest bound of
 * the target type, across changes of both width and sign.
 */
#include "base/saturate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kolvo {
namespace saturate_test {

TEST(SaturatingNarrow, StopsAtTheTargetsBounds) {
  EXPECT_EQ(saturating_narrow<std::int32_t>(std::uint32_t{7}), 7);
  EXPECT_EQ(saturating_narrow<std::int32_t>(std::uint32_t{2147483647}), 2147483647);
  // One past the largest int32: a plain cast would wrap to -2147483648.
  EXPECT_EQ(saturating_narrow<std::int32_t>(std::uint32_t{2147483648u}), 2147483647);
  EXPECT_EQ(saturating_narrow<std::int32_t>(std::numeric_limits<std::uint32_t>::max()), 2147483647);
  EXPECT_EQ(saturating_narrow<std::int32_t>(std::numeric_limits<std::int64_t>::min()),
            std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_narrow<std::uint32_t>(-1), 0u);
  static_assert(saturating_narrow<std::int8_t>(300) == 127);
}

}  // namespace
}  // namespace kolvo
