/*
 * Checks the expression evaluator apart from any definition. Most tests are tables of expression
 * and expected text: check passes each one to run, which parses and evaluates it against a fresh
 * MapResolver and puts the kind of the result before its value. Errors come back as text too, so
 * one table can hold successes and failures. The last tests use a resolver or a conversion
 * directly where the text form would not show enough.
 */
#include "definition/expr/eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace kolvo::definition {
namespace eval_test {

// Answers from a fixed map and counts the questions; unknown names fail.
class MapResolver : public NameResolver {
 public:
  // The transparent std::less<> lets find take a string_view without building a std::string first.
  std::map<std::string, ExprValue, std::less<>> values;
  // Raised before the lookup, so questions about unknown names count as well.
  int asked = 0;
  Result<ExprValue> resolve(std::string_view name) override {
    ++asked;
    auto found = values.find(name);
    if (found == values.end()) return fail("no " + std::string(name));
    return found->second;
  }
};

Result<ExprValue> eval_text(std::string_view text, NameResolver& resolver) {
  KOLVO_TRY(Expr e, parse_expr(text));
  return eval_expr(e, resolver);
}

// The value's text form with its variant, or the error message.
std::string run(std::string_view text) {
  // A new resolver for every expression keeps the cases independent of each other.
  MapResolver resolver;
  resolver.values.emplace("x", ExprValue::num(4));
  // A decoy: an evaluator that asked the resolver for pi would give 3 instead of the constant.
  resolver.values.emplace("pi", ExprValue::num(3));
  resolver.values.emplace("OPENING_HEIGHTS", ExprValue::list({ExprValue::num(40), ExprValue::num(60), ExprValue::num(90)}));
  auto r = eval_text(text, resolver);
  if (!r) return "error: " + r.error().message;
  // Indexed by the numeric value of kind(), so the order must match that enumeration. The prefix
  // tells the text 5 from the number 5, which print alike otherwise.
  static const char* const kinds[] = {"num ", "bool ", "text ", "list "};
  return kinds[static_cast<int>(r->kind())] + r->to_text();
}

struct Case {
  const char* text;
  const char* result;
};

void check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(run(c.text), c.result) << c.text;
}

// Division by zero gives an infinity or NaN under floating-point rules, not an error, and ordered
// comparisons with NaN are false. The left operand is type-checked before the right one is
// evaluated: 'a' < no_such complains about a, not about the missing name.
TEST(EvalExpr, Arithmetic) {
  check({
      {"1 + 2 * 3", "num 7"},
      {"1/0", "num inf"},
      {"-1/0", "num -inf"},
      {"0/0", "num NaN"},
      {"-0", "num -0"},
      {"x - -x", "num 8"},
      {"0.1 + 0.2", "num 0.30000000000000004"},
      {"0/0 < 1", "bool false"},
      {"0/0 >= 1", "bool false"},
      {"2 <= 2", "bool true"},
      {"3 > 4", "bool false"},
      {"'a' + 'b'", "error: expected a number, got a"},
      {"1 + true", "error: expected a number, got true"},
      {"- 'x'", "error: expected a number, got x"},
      {"[1] < 2", "error: expected a number, got [1]"},
      {"'a' < no_such", "error: expected a number, got a"},
      {"pi", "num 3.141592653589793"},
      {"[x, 'mm', true]", "list [4, mm, true]"},
  });
}

// A text compared with a number is first read as a number, so '5e0' equals 5. Surrounding spaces
// and hex forms do not parse and give an error instead of false. Two equal infinities compare as
// unequal, the result a test on the difference gives, since infinity minus infinity is NaN. Two
// texts are compared as they stand, with case.
TEST(EvalExpr, Equality) {
  check({
      {"'5' == 5", "bool true"},
      {"5 == '5.0'", "bool true"},
      {"'+5' == 5", "bool true"},
      {"'5e0' == 5", "bool true"},
      {"'1e3' == 1000", "bool true"},
      {"'-inf' == -1/0", "bool false"},
      {"'INFINITY' != 1", "bool true"},
      {"'nan' == 1", "bool false"},
      {"'5 ' == 5", "error: cannot compare 5  with 5"},
      {"' 5' == 5", "error: cannot compare  5 with 5"},
      {"'0x10' == 16", "error: cannot compare 0x10 with 16"},
      {"'abc' == 1", "error: cannot compare abc with 1"},
      {"1 == true", "error: cannot compare 1 with true"},
      {"[1] == [1]", "error: cannot compare [1] with [1]"},
      {"'a' == 'a'", "bool true"},
      {"'a' == 'A'", "bool false"},
      {"true != false", "bool true"},
      {"1/0 == 1/0", "bool false"},
      {"0 == -0", "bool true"},
      {"no_such == 1", "error: no no_such"},
  });
}

// The unknown names act as tripwires: evaluating a skipped branch or operand would turn the result
// into an error. An operand that is evaluated must be a bool, so "false or 1" fails while "true or
// no_such_name" does not.
TEST(EvalExpr, LogicIsLazy) {
  check({
      {"if(false, no_such_name, 1)", "num 1"},
      {"if(true, 'yes', no_such_name)", "text yes"},
      {"true or no_such_name", "bool true"},
      {"false and no_such_name", "bool false"},
      {"false or 1", "error: expected true or false, got 1"},
      {"true and 'x'", "error: expected true or false, got x"},
      {"1 or true", "error: expected true or false, got 1"},
      {"if(1, 2, 3)", "error: expected true or false, got 1"},
      {"not 1", "error: expected true or false, got 1"},
      {"not (x == 4)", "bool false"},
      {"false or true and true", "bool true"},
  });
}

