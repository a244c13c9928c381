// An assembly number engraved on one copy of a part: the digits in the line
// font, centred on the label's position, turned along its direction and
// scaled to its height (mm), added as art under "assembly-number".
#pragma once

#include "base/result.h"
#include "part/number_label.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The part with the label's number added. Fails with the text, transform or
// art services' sentence; the part is then not numbered.
Result<part::PartGeometry> engrave_assembly_number(const part::PartGeometry& part, const part::NumberLabel& label);

}  // namespace kolvo::product
