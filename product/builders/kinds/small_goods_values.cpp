/*
 * Registers the function that answers upright fob member lookups; it works out the part's shape
 * afresh on each call and passes a failure to the caller.
 */
#include "product/builders/kinds/small_goods_values.h"

#include "product/builders/kinds/upright_fob_shape.h"

namespace kolvo::product {

namespace {

Result<definition::ExprValue> upright_fob_member(definition::EvalScope& scope, std::string_view part, std::string_view member) {
  KOLVO_TRY(UprightFobShape shape, upright_fob_shape(scope, part));
  return upright_fob_value(shape, member);
}

}  // namespace

void add_small_goods_rows(definition::DerivedServices& services) {
  // Replaces a row already registered under this kind.
  services.kinds.insert_or_assign("upright_fob", upright_fob_member);
}

}  // namespace kolvo::product
