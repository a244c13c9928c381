#include "product/build/patterns/fretwork_style.h"

#include <string>

#include "base/not_built.h"

namespace kolvo::product {

Result<std::vector<geometry::Polygon>> trace_fretwork(FretworkStyle style, const FretworkField& field) {
  (void)field;
  if (style > fretwork_style::kLast) return fail("no fretwork style " + std::to_string(style));
  return not_built_yet("the tracer of fretwork style " + std::to_string(style));
}

}  // namespace kolvo::product
