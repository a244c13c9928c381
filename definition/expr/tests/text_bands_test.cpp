/*
 * Checks the functions that predict the size of engraved text, first by direct calls, then through
 * the name dispatcher, and finally from parsed expression text. `MapResolver` stands in for the
 * scope and supplies names such as `MAKER_URL`. Most expected widths are measured by `width_of`
 * with the same line font as the code under test, so they pin the formulas and not the shapes of
 * the glyphs.
 */
#include "definition/expr/text_bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "mark_base/line_font.h"
#include "definition/expr/expr.h"
#include "definition/expr/line_text.h"

namespace kolvo::definition {
namespace text_bands_test {

// Answers from a fixed map; any other name fails as the scope would.
class MapResolver : public NameResolver {
 public:
  explicit MapResolver(std::map<std::string, ExprValue> values) : values_(std::move(values)) {}
  Result<ExprValue> resolve(std::string_view name) override {
    // Counted before the lookup, so failed lookups count too and a total of 0 proves that the
    // resolver was not asked at all.
    ++calls;
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return fail("unknown name " + std::string(name));
    return it->second;
  }
  int calls = 0;

 private:
  std::map<std::string, ExprValue> values_;
};

// A failed result records its message here and gives NaN. A value that is not a number also gives
// NaN, and since NaN equals nothing, the caller's EXPECT_EQ fails as well.
double num(const Result<ExprValue>& r) {
  EXPECT_TRUE(r.has_value()) << (r.has_value() ? "" : r.error().message);
  return r.has_value() && r->is_num() ? r->as_num() : std::nan("");
}

double width_of(std::string_view text, double height) {
  return LineText(text, height, mark_base::line_font()).advance_width(1);
}

// The band jumps at zero: 2.5 gives 2.5 + 5 = 7.5, while 0 and everything below give a flat 4. NaN
// has to pass through and not fall into the flat case.
TEST(ScaleBand, Table) {
  EXPECT_EQ(num(scale_band(ExprValue::num(2.5))), 7.5);
  EXPECT_EQ(num(scale_band(ExprValue::num(0))), 4);
  EXPECT_EQ(num(scale_band(ExprValue::num(-1))), 4);
  EXPECT_TRUE(std::isnan(num(scale_band(ExprValue::num(std::numeric_limits<double>::quiet_NaN())))));
}

TEST(RayBand, MeasuresEightyEightAtTheHeight) {
  // At height 0 the text has no width, so only the constant 5 is left.
  EXPECT_EQ(num(ray_band(ExprValue::num(0))), 5);
  for (double h : {1.0, 3.0, 4.7, 12.25}) {
    const double w = width_of("88", h);
    // Exact equality is deliberate: it holds only while the code measures "88" at height h itself.
    // The comparison with the label radius takes another route to the same diameter and therefore
    // gets a tolerance.
    EXPECT_EQ(num(ray_band(ExprValue::num(h))), std::hypot(0.51 * h + w, h) + 5) << h;
    // Twice the radius of a two-digit label circle, plus 5.
    EXPECT_NEAR(num(ray_band(ExprValue::num(h))), 2 * mark_base::number_label_radius(h) + 5, 1e-12) << h;
  }
}

TEST(TextWidth, WidthsAndErrors) {
  EXPECT_EQ(num(text_width(ExprValue::text(""), ExprValue::num(5))), 0);
  // Exact, because `text_width` multiplies the width at height 1 by the height. The next check
  // uses literal numbers, 0.01 × 1638 = 16.38, so a change in the font's advances for "A" or the
  // space shows up there.
  EXPECT_EQ(num(text_width(ExprValue::text("88"), ExprValue::num(6.62))), 6.62 * width_of("88", 1));
  EXPECT_NEAR(num(text_width(ExprValue::text("A A"), ExprValue::num(6.62))), 0.01 * (630 + 378 + 630), 1e-12);

  struct Case {
    ExprValue text, height;
    const char* message;
  };
  // The text argument is checked first: when both arguments are wrong, as in the second case, the
  // message is about the text and not the height.
  const Case cases[] = {
      {ExprValue::num(5), ExprValue::num(5), "text_width takes text and a height"},
      {ExprValue::num(5), ExprValue::text("b"), "text_width takes text and a height"},
      {ExprValue::text("a"), ExprValue::text("b"), "expected a number, got b"},
      {ExprValue::text("a"), ExprValue::boolean(true), "expected a number, got true"},
  };
  for (const Case& c : cases) {
    auto r = text_width(c.text, c.height);
    ASSERT_FALSE(r.has_value()) << c.message;
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_EQ(scale_band(ExprValue::text("x")).error().message, "expected a number, got x");
  EXPECT_EQ(ray_band(ExprValue::text("x")).error().message, "expected a number, got x");
}

// Trimming and the fallback are tested through the width alone: padded text must measure like the
// bare address, and a number, a blank or a list like the default one.
TEST(UrlWidth, MeasuresTheAddressTheMarkPrints) {
  const double def = width_of("kolvo.app/maker", 3);
  struct Case {
    const char* what;
    ExprValue url;
    double width;
  };
  const Case cases[] = {
      {"a text padded with spaces is trimmed", ExprValue::text("  oak.example  "), width_of("oak.example", 3)},
      {"a number gives the default address", ExprValue::num(7), def},
      {"a blank text gives the default address", ExprValue::text(" "), def},
      {"a list gives the default address", ExprValue::list({ExprValue::text("a.b")}), def},
  };
  for (const Case& c : cases) {
    MapResolver resolver({{"MAKER_URL", c.url}});
    EXPECT_EQ(num(url_width(ExprValue::num(3), resolver)), c.width) << c.what;
  }
}

TEST(UrlWidth, ErrorsAndTheirOrder) {
  MapResolver missing({});
  auto r = url_width(ExprValue::num(3), missing);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "unknown name MAKER_URL");

  // The height is checked before the resolver is asked.
  MapResolver counted({{"MAKER_URL", ExprValue::text("x")}});
  auto bad = url_width(ExprValue::text("h"), counted);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "expected a number, got h");
  EXPECT_EQ(counted.calls, 0);
}

TEST(EvalTextBandFunction, DispatchesByName) {
  MapResolver resolver({{"MAKER_URL", ExprValue::text("a.b")}});
  // The star unwraps the optional that says whether the name is known; `num` then checks the
  // Result inside it.
  EXPECT_EQ(num(*eval_text_band_function("scale_band", {ExprValue::num(1)}, resolver)), 6);
  EXPECT_EQ(num(*eval_text_band_function("text_width", {ExprValue::text(""), ExprValue::num(1)}, resolver)), 0);
  EXPECT_EQ(num(*eval_text_band_function("url_width", {ExprValue::num(1)}, resolver)), width_of("a.b", 1));
  // An unknown name gives an empty optional, not an error, so a caller can tell "not mine" from
  // "failed".
  EXPECT_FALSE(eval_text_band_function("chart_band", {ExprValue::num(1)}, resolver).has_value());
}

}  // namespace
}  // namespace kolvo::definition

