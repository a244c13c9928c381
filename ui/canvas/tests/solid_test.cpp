// 3-D frames: the lighting of both faces, clamping, depth, the scene built
// once; and the screenshot a person looks at (a sheet with boards, outlines
// and a ring beside a lit solid).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "ui/canvas/canvas.h"
#include "ui/canvas/tests/canvas_harness_qt.h"

namespace kolvo::ui::canvas {
namespace solid_test {

using namespace test_harness;

constexpr int kSize = 80;

// A triangle over the whole view at depth z, wound counter-clockwise (normal
// +z) or clockwise (normal -z).
std::vector<float> big_triangle(float z, bool toward_viewer) {
  if (toward_viewer) return {-3, -3, z, 3, -3, z, 0, 3, z};
  return {-3, -3, z, 0, 3, z, 3, -3, z};
}

SceneParams lamp_in_front(std::uint32_t color, float ambient) {
  SceneParams params;  // identity matrices: eye space is clip space
  params.lamp = {0, 0, 10};
  params.ambient = ambient;
  params.color = color;
  return params;
}

constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | (g << 8) | (b << 16) | (0xffu << 24);
}

QColor centre_of(Harness& h, const std::vector<float>& triangles, const SceneParams& params) {
  const QImage image = h.frame([&](Canvas& canvas) {
    const auto mesh = canvas.upload_mesh(triangles);
    canvas.draw_solid(mesh ? &*mesh : nullptr, params, kSize, kSize, kSheetClear);
  });
  return image.pixelColor(kSize / 2, kSize / 2);
}

TEST(CanvasSolid, BothFacesAreLitAlikeAndChannelsClamp) {
  Harness h(kSize, kSize);
  const SceneParams plain = lamp_in_front(rgb(100, 50, 25), 0.0f);
  const QColor facing = centre_of(h, big_triangle(0, true), plain);
  const QColor turned = centre_of(h, big_triangle(0, false), plain);
  // At the centre the lamp is straight ahead: n·l = ±1, lit = 1.
  EXPECT_TRUE(near(facing, 100, 50, 25, 2)) << facing.name().toStdString();
  EXPECT_TRUE(near(turned, 100, 50, 25, 2)) << "the face turned from the lamp is darker: "
                                            << turned.name().toStdString();
  // Ambient 0.5 + lamp 1 = 1.5: 200 × 1.5 clamps at 255; 100 × 1.5 = 150.
  const QColor bright = centre_of(h, big_triangle(0, true), lamp_in_front(rgb(200, 100, 0), 0.5f));
  EXPECT_TRUE(near(bright, 255, 150, 0, 2)) << bright.name().toStdString();
}

TEST(CanvasSolid, NearerTrianglesHideFartherOnesWhateverTheOrder) {
  Harness h(kSize, kSize);
  // The far triangle drawn second is lit from the side (dimmer); the near one
  // first, lit head on. With the depth test the near one shows.
  std::vector<float> triangles = big_triangle(-0.5f, true);
  const std::vector<float> far_tilted = {-0.25f, -0.25f, 0.2f, 0.25f, -0.25f, 0.2f, 0, 0.25f, 0.9f};
  triangles.insert(triangles.end(), far_tilted.begin(), far_tilted.end());
  SceneParams params = lamp_in_front(rgb(200, 200, 200), 0.0f);
  const QColor seen = centre_of(h, triangles, params);
  EXPECT_TRUE(near(seen, 200, 200, 200, 3)) << seen.name().toStdString();
}

TEST(CanvasSolid, TheSceneIsBuiltOnceAndTargetsFollowTheSize) {
  Harness h(kSize, kSize);
  const std::vector<float> triangle = big_triangle(0, true);
  const auto draw = [&](std::uint32_t w, std::uint32_t hgt) {
    return h.frame([&](Canvas& canvas) {
      const auto mesh = canvas.upload_mesh(triangle);
      canvas.draw_solid(&*mesh, lamp_in_front(rgb(10, 20, 30), 0.2f), w, hgt, kSheetClear);
    });
  };
  (void)draw(kSize, kSize);
  EXPECT_EQ(h.canvas().counts().scenes_built, 1);
  EXPECT_EQ(h.canvas().counts().targets_3d_made, 1);
  (void)draw(kSize, kSize);
  EXPECT_EQ(h.canvas().counts().scenes_built, 1) << "a second frame built the scene again";
  EXPECT_EQ(h.canvas().counts().targets_3d_made, 1);
  (void)draw(40, 40);
  EXPECT_EQ(h.canvas().counts().targets_3d_made, 2);
  EXPECT_EQ(h.canvas().counts().frames_3d, 3);
  // No size, no frame; no mesh, only the clear colour.
  (void)draw(0, 10);
  EXPECT_EQ(h.canvas().counts().frames_3d, 3);
  const QImage empty = h.frame([](Canvas& canvas) {
    canvas.draw_solid(nullptr, SceneParams{}, kSize, kSize, kSheetClear);
  });
  EXPECT_EQ(inked(empty), 0);
}

// ---- The screenshot ---------------------------------------------------------

using Mat4 = std::array<float, 16>;  // column-major

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
      out[col * 4 + row] = sum;
    }
  }
  return out;
}

Mat4 rotation(float degrees, int axis) {
  const float r = degrees * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
  Mat4 m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  m[i * 4 + i] = c;
  m[i * 4 + j] = s;
  m[j * 4 + i] = -s;
  m[j * 4 + j] = c;
  return m;
}

