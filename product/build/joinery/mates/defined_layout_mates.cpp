/*
 * Answers each call with the not-built failure, without reading the scope at all.
 */
#include "product/build/joinery/mates/defined_layout_mates.h"

#include "base/not_built.h"

namespace kolvo::product {

Result<Mates> defined_layout_mates(EvalScope&) {
  return not_built_yet("the joint mates of a product laid out by its definition");
}

}  // namespace kolvo::product
