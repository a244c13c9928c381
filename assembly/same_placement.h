// Whether two placements put a piece in the same place, judged by its key
// points rather than the frames: a symmetric piece given a half turn, or a
// frame rebuilt along another chain of joints, is the same placement.
#pragma once

#include <string>
#include <vector>

#include "part/placed_part.h"

namespace kolvo::assembly {

using part::CopyPlacement;
using part::PlacedPart;
using part::Vec3;

// Each outline vertex on both faces, then each hole's box centre on both faces.
std::vector<Vec3> placement_points(const CopyPlacement& placement);

// Every key point of `a` has a partner among `b`'s within 1e-6 mm, and both
// have as many key points.
bool same_placement(const CopyPlacement& a, const CopyPlacement& b);

// Always right-handed: a left-handed (or NaN) frame is turned over in place
// through the thickness, so the piece fills the same space.
PlacedPart turned_over_placement(const CopyPlacement& placement, const std::string& label);

}  // namespace kolvo::assembly
