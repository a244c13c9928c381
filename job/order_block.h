// An order board turned into an order block: one closed border around the
// order's parts at a fixed distance, the shape it is nested under on the real
// boards, and the order number engraved in a free spot inside it or else just
// beside the parts (the border grown around it). Millimetres, y up; a quarter
// turn maps (x, y) to (-y, x) about the origin.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/path.h"
#include "geometry/polygon.h"
#include "job/order_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"

namespace kolvo::job {

inline constexpr double kOrderLabelHeight = 6.0;

// Turned by the placement's quarter turns, then moved so that its bounds start
// at the placement's corner.
Result<geometry::Polygon, nest::NestError> placed_outline(const geometry::Polygon& outline,
                                                          const nest::Placement& placement);
// Every placement's part outline as placed, in order; a part id outside
// `parts` (indexed by id) fails with "no shape {id}".
Result<std::vector<geometry::Polygon>, nest::NestError> placed_outlines(const std::vector<nest::Placement>& placements,
                                                                       const std::vector<nest::NestPart>& parts);
// Copies of the polygons of positive signed area, in order.
std::vector<geometry::Polygon> outer_pieces(const std::vector<geometry::Polygon>& polygons);
// A copy of the polygon of greatest absolute area, the later on a tie; an
// empty list fails with "an order has no outline to border".
Result<geometry::Polygon, nest::NestError> largest_outline_piece(const std::vector<geometry::Polygon>& polygons);

// "#" and the number, a number of one to three ASCII digits padded with zeros
// to four: 7 gives "#0007", 12345 "#12345", A7 "#A7".
std::string order_label_text(std::string_view number);

// One ring around the polygons grown by `distance`: their union if one piece,
// else bridged by growing the union by doubling amounts until it is (or the
// amount passes its extent) and shrinking it back. A distance not positive and
// finite, or an extent not finite, stops the bridging at once.
Result<geometry::Polygon, nest::NestError> order_outline(const std::vector<geometry::Polygon>& polygons,
                                                         double distance);

// The block with the label's strokes laid into the placed label rectangle.
OrderBlock write_order_block(const PartOrder& order, std::string_view label_text, const nest::NestPart& label_part,
                             geometry::Polygon outline, const nest::Placement& label_placement);

// The label keeps clear of `obstacles`: on the order's own nest's board the
// placements themselves, on a hand-laid board all its placements. `board`,
// `spacing` and `margin` are the job's (a label beside the parts stays within
// the margins). An order without a number gets no label and no label search.
Result<OrderBlock, nest::NestError> build_order_block(const PartOrder& order,
                                                      const std::vector<nest::Placement>& placements,
                                                      const std::vector<nest::Placement>& obstacles,
                                                      const std::vector<nest::NestPart>& parts,
                                                      nest::BoardSize board, double spacing, double margin,
                                                      double border_offset);

// The path turned n quarter turns about the origin (n taken modulo 4); arc
// entries keep their kind.
geometry::Path turned_path(const geometry::Path& path, std::int32_t n);

}  // namespace kolvo::job
