// Drawing on the back face of a part. Back-face engraving is drawn on a blank
// in the part's mirrored frame (the back seen from behind: the outline and the
// holes mirrored about the vertical line through the middle of the outline's
// x range) and mirrored back into the part's back record. The blank starts
// with what the back already carries, so a second back mark adds to the first
// instead of replacing it.
#pragma once

#include <functional>

#include "base/result.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// A record with the part's name, thickness and press whose outline is the
// part's mirrored about the middle of its x range; every other list empty.
// Fails when the mirrored ring is refused.
Result<part::PartGeometry> mirror_named_outline(const part::PartGeometry& part);

// The blank to draw the back on: the mirrored outline, every hole mirrored
// (one batch each, no group, tokens 0) so that marks keeping clear of holes
// see them, and the engraving already on the part's back, mirrored into the
// blank's frame. Holes are never engraving, so they are not carried back.
Result<part::PartGeometry> back_face_blank(const part::PartGeometry& part);

// The part with `draw` applied to its back: the blank drawn on and mirrored
// back as the part's back record (old and new engraving together).
using BackFaceDrawing = std::function<Result<part::PartGeometry>(part::PartGeometry blank)>;
Result<part::PartGeometry> draw_on_back(part::PartGeometry part, const BackFaceDrawing& draw);

}  // namespace kolvo::product
