// The QR plate kind: a plate engraved with a QR code and a line of text above
// and below it, cut as a rectangle with 3 mm corners or as a disc. The layout
// of the code and the lines is the QR plate geometry's; this assembles the
// piece and adds the maker's mark.
//
// Conventions: millimetres in the plate's frame, origin at the lower left of
// its bounding box, y up; a disc of diameter w is centred on (w/2, w/2).
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The part named `part`, named so, thickness t: its outline, the code's dark
// modules as fill areas of group "qr" (token all bits set, in the outliner's
// order), the top line's strokes under "top_text", the bottom line's under
// "bottom_text", then whatever maker's mark the part's marks and the settings
// ask for. Every failure (the layout's, the plate geometry's, t, the outline,
// the outliner, the maker's mark) passes through unchanged.
Result<part::PartGeometry> build_qr_plate_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
