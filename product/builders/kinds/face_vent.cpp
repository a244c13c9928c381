/*
 * Reads a grille's settings from its mark, has the vent generator fill the field with holes, and
 * adds them to the part. request.mark must be set, while request.settings may be null.
 */
#include "product/builders/kinds/face_vent.h"

#include <string>

#include "product/builders/elements/vent_grille.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/patterns/vent_openings.h"
#include "definition/expr/definition_values.h"
#include "part/part_edits.h"

namespace kolvo::product {

using part::PartGeometry;
using part::cutter_radius;

Result<PartGeometry> cut_face_vent(definition::EvalScope& scope, PartGeometry part, const geometry::Rect& field,
                                   double corner_radius, const FaceVentRequest& request) {
  const definition::SpecTable& mark = *request.mark;
  // The reads run in this order, so with several bad values the first one is the failure reported.
  KOLVO_TRY(double web, definition::spec_table_require_number(scope, mark, "web"));
  KOLVO_TRY(std::string edge, definition::spec_text(scope, mark, "edge"));
  KOLVO_TRY(double size, definition::spec_table_require_number(scope, mark, "size"));
  VentSpec spec;
  spec.sizing = VentSizing::size(size);
  spec.keep_outs = request.keep_out;
  spec.min_web = web;
  // Any word other than "whole", even an empty one, clips the holes at the edge.
  spec.clip_edges = edge != "whole";
  spec.pattern = request.pattern;
  KOLVO_TRY(std::vector<geometry::Polygon> holes, vent_pattern(field, spec, corner_radius));
  // Without settings the grille is added with a cutter radius of 0.
  const double radius = request.settings != nullptr ? cutter_radius(*request.settings) : 0.0;
  return add_vent_grille(std::move(part), std::move(holes), web, radius);
}

}  // namespace kolvo::product
