// The evaluation scope that every product operation starts from. It decides
// which settings keys the product can see, reads exactly those (noting each in
// the settings' read-key record), gathers the per-stock-role values and hands
// them to product_values. The scope keeps no reference to the settings.
#pragma once

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/definition.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::document {

// Keys read: every role-scoped name ("walls:T") the settings hold as a number
// or text, every int_list and string_list parameter name (read as lists,
// present or not), and every other parameter name, stock key and
// decoration/vent/maker/cut key the settings hold. `fixed_values` are what a
// derived product fixes. The scope reads `definition`, which must outlive it.
// Fails with product_values' message.
Result<definition::EvalScope> product_scope(const definition::Definition& definition,
                                         const definition::NamedValues& fixed_values, const mark_base::Settings& settings);

}  // namespace kolvo::document
