// The add-item picker's 3-D preview: the orbit camera its pointer, wheel and
// size reports drive, the product's triangles with their GPU buffer, and the
// coalesced redraw that asks the canvas for a frame. The triangles are
// uploaded once per mesh, inside the canvas's paint; orbiting and zooming
// change only the next frame's camera.
//
// Units: positions are millimetres with z up; angles are degrees (yaw about
// z, pitch tilting the eye; neither limited nor wrapped); pointer positions
// are the canvas's logical pixels.
//
// Qt thread only. The state is one object of the process, borrowed by one
// operation at a time; an operation that finds it borrowed, or runs on
// another thread than the window's, does nothing.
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

// A product's mesh as the preview hands it over: nine floats a triangle,
// with the box centre and largest span of its corners (0 for no span).
struct SolidMesh {
  std::vector<float> vertices;
  std::array<double, 3> centre{};
  double extent = 0.0;
};

struct SolidView {
  bool view_present = false;  // a mesh with triangles is shown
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
  // What happened, for checks that bursts coalesce and a mesh uploads once.
  int redraws = 0;
  int frames_drawn = 0;
  int uploads = 0;
};

// Runs `call` with the state; false (not called) when it is borrowed or off
// the window's thread.
bool with_solid_view(const std::function<void(SolidView&)>& call);

// Posts the redraw task unless one is queued already.
void request_solid_redraw();
// The queued redraw: notes (once) a canvas that cannot draw, and otherwise
// asks the exposed canvas for a frame.
void redraw_solid_view();
// The redraw's rule: a failure (the canvas's sentence, empty for none) is
// logged and marked the first time; after that no frame is ever asked for.
// Otherwise a frame is asked for once the canvas was exposed.
bool solid_frame_allowed(SolidView& view, std::string_view failure);

// A new mesh: the camera reset to yaw 35, pitch -25 at 2.4 extents, the old
// buffer dropped. False (the mesh dropped) when the state is borrowed.
bool show_solid_mesh(SolidMesh mesh);

// The canvas's reports. A press only remembers where it was; a drag turns
// the view half a degree a pixel; the wheel steps the distance by 0.9 (or
// its inverse) within 0.3 to 12 extents. Each but the press asks for a
// redraw; the first exposure does, later ones leave it to the size report.
void solid_pressed(double x, double y);
void solid_dragged(double x, double y);
void solid_scrolled(double delta);
void solid_resized(double width, double height, double ratio);
void solid_exposed(bool exposed);
// The picker closed: the GPU buffer is freed and the view counts as hidden;
// the camera, the mesh and the failure mark stay.
void solid_closed();

// The canvas's paint: the mesh uploaded when it has no buffer (or one of a
// lost context), then one frame at the physical size; nothing for a size of
// nothing. Without a mesh only the clear colour shows.
void paint_solid_view(canvas::Canvas& canvas);

}  // namespace kolvo::ui::bridge
