// Back-face engraving, drawn on a blank in the mirrored frame (outline and
// holes mirrored about the middle of the outline's x range) and mirrored back
// into the back record. The blank starts with what the back carries, so a
// second back mark adds to the first.
#pragma once

#include <functional>

#include "base/result.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Name, thickness, press and mirrored outline; every other list empty. Fails
// when the mirrored ring is refused.
Result<part::PartGeometry> mirror_named_outline(const part::PartGeometry& part);

// The mirrored outline, the holes mirrored (one batch each, no group, tokens
// 0) so marks keeping clear of holes see them, and the back's engraving.
// Holes are never engraving, so they are not carried back.
Result<part::PartGeometry> back_face_blank(const part::PartGeometry& part);

// The back record becomes the drawn blank (old and new engraving together).
using BackFaceDrawing = std::function<Result<part::PartGeometry>(part::PartGeometry blank)>;
Result<part::PartGeometry> draw_on_back(part::PartGeometry part, const BackFaceDrawing& draw);

}  // namespace kolvo::product
