/*
 * Exercises Result and Status through small helpers: two that fail on bad input and two that call
 * them through the KOLVO_TRY macros, so an error has to cross one more function before a test
 * reads it. The remaining tests cover move-only and converted values.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kolvo {
namespace result_test {

Result<int> parse_positive(int v) {
  if (v <= 0) return fail("a count must be positive", "invalid_count");
  return v;
}

Result<int> doubled(int v) {
  // On failure this returns the error from doubled itself, so for 0 the multiplication never runs.
  KOLVO_TRY(int x, parse_positive(v));
  return x * 2;
}

Status check(bool good) {
  if (!good) return fail("the check failed");
  return ok();
}

Status chained(bool good) {
  KOLVO_TRY_STATUS(check(good));
  return ok();
}

TEST(Result, CarriesValueOrError) {
  Result<int> good = parse_positive(3);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 3);

  Result<int> bad = parse_positive(-1);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "a count must be positive");
  EXPECT_EQ(bad.error().code, "invalid_count");
  EXPECT_EQ(bad.value_or(7), 7);
}

TEST(Result, TryPropagatesFailures) {
  EXPECT_EQ(*doubled(4), 8);
  EXPECT_EQ(doubled(0).error().message, "a count must be positive");
  EXPECT_TRUE(chained(true));
  EXPECT_EQ(chained(false).error().message, "the check failed");
}

TEST(Result, HoldsMoveOnlyValues) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
  ASSERT_TRUE(r);
  // A unique_ptr can't be copied, so value() is called on an rvalue to let the pointer move out.
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 5);
}

TEST(Result, ConvertsCompatibleValues) {
  Result<std::string> r = "text";
  EXPECT_EQ(*r, "text");
}

}  // namespace
}  // namespace kolvo
