// The derived-value row of the QR plate kind: {part}.top_h and
// {part}.bottom_h, the cap heights the plate's two lines get once laid out.
// The product layer's installer adds it to the set it installs.
#pragma once

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// The values a QR plate's texts may name, as the build's settings give them:
// every parameter of the product resolved in the scope (the first failure is
// returned), then MAKER_NAME and MAKER_URL where the scope holds them. A truth
// value becomes the text "true" or "false".
Result<mark_base::Settings> qr_plate_text_settings(definition::EvalScope& scope);

// Sets this file's row of `services`, leaving every other row as it is.
void add_qr_plate_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
