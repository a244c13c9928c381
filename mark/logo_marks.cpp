#include "mark/logo_marks.h"

#include <string>

#include "base/not_built.h"

namespace kolvo::mark {

Result<product::PartGeometry> add_place_logo(product::EvalScope&, product::PartGeometry,
                                             const product::SpecTable&, const Settings&) {
  return not_built_yet("the place_logo mark");
}

Result<product::PartGeometry> add_logo_brand(product::EvalScope&, product::PartGeometry,
                                             const product::SpecTable&, const Settings&) {
  return not_built_yet("the logo_brand mark");
}

}  // namespace kolvo::mark
