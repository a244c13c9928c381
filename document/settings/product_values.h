// The value store of a product's evaluation scope and the cut parameters
// derived from it. Later sources win: schema defaults, the product's own
// defaults, the given values, the product's fixed values, its chosen preset.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "definition/definition.h"
#include "definition/expr/expr_value.h"
#include "definition/expr/stock_values.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::document {

using definition::ExprValue;
using definition::ValueMap;

struct ProductValues {
  ValueMap values;  // in name order
  definition::CutParams cut;
};

// The settings values read for a product, in name order.
using GivenValues = std::vector<std::pair<std::string, ExprValue>>;

// `fixed_values` are the parameter values a derived product fixes (empty for
// a base product). A parameter's default is the first it has of: a preset
// choice's default text (else the first preset's id, else "custom"), number,
// count, text, int_list, string_list, text_list, a core entry's default, a
// plain default. Fails with a decoration's or vent's entry message or the
// cut parameters' message; a core parameter whose entry cannot be built gets
// no default, and a preset whose condition fails is not chosen.
Result<ProductValues> product_values(const definition::Definition& definition, const definition::NamedValues& fixed_values,
                                     const GivenValues& given);

// Truth values and numbers as they are; a text that reads whole as a number
// becomes it, any other text stays text.
ExprValue scalar_value(const definition::Scalar& value);

}  // namespace kolvo::document