// round behaves as floor(x + 0.5): -2.5 gives -2, and 0.49999999999999994 gives 1 because the sum
// itself rounds up to 1. min and max skip NaN and return their starting infinity when nothing else
// is left. Their arguments are all evaluated before types are checked, so the missing name wins
// over 'a'. grip_height(300) is 0.3 times grip_width(300), 132 * 0.3 = 39.6; for 400 the same
// product would be 42, but the result stops at 40.
TEST(EvalExpr, NumericFunctions) {
  check({
      {"round(0.49999999999999994)", "num 1"},
      {"round(-0.4)", "num 0"},
      {"round(2.5)", "num 3"},
      {"round(-2.5)", "num -2"},
      {"min(3, 1, 2)", "num 1"},
      {"max(7)", "num 7"},
      {"min(0/0, 2)", "num 2"},
      {"min(0/0)", "num inf"},
      {"max(0/0, 0/0)", "num -inf"},
      {"min('a')", "error: expected a number, got a"},
      {"min([1, 2])", "error: expected a number, got [1, 2]"},
      {"max(1, 'a', no_such_name)", "error: no no_such_name"},
      {"abs(-3)", "num 3"},
      {"floor(-1.5)", "num -2"},
      {"ceil(1.2)", "num 2"},
      {"sqrt(-1)", "num NaN"},
      {"hypot(3, 4)", "num 5"},
      {"atan2(1, 0)", "num 1.5707963267948966"},
      {"cos(0)", "num 1"},
      {"grip_width(100)", "num 100"},
      {"grip_width(300)", "num 132"},
      {"grip_width(400)", "num 140"},
      {"grip_width(0/0)", "num 100"},
      {"grip_height(300)", "num 39.6"},
      {"grip_height(400)", "num 40"},
      {"grip_height(0)", "num 30"},
  });
}

// cycled counts how often the item turns up when the list is repeated up to the given count. Seven
// steps through a, b, c end on a, which makes three. A count of 2.7 acts as 2, and negative or NaN
// counts act as 0. The result is -0 when no list item matches, but 0 when one matches and adds
// nothing. Lists can match as items here, although == refuses to compare them.
TEST(EvalExpr, ListFunctions) {
  check({
      {"len([1, 2, 3])", "num 3"},
      {"len([])", "num 0"},
      {"len('abc')", "error: len takes a list"},
      {"join(['a', 1, true])", "text a, 1, true"},
      {"join([])", "text "},
      {"join(OPENING_HEIGHTS)", "text 40, 60, 90"},
      {"join('a')", "error: join takes a list"},
      {"cycled(['a', 'b', 'c'], 7, 'a')", "num 3"},
      {"cycled(['x', 'y'], 5, 'y')", "num 2"},
      {"cycled([1, 2], -3, 1)", "num 0"},
      {"cycled([], 5, 1)", "num -0"},
      {"cycled([1, 2], 4, 3)", "num -0"},
      {"cycled([1], 2.7, 1)", "num 2"},
      {"cycled([1], 0/0, 1)", "num 0"},
      {"cycled([[1], 2], 3, [1])", "num 2"},
      {"cycled(1, 2, 3)", "error: cycled takes a list, a count and an item"},
      {"cycled([1], 'x', 1)", "error: expected a number, got x"},
  });
}

// Arguments are evaluated before the function name is rejected, so undrawn reports the missing
// name and not itself.
TEST(EvalExpr, OtherFunctions) {
  check({
      {"chart_band(1)", "error: unknown function chart_band"},
      {"upper('a')", "error: expected a number, got a"},
      {"has(1, 2)", "error: unknown function has"},
      {"scale_band(2.5)", "num 7.5"},
      {"text_width('', 5)", "num 0"},
      {"text_width(5, 5)", "error: text_width takes text and a height"},
      {"undrawn(1, no_such)", "error: no no_such"},
  });
}

// Squaring 1e300 directly would exceed the range of a double and give infinity, so the evaluator
// must scale as std::hypot does.
TEST(EvalExpr, HypotDoesNotOverflow) {
  MapResolver resolver;
  resolver.values.emplace("big", ExprValue::num(1e300));
  auto r = eval_text("hypot(big, big)", resolver);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->as_num(), std::hypot(1e300, 1e300));
  EXPECT_TRUE(std::isfinite(r->as_num()));
}

TEST(EvalExpr, AsksTheResolverAtEveryUseButNeverForPi) {
  MapResolver resolver;
  resolver.values.emplace("x", ExprValue::num(2));
  auto r = eval_text("x * x + pi - pi", resolver);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->as_num(), 4.0);
  // One question for each x: the evaluator keeps no cache of its own, and memoising is left to the
  // resolver. This map has no pi, so asking for it would have failed.
  EXPECT_EQ(resolver.asked, 2);
}

TEST(ValuesToNumbers, StopsAtFirstNonNumber) {
  auto ok = values_to_numbers({ExprValue::num(1), ExprValue::num(2.5)});
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (std::vector<double>{1, 2.5}));
  // The text after the bool is also invalid, which shows that the first offending value is the one
  // reported.
  auto bad = values_to_numbers({ExprValue::num(1), ExprValue::boolean(false), ExprValue::text("t")});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "expected a number, got false");
}

}  // namespace
}  // namespace kolvo::definition
