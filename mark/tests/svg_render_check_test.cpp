// An independent check of the SVG reader: each fixture is rendered by
// librsvg (rsvg-convert, at 10 pixels per millimetre on white), and the ink it
// lays down, counted with antialiasing coverage, must match the area of the
// filled rings the reader returns and of the art piece's fills. The fixtures'
// shapes do not overlap, so the sum of ring areas is the inked area. Skipped
// when rsvg-convert is absent.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/svg_reader.h"
#include "geometry/point_location.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "mark/svg_art.h"
#include "tests/support/source_dir.h"
#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::mark {
namespace svg_render_check_test {

namespace fs = std::filesystem;

constexpr double kPixelsPerMm = 10.0;  // rsvg-convert at 254 dpi

bool have_rsvg() { return test_support::have_tool("rsvg-convert"); }

using test_support::file_text;

struct Grey {
  std::size_t width = 0, height = 0;
  std::vector<png_byte> pixels;  // row by row, 0 black, 255 white
};

Grey read_grey(const fs::path& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&image, png.c_str())) << image.message;
  image.format = PNG_FORMAT_GRAY;
  Grey grey{image.width, image.height, std::vector<png_byte>(PNG_IMAGE_SIZE(image))};
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, grey.pixels.data(), 0, nullptr)) << image.message;
  return grey;
}

// Inked area in square millimetres: the sum over pixels of 1 - grey/255.
double inked_area(const Grey& grey) {
  double ink = 0;
  for (png_byte v : grey.pixels) ink += (255.0 - v) / 255.0;
  return ink / (kPixelsPerMm * kPixelsPerMm);
}

struct Measure {
  double area = 0;       // mm²
  double perimeter = 0;  // mm, along the chords of the vertices
};

std::vector<geometry::Polygon> rings_of(const formats::SvgShapes& shapes) {
  std::vector<geometry::Polygon> rings;
  for (const auto& shape : shapes.shapes) {
    const auto& v = shape.path.vertices;
    if (v.size() < 3) continue;
    auto ring = geometry::Polygon::with_arcs(std::vector<geometry::Point>(v.begin(), v.end() - 1),
                                             std::vector<geometry::EdgeArc>(shape.path.arcs.begin(), shape.path.arcs.end() - 1));
    EXPECT_TRUE(ring);
    if (ring) rings.push_back(std::move(*ring));
  }
  return rings;
}

Measure measure(const std::vector<geometry::Polygon>& rings) {
  Measure m;
  for (const auto& ring : rings) {
    m.area += std::abs(ring.signed_area());
    const auto& v = ring.vertices();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const auto& w = v[(i + 1) % v.size()];
      m.perimeter += std::hypot(w.x - v[i].x, w.y - v[i].y);
    }
  }
  return m;
}

// Pixels whose colour librsvg decided (clearly black or clearly white) and
// whose centre the reader's rings put on the other side. Every third pixel
// in each direction is tested.
std::size_t disagreements(const Grey& grey, const std::vector<geometry::Polygon>& rings) {
  std::size_t wrong = 0;
  for (std::size_t j = 0; j < grey.height; j += 3) {
    for (std::size_t i = 0; i < grey.width; i += 3) {
      const png_byte v = grey.pixels[j * grey.width + i];
      if (v > 32 && v < 223) continue;  // an edge pixel
      const double x = (static_cast<double>(i) + 0.5) / kPixelsPerMm;
      const double y = (static_cast<double>(j) + 0.5) / kPixelsPerMm;
      bool inside = false;
      for (const auto& ring : rings) {
        const auto& b = ring.bounds();
        if (x < b.min_x || x > b.max_x || y < b.min_y || y > b.max_y) continue;
        if (geometry::locate_point(ring, x, y) != geometry::Location::Outside) inside = true;
      }
      if (inside != (v <= 32)) ++wrong;
    }
  }
  return wrong;
}

TEST(SvgRenderCheck, FilledAreaMatchesLibrsvg) {
  if (!have_rsvg()) GTEST_SKIP() << "rsvg-convert is not installed";
  const fs::path fixtures = fs::path(KOLVO_SOURCE_DIR) / "formats/tests/svg_fixtures";
  const test_support::TempFolder temp;
  const fs::path out = temp.path();
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    if (entry.path().extension() != ".svg") continue;
    const fs::path png = out / (entry.path().stem().string() + ".png");
    const test_support::CommandRun render =
        test_support::rsvg_to_png(entry.path(), png, "-d 254 -p 254 -b white -f png");
    ASSERT_EQ(render.status, 0) << entry.path() << ": " << render.output;
    auto shapes = formats::read_svg_shapes(file_text(entry.path()));
    ASSERT_TRUE(shapes) << entry.path() << ": " << shapes.error().text();
    const std::vector<geometry::Polygon> rings = rings_of(*shapes);
    const Measure ours = measure(rings);
    const Grey grey = read_grey(png);
    // A strip of 0.015 mm along every edge: the reader's fitting tolerance
    // (0.01 mm) and what is left of antialiasing once coverage is counted.
    const double allowed = ours.perimeter * 0.015;
    const double inked = inked_area(grey);
    EXPECT_NEAR(ours.area, inked, allowed) << entry.path().filename() << " perimeter " << ours.perimeter;
    // The art piece: its fills, flipped to y up, cover the same area.
    auto piece = parse_svg_art(file_text(entry.path()));
    ASSERT_TRUE(piece) << piece.error().message;
    EXPECT_TRUE((*piece)->geometry().polygons.empty());
    EXPECT_NEAR(measure((*piece)->geometry().areas).area, inked, allowed) << entry.path().filename();
    EXPECT_GT(ours.area, 500.0) << entry.path().filename();
    // Area alone would not see a turned or mirrored shape; the pixels do.
    EXPECT_LE(disagreements(grey, rings), 3u) << entry.path().filename();
    ++checked;
  }
  EXPECT_GE(checked, 6);
}

}  // namespace
}  // namespace kolvo::mark
