// A small panel SVG written by the project's panel SVG writer: part p0, a
// 200 x 150 plate with a square cutout (pocketed whole, so a treated slug), a
// round hole (pocketed whole too), a slug with automatic tabs and one with a
// tab placed by hand; part p1, a small plate standing inside p0's square
// cutout; part p2 beside p0; and one engrave path, which is not cut.
#pragma once

#include <string>

#include "formats/svg_writer.h"
#include "export/panel_svg/cam_paths.h"
#include "geometry/polygon.h"
#include "part/part_geometry.h"

namespace kolvo::server::testing {

inline std::string writer_panel_svg() {
  using geometry::Polygon;
  constexpr double kPageHeight = 300;
  formats::SvgWriter writer(400, kPageHeight);
  exporting::CamPathOptions router;
  router.tool_radius = 3;
  part::PartGeometry plate("plate", Polygon::rect(0, 0, 200, 150).value(), 6);
  plate.holes.push_back(Polygon::rect(50, 40, 80, 60).value().reversed());
  plate.holes.push_back(Polygon::circle(170, 120, 8).value().reversed());
  plate.holes.push_back(Polygon::rect(10, 110, 20, 20).value().reversed());
  plate.holes.push_back(Polygon::rect(140, 20, 30, 20).value().reversed());
  plate.block_tokens = {0, 0, 1, 0};  // automatic tabs on the third
  exporting::CamPathOptions plate_router = router;
  plate_router.inner_tabs = {{}, {}, {}, {{1, 0.5}}};  // a tab on the fourth
  part::PartGeometry inner("inner", Polygon::rect(60, 50, 40, 30).value(), 6);
  part::PartGeometry beside("beside", Polygon::rect(250, 10, 100, 60).value(), 6);
  const bool written = exporting::write_cam_paths(writer, plate, {"p0", "plate", kPageHeight}, plate_router) &&
                       exporting::write_cam_paths(writer, inner, {"p1", "inner", kPageHeight}, router) &&
                       exporting::write_cam_paths(writer, beside, {"p2", "beside", kPageHeight}, router);
  if (!written) return {};
  const geometry::Path line{{{300, 200}, {350, 200}, {350, 220}}, {}};
  if (!writer.path({&line, 1}, false, "p2-engrave-0", "engrave part-beside")) return {};
  auto svg = writer.finish();
  return svg ? *svg : std::string();
}

}  // namespace kolvo::server::testing
