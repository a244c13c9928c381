// Under a full-depth shelf's top: side rails on bottom straps and centre
// supports front to back, four cross bars tabbed through the rails and
// half-lapped with the supports, an X brace per bay in two rows. Each strip: x
// along it from its front or left end, y up from its bottom. Millimetres.
#pragma once

#include <string>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/builders/joinery/tab_row.h"
#include "product/builders/kinds/rack_shelf_layout.h"
#include "part/part_geometry.h"

namespace kolvo::product {

Result<part::PartGeometry> rack_shelf_side_rail(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                          std::string name);
Result<part::PartGeometry> rack_shelf_support(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                        std::string name);
// A 40 mm strip, its length along y; "height must be > 0, got {}" for no length.
Result<part::PartGeometry> rack_shelf_strap(const RackShelfLayout& layout, std::string name);
Result<part::PartGeometry> rack_shelf_cross_bar(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                          std::string name);
// "diagonal" is notched from below (`from_below`), "counter" from above.
Result<part::PartGeometry> rack_shelf_diagonal(const RackShelfLayout& layout, const RackShelfSupports& supports,
                                         std::string name, bool from_below);

// On edge 1 (the rear end), highest first, each facing down the edge.
Result<geometry::Polygon> grow_rail_hooks(const RackShelfLayout& layout, const geometry::Polygon& outline);

// For the side rail's bottom tabs: x = cut_web + mortise_w / 2, y 0 to the length.
Result<Segment> rack_shelf_strap_line(const RackShelfLayout& layout);

}  // namespace kolvo::product
