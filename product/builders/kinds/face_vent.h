// A grille cut through one field of a face (desk sign's and leaflet display's
// backs, the coaster's pattern). The caller resolves field, pattern and
// keep-outs; the mark's "web", "size" and "edge" are read here. Millimetres.
#pragma once

#include <vector>

#include "base/result.h"
#include "geometry/rect.h"
#include "mark_base/settings.h"
#include "product/builders/patterns/tile_pattern.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct FaceVentRequest {
  const definition::SpecTable* mark = nullptr;  // "web", "size", "edge"
  const mark_base::Settings* settings = nullptr;  // for the cutter radius
  TilePattern pattern = tile_pattern::kHexagons;
  // What the holes keep clear of, as the vent generator takes them.
  std::vector<geometry::Rect> keep_out;
};

// Under "vent"; reads web, edge ("whole" keeps only whole holes, else they
// are cut off at the edge), size, failures unchanged. Holes are rounded by
// `corner_radius` and at least 4 × it across.
Result<part::PartGeometry> cut_face_vent(definition::EvalScope& scope, part::PartGeometry part, const geometry::Rect& field,
                                   double corner_radius, const FaceVentRequest& request);

}  // namespace kolvo::product
