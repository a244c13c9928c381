// The byte forms the GPU reads: mesh normals and winding, the uniforms'
// order, the record strides and the physical size rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ui/canvas/canvas.h"

namespace kolvo::ui::canvas {
namespace records_test {

// Reads the bytes back as floats in the machine's own byte order. The copy avoids alignment
// trouble, and one to three bytes left over at the end are dropped.
std::vector<float> floats_of(const std::vector<std::uint8_t>& bytes) {
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

TEST(CanvasRecords, MeshVerticesCarryTheFaceNormalInTheInputsWinding) {
  struct Case {
    const char* what;
    std::vector<float> triangle;
    std::array<float, 3> normal;
  };
  // The expected normal is the unit vector along (b - a) × (c - a). For the x-z case that is (0,
  // 0, 5) × (5, 0, 0) = (0, 25, 0), so (0, 1, 0). Corners on one line or in one point give a zero
  // product with no direction, and the expected normal is then +z rather than NaN.
  const std::vector<Case> cases = {
      {"counter-clockwise", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1}},
      {"listed the other way", {0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 0, -1}},
      {"corners on one line", {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 1}},
      {"one point thrice", {3, 3, 3, 3, 3, 3, 3, 3, 3}, {0, 0, 1}},
      {"in the x-z plane, scaled", {0, 0, 0, 0, 0, 5, 5, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> v = floats_of(mesh_vertex_bytes(c.triangle));
    // Three corners of six floats, position then normal. The check must stop the test here, since
    // the loops below index up to 17.
    ASSERT_EQ(v.size(), 18u);
    for (int corner = 0; corner < 3; ++corner) {
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(v[corner * 6 + axis], c.triangle[corner * 3 + axis]);
        EXPECT_FLOAT_EQ(v[corner * 6 + 3 + axis], c.normal[axis]);
      }
    }
  }
}

TEST(CanvasRecords, MeshBytesCountWholeTrianglesOnly) {
  // 17 floats hold one triangle of 9 and 8 left over, which are dropped. One triangle gives 18
  // floats, or 72 bytes.
  EXPECT_EQ(mesh_vertex_bytes(std::vector<float>(17, 1.0f)).size(), 72u);
  EXPECT_EQ(mesh_vertex_bytes(std::vector<float>(8, 1.0f)).size(), 0u);
  EXPECT_EQ(mesh_vertex_bytes(std::vector<float>(27, 1.0f)).size(), 3 * 72u);
}

TEST(CanvasRecords, RecordsHaveTheirStridesAndFieldOrder) {
  const LinePiece piece{1, 2, 3, 4, {10, 20, 30, 40}, -2.5f};
  const auto line = line_piece_bytes({&piece, 1});
  ASSERT_EQ(line.size(), 24u);
  EXPECT_EQ(floats_of(line)[3], 4.0f);
  // The colour is compared as bytes because it sits between floats: four floats fill bytes 0 to
  // 15, the colour 16 to 19, and the last float starts at 20, which is index 5.
  EXPECT_EQ((std::vector<std::uint8_t>(line.begin() + 16, line.begin() + 20)),
            (std::vector<std::uint8_t>{10, 20, 30, 40}));
  EXPECT_EQ(floats_of(line)[5], -2.5f);
  const FillVertex fill{5, 6, {1, 2, 3, 4}};
  const auto fill_bytes = fill_vertex_bytes({&fill, 1});
  ASSERT_EQ(fill_bytes.size(), 12u);
  EXPECT_EQ(fill_bytes[8], 1);
  EXPECT_EQ(fill_bytes[11], 4);
  const TriangleVertex tri{1, 2, 0.1f, 0.2f, 0.3f, 0.4f};
  EXPECT_EQ(floats_of(triangle_vertex_bytes({&tri, 1})), (std::vector<float>{1, 2, 0.1f, 0.2f, 0.3f, 0.4f}));
  // Six vertices each, so the strides are 16 bytes for an image vertex and 32 for a glyph vertex.
  EXPECT_EQ(image_vertex_bytes(std::vector<ImageVertex>(6)).size(), 96u);
  EXPECT_EQ(glyph_vertex_bytes(std::vector<GlyphVertex>(6)).size(), 192u);
}

TEST(CanvasRecords, UniformsFollowTheShadersLayout) {
  DrawList list;
  list.zoom = 4;
  list.pan_x = 10;
  list.pan_y = 20;
  list.width = 300;
  list.height = 200;
  list.opacity = 0.5;
  list.show_marked = true;
  list.mirror_x = true;
  // Slot 6 is the marked flag; slots 7 and 8 are the x and y signs, -1 when mirrored. The last
  // three stay zero.
  EXPECT_EQ(view_uniform(list), (std::array<float, 12>{4, 10, 20, 300, 200, 0.5f, 1, -1, 1, 0, 0, 0}));
  list.show_marked = false;
  list.mirror_x = false;
  // Mirroring the other axis shows that the two sign slots are not swapped.
  list.mirror_y = true;
  const auto flipped = view_uniform(list);
  EXPECT_EQ(flipped[6], 0);
  EXPECT_EQ(flipped[7], 1);
  EXPECT_EQ(flipped[8], -1);

  SceneParams params;
  // Every element gets its own value, so a shifted or transposed matrix shows: projection element
  // 15 must land in slot 31 as 115.
  for (int i = 0; i < 16; ++i) params.model_view[i] = float(i), params.projection[i] = float(100 + i);
  params.lamp = {7, 8, 9};
  params.ambient = 0.25f;
  params.color = 0x80ff3300;  // red 0, green 0x33, blue 0xff, alpha 0x80
  const auto scene = scene_uniform(params);
  EXPECT_EQ(scene[5], 5);
  EXPECT_EQ(scene[16 + 15], 115);
  EXPECT_EQ((std::array<float, 4>{scene[32], scene[33], scene[34], scene[35]}), (std::array<float, 4>{7, 8, 9, 1}));
  EXPECT_FLOAT_EQ(scene[36], 0);
  EXPECT_FLOAT_EQ(scene[37], 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(scene[38], 1);
  EXPECT_FLOAT_EQ(scene[39], 0x80 / 255.0f);
  // The single ambient value is repeated for three channels, with 1 in the fourth.
  EXPECT_EQ((std::array<float, 4>{scene[40], scene[41], scene[42], scene[43]}),
            (std::array<float, 4>{0.25f, 0.25f, 0.25f, 1}));
}

TEST(CanvasRecords, PhysicalPixelsRoundHalfAwayAndRefuseNoSize) {
  struct Case {
    double logical, ratio;
    std::uint32_t pixels;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A result past the 32-bit range gives 0 and is not clamped: 3e9 × 2 = 6e9. The last row is the
  // largest size accepted.
  for (const Case& c : std::vector<Case>{{100, 1.5, 150},
                                         {101, 1.5, 152},  // 151.5 rounds away from zero
                                         {0, 2, 0},
                                         {-5, 1, 0},
                                         {0.2, 1, 0},
                                         {nan, 1, 0},
                                         {3e9, 2, 0},  // 2^32 or more draws nothing
                                         {4294967295.0, 1, 4294967295u}}) {
    EXPECT_EQ(physical_pixels(c.logical, c.ratio), c.pixels) << c.logical << " × " << c.ratio;
  }
}

}  // namespace records_test
}  // namespace kolvo::ui::canvas
