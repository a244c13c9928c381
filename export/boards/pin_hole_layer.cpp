/*
 * Builds a circle polygon for each pin centre, flips it to the page's downward y and writes it as
 * a path, stopping at the first step that fails.
 */
#include "export/boards/pin_hole_layer.h"

#include <string>

#include "base/float_text.h"
#include "document/settings/board_mark.h"
#include "export/boards/board_layers.h"
#include "geometry/polygon.h"

namespace kolvo::exporting {

using nest::NestError;

Result<formats::SvgWriter, NestError> write_pin_hole_layer(std::span<const geometry::Point> centres, double radius,
                                                  double width, double height, double depth,
                                                  std::string_view prefix) {
  formats::SvgWriter writer(width, height);
  const std::string cls = "pin hole depth@" + format_fixed(depth, 3);
  writer.begin_group("pin");
  // With no centres the radius is never looked at and the group stays empty.
  for (std::size_t k = 0; k < centres.size(); ++k) {
    auto circle = geometry::Polygon::circle(centres[k].x, centres[k].y, radius);
    if (!circle) return fail(nest::error_from_display(circle.error()));
    // The flip is about the board height: a centre at y 20 on a board 100 high is drawn at 80.
    const geometry::Path path =
        flipped_y(document::close_path(geometry::Path{circle->vertices(), circle->edge_arcs()}), height);
    auto written = writer.path({&path, 1}, true, std::string(prefix) + std::to_string(k), cls);
    if (!written) return fail(svg_error_message(written.error()));
  }
  auto closed = writer.end_group();
  if (!closed) return fail(svg_error_message(closed.error()));
  return writer;
}

}  // namespace kolvo::exporting
