/*
 * Turns pointer events into pan and zoom changes, calls on the pointer handler, or board clicks. A
 * gesture's state lives in the pane: the press resets the pointer, travel and `grabbed`, the moves
 * add to them, and the release reads them to decide what the gesture was, so a press must come
 * first. Each step copies what it needs under the lock and calls out after letting go. The stock
 * choice at the end is separate from the gestures.
 */
#include "ui/bridge/sheet/sheet_events.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/app/pane_requests.h"
#include "ui/app/panes/sheet_pane.h"

namespace kolvo::ui::bridge {

namespace {

struct View {
  double zoom = 1.0, pan_x = 0.0, pan_y = 0.0;
  // With zoom 2 and pan 10, window x 30 is drawing x 10. The zoom must not be 0.
  SheetPoint to_drawing(double x, double y) const { return {(x - pan_x) / zoom, (y - pan_y) / zoom}; }
};

// The caller holds `sheet.lock`, so that zoom and pan belong together.
View view_of(const SheetPane& sheet) { return {sheet.zoom, sheet.pan_x, sheet.pan_y}; }

}  // namespace

// `new_x` and `new_y` place the board as shown, `old_x` and `old_y` in the result's frame. With
// width 100, `new_x` 120 and `old_x` 0, x 150 gives 30 on the front and 70 on the back. On an edge
// shared by two boards the first in the list wins.
std::optional<SheetPoint> board_point_at(const SheetDrawing& drawing, SheetPoint point, bool back) {
  const auto [sx, sy] = point;
  const double w = drawing.board_width, h = drawing.board_length;
  for (const BoardShift& board : drawing.shifts) {
    if (board.new_x <= sx && sx <= board.new_x + w && board.new_y <= sy && sy <= board.new_y + h) {
      const double along = sx - board.new_x;
      return SheetPoint{(back ? w - along : along) + board.old_x, (sy - board.new_y) + board.old_y};
    }
  }
  return std::nullopt;
}

void sheet_press(SheetPane& sheet, double x, double y) {
  View view;
  {
    std::lock_guard guard(sheet.lock);
    view = view_of(sheet);
  }
  std::shared_ptr<SheetClickHandler> click;
  {
    std::lock_guard guard(sheet.lock);
    click = sheet.click_target.lock();
  }
  bool taken = false;
  // While the click target waits for a click, the press is not offered to the pointer handler: a
  // taken press would make the release return before it reaches the click.
  if (std::shared_ptr<PointerHandler> handler = pointer_handler(sheet); handler && !(click && click->waits_for_click()))
    taken = handler->press(view.to_drawing(x, y));
  std::lock_guard guard(sheet.lock);
  sheet.pointer = {x, y};
  sheet.drag_distance = 0.0;
  sheet.grabbed = taken;
}

void sheet_pan(SheetPane& sheet, double dx, double dy) {
  bool grabbed = false;
  View view;
  SheetPoint pointer;
  {
    std::lock_guard guard(sheet.lock);
    sheet.pointer.first += dx;
    sheet.pointer.second += dy;
    // Travel is path length, not distance from the press: 2 pixels right and 2 back make 4, which
    // is a pan.
    sheet.drag_distance += std::hypot(dx, dy);
    grabbed = sheet.grabbed;
    view = view_of(sheet);
    pointer = sheet.pointer;
  }
  if (grabbed) {
    if (std::shared_ptr<PointerHandler> handler = pointer_handler(sheet)) {
      handler->drag_to(view.to_drawing(pointer.first, pointer.second));
    }
    return;
  }
  {
    std::lock_guard guard(sheet.lock);
    sheet.view_moved = true;
    sheet.pan_x += dx;
    sheet.pan_y += dy;
  }
  redraw_sheet(sheet);
}

void sheet_release(SheetPane& sheet, double x, double y) {
  bool taken = false;
  double travel = 0.0;
  View view;
  {
    std::lock_guard guard(sheet.lock);
    taken = sheet.grabbed;
    travel = sheet.drag_distance;
    sheet.grabbed = false;
    view = view_of(sheet);
  }
  // An untaken gesture with enough travel was a pan and ends here, without a release to the
  // handler. A taken one goes on to the handler whatever its travel.
  if (travel >= kClickTravel && !taken) return;
  const SheetPoint point = view.to_drawing(x, y);
  if (std::shared_ptr<PointerHandler> handler = pointer_handler(sheet)) handler->release(point);
  if (taken) return;
  std::shared_ptr<SheetClickHandler> click;
  std::optional<SheetPoint> hit;
  {
    std::lock_guard guard(sheet.lock);
    click = sheet.click_target.lock();
    if (sheet.drawing) hit = board_point_at(*sheet.drawing, point, sheet.back_shown);
  }
  if (click && hit) click->sheet_clicked(*hit);
}

void sheet_wheel(SheetPane& sheet, double x, double y, double delta) {
  {
    std::lock_guard guard(sheet.lock);
    const double old_zoom = sheet.zoom;
    if (delta != 0.0 && old_zoom > 0.0) {
      sheet.view_moved = true;
      const double factor = delta > 0.0 ? kZoomStep : 1.0 / kZoomStep;
      const double zoom = std::clamp(old_zoom * factor, kMinZoom, kMaxZoom);
      // Keeps the drawing point under the pointer in place: from zoom 1 to 1.1 at x 100 with pan
      // 0, the pan becomes −10, and (100 + 10) / 1.1 is 100 again. Using the clamped zoom leaves
      // the pan unchanged at a limit.
      sheet.pan_x = x - (x - sheet.pan_x) * zoom / old_zoom;
      sheet.pan_y = y - (y - sheet.pan_y) * zoom / old_zoom;
      sheet.zoom = zoom;
    }
  }
  redraw_sheet(sheet);
}

void choose_sheet_stock(AppModel& model, std::int32_t index) {
  if (index < 0) return;
  const std::optional<client::DesignView> design = current_design_view(model);
  if (!design || design->stocks.empty()) return;
  const std::vector<UsedStock> choices = stocks_in_use(*design);
  if (static_cast<std::size_t>(index) >= choices.size()) return;
  const std::string& chosen = choices[static_cast<std::size_t>(index)].id;
  // Compared by id with the design's first stock, not by index 0, because the choices hold only
  // stocks in use and may start with another one.
  model.context->set_selected_stock_id(chosen == design->stocks.front().id.text() ? std::nullopt
                                                                            : std::optional<std::string>(chosen));
  if (model.layout) request_layout_refresh(*model.layout, model.hooks);
  if (model.sheet && model.window.sheet)
    refresh_sheet_for_design(*model.sheet, *model.window.sheet, model.hooks, *design);
}

}  // namespace kolvo::ui::bridge
