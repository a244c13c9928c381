#include "ui/core/preview_camera.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace kolvo::ui {
namespace preview_camera_test {

using Vec = std::array<double, 3>;

Vec column(const CameraBlock& block, int c) { return {block[c * 4], block[c * 4 + 1], block[c * 4 + 2]}; }

void expect_near(const Vec& got, const Vec& want, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " entry " << i;
}

PreviewCamera camera(double yaw, double pitch, double distance = 0, Vec target = {0, 0, 0}, double size = 0) {
  PreviewCamera c;
  c.target_x = target[0];
  c.target_y = target[1];
  c.target_z = target[2];
  c.size = size;
  c.yaw = yaw;
  c.pitch = pitch;
  c.distance = distance;
  return c;
}

TEST(PreviewCameraTest, RotationTurnsAboutWorldUpThenTiltsAboutTheEyesX) {
  const struct {
    double yaw, pitch;
    Vec c0, c1, c2;
  } cases[] = {
      // Level and unturned: world (x, y, z) shows as (x, z, -y).
      {0, 0, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {30, 20, {0.8660254, -0.1710101, 0.4698463}, {0.5, 0.2961981, -0.8137977}, {0, 0.9396926, 0.3420201}},
      // At yaw 0 the order of the two turns does not matter.
      {0, 20, {1, 0, 0}, {0, 0.3420201, -0.9396926}, {0, 0.9396926, 0.3420201}},
  };
  for (const auto& c : cases) {
    const CameraBlock block = preview_camera(camera(c.yaw, c.pitch), 800, 600);
    SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
    expect_near(column(block, 0), c.c0, "column 0");
    expect_near(column(block, 1), c.c1, "column 1");
    expect_near(column(block, 2), c.c2, "column 2");
    EXPECT_EQ(block[3], 0.0f);
    EXPECT_EQ(block[7], 0.0f);
    EXPECT_EQ(block[11], 0.0f);
    EXPECT_EQ(block[15], 1.0f);
  }
}

TEST(PreviewCameraTest, PitchNinetyLooksStraightDownAtEveryYawWithoutRoll) {
  for (double yaw : {0.0, 90.0, 200.0}) {
    const CameraBlock block = preview_camera(camera(yaw, 90), 800, 600);
    // The eye looks along view -z; world up (0, 0, 1) must show as view +z,
    // i.e. straight at the eye, so the eye looks along world -z.
    expect_near(column(block, 2), {0, 0, 1}, "world up");
    // No roll: world z stays out of the view's x, and the horizontal world
    // axes stay in the view plane.
    EXPECT_NEAR(block[0 * 4 + 2], 0, 1e-6) << "yaw " << yaw;
    EXPECT_NEAR(block[1 * 4 + 2], 0, 1e-6) << "yaw " << yaw;
  }
}

TEST(PreviewCameraTest, TranslationMovesTheTargetToTheEyeAxisAtTheDistance) {
  expect_near(column(preview_camera(camera(30, 20, 7, {10, 20, 30}), 800, 600), 3),
              {-18.660254, -32.404641, -5.683114}, "turned and tilted");
  expect_near(column(preview_camera(camera(0, 0, 0, {0, 0, 0}), 800, 600), 3), {0, 0, 0}, "at the origin");
  expect_near(column(preview_camera(camera(0, 0, 5, {0, 0, 0}), 800, 600), 3), {0, 0, -5}, "backed off");
}

TEST(PreviewCameraTest, ProjectionIsThirtyDegreesWithZeroSizesCountedAsOne) {
  const CameraBlock wide = preview_camera(camera(0, 0), 800, 600);
  EXPECT_NEAR(wide[16], 2.7990381, 1e-6);
  EXPECT_EQ(wide[21], 3.732050895690918f);
  EXPECT_EQ(wide[26], -1.0000009536743164f);
  EXPECT_EQ(wide[27], -1.0f);
  EXPECT_EQ(wide[30], -0.10000009834766388f);
  for (int i : {17, 18, 19, 20, 22, 23, 24, 25, 28, 29, 31}) EXPECT_EQ(wide[i], 0.0f) << i;
  EXPECT_NEAR(preview_camera(camera(0, 0), 800, 0)[16], 3.7320508 / 800, 1e-9);
  // A window not yet laid out has no width: the matrix stays finite.
  EXPECT_TRUE(std::isfinite(preview_camera(camera(0, 0), 0, 600)[16]));
}

TEST(PreviewCameraTest, LightSitsAboveAndBesideTheEye) {
  const struct {
    double distance;
    Vec light;
  } cases[] = {{0, {-100, 200, 300}}, {5, {-100, 200, 295}}};
  for (const auto& c : cases) {
    const CameraBlock block = preview_camera(camera(45, 30, c.distance, {3, 4, 5}, 100), 640, 480);
    expect_near({block[32], block[33], block[34]}, c.light, "light");
  }
}

}  // namespace preview_camera_test
}  // namespace kolvo::ui
