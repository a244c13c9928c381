// The QR plate kind: a QR code with a line above and below, a rectangle with
// 3 mm corners or a disc; the QR plate geometry lays it out, this assembles the
// piece and adds the maker's mark. Millimetres, origin at the bounding box's
// lower left, y up; a disc of diameter w is centred on (w/2, w/2).
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// Named `part`, thickness t: outline, dark modules as "qr" fill areas (token
// all bits set, outliner's order), strokes under "top_text" and "bottom_text",
// then any maker's mark asked for. Every failure (layout, plate geometry, t,
// outline, outliner, maker's mark) passes through unchanged.
Result<part::PartGeometry> build_qr_plate_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
