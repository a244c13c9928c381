// A 3-D preview's orbit camera as the solid shader's matrix block. World is
// mm, z up; the eye turns about world z (yaw), then tilts about its own x
// (pitch), so a drag at any yaw tilts the model towards the viewer, never
// rolls it.
#pragma once

#include <array>

namespace kolvo::ui {

struct PreviewCamera {
  double target_x = 0.0;  // looked at
  double target_y = 0.0;
  double target_z = 0.0;
  double size = 0.0;      // the model's size; places the light
  double yaw = 0.0;       // degrees about world z
  double pitch = 0.0;     // degrees; 0 looks along +y, 90 straight down
  double distance = 0.0;  // from the target along the view axis
};

// Floats 0–15: the view matrix, 16–31: the projection, both column-major;
// 32–34: the light position in view space.
using CameraBlock = std::array<float, 35>;

// Pure, allocation-free (called on every drag, scroll and resize). A side
// below 1 counts as 1.
CameraBlock preview_camera(const PreviewCamera& camera, double width, double height);

}  // namespace kolvo::ui
