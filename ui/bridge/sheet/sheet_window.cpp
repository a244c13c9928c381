/*
 * Collects what the sheet canvas has to show and draws it when the window asks. Each change goes
 * through with_sheet_window, stores its value and ends in request_paint, which asks the window for
 * a frame but draws nothing itself. The window later calls paint_sheet_window, which rebuilds the
 * meshes if they were dropped and draws the state as it stands by then, so several changes can
 * share one frame.
 */
#include "ui/bridge/sheet/sheet_window.h"

#include <string>
#include <utility>

#include "base/log.h"
#include "ui/bridge/sheet/draw_list.h"
#include "ui/bridge/ui_thread.h"
#include "ui/widgets/main_window.h"

namespace kolvo::ui::bridge {

namespace {

// Logs once why the canvas cannot draw, when the window says so.
void note_canvas_failure(SheetWindow& sheet) {
  if (sheet.canvas_failed) return;
  std::string failure;
  // If the window cannot be borrowed the lambda does not run and the text stays empty, so the
  // check is simply made again at the next request.
  ui_thread_state().with_window([&](widgets::MainWindow& window) { failure = window.sheet().sheet_canvas_failure(); });
  if (failure.empty()) return;
  sheet.canvas_failed = true;
  log::error(kSheetLogTarget, std::string(kSheetCannotDraw) + failure);
}

// Runs while the sheet is borrowed, so the frame has to come later: a paint run inside this call
// would find the sheet borrowed and do nothing.
void request_paint(SheetWindow& sheet) {
  note_canvas_failure(sheet);
  if (sheet.canvas_failed || sheet.paint_pending) return;
  // Pending only once the canvas was asked: a request the busy window could
  // not take must not block every later one.
  sheet.paint_pending =
      ui_thread_state().with_window([](widgets::MainWindow& window) { window.sheet().request_sheet_frame(); });
}

// Vertex batches belong to the canvas that made them. One foreign batch condemns the whole list,
// as the meshes are rebuilt together.
bool meshes_usable(const std::vector<canvas::DrawItem>& meshes, const canvas::Canvas& canvas) {
  for (const canvas::DrawItem& mesh : meshes) {
    const std::optional<canvas::VertexBatch>* batch = nullptr;
    if (const auto* lines = std::get_if<canvas::LinesItem>(&mesh)) batch = &lines->pieces;
    if (const auto* fills = std::get_if<canvas::FillsItem>(&mesh)) batch = &fills->batch.vertices;
    if (batch != nullptr && *batch && !canvas.owns(**batch)) return false;
  }
  return true;
}

}  // namespace

bool with_sheet_window(const std::function<void(SheetWindow&)>& call) {
  return ui_thread_state().with_sheet(call);
}

void request_sheet_paint() { with_sheet_window(request_paint); }

void sheet_exposed(bool exposed) {
  with_sheet_window([exposed](SheetWindow& sheet) {
    if (!exposed || sheet.exposed) return;
    sheet.exposed = true;
    request_paint(sheet);
  });
}

void record_sheet_size(double width, double height, double pixel_ratio) {
  with_sheet_window([&](SheetWindow& sheet) {
    sheet.width = width;
    sheet.height = height;
    sheet.pixel_ratio = pixel_ratio;
    request_paint(sheet);
  });
}

// No paint for what is shown already, so a frame of the old sheet does not
// hold the Qt thread while the new one is on its way.
void show_sheet_model(SheetModel model) {
  with_sheet_window([&](SheetWindow& sheet) {
    // Serial 0 means that no model was shown yet, so a first model equal to the default one still
    // gets through.
    if (sheet.model == model && sheet.model_serial != 0) return;
    sheet.model = std::move(model);
    ++sheet.model_serial;
    sheet.meshes.reset();
    request_paint(sheet);
  });
}

void show_sheet_pieces(std::vector<PlacedOverlay> pieces) {
  with_sheet_window([&](SheetWindow& sheet) {
    if (sheet.pieces == pieces) return;
    sheet.pieces = std::move(pieces);
    sheet.meshes.reset();
    request_paint(sheet);
  });
}

void show_sheet_transform(const SheetTransform& transform) {
  with_sheet_window([&](SheetWindow& sheet) {
    if (sheet.transform == transform) return;
    sheet.transform = transform;
    request_paint(sheet);
  });
}

void paint_sheet_window(canvas::Canvas& canvas) {
  with_sheet_window([&](SheetWindow& sheet) {
    // Cleared ahead of the zero size return, or a paint of an unsized window would leave the mark
    // set and block later requests.
    sheet.paint_pending = false;
    ++sheet.paints;
    const std::uint32_t target_width = canvas::physical_pixels(sheet.width, sheet.pixel_ratio);
    const std::uint32_t target_height = canvas::physical_pixels(sheet.height, sheet.pixel_ratio);
    if (target_width == 0 || target_height == 0) return;
    if (!sheet.meshes || !meshes_usable(*sheet.meshes, canvas)) {
      sheet.meshes = build_sheet_meshes(build_sheet_draw_list(sheet.model, sheet.pieces), canvas);
      ++sheet.mesh_builds;
    }
    canvas::DrawList frame;
    frame.width = sheet.width;
    frame.height = sheet.height;
    // A copy of the list, so the kept meshes serve the next frame too. Zoom and pan travel beside
    // them, which is why a new transform needs no rebuild.
    frame.items = *sheet.meshes;
    frame.surface_size = {target_width, target_height};
    frame.zoom = sheet.transform.scale;
    frame.pan_x = sheet.transform.offset_x;
    frame.pan_y = sheet.transform.offset_y;
    frame.opacity = 1.0;
    frame.show_marked = true;
    canvas.draw_frame(frame, kSheetClear);
    ++sheet.frames_drawn;
    // Equal serials tell that the newest model has reached the canvas.
    sheet.drawn_serial = sheet.model_serial;
    sheet.last_target = frame.surface_size;
  });
}

void drop_sheet_meshes() {
  with_sheet_window([](SheetWindow& sheet) {
    sheet.meshes.reset();
    // A paint asked of the window going away never comes.
    sheet.paint_pending = false;
  });
}

}  // namespace kolvo::ui::bridge
