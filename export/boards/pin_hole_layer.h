// The pin holes of a two-sided board, turned over onto dowels in the
// spoilboard's pin row: cut through it and a little into the spoilboard. The
// document is handed back open for the caller's further groups. Millimetres,
// y up.
#pragma once

#include <span>
#include <string_view>

#include "base/result.h"
#include "formats/svg_writer.h"
#include "geometry/point.h"
#include "nest/nest_error.h"

namespace kolvo::exporting {

// One closed group of class "pin": a circle about each centre, in order, ids
// `prefix` and 0, 1, ..., class "pin hole depth@{depth, three decimals}". A
// radius not positive fails with the circle's sentence (kind 1).
Result<formats::SvgWriter, nest::NestError> write_pin_hole_layer(std::span<const geometry::Point> centres, double radius,
                                                        double width, double height, double depth,
                                                        std::string_view prefix);

}  // namespace kolvo::exporting
