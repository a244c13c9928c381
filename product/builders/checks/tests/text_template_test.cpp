// Text templates: splitting, the places count and its bound, the text forms
// of every value kind, fixed decimals rounded from the shortest digits, and
// the order of failures (splitting before any evaluation).

#include "product/builders/checks/text_template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "definition/expr/definition_values.h"
#include "definition/expr/expr.h"

namespace kolvo::product {
namespace text_template_test {

using definition::ExprValue;

struct TemplateScope {
  definition::Definition definition;
  definition::EvalScope scope{definition, values(), definition::CutParams{}};

  static definition::ValueMap values() {
    definition::ValueMap map;
    const auto put = [&map](const char* name, ExprValue v) { map.insert_or_assign(name, std::move(v)); };
    put("w", ExprValue::num(12.345));
    put("a", ExprValue::num(2.675));
    put("nz", ExprValue::num(-0.0));
    put("nan", ExprValue::num(std::numeric_limits<double>::quiet_NaN()));
    put("inf", ExprValue::num(std::numeric_limits<double>::infinity()));
    put("yes", ExprValue::boolean(true));
    put("label", ExprValue::text("mm"));
    put("mixed", ExprValue::list({ExprValue::num(1), ExprValue::num(2.5), ExprValue::text("a")}));
    put("nested",
        ExprValue::list({ExprValue::list({ExprValue::num(1), ExprValue::num(2)}), ExprValue::num(3)}));
    return map;
  }
};

// The rendered text, or "error: " and the message.
std::string rendered(std::string_view text) {
  TemplateScope s;
  const Result<std::string> r = render_template(text, s.scope);
  return r ? *r : "error: " + r.error().message;
}

std::string parse_error(std::string_view expression) { return "error: " + definition::parse_expr(expression).error().message; }

TEST(RenderTemplate, RendersEveryCase) {
  const struct {
    std::string_view text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"no braces at all", "no braces at all"},
      {"a}b", "a}b"},
      {"{w} mm", "12.345 mm"},
      {"{w:.2}", "12.35"},  // shortest digits 12345: the dropped 5 rounds up
      {"{w:.0}", "12"},
      {"{w:.5}", "12.34500"},
      {"{ w :. 2 }", "12.35"},
      {"{w:.+2}", "12.35"},
      {"{w:.\u00a02\u3000}", "12.35"},  // places trimmed of Unicode white space
      {"{a:.2}", "2.68"},               // the double lies below 2.675; its digits do not
      {"{0.125:.2}", "0.13"},
      {"{9.996:.2}", "10.00"},
      {"{3:.2}", "3.00"},
      {"{0.0000001:.2}", "0.00"},
      {"{0.0000001}", "0.0000001"},
      {"{-0.001:.2}", "-0.00"},
      {"{0.5:.0}", "1"},
      {"{nz:.1}", "-0.0"},
      {"{nz}", "-0"},
      {"{yes}", "true"},
      {"{label}", "mm"},
      {"{mixed}", "[1, 2.5, a]"},
      {"{nested}", "[[1, 2], 3]"},
      {"{inf}", "inf"},
      {"{inf:.2}", "Infinity"},
      {"{-inf:.2}", "-Infinity"},
      {"{nan}", "NaN"},
      {"{nan:.3}", "NaN"},
      {"{w}x{w:.1}}", "12.345x12.3}"},
      {"{yes:.2}", "error: expected a number, got true"},
      {"{label:.1}", "error: expected a number, got mm"},
      {"{w", "error: unclosed brace in '{w'"},
      {"ok {w} then {w", "error: unclosed brace in 'ok {w} then {w'"},
      {"{w:.}", "error: bad places in '{w:.}'"},
      {"{w:. }", "error: bad places in '{w:. }'"},
      {"{w:.+}", "error: bad places in '{w:.+}'"},
      {"{w:.-1}", "error: bad places in '{w:.-1}'"},
      {"{w:.2x}", "error: bad places in '{w:.2x}'"},
      {"{w:.1 2}", "error: bad places in '{w:.1 2}'"},
      {"{w:.99999999999999999999}", "error: bad places in '{w:.99999999999999999999}'"},
      {"{w:.18446744073709551615}", "error: bad places in '{w:.18446744073709551615}'"},
      {"{w:.101}", "error: bad places in '{w:.101}'"},
      // No escape: the inner text of {{x}} is "{x", handed to the parser as it is.
      {"{{x}}", parse_error("{x")},
      {"{}", parse_error("")},
      // Split at the last ":.": the expression is "a:.1", with 2 places.
      {"{a:.1:.2}", parse_error("a:.1")},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(c.text), c.expected) << c.text;
}

TEST(RenderTemplate, PlacesUpToTheBound) {
  const std::string text = rendered("{w:.100}");
  ASSERT_EQ(text.size(), 3 + 100u) << text;
  EXPECT_EQ(text.substr(0, 8), "12.34500");
  EXPECT_EQ(text.find_first_not_of('0', 6), std::string::npos);
  EXPECT_EQ(rendered("{w:.0100}"), text);  // leading zeros count nothing
}

TEST(RenderTemplate, ErrorsPassThroughAndSplittingComesFirst) {
  TemplateScope s;
  const std::string unknown = definition::eval_text(s.scope, "nope + 1").error().message;
  ASSERT_FALSE(unknown.empty());
  EXPECT_EQ(rendered("before {nope + 1} after"), "error: " + unknown);
  EXPECT_EQ(rendered("{w:.2} {nope + 1} {w:.2}"), "error: " + unknown);
  // A malformed later placeholder wins over an earlier failing expression.
  EXPECT_EQ(rendered("{nope + 1} {w"), "error: unclosed brace in '{nope + 1} {w'");
  EXPECT_EQ(rendered("{nope + 1} {w:.x}"), "error: bad places in '{w:.x}'");
  // The scope stays usable for the caller.
  ASSERT_EQ(*render_template("{w:.1}", s.scope), "12.3");
  EXPECT_TRUE(s.scope.stack().empty());
  EXPECT_EQ(*s.scope.number("w"), 12.345);
}

}  // namespace
}  // namespace kolvo::product
