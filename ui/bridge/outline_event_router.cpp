/*
 * Passes the outline's row events on to the editor, by row number. Ticking, expanding, scrolling
 * and dropping turn a negative row away before frame is entered, so such a report never reaches
 * the model; selecting lets it through. Inside frame nothing happens while the model holds no
 * editor.
 */
#include "ui/bridge/event_routers.h"

#include <string>

#include "ui/app/edits/decal_events.h"
#include "ui/app/edits/item_events.h"
#include "ui/app/edits/outline_model.h"
#include "ui/bridge/event_router.h"

namespace kolvo::ui::bridge {

// A negative row is handed on as it is, so show_outline_row must accept one.
void OutlineEventRouter::outline_select(std::int32_t row) {
  frame("kolvo_qt::bridge::OutlineEventRouter::outline_select", [row](AppModel& model) {
    if (model.editor) show_outline_row(*model.editor, row);
  });
}
void OutlineEventRouter::outline_check(std::int32_t row, bool checked) {
  if (row < 0) return;
  frame("kolvo_qt::bridge::OutlineEventRouter::outline_check", [row, checked](AppModel& model) {
    if (model.editor) tick_outline_item(*model.editor, row, checked);
  });
}
void OutlineEventRouter::outline_expand(std::int32_t row, bool expanded) {
  if (row < 0) return;
  frame("kolvo_qt::bridge::OutlineEventRouter::outline_expand", [row, expanded](AppModel& model) {
    if (model.editor) expand_outline_row(*model.editor, row, expanded);
  });
}
void OutlineEventRouter::outline_scroll(std::int32_t top_row, double pixel_offset) {
  if (top_row < 0) return;
  frame("kolvo_qt::bridge::OutlineEventRouter::outline_scroll", [top_row, pixel_offset](AppModel& model) {
    if (model.editor) scroll_outline(*model.editor, top_row, pixel_offset);
  });
}
// Both ends must be zero or more: a drop of row 3 on row -1 is ignored whole.
void OutlineEventRouter::outline_drop(std::int32_t dragged_row, std::int32_t target_row, bool below) {
  if (dragged_row < 0 || target_row < 0) return;
  frame("kolvo_qt::bridge::OutlineEventRouter::outline_drop", [&](AppModel& model) {
    if (model.editor) drop_outline_row(*model.editor, dragged_row, target_row, below);
  });
}

}  // namespace kolvo::ui::bridge
