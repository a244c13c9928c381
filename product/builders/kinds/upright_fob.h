// An upright fob's outline by shape family and its `upright_face` marks: logo
// over QR, a line across the foot ("foot_text") or one up the column
// ("up_text"), under the groups "logo", "qr" and "text", which vents and
// features keep clear of. x across 0 to w, y up from the foot. Millimetres.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "mark/qr/qr_code.h"
#include "product/builders/kinds/upright_fob_shape.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/line_text.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// house, oval (a stadium), leaf (two arcs meeting at tips top and bottom),
// bone (after the bone check); any other word a rounded rectangle.
Result<geometry::Polygon> upright_fob_outline(const UprightFobShape& shape);

// Those whose `when` holds, in order.
Result<std::vector<definition::SpecTable>> active_upright_faces(definition::EvalScope& scope, std::string_view part);

// `text` (absent or blank: none), then `text_h` and `font` (absent: default).
Result<std::optional<definition::LineText>> upright_text_line(definition::EvalScope& scope, const definition::SpecTable& face);

// The maker's address when `maker_qr` is true, else the trimmed `qr` text
// (absent or blank: none); `ec` and `encoding` read as the QR plates do.
struct UprightFaceQr {
  mark::QrSymbol symbol;
  double side = 0.0;    // mm
  double module = 0.0;  // mm
};
Result<std::optional<UprightFaceQr>> upright_face_qr(definition::EvalScope& scope, const definition::SpecTable& face,
                                                     const UprightFobFace& column, bool with_logo,
                                                     const mark_base::Settings& settings);

// Reading up the column, centred; a line too long or tall for it is refused
// in a sentence naming TEXT_H.
Result<part::PartGeometry> engrave_up_text(part::PartGeometry part, const definition::LineText& line, const UprightFobFace& column);

// Unchanged when the face has nothing to show (blank text, a foot text that
// does not fit, no logo and no QR).
Result<part::PartGeometry> engrave_upright_face(part::PartGeometry part, definition::EvalScope& scope, const definition::SpecTable& face,
                                          const UprightFobShape& shape, const mark_base::Settings& settings);

}  // namespace kolvo::product