Mat4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// Right-handed perspective onto OpenGL's depth range -1 to 1.
Mat4 perspective(float cot_half_fov, float aspect, float near_plane, float far_plane) {
  Mat4 m{};
  m[0] = cot_half_fov / aspect;
  m[5] = cot_half_fov;
  m[10] = (far_plane + near_plane) / (near_plane - far_plane);
  m[11] = -1;
  m[14] = 2 * far_plane * near_plane / (near_plane - far_plane);
  return m;
}

// A slab with a square opening through it, as triangles.
std::vector<float> slab_with_opening() {
  std::vector<float> v;
  const auto quad = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c,
                        std::array<float, 3> d) {
    for (const auto& p : {a, b, c, a, c, d}) v.insert(v.end(), p.begin(), p.end());
  };
  const auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
    quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
    quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0});
    quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});
    quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0});
    quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});
    quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});
  };
  // Four bars around a 1 × 1 opening in an upright 3 × 3 slab, 0.3 thick.
  box(-1.5f, 0, -1.5f, 1.5f, 0.3f, -0.5f);
  box(-1.5f, 0, 0.5f, 1.5f, 0.3f, 1.5f);
  box(-1.5f, 0, -0.5f, -0.5f, 0.3f, 0.5f);
  box(0.5f, 0, -0.5f, 1.5f, 0.3f, 0.5f);
  return v;
}

TEST(CanvasScreenshot, SheetAndSolid) {
  constexpr int kW = 240, kH = 180;
  Harness sheet(kW, kH);
  const QImage sheet_image = sheet.frame([&](Canvas& canvas) {
    DrawList list = sheet_list(kW, kH);
    list.zoom = 0.5;
    list.pan_x = 10;
    list.pan_y = kH - 10;
    // Two boards (light fills) with part outlines and one ring-shaped part.
    const auto board = rgba(232, 214, 178);
    list.items.push_back(fills(canvas, {{"", {square(0, 0, 200, 300)}, board},
                                        {"", {square(240, 0, 440, 300)}, board},
                                        {"", {square(20, 20, 180, 140), square(60, 50, 140, 110)}, rgba(120, 160, 220)}}));
    std::vector<LinePiece> outlines;
    const auto rect_outline = [&](float x0, float y0, float x1, float y1) {
      const auto dark = rgba(40, 40, 40);
      outlines.push_back({x0, y0, x1, y0, dark, 1.5f});
      outlines.push_back({x1, y0, x1, y1, dark, 1.5f});
      outlines.push_back({x1, y1, x0, y1, dark, 1.5f});
      outlines.push_back({x0, y1, x0, y0, dark, 1.5f});
    };
    rect_outline(20, 20, 180, 140);
    rect_outline(60, 50, 140, 110);
    rect_outline(20, 160, 180, 280);
    rect_outline(260, 20, 420, 280);
    list.items.push_back(LinesItem{canvas.upload_vertices(line_piece_bytes(outlines), outlines.size())});
    canvas.draw_frame(list, kSheetClear);
  });

  Harness solid(kW, kH);
  const QImage solid_image = solid.frame([&](Canvas& canvas) {
    const auto mesh = canvas.upload_mesh(slab_with_opening());
    SceneParams params;
    const float distance = 2.4f * 3.0f;
    // Eye: back by the distance, pitched down, the slab's z up, yawed.
    params.model_view = multiply(translation(0, 0, -distance),
                                 multiply(rotation(25, 0), multiply(rotation(-90, 0), rotation(-35, 2))));
    params.projection = perspective(3.7320508f, float(kW) / kH, 0.1f, 100000.0f);
    params.lamp = {-3, 6, 9 - distance};
    params.ambient = 110.0f / 255;
    params.color = rgb(215, 185, 140);
    canvas.draw_solid(&*mesh, params, kW, kH, kSheetClear);
  });

  QImage shot(kW * 2, kH, QImage::Format_RGB32);
  {
    QPainter painter(&shot);
    painter.drawImage(0, 0, sheet_image);
    painter.drawImage(kW, 0, solid_image);
  }
  gui_test::save_screenshot(shot, "canvas_sheet_and_solid");

  // The sheet: board colour, the ring's colour and its hole, dark outlines.
  EXPECT_GT(gui_test::fraction_near(sheet_image, QColor(232, 214, 178), 4), 0.2);
  EXPECT_GT(gui_test::fraction_near(sheet_image, QColor(120, 160, 220), 4), 0.05);
  EXPECT_TRUE(near(sheet_image.pixelColor(10 + 50, kH - 10 - 40), 232, 214, 178, 4)) << "the ring's hole is filled";
  EXPECT_GT(gui_test::dark_pixels_in(sheet_image, sheet_image.rect()), 300);
  // The solid: shades of its colour, several of them (lit faces at angles),
  // the ground around it, and the ground again through the opening.
  int solid_pixels = 0;
  std::set<int> shades;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const QColor c = solid_image.pixelColor(x, y);
      if (near(c, 253, 253, 253, 2)) continue;
      ++solid_pixels;
      EXPECT_GE(c.red(), c.blue()) << "not the solid's warm colour at " << x << "," << y;
      shades.insert(c.red() / 8);
    }
  }
  EXPECT_GT(solid_pixels, kW * kH / 10);
  EXPECT_LT(solid_pixels, kW * kH * 9 / 10);
  EXPECT_GE(shades.size(), 3u);
  EXPECT_TRUE(near(solid_image.pixelColor(kW / 2, kH / 2), 253, 253, 253, 2)) << "the opening is not see-through";
}

}  // namespace solid_test
}  // namespace kolvo::ui::canvas
