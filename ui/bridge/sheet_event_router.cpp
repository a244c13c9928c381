/*
 * Passes the sheet widget's events on to the sheet pane and the sheet window. Pointer, wheel and
 * stock events go through frame, which supplies the application model, and those for the pane are
 * dropped when there is no pane. Size and exposure go straight to the sheet window's own state.
 */
#include "ui/bridge/event_routers.h"

#include <string>

#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/app/panes/sheet_pane.h"
#include "ui/bridge/event_router.h"
#include "ui/bridge/sheet/sheet_events.h"
#include "ui/bridge/sheet/sheet_window.h"

namespace kolvo::ui::bridge {

// The size is the sheet window's before anything else: it paints even with
// the application gone.
void SheetEventRouter::sheet_resized(double width, double height, double pixel_ratio) {
  log::catch_logged("kolvo_qt::bridge::SheetEventRouter::sheet_resized",
                    [&] { record_sheet_size(width, height, pixel_ratio); });
  // A second, separate step: the pane needs the logical size for its view, but not the pixel
  // ratio.
  frame("kolvo_qt::bridge::SheetEventRouter::sheet_resized", [&](AppModel& model) {
    if (model.sheet) sheet_viewport_resized(*model.sheet, width, height);
  });
}
void SheetEventRouter::sheet_press(double x, double y) {
  frame("kolvo_qt::bridge::SheetEventRouter::sheet_press", [&](AppModel& model) {
    // The qualifier is needed: inside the member of the same name, a bare call would find the
    // member and not the free function.
    if (model.sheet) bridge::sheet_press(*model.sheet, x, y);
  });
}
void SheetEventRouter::sheet_release(double x, double y) {
  frame("kolvo_qt::bridge::SheetEventRouter::sheet_release", [&](AppModel& model) {
    if (model.sheet) bridge::sheet_release(*model.sheet, x, y);
  });
}
void SheetEventRouter::sheet_pan(double dx, double dy) {
  frame("kolvo_qt::bridge::SheetEventRouter::sheet_pan", [&](AppModel& model) {
    if (model.sheet) bridge::sheet_pan(*model.sheet, dx, dy);
  });
}
void SheetEventRouter::sheet_wheel(double x, double y, double delta) {
  frame("kolvo_qt::bridge::SheetEventRouter::sheet_wheel", [&](AppModel& model) {
    if (model.sheet) bridge::sheet_wheel(*model.sheet, x, y, delta);
  });
}
void SheetEventRouter::sheet_stock(std::int32_t index) {
  frame("kolvo_qt::bridge::SheetEventRouter::sheet_stock",
        [index](AppModel& model) { choose_sheet_stock(model, index); });
}
void SheetEventRouter::sheet_exposed(bool exposed) {
  // Needs no model, so it does not go through frame.
  log::catch_logged("kolvo_qt::bridge::SheetEventRouter::sheet_exposed", [&] { bridge::sheet_exposed(exposed); });
}

}  // namespace kolvo::ui::bridge
