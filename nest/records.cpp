/*
 * Wraps a bare polygon as a part, with an empty hole list instead of a null one, so `holes` can be
 * dereferenced.
 */
#include "nest/records.h"

#include <utility>

namespace kolvo::nest {

NestPart nest_part_from_polygon(std::int32_t id, geometry::Polygon polygon, bool may_quarter_turn) {
  NestPart part;
  part.holes = std::make_shared<const std::vector<geometry::Polygon>>();
  part.outline = std::make_shared<const geometry::Polygon>(std::move(polygon));
  part.id = id;
  part.may_quarter_turn = may_quarter_turn;
  return part;
}

}  // namespace kolvo::nest
