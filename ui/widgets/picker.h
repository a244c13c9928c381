// The add-item picker: a modal dialog choosing a new item's product, with a
// thumbnail and a 3-D preview. Qt thread only.
//
// The logic answers each selection through `picker_set_*`, tagged with the
// product key: an answer for a product no longer current, or after the
// dialog closed, is dropped (only one picker is open at a time).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/widget_records.h"
#include "ui/widgets/events.h"

namespace kolvo::ui::canvas {
class Canvas;
}  // namespace kolvo::ui::canvas

namespace kolvo::ui::widgets {

// Empty when cancelled. `solid_painter` draws the 3-D preview inside the
// canvas's paint. Raises `mesh_closed` however it ends.
std::string pick_product(PickerEvents& events, std::function<void(canvas::Canvas&)> solid_painter = {});

void picker_set_shapes(std::string_view key, std::vector<FlatShape> shapes, double x, double y, double width,
                       double height);
// The grey note under the preview.
void picker_set_note(std::string_view key, std::string_view text);
// False when no picker is open or `key` is not current.
bool picker_set_solid(std::string_view key, bool available);
// Nothing when no picker is open or there is no GL.
void picker_request_solid_frame();
// No GL canvas, or a context without one; empty while it can draw, before
// its canvas is made, and with no picker open.
std::string picker_solid_failure();

}  // namespace kolvo::ui::widgets
