// Text templates: a product's warnings, checks, readouts, fitting texts and
// step notes carry {EXPR} or {EXPR:.N}, replaced by the value in the item's
// scope. Braces have no escape: `{` opens, the first `}` after it closes, any
// other `}` is text. The whole template is split before anything is evaluated,
// so a malformed placeholder is reported even when an earlier expression would fail.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// Decimal places a placeholder may ask for; fixed-decimal text grows with the
// count, so a larger one is refused rather than written out.
inline constexpr int kMaxTemplatePlaces = 100;

// Without places a value is written by ExprValue::fmt; with places it must be
// a number, written by format_fixed_decimals. Fails with "unclosed brace in '{template}'",
// "bad places in '{inner text}'" (empty, '-'-signed, not all digits, or above
// kMaxTemplatePlaces), "expected a number, got {v}", or the expression language's message.
Result<std::string> render_template(std::string_view text, definition::EvalScope& scope);

}  // namespace kolvo::product
