// The marks a part carries along one joint line: segments of its own outline
// where the joint meets it (tab shoulders and ends, finger profiles, the mouth
// and bottom of a notch), engraved so a maker can see how deep each joint
// goes. Lengths are millimetres in the part's own frame; offsets are measured
// from the joint line away from the part's material, the side tabs reach into.
#pragma once

#include <vector>

#include "base/result.h"
#include "part/body_side.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The marks of the part at the joint line (O, E) in `mode` (0 fingers, 1 tabs,
// 2 feet, 3 notches) for a joint `depth` deep: the marks along the line in
// outline order, then those across it. Fails with the body side's sentence
// when the line has no material on either side.
Result<std::vector<part::EdgeMark>> joint_tab_marks(const part::PartGeometry& part, const part::Line2& line, int mode, double depth);

}  // namespace kolvo::product
