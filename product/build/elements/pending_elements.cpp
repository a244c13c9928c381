#include "product/build/elements/pending_elements.h"

#include <initializer_list>
#include <string>

#include "base/not_built.h"
#include "product/expr/definition_values.h"
#include "product/expr/part_sections.h"

namespace kolvo::product {
namespace {

// Whether any entry of the kinds has a condition that holds. With `all`, every
// condition is read even after one holds. The first failing condition ends the
// walk.
Result<bool> any_entry_holds(EvalScope& scope, std::string_view part_name,
                             std::initializer_list<std::string_view> kinds, bool all = false) {
  bool any = false;
  const PartDef* def = part_def(scope.definition(), part_name);
  if (def == nullptr) return false;
  for (const SpecTable& entry : def->marks) {
    bool of_kind = false;
    for (std::string_view kind : kinds) of_kind = of_kind || entry.name == kind;
    if (!of_kind) continue;
    KOLVO_TRY(bool holds, eval_condition(scope, entry.when));
    any = any || holds;
    if (any && !all) return true;
  }
  return any;
}

}  // namespace

Result<PartGeometry> add_box_vents(PartGeometry part, EvalScope& scope, std::string_view part_name,
                                   const mark::Settings&) {
  KOLVO_TRY(bool any, any_entry_holds(scope, part_name, {"box_vents"}));
  if (!any) return part;
  return not_built_yet("the vents of a part");
}

}  // namespace kolvo::product
