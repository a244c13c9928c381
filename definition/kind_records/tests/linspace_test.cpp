/*
 * Pins the exact values of linspace for one, several and descending positions, and its message for
 * counts below 1.
 */
#include "definition/kind_records/linspace.h"

#include <gtest/gtest.h>

#include <limits>

namespace kolvo::definition {
namespace linspace_test {

TEST(Linspace, EndsMidpointAndCount) {
  EXPECT_EQ(*linspace(0, 10, 1), (std::vector<double>{5}));
  EXPECT_EQ(*linspace(0, 10, 3), (std::vector<double>{0, 5, 10}));
  EXPECT_EQ(*linspace(10, 0, 2), (std::vector<double>{10, 0}));
  // The sum big + big is infinite, so a midpoint computed as (a + b) / 2 would fail here.
  const double big = std::numeric_limits<double>::max();
  EXPECT_EQ(*linspace(big, big, 1), (std::vector<double>{big}));  // no overflow to infinity
  EXPECT_EQ(linspace(0, 10, 0).error().message, "count must be >= 1, got 0");
  EXPECT_EQ(linspace(0, 10, -3).error().message, "count must be >= 1, got -3");
}

}  // namespace
}  // namespace kolvo::definition
