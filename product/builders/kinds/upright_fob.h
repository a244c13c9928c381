// Drawing an upright fob: its outline by shape family, and its engraved faces.
// A face is an `upright_face` mark of the part: a logo over a QR code, a line
// of text across the foot ("foot_text"), or a line running up the column
// ("up_text"). Engraving goes under the groups "logo", "qr" and "text", which
// the product's vents and features keep clear of. The fob's frame: x across
// from 0 to w, y up from the foot. Millimetres.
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

// The part's `upright_face` marks whose `when` holds, in order.
Result<std::vector<definition::SpecTable>> active_upright_faces(definition::EvalScope& scope, std::string_view part);

// The face's line: `text` (absent or blank: none), then `text_h` and `font`
// (absent: the default font).
Result<std::optional<definition::LineText>> upright_text_line(definition::EvalScope& scope, const definition::SpecTable& face);

// The QR of a logo-and-QR face: the maker's address when `maker_qr` is true,
// else the trimmed `qr` text (absent or blank: none); `ec` and `encoding` as
// the QR plates read them.
struct UprightFaceQr {
  mark::QrSymbol symbol;
  double side = 0.0;    // mm
  double module = 0.0;  // mm
};
Result<std::optional<UprightFaceQr>> upright_face_qr(definition::EvalScope& scope, const definition::SpecTable& face,
                                                     const UprightFobFace& column, bool with_logo,
                                                     const mark_base::Settings& settings);

// The line turned to read upward along the column, centred on it; a line too
// long or too tall for the column is refused in a sentence naming TEXT_H.
Result<part::PartGeometry> engrave_up_text(part::PartGeometry part, const definition::LineText& line, const UprightFobFace& column);

// The face engraved by its mode, or the part unchanged when the face has
// nothing to show (a blank text, a foot text that does not fit, no logo and
// no QR).
Result<part::PartGeometry> engrave_upright_face(part::PartGeometry part, definition::EvalScope& scope, const definition::SpecTable& face,
                                          const UprightFobShape& shape, const mark_base::Settings& settings);

}  // namespace kolvo::product
