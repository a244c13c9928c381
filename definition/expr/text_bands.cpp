/*
 * Computes the space that engraved text will need, using the same line font and address rules as
 * the marks themselves. `eval_text_band_function` picks a function by name; each one checks its
 * argument types before any measuring and returns a failure as a Result. Only `url_width` needs
 * the resolver.
 */
#include "definition/expr/text_bands.h"

#include <cassert>
#include <cmath>
#include <string>

#include "mark_base/line_font.h"
#include "mark_base/maker_identity.h"
#include "mark_base/settings.h"
#include "definition/expr/line_text.h"

namespace kolvo::definition {

namespace {

double measured(std::string_view text, double height) {
  return LineText(text, height, mark_base::line_font()).advance_width(1.0);
}

}  // namespace

Result<ExprValue> scale_band(const ExprValue& height) {
  if (!height.is_num()) return fail(expected_number(height));
  const double h = height.as_num();
  // NaN > 0 is false, so without this line NaN would come out as 4.
  if (std::isnan(h)) return ExprValue::num(h);
  return ExprValue::num(h > 0.0 ? h + 5.0 : 4.0);
}

Result<ExprValue> ray_band(const ExprValue& height) {
  if (!height.is_num()) return fail(expected_number(height));
  const double h = height.as_num();
  // Measured at height h, not h × the width at height 1: the two can differ in
  // the last bit, and the ray scales draw their circles from this one.
  const double w = measured("88", h);
  // The hypot is the diagonal of a box as high as the text and 0.51·h wider than it.
  return ExprValue::num(std::hypot(0.51 * h + w, h) + 5.0);
}

Result<ExprValue> url_width(const ExprValue& height, NameResolver& resolver) {
  if (!height.is_num()) return fail(expected_number(height));
  KOLVO_TRY(ExprValue url, resolver.resolve("MAKER_URL"));
  std::string address = url.is_text() ? url.as_text() : std::string();
  // Holds nothing but the address, so `maker_identity` applies its own trimming and default. An
  // empty string stands for any value that is not a text.
  mark_base::Settings only_url;
  only_url.set("MAKER_URL", std::move(address));
  return ExprValue::num(measured(mark_base::maker_identity(only_url).web_address, height.as_num()));
}

Result<ExprValue> text_width(const ExprValue& text, const ExprValue& height) {
  if (!text.is_text()) return fail("text_width takes text and a height");
  if (!height.is_num()) return fail(expected_number(height));
  // Scales the width at height 1, unlike `ray_band`; a negative height therefore gives a negative
  // width.
  return ExprValue::num(height.as_num() * measured(text.as_text(), 1.0));
}

std::optional<Result<ExprValue>> eval_text_band_function(std::string_view name, const ExprValue::List& args,
                                                         NameResolver& resolver) {
  if (name == "scale_band") {
    // The argument count is the caller's duty: with NDEBUG defined the assert vanishes and the
    // indexing relies on it.
    assert(args.size() == 1);
    return scale_band(args[0]);
  }
  if (name == "ray_band") {
    assert(args.size() == 1);
    return ray_band(args[0]);
  }
  if (name == "url_width") {
    assert(args.size() == 1);
    return url_width(args[0], resolver);
  }
  if (name == "text_width") {
    assert(args.size() == 2);
    return text_width(args[0], args[1]);
  }
  return std::nullopt;
}

}  // namespace kolvo::definition
