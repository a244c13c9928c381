// Outline segments where a joint meets a part (tab shoulders and ends, finger
// profiles, a notch's mouth and bottom), engraved to show each joint's depth.
// Millimetres, the part's frame; offsets from the joint line away from the
// material (the side tabs reach into).
#pragma once

#include <vector>

#include "base/result.h"
#include "part/body_side.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// `mode` 0 fingers, 1 tabs, 2 feet, 3 notches; marks along (O, E) in outline
// order, then those across. Fails with the body side's sentence when neither
// side has material.
Result<std::vector<part::EdgeMark>> joint_tab_marks(const part::PartGeometry& part, const part::Line2& line, int mode, double depth);

}  // namespace kolvo::product
