// The sheet canvas's state, meshes and paint. Changes coalesce into one
// paint; only a new model or list of pieces rebuilds the meshes.
//
// Qt thread only. The state lives in the UI thread state, borrowed by one
// operation at a time; one that finds it borrowed, or off the thread, does
// nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/canvas/canvas.h"
#include "ui/core/sheet_model.h"

namespace kolvo::ui::bridge {

inline constexpr std::string_view kSheetLogTarget = "kolvo_qt::sheet";
inline constexpr std::string_view kSheetCannotDraw = "the sheet preview cannot draw: ";
inline constexpr canvas::ClearColor kSheetClear{253.0 / 255.0, 253.0 / 255.0, 253.0 / 255.0, 1.0};

struct SheetWindow {
  SheetModel model;
  std::vector<PlacedOverlay> pieces;
  // None: the next paint builds them.
  std::optional<std::vector<canvas::DrawItem>> meshes;
  SheetTransform transform;
  double width = 0, height = 0;  // logical pixels
  double pixel_ratio = 1.0;
  bool exposed = false;          // never cleared
  bool canvas_failed = false;    // logged once; the sheet stays blank
  bool paint_pending = false;
  // For checks that bursts coalesce and meshes are kept.
  int paints = 0;
  int frames_drawn = 0;
  int mesh_builds = 0;
  std::uint64_t model_serial = 0;  // raised by every new model shown
  std::uint64_t drawn_serial = 0;  // of the last frame drawn
  std::array<std::uint32_t, 2> last_target{};  // device pixels of the last frame drawn
};

// False (not called) when borrowed or off the Qt thread.
bool with_sheet_window(const std::function<void(SheetWindow&)>& call);

// One paint, unless one is pending already.
void request_sheet_paint();
// Only the first exposure paints; later ones leave it to the resize reported
// with them. A canvas that cannot draw is logged here, once.
void sheet_exposed(bool exposed);
// Stores the size, then asks for a paint.
void record_sheet_size(double width, double height, double pixel_ratio);

// A new model or list of pieces drops the meshes; a new transform keeps
// them. Each asks for a paint; what is already shown does nothing (the first
// model is always new).
void show_sheet_model(SheetModel model);
void show_sheet_pieces(std::vector<PlacedOverlay> pieces);
void show_sheet_transform(const SheetTransform& transform);

// Clears the pending mark; nothing for a zero size; builds the meshes when
// there are none (or a lost context's), draws them with the transform.
void paint_sheet_window(canvas::Canvas& canvas);

// For the shut-down: the caller makes the context current; a paint still
// asked of the window is forgotten.
void drop_sheet_meshes();

}  // namespace kolvo::ui::bridge
