// The pin-hole layer: an empty group without centres, ids in the order given,
// the depth class, page coordinates, and a hole of no radius refused.
#include "export/boards/pin_hole_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/svg_reader.h"

namespace kolvo::exporting {
namespace pin_hole_layer_test {

using geometry::Point;

TEST(PinHoleLayer, HolesInTheOrderGivenInPageCoordinates) {
  auto empty = write_pin_hole_layer({}, 4, 800, 1200, 5.3, "pin-hole-");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->body(), "  <g class=\"pin\">\n  </g>\n");
  EXPECT_EQ(empty->depth(), 0u);

  const std::vector<Point> centres = {{400, 30}, {100, 30}};
  auto writer = write_pin_hole_layer(centres, 4, 800, 1200, 5.3, "spoilboard-pin-");
  ASSERT_TRUE(writer) << writer.error().text();
  const std::string& body = writer->body();
  const std::size_t first = body.find("id=\"spoilboard-pin-0\"");
  const std::size_t second = body.find("id=\"spoilboard-pin-1\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(body.find("class=\"pin hole depth@5.300\""), std::string::npos);
  // Still open for the caller's groups, then finished.
  writer->begin_group("trim");
  ASSERT_TRUE(writer->end_group());
  auto shapes = formats::read_svg_shapes(*writer->finish());
  ASSERT_TRUE(shapes);
  ASSERT_EQ(shapes->shapes.size(), 2u);
  // A board 1200 long puts a centre at y 30 at page y 1170: the circle's
  // first point (x + r, y) and its quarter arcs about that centre.
  const geometry::Path& hole = shapes->shapes[0].path;
  EXPECT_NEAR(hole.vertices[0].x, 404, 1e-9);
  EXPECT_NEAR(hole.vertices[0].y, 1170, 1e-9);
  EXPECT_TRUE(shapes->shapes[0].closed);
}

TEST(PinHoleLayer, AHoleOfNoRadiusIsRefused) {
  for (const double r : {0.0, -1.0}) {
    auto refused = write_pin_hole_layer(std::vector<Point>{{10, 10}}, r, 100, 100, 5, "pin-hole-");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, nest::NestErrorKind::Message);
    EXPECT_TRUE(refused.error().message.starts_with("invalid argument: radius must be > 0, got ")) << refused.error().message;
  }
}

}  // namespace
}  // namespace kolvo::exporting
