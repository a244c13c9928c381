// Text templates: the warnings, checks, readouts, fitting texts and step notes
// of a product carry placeholders {EXPR} or {EXPR:.N} that are replaced by the
// expression's value in the item's scope.
//
// Braces are the only syntax and have no escape: `{` opens a placeholder, the
// first `}` after it closes it, and any other `}` is plain text. The whole
// template is split before anything is evaluated, so a malformed placeholder
// is reported even when an earlier expression would fail.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// The most decimal places a placeholder may ask for. Fixed-decimal text grows
// with the count, so a larger count is refused rather than written out.
inline constexpr int kMaxTemplatePlaces = 100;

// The template with every placeholder replaced. Without places a value is
// written in its text form (ExprValue::fmt); with places it must be a number
// and is written by format_fixed_decimals. Fails with "unclosed brace in
// '{template}'", "bad places in '{inner text}'" (a places text that is empty,
// signed with '-', not all digits, or above kMaxTemplatePlaces), "expected a
// number, got {v}", or the expression language's own message, unchanged.
Result<std::string> render_template(std::string_view text, definition::EvalScope& scope);

}  // namespace kolvo::product
