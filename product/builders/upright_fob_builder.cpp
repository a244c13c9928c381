/*
 * Builds an upright fob as one piece that is handed from step to step: outline and thickness
 * first, then holes, then the engraved faces. Each step takes the piece by move and gives back the
 * next state, so the result must be assigned again before the piece is used. The first step that
 * fails ends the build.
 */
#include "product/builders/upright_fob_builder.h"

#include <string>
#include <vector>

#include "product/builders/elements/back_face.h"
#include "product/builders/elements/holes.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/upright_fob.h"
#include "product/builders/kinds/upright_fob_shape.h"

namespace kolvo::product {

using part::PartGeometry;

Result<PartGeometry> build_upright_fob(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(UprightFobShape shape, upright_fob_shape(scope, part));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(geometry::Polygon outline, upright_fob_outline(shape));
  PartGeometry piece(std::string(part), std::move(outline), t);
  KOLVO_TRY(piece, add_part_holes(std::move(piece), scope, part));
  KOLVO_TRY(shape, upright_fob_shape(scope, part));
  KOLVO_TRY(std::vector<definition::SpecTable> faces, active_upright_faces(scope, part));
  for (const definition::SpecTable& face : faces) {
    // A face without the key goes on the front, just like one that says false; the value is read
    // only when the key is there.
    bool back = false;
    if (face.arg("back") != nullptr) {
      KOLVO_TRY(back, spec_bool(scope, face, "back"));
    }
    if (!back) {
      KOLVO_TRY(piece, engrave_upright_face(std::move(piece), scope, face, shape, settings));
      continue;
    }
    // Drawn in the mirrored frame on a blank that carries what the back
    // already holds, so a second back face keeps the first.
    KOLVO_TRY(piece, draw_on_back(std::move(piece), [&](PartGeometry blank) {
                return engrave_upright_face(std::move(blank), scope, face, shape, settings);
              }));
  }
  return piece;
}

}  // namespace kolvo::product
