// The evaluation scope every product operation starts from: it reads exactly
// the settings keys the product can see (noting each as read), with the
// per-stock-role values, and keeps no reference to the settings.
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
// derived product fixes. `definition` must outlive the scope. Fails with
// product_values' message.
Result<definition::EvalScope> product_scope(const definition::Definition& definition,
                                         const definition::NamedValues& fixed_values, const mark_base::Settings& settings);

}  // namespace kolvo::document