namespace kolvo::definition {
namespace text_bands_test {

// The functions as product definitions call them, through the parser and the evaluator.
TEST(TextBandFunctions, FromDefinitionTexts) {
  // With `label` at 2.5 the condition `label > 2` holds, so the last case must take the ray band
  // branch. The spaces around the address are there to be trimmed.
  MapResolver resolver({{"label", ExprValue::num(2.5)}, {"MAKER_URL", ExprValue::text(" a.b ")}});
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"scale_band(label)", 7.5},
      {"ray_band(0)", 5},
      {"text_width('', 5)", 0},
      {"url_width(1)", width_of("a.b", 1)},
      {"if(label > 2, ray_band(label), 0)", std::hypot(0.51 * 2.5 + width_of("88", 2.5), 2.5) + 5},
  };
  for (const Case& c : cases) {
    auto expr = parse_expr(c.text);
    ASSERT_TRUE(expr.has_value()) << c.text << ": " << expr.error().message;
    EXPECT_EQ(num(eval_expr(*expr, resolver)), c.value) << c.text;
  }
  // The wrong argument type still parses, since the parser does not check types here; the error
  // appears only on evaluation.
  auto bad = parse_expr("text_width(5, 5)");
  ASSERT_TRUE(bad.has_value());
  auto r = eval_expr(*bad, resolver);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "text_width takes text and a height");
}

}  // namespace
}  // namespace kolvo::definition
