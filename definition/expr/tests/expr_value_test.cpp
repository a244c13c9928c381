/*
 * Checks how a value of the expression language is written as text, compared and copied, and how
 * lists of texts are joined. Numbers, truth values, texts and lists go through the same to_text
 * and eq, and lists call on their elements, so nested values are covered too. No state is shared
 * between the tests.
 */
#include "definition/expr/expr_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kolvo::definition {
namespace expr_value_test {

using V = ExprValue;

// Large and small numbers are written out in digits rather than with an exponent, and the sign of
// negative zero is kept.
TEST(ExprValueText, NumbersAreShortestAndPositional) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {2.5, "2.5"},
      {100, "100"},
      {3, "3"},
      {-0.0, "-0"},
      {0.0, "0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {1.2345678901234568e20, "123456789012345680000"},
      {-4.25, "-4.25"},
      {inf, "inf"},
      {-inf, "-inf"},
      {nan, "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(V::num(c.value).to_text(), c.text) << c.text;
}

TEST(ExprValueText, OtherVariants) {
  EXPECT_EQ(V::boolean(true).to_text(), "true");
  EXPECT_EQ(V::boolean(false).to_text(), "false");
  EXPECT_EQ(V::text("it's \"raw\"").to_text(), "it's \"raw\"");
  EXPECT_EQ(V::list({}).to_text(), "[]");
  EXPECT_EQ(V::list({V::num(4), V::text("mm")}).to_text(), "[4, mm]");
  EXPECT_EQ(V::list({V::list({V::num(1), V::num(2)}), V::num(3)}).to_text(), "[[1, 2], 3]");
  EXPECT_EQ(V::list({V::text("a"), V::text("b")}).to_text(), "[a, b]");
}

// Values of different kinds are unequal even when they read alike, so 1 differs from both true and
// the text "1". Numbers compare as doubles do: NaN differs from itself, while 0 equals -0 although
// their texts differ.
TEST(ExprValueEq, FollowsValueRules) {
  const V one_a = V::list({V::num(1), V::text("a")});
  EXPECT_TRUE(one_a.eq(V::list({V::num(1), V::text("a")})));
  EXPECT_FALSE(V::list({V::num(1)}).eq(V::list({V::num(1), V::num(1)})));
  const V nan = V::num(std::nan(""));
  EXPECT_FALSE(nan.eq(nan));
  EXPECT_TRUE(V::num(0.0).eq(V::num(-0.0)));
  EXPECT_FALSE(V::boolean(true).eq(V::num(1)));
  EXPECT_FALSE(V::num(1).eq(V::text("1")));
  EXPECT_TRUE(V::text("x").eq(V::text("x")));
  EXPECT_FALSE(V::list({V::list({V::num(1)})}).eq(V::list({V::list({V::num(2)})})));
}

TEST(ExprValueCopy, IsDeep) {
  auto source = std::make_unique<V>(V::list({V::text("kept"), V::list({V::num(7)})}));
  const V copy = source->clone();
  // The source is gone before the copy is read, so the copy and its nested list must not depend on
  // the source object.
  source.reset();
  EXPECT_EQ(copy.to_text(), "[kept, [7]]");
}

TEST(ExprValueText, TextsOfValuesAndJoin) {
  const auto texts = texts_of_values({V::text("a"), V::num(1), V::boolean(true)});
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "1", "true"}));
  EXPECT_EQ(join_texts(texts), "a, 1, true");
  EXPECT_EQ(join_texts({}), "");
}

}  // namespace
}  // namespace kolvo::definition
