// The QR plate's derived-value row: {part}.top_h and {part}.bottom_h, the
// lines' cap heights once laid out; installed by the product layer.
#pragma once

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

// What a QR plate's texts may name: every product parameter resolved (the
// first failure returned), then MAKER_NAME and MAKER_URL where held. A truth
// value becomes "true" or "false".
Result<mark_base::Settings> qr_plate_text_settings(definition::EvalScope& scope);

// Leaves every other row as it is.
void add_qr_plate_rows(definition::DerivedServices& services);

}  // namespace kolvo::product
