#include "ui/core/preview_camera.h"

#include <algorithm>
#include <cmath>

namespace kolvo::ui {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// The cotangent of 15°: a vertical field of view of 30°.
constexpr double kFocal = 3.7320508075688776;

using Matrix = std::array<std::array<double, 3>, 3>;  // [row][column]

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix product{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int k = 0; k < 3; ++k) product[r][c] += a[r][k] * b[k][c];
    }
  }
  return product;
}

}  // namespace

CameraBlock preview_camera(const PreviewCamera& camera, double width, double height) {
  const double yaw = camera.yaw * kRadiansPerDegree;
  const double pitch = camera.pitch * kRadiansPerDegree;
  const double cy = std::cos(-yaw), sy = std::sin(-yaw);
  const double cp = std::cos(pitch), sp = std::sin(pitch);
  const Matrix turn{{{cy, -sy, 0}, {sy, cy, 0}, {0, 0, 1}}};
  // World (x, y, z) to view (x, z, -y): world up is view up, the eye looks along -z.
  const Matrix to_view{{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
  const Matrix tilt{{{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}}};
  // The tilt comes last, about the eye's own x axis after the turn.
  const Matrix rotation = multiply(tilt, multiply(to_view, turn));

  const double target[3] = {camera.target_x, camera.target_y, camera.target_z};
  CameraBlock block{};
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) block[c * 4 + r] = static_cast<float>(rotation[r][c]);
  }
  for (int r = 0; r < 3; ++r) {
    double moved = 0;
    for (int k = 0; k < 3; ++k) moved -= rotation[r][k] * target[k];
    if (r == 2) moved -= camera.distance;
    block[12 + r] = static_cast<float>(moved);
  }
  block[15] = 1.0f;

  // A zero width would put an infinity into the matrix: it counts as 1 too.
  const double aspect = std::max(width, 1.0) / std::max(height, 1.0);
  block[16] = static_cast<float>(kFocal / aspect);
  block[21] = static_cast<float>(kFocal);
  // Depth range -1 to 1, near plane 0.05, far plane near 100000.
  block[26] = -1.0000009536743164f;
  block[27] = -1.0f;
  block[30] = -0.10000009834766388f;

  block[32] = static_cast<float>(-camera.size);
  block[33] = static_cast<float>(2 * camera.size);
  block[34] = static_cast<float>(3 * camera.size - camera.distance);
  return block;
}

}  // namespace kolvo::ui
