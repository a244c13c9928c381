/*
 * Keeps the 3-D preview's camera, mesh and canvas state in one process-wide slot, and turns the
 * canvas's reports into changes to it. The event functions borrow the slot through
 * with_solid_view, change it and, where the picture may differ, post one redraw task. That task
 * asks the picker for a frame; paint_solid_view then reads whatever the state is by that time, so
 * several events can share one frame. A refused borrow is not queued: that event is lost. No
 * function here may call another borrowing one from inside its own borrow.
 */
#include "ui/bridge/solid.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/log.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/preview_camera.h"
#include "ui/core/ui_tasks.h"
#include "ui/widgets/picker.h"

namespace kolvo::ui::bridge {

namespace {

constexpr double kDegreesPerPixel = 0.5;
constexpr double kZoomIn = 0.9;
constexpr double kZoomOut = 1.1111111111111112;  // 1 / 0.9
constexpr double kNearest = 0.3;                 // extents
constexpr double kFarthest = 12.0;
constexpr double kStartYaw = 35.0;
constexpr double kStartPitch = 25.0;  // above the product: 90 looks straight down
constexpr double kStartDistance = 2.4;

// One per process, like the window: a thread-local would be destroyed after
// the Qt application, with a GPU buffer still in it.
struct SolidSlot {
  SolidView view;
  bool borrowed = false;
};

SolidSlot& solid_slot() {
  static SolidSlot slot;
  return slot;
}

// Takes a view that is already borrowed, so handlers can call it from inside theirs. The task
// borrows anew and must run after that borrow ends: a refused redraw would leave redraw_pending
// set, and later requests would post nothing.
void request_redraw(SolidView& view) {
  if (view.redraw_pending) return;
  view.redraw_pending = true;
  post_ui_task([] { redraw_solid_view(); });
}

}  // namespace

bool with_solid_view(const std::function<void(SolidView&)>& call) {
  SolidSlot& slot = solid_slot();
  // The thread is checked first, so the plain bool is read and written on one thread only and
  // needs no lock.
  if (!ui_thread_state().on_bound_thread() || slot.borrowed) return false;
  slot.borrowed = true;
  // Clears the flag even when call throws; otherwise each later borrow would be refused.
  struct Release {
    bool& borrowed;
    ~Release() { borrowed = false; }
  } release{slot.borrowed};
  call(slot.view);
  return true;
}

void request_solid_redraw() { with_solid_view(request_redraw); }

bool solid_frame_allowed(SolidView& view, std::string_view failure) {
  // The mark outlives the sentence: after one failure, a call with an empty text still returns
  // false.
  if (!view.failed && !failure.empty()) {
    view.failed = true;
    log::error(kSolidLogTarget, std::string(kSolidCannotDraw) + std::string(failure));
  }
  return !view.failed && view.exposed;
}

void redraw_solid_view() {
  with_solid_view([](SolidView& view) {
    // Cleared even when no frame follows, so a size reported before exposure does not block the
    // redraw that the exposure posts.
    view.redraw_pending = false;
    ++view.redraws;
    // The canvas is the picker's own: it exists once the 3-D page was first
    // shown, or says why it never will. Asked only until it has failed.
    const std::string failure = view.failed ? std::string() : widgets::picker_solid_failure();
    // The view is still borrowed here, so the paint has to come after this call returns.
    if (solid_frame_allowed(view, failure)) widgets::picker_request_solid_frame();
  });
}

bool show_solid_mesh(SolidMesh mesh) {
  return with_solid_view([&](SolidView& view) {
    view.view_present = !mesh.vertices.empty();
    view.last_x = 0.0;
    view.last_y = 0.0;
    view.centre = mesh.centre;
    // An empty mesh's extent 0 becomes 1. With an extent of 200 the camera starts at 480 and the
    // wheel keeps it within 60 to 2400.
    view.extent = std::max(mesh.extent, 1.0);
    view.yaw = kStartYaw;
    view.pitch = kStartPitch;
    view.distance = kStartDistance * view.extent;
    // The paint checks only that a buffer exists and belongs to its canvas, not which mesh it
    // holds, so the old one must go.
    view.mesh_buffer.reset();
    // Moved last, after the centre and extent were read from it.
    view.mesh = std::move(mesh);
  });
}

void solid_pressed(double x, double y) {
  with_solid_view([&](SolidView& view) {
    if (!view.view_present) return;
    view.last_x = x;
    view.last_y = y;
  });
}

void solid_dragged(double x, double y) {
  with_solid_view([&](SolidView& view) {
    if (view.view_present) {
      // From (100, 100) to (140, 80) yaw goes 35 to 55 and pitch 25 to 35.
      view.yaw += kDegreesPerPixel * (x - view.last_x);
      view.pitch -= kDegreesPerPixel * (y - view.last_y);
      // Moving the reference point along makes each report add only its own step.
      view.last_x = x;
      view.last_y = y;
    }
    request_redraw(view);
  });
}

void solid_scrolled(double delta) {
  with_solid_view([&](SolidView& view) {
    if (view.view_present && delta != 0) {
      // Only the sign of delta counts: from 480 one step in gives 432, one step out returns to
      // 480.
      const double stepped = view.distance * (delta > 0 ? kZoomIn : kZoomOut);
      // The extent is at least 1, so the bounds never cross.
      view.distance = std::min(std::max(stepped, kNearest * view.extent), kFarthest * view.extent);
    }
    request_redraw(view);
  });
}

void solid_resized(double width, double height, double ratio) {
  with_solid_view([&](SolidView& view) {
    view.width = width;
    view.height = height;
    view.ratio = ratio;
    request_redraw(view);
  });
}

void solid_exposed(bool exposed) {
  with_solid_view([&](SolidView& view) {
    // A false report is ignored; only solid_closed hides the view, after which the next exposure
    // counts as the first again.
    if (!exposed || view.exposed) return;
    view.exposed = true;
    request_redraw(view);
  });
}

void solid_closed() {
  with_solid_view([](SolidView& view) {
    view.exposed = false;
    // The canvas goes with the dialog; a buffer dropped without its context
    // is freed by the canvas at its next GL moment or with it.
    view.mesh_buffer.reset();
  });
}

void paint_solid_view(canvas::Canvas& canvas) {
  with_solid_view([&](SolidView& view) {
    const std::uint32_t width = canvas::physical_pixels(view.width, view.ratio);
    const std::uint32_t height = canvas::physical_pixels(view.height, view.ratio);
    // Leaves before the upload, so a canvas without a size costs no buffer and counts no frame.
    if (width == 0 || height == 0) return;
    const canvas::VertexBatch* mesh = nullptr;
    if (view.view_present) {
      if (!view.mesh_buffer || !canvas.owns(*view.mesh_buffer)) {
        view.mesh_buffer = canvas.upload_mesh(view.mesh.vertices);
        // Counts attempts: if the buffer is still empty, this frame shows the clear colour and the
        // next one tries again.
        ++view.uploads;
      }
      if (view.mesh_buffer) mesh = &*view.mesh_buffer;
    }
    PreviewCamera camera;
    camera.target_x = view.centre[0];
    camera.target_y = view.centre[1];
    camera.target_z = view.centre[2];
    camera.size = view.extent;
    camera.yaw = view.yaw;
    camera.pitch = view.pitch;
    camera.distance = view.distance;
    // The camera takes the logical size, the draw below the physical one. The block holds 35
    // values read here: 0 to 15 model-view, 16 to 31 projection, 32 to 34 lamp.
    const CameraBlock block = preview_camera(camera, view.width, view.height);
    canvas::SceneParams scene;
    std::copy_n(block.begin(), 16, scene.model_view.begin());
    std::copy_n(block.begin() + 16, 16, scene.projection.begin());
    std::copy_n(block.begin() + 32, 3, scene.lamp.begin());
    scene.ambient = kSolidAmbient;
    scene.color = kSolidColour;
    canvas.draw_solid(mesh, scene, width, height, kSolidClear);
    ++view.frames_drawn;
  });
}

// The picker's canvas reports. They need no application: everything they
// touch is the preview's own state.
void PickerEventRouter::mesh_resized(double width, double height, double pixel_ratio) {
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::mesh_resized",
                    [&] { solid_resized(width, height, pixel_ratio); });
}
void PickerEventRouter::mesh_exposed(bool exposed) {
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::mesh_exposed", [&] { solid_exposed(exposed); });
}
void PickerEventRouter::mesh_pressed(double x, double y) {
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::mesh_pressed", [&] { solid_pressed(x, y); });
}
void PickerEventRouter::mesh_dragged(double x, double y) {
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::mesh_dragged", [&] { solid_dragged(x, y); });
}
void PickerEventRouter::mesh_scrolled(double delta) {
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::mesh_scrolled", [&] { solid_scrolled(delta); });
}
void PickerEventRouter::mesh_closed() {
  log::catch_logged("kolvo_qt::bridge::PickerEventRouter::mesh_closed", [] { solid_closed(); });
}

}  // namespace kolvo::ui::bridge
