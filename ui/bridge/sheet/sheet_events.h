// Pointer input on the sheet: press, drags and release make one gesture that
// goes to the pointer handler (manual placement takes the press), pans, or
// with little travel is a board click; the wheel zooms about the pointer.
// Window point p (logical pixels) is drawing point (p − pan) / zoom per axis.
//
// Qt thread only. The pane's lock is never held across the pointer handler,
// the click handler or a redraw.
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

// The `index`th stock the enabled items cut from is shown (stored as none for
// the first), then layout and sheet are fetched. Nothing for an index
// outside the choices or without a design.
void choose_sheet_stock(AppModel& model, std::int32_t index);

// In the sheet SVG's frame, on the first board holding it (edges included);
// the back mirrors across the board. None off every board or drawing.
std::optional<SheetPoint> board_point_at(const SheetDrawing& drawing, SheetPoint point, bool back);

}  // namespace kolvo::ui::bridge
