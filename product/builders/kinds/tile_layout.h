// A coaster tile: square, round or hexagonal, centred on the origin, its face
// pocketed inside a raised rim, a pattern engraved on or cut through it. Mm.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/kinds/face_vent.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct TileLayout {
  std::string shape;  // "square", "round", "hexagon"; other words draw a square
  double size = 0.0;  // across the flats, or the diameter
  double corner_r = 0.0;
  double bit_r = 0.0;
  double rim = 0.0;  // 0 for a flat tile, else never narrower than the cutter leaves standing
  double depth = 0.0;
};

// shape (an expression giving a word), rim, the scope's t and tool, size,
// corner_r, bit_r, depth; "{} is not a tile".
Result<TileLayout> tile_layout(definition::EvalScope& scope, std::string_view part);

// `inset` in from the edge, corners rounded by `radius` (a round tile: a circle).
Result<geometry::Polygon> tile_outline(const TileLayout& layout, double inset, double radius);

// Through the largest box in the face less the mark's `border`, by the face
// vent grille; unchanged when nothing fits.
Result<part::PartGeometry> tile_cut_pattern(definition::EvalScope& scope, part::PartGeometry part, const TileLayout& layout,
                                      const FaceVentRequest& request);

}  // namespace kolvo::product
