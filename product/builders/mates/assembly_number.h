// An assembly number on one copy of a part: line-font digits centred on the
// label, turned along it, scaled to its height (mm), as art under "assembly-number".
#pragma once

#include "base/result.h"
#include "part/number_label.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Fails, leaving the part unnumbered, with the text, transform or art services' sentence.
Result<part::PartGeometry> engrave_assembly_number(const part::PartGeometry& part, const part::NumberLabel& label);

}  // namespace kolvo::product
