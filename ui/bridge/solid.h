// The add-item picker's 3-D preview: the orbit camera, the product's
// triangles and their GPU buffer, the coalesced redraw. Triangles upload once
// per mesh, inside the paint; orbiting and zooming change only the camera.
//
// Positions mm, z up; angles degrees (yaw about z, pitch tilting the eye;
// neither limited nor wrapped); pointer positions in logical pixels.
//
// Qt thread only. The state is one process-wide object borrowed by one
// operation at a time; one that finds it borrowed, or off the window's
// thread, does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/canvas/canvas.h"

namespace kolvo::ui::bridge {

inline constexpr std::string_view kSolidLogTarget = "kolvo_qt::solid";
inline constexpr std::string_view kSolidCannotDraw = "the 3-D view cannot draw: ";
inline constexpr canvas::ClearColor kSolidClear{253.0 / 255.0, 253.0 / 255.0, 253.0 / 255.0, 1.0};
// Red 215, green 185, blue 140, opaque (red in the lowest byte).
inline constexpr std::uint32_t kSolidColour = 0xFF8CB9D7u;
inline constexpr float kSolidAmbient = 110.0f / 255.0f;

// Nine floats a triangle; the corners' box centre and largest span (0 for
// none).
struct SolidMesh {
  std::vector<float> vertices;
  std::array<double, 3> centre{};
  double extent = 0.0;
};

struct SolidView {
  bool view_present = false;  // a mesh with triangles
  double last_x = 0.0, last_y = 0.0;
  std::array<double, 3> centre{};
  double extent = 1.0;  // at least 1
  double yaw = 0.0, pitch = 0.0, distance = 0.0;
  SolidMesh mesh;
  // None: the next frame uploads the mesh.
  std::optional<canvas::VertexBatch> mesh_buffer;
  double width = 0.0, height = 0.0;  // logical pixels
  double ratio = 1.0;
  bool exposed = false;  // since the picker opened
  bool failed = false;   // the canvas cannot draw; logged once, never retried
  bool redraw_pending = false;
  // For checks that bursts coalesce and a mesh uploads once.
  int redraws = 0;
  int frames_drawn = 0;
  int uploads = 0;
};

// False (not called) when borrowed or off the window's thread.
bool with_solid_view(const std::function<void(SolidView&)>& call);

// Posts the redraw unless one is queued already.
void request_solid_redraw();
void redraw_solid_view();
// A failure (the canvas's sentence, empty for none) is logged and marked the
// first time, and no frame is asked for ever after; else a frame once the
// canvas was exposed.
bool solid_frame_allowed(SolidView& view, std::string_view failure);

// Resets the camera to yaw 35, pitch -25 at 2.4 extents, drops the old
// buffer. False (the mesh dropped) when the state is borrowed.
bool show_solid_mesh(SolidMesh mesh);

// A press only remembers where; a drag turns half a degree a pixel; the
// wheel steps the distance by 0.9 (or its inverse) within 0.3 to 12 extents.
// All but the press redraw; only the first exposure does, later ones leave
// it to the size report.
void solid_pressed(double x, double y);
void solid_dragged(double x, double y);
void solid_scrolled(double delta);
void solid_resized(double width, double height, double ratio);
void solid_exposed(bool exposed);
// Frees the GPU buffer, the view counts as hidden; camera, mesh and failure
// mark stay.
void solid_closed();

// Uploads the mesh when it has no buffer (or a lost context's), then one
// frame at the physical size; nothing for a zero size. Without a mesh only
// the clear colour shows.
void paint_solid_view(canvas::Canvas& canvas);

}  // namespace kolvo::ui::bridge
