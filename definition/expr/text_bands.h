// The expression functions that size engraved marks before they exist, in the
// default line font at scale 1. Millimetres; arguments are already evaluated
// (the parser fixes their counts).
#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "definition/expr/eval.h"
#include "definition/expr/expr_value.h"

namespace kolvo::definition {

// scale_band(h): h + 5 for h > 0, 4 for h <= 0, NaN for NaN.
Result<ExprValue> scale_band(const ExprValue& height);

// ray_band(h): hypot(0.51·h + w, h) + 5, w the width of "88" at height h.
Result<ExprValue> ray_band(const ExprValue& height);

// url_width(h): the width at height h of the maker's web address as the
// maker's mark prints it (MAKER_URL trimmed; the default when blank or not a
// text). A resolver failure is returned unchanged.
Result<ExprValue> url_width(const ExprValue& height, NameResolver& resolver);

// text_width(t, h): h × the width of t at height 1.
Result<ExprValue> text_width(const ExprValue& text, const ExprValue& height);

// Nothing for another name.
std::optional<Result<ExprValue>> eval_text_band_function(std::string_view name, const ExprValue::List& args,
                                                         NameResolver& resolver);

}  // namespace kolvo::definition
