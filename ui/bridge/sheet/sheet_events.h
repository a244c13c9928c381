// Pointer input on the sheet: a press, drags and a release make one gesture
// that either goes to the pointer handler (manual placement takes the press),
// pans the view, or, with little travel, is a click on a board; the wheel
// zooms about the pointer. Window points are logical pixels; a point p of
// the window is the drawing point (p − pan) / zoom on each axis.
//
// Qt thread only. The pane's lock is held only while its fields are read or
// written, never across the pointer handler, the click handler or a redraw.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/app/app_model.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui::bridge {

// Travel (pixels, summed over the reported moves) from which a release is a pan.
inline constexpr double kClickTravel = 3.0;
inline constexpr double kMinZoom = 0.02;
inline constexpr double kMaxZoom = 40.0;
inline constexpr double kZoomStep = 1.1;

void sheet_press(SheetPane& sheet, double x, double y);
void sheet_pan(SheetPane& sheet, double dx, double dy);
void sheet_release(SheetPane& sheet, double x, double y);
// One zoom step per event whatever the delta's size; a delta of 0 only redraws.
void sheet_wheel(SheetPane& sheet, double x, double y, double delta);

// The sheet chooser's stock: the `index`th of the stocks the design's
// enabled items cut from becomes the stock shown (stored as none for the
// design's first stock), then the layout and the sheet are fetched for it.
// A negative index, one past the choices or no design does nothing.
void choose_sheet_stock(AppModel& model, std::int32_t index);

// The point in the sheet SVG's frame of a drawing point on the first board
// holding it (edges included); the back face mirrors across the board. None
// off every board or without a drawing.
std::optional<SheetPoint> board_point_at(const SheetDrawing& drawing, SheetPoint point, bool back);

}  // namespace kolvo::ui::bridge
