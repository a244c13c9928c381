/*
 * Renders simple blocks and checks the pictures against areas, ratios and sizes worked out by hand
 * from the isometric projection. A pixel counts as covered when its top byte is not zero, whatever
 * its colour. Areas and extents get some slack for pixel edges, while picture sizes, error texts
 * and the comparison of plain and turned views are exact.
 */
#include "assembly/render/assembly_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "assembly/render/view_png.h"
#include "geometry/polygon.h"

namespace kolvo::assembly {
namespace assembly_view_test {

using part::PlacedPart;

PlacedPart block(double w, double h, double t, part::Vec3 origin = {0, 0, 0}) {
  part::Frame3 f;
  f.origin = origin;
  return PlacedPart::make("block", part::PartGeometry("block", geometry::Polygon::rect(0, 0, w, h).value(), t), f);
}

std::size_t covered(const ViewImage& image) {
  std::size_t n = 0;
  for (std::uint32_t p : image.pixels) n += (p >> 24) != 0;
  return n;
}

// Columns and rows that hold a covered pixel.
std::pair<std::uint64_t, std::uint64_t> covered_extent(const ViewImage& image) {
  // Needs at least one covered pixel: otherwise the minimums keep their starting values and the
  // unsigned subtraction at the end wraps round.
  std::uint64_t min_c = image.width, max_c = 0, min_r = image.height, max_r = 0;
  for (std::uint64_t r = 0; r < image.height; ++r) {
    for (std::uint64_t c = 0; c < image.width; ++c) {
      if ((image.pixels[r * image.width + c] >> 24) == 0) continue;
      min_c = std::min(min_c, c);
      max_c = std::max(max_c, c);
      min_r = std::min(min_r, r);
      max_r = std::max(max_r, r);
    }
  }
  return {max_c - min_c + 1, max_r - min_r + 1};
}

// Writes the picture where KOLVO_PICTURES names a folder, to be looked at.
void keep_picture(const ViewImage& image, const char* name) {
  const char* folder = std::getenv("KOLVO_PICTURES");
  if (folder == nullptr) return;
  auto png = encode_view_png(image);
  // ASSERT_TRUE returns only from this function, which must therefore be void; a failed encoding
  // marks the test as failed, but the caller carries on.
  ASSERT_TRUE(png);
  std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

TEST(AssemblyView, ACubeCoversItsProjectedHexagon) {
  const std::vector<PlacedPart> cube{block(100, 100, 100)};
  auto image = render_assembly_view(cube, 512);
  ASSERT_TRUE(image) << image.error().message;
  keep_picture(*image, "cube.png");
  // The hexagon of a cube of side a seen along a space diagonal has area √3 a².
  const double hexagon = std::sqrt(3.0) * 100 * 100 * image->scale * image->scale;
  // At about 2.958 pixels per mm the hexagon's 17320.5 mm² come to some 151500 pixels; the 2 %
  // allows for pixels cut by its outline.
  EXPECT_NEAR(static_cast<double>(covered(*image)), hexagon, 0.02 * hexagon);
  // The hexagon is √2 a wide and 2√(2/3) a tall: the height is the longer
  // side, and the margin is 3 % of it on every side.
  const double tall = 2 * std::sqrt(2.0 / 3);
  EXPECT_EQ(image->height, 512u);
  // The cube's side cancels out: 512 · (1.4142 + 0.0980) / 1.7310 = 447.3, so 447, rounded half up
  // as the renderer does.
  EXPECT_EQ(image->width, static_cast<std::uint64_t>(std::floor(512 * (std::sqrt(2.0) + 0.06 * tall) / (1.06 * tall) + 0.5)));
}

TEST(AssemblyView, AFlatBoardIsARhombusThreeTimesAsWideAsHighInSquares) {
  auto image = render_assembly_view(std::vector<PlacedPart>{block(100, 100, 0.01)}, 400);
  ASSERT_TRUE(image) << image.error().message;
  keep_picture(*image, "board.png");
  const auto [w, h] = covered_extent(*image);
  // With almost no thickness the picture is the top face alone, 141.4 wide and 81.6 high, a ratio
  // of √3.
  EXPECT_NEAR(static_cast<double>(w) / static_cast<double>(h), std::sqrt(3.0), 0.03);
  // 3 % margin on every side: nothing touches an edge.
  const double margin = 0.03 * 0.94 * 400 / 1.06;  // of the longer extent, in pixels
  // The board itself spans 400 / 1.06 = 377.4 pixels and the bound comes to 380.7, which leaves
  // about three pixels for rounding at the edges.
  EXPECT_LE(static_cast<double>(w), 400 - 2 * margin + 2);
}

TEST(AssemblyView, SizesTallItemsAndEmptyPictures) {
  const std::vector<PlacedPart> tower{block(10, 10, 300)};
  auto tall = render_assembly_view(tower, 256);
  ASSERT_TRUE(tall) << tall.error().message;
  keep_picture(*tall, "tower.png");
  EXPECT_EQ(tall->height, 256u);
  EXPECT_LT(tall->width, 256u);
  // At this size the tower's width works out at about 0.11 pixels, which rounds to 0 and is raised
  // to 1.
  auto one = render_assembly_view(tower, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->width, 1u);
  EXPECT_EQ(one->height, 1u);
  auto empty = render_assembly_view({}, 300);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->pixels, std::vector<std::uint32_t>{0});
  EXPECT_EQ(empty->width, 1u);
  EXPECT_EQ(empty->height, 1u);
  EXPECT_EQ(empty->scale, 1.0);
}

TEST(AssemblyView, PreviewsAbove4096PixelsAreRefused) {
  auto big = render_assembly_view(std::vector<PlacedPart>{block(10, 10, 10)}, 4097);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message, "a preview is at most 4096 pixels, got 4097");
  EXPECT_EQ(big.error().code, "invalid_request");
  // No parts would otherwise give the one-pixel picture, so this also shows that the size is
  // checked first; the message must print the large number in full.
  auto huge = render_assembly_view_turned({}, 1, 0, 4294967295ull);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message, "a preview is at most 4096 pixels, got 4294967295");
}

TEST(AssemblyView, TurningToMinusXIsThePlainView) {
  // The unequal sides and the off-centre second block keep the item from looking the same after a
  // quarter turn, which the last comparison relies on.
  const std::vector<PlacedPart> parts{block(100, 40, 20), block(30, 30, 60, {10, 5, 20})};
  auto plain = render_assembly_view(parts, 128);
  auto turned = render_assembly_view_turned(parts, -1, 0, 128);
  ASSERT_TRUE(plain && turned);
  EXPECT_EQ(plain->pixels, turned->pixels);
  auto other = render_assembly_view_turned(parts, 0, 1, 128);
  ASSERT_TRUE(other);
  keep_picture(*other, "turned.png");
  EXPECT_NE(plain->pixels, other->pixels);
}

}  // namespace
}  // namespace kolvo::assembly
