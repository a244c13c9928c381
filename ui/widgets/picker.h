// The add-item picker: a modal dialog in which the user chooses the product of
// a new cut-list item from the catalog, with a flat thumbnail and a 3-D
// preview of the current product. Qt thread only.
//
// The logic fills it in the background after each selection and answers
// through the `picker_set_*` operations, each tagged with the product key it
// belongs to: an answer for a product no longer current, or one arriving after
// the dialog closed, is dropped, as only one picker is open at a time.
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

// Runs the dialog and answers the chosen product key, or empty when it was
// cancelled. `solid_painter` draws the 3-D preview inside the canvas's paint.
// Raises `mesh_closed` however it ends.
std::string pick_product(PickerEvents& events, std::function<void(canvas::Canvas&)> solid_painter = {});

// The thumbnail's shapes and their bounds for `key`.
void picker_set_shapes(std::string_view key, std::vector<FlatShape> shapes, double x, double y, double width,
                       double height);
// The grey note under the preview for `key`.
void picker_set_note(std::string_view key, std::string_view text);
// Offers the 3-D page for `key`; false when no picker is open or `key` is not current.
bool picker_set_solid(std::string_view key, bool available);
// One frame of the 3-D preview; nothing when no picker is open or there is no GL.
void picker_request_solid_frame();
// Why the open picker's 3-D preview cannot draw (no GL canvas for it, or a
// context that carries none); empty while it can, before its canvas is
// made, and when no picker is open.
std::string picker_solid_failure();

}  // namespace kolvo::ui::widgets
