// The outline's, the item card's and the order card's handlers: each hands
// what the control reported to the editor's operation for it.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/app/edits/item_events.h"
#include "ui/app/edits/outline_model.h"
#include "ui/bridge/events.h"
#include "ui/bridge/events_frame.h"

namespace kolvo::ui::bridge {

// A negative row is passed on here, unlike in the three handlers below: -1 reaches
// `show_outline_row` as it came.
void Events::outline_select(std::int32_t row) {
  frame("kolvo_qt::bridge::ffi::Events::outline_select", [row](AppModel& model) {
    if (model.editor) show_outline_row(*model.editor, row);
  });
}

void Events::outline_check(std::int32_t row, bool checked) {
  // A negative row names no item, so the call ends before the slot is touched.
  if (row < 0) return;
  frame("kolvo_qt::bridge::ffi::Events::outline_check", [row, checked](AppModel& model) {
    if (model.editor) tick_outline_item(*model.editor, row, checked);
  });
}

void Events::outline_expand(std::int32_t row, bool expanded) {
  if (row < 0) return;
  frame("kolvo_qt::bridge::ffi::Events::outline_expand", [row, expanded](AppModel& model) {
    if (model.editor) expand_outline_row(*model.editor, row, expanded);
  });
}

void Events::outline_scroll(std::int32_t top_row, double pixel_offset) {
  // Only the row is tested; the pixel offset may have either sign.
  if (top_row < 0) return;
  frame("kolvo_qt::bridge::ffi::Events::outline_scroll", [top_row, pixel_offset](AppModel& model) {
    if (model.editor) scroll_outline(*model.editor, top_row, pixel_offset);
  });
}

void Events::item_param_number(std::string_view key, double value) {
  frame("kolvo_qt::bridge::ffi::Events::item_param_number", [key, value](AppModel& model) {
    // A number goes out as a floating-point JSON number (12 as 12.0).
    nlohmann::ordered_json number = std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
    // NaN and the infinities have no JSON form, so they arrive as null, which is what a
    // default-constructed value holds; 12.5 arrives as 12.5.
    if (model.editor) edit_selected_item_param(*model.editor, key, std::move(number));
  });
}

void Events::item_param_text(std::string_view key, std::string_view value) {
  frame("kolvo_qt::bridge::ffi::Events::item_param_text", [key, value](AppModel& model) {
    // The JSON value owns a copy of the text, so it doesn't depend on the caller's view. The text
    // "12" stays a text and isn't turned into a number.
    if (model.editor) edit_selected_item_param(*model.editor, key, nlohmann::ordered_json(std::string(value)));
  });
}

void Events::item_param_list(std::string_view key, std::string_view value) {
  frame("kolvo_qt::bridge::ffi::Events::item_param_list", [key, value](AppModel& model) {
    // The text is handed over unparsed, and to a different operation than the number and text
    // edits, which send a finished JSON value.
    if (model.editor) edit_selected_item_list(*model.editor, key, value);
  });
}

void Events::item_quantity(std::int32_t quantity) {
  frame("kolvo_qt::bridge::ffi::Events::item_quantity", [quantity](AppModel& model) {
    // The quantity goes on as reported, zero and negative values included; no limit is applied at
    // this level.
    if (model.editor) edit_selected_item_quantity(*model.editor, quantity);
  });
}

void Events::item_preset(std::int32_t index) {
  // Presets are counted from zero: 0 goes through, while -1 is dropped without reaching the
  // editor.
  if (index < 0) return;
  frame("kolvo_qt::bridge::ffi::Events::item_preset", [index](AppModel& model) {
    if (model.editor) apply_selected_item_preset(*model.editor, index);
  });
}

void Events::item_action(std::string_view action) {
  frame("kolvo_qt::bridge::ffi::Events::item_action", [action](AppModel& model) {
    if (model.editor) run_item_action(*model.editor, action);
  });
}

void Events::item_fits_in(std::int32_t index) {
  frame("kolvo_qt::bridge::ffi::Events::item_fits_in", [index](AppModel& model) {
    // There is no early return for a negative index, in contrast to `item_preset`: -1 is passed to
    // `fit_selected_item`. The two stock handlers below do likewise.
    if (model.editor) fit_selected_item(*model.editor, index);
  });
}

void Events::item_stock(std::int32_t index) {
  frame("kolvo_qt::bridge::ffi::Events::item_stock", [index](AppModel& model) {
    if (model.editor) choose_selected_item_stock(*model.editor, index);
  });
}

void Events::item_stock_role(std::int32_t role, std::int32_t index) {
  frame("kolvo_qt::bridge::ffi::Events::item_stock_role", [role, index](AppModel& model) {
    // Keep role before index, as in the declaration: both are plain integers and the compiler
    // won't notice a swap.
    if (model.editor) choose_selected_item_stock_role(*model.editor, role, index);
  });
}

void Events::order_action(std::string_view action) {
  frame("kolvo_qt::bridge::ffi::Events::order_action", [action](AppModel& model) {
    // Whatever the operation makes of an unknown action stays with it; no warning is logged from
    // here, unlike in `layout_action`.
    if (model.editor) run_order_action(*model.editor, action);
  });
}

void Events::order_rename(std::string_view name) {
  frame("kolvo_qt::bridge::ffi::Events::order_rename", [name](AppModel& model) {
    if (model.editor) rename_selected_order(*model.editor, name);
  });
}

void Events::order_placing(std::int32_t mode, double width, double length) {
  // Modes 0, 1 and 2 are let through, while -1 or 3 ends the call. A further mode needs this bound
  // raised, or its events vanish without a log line. Width and length are passed on for each of
  // the modes.
  if (mode < 0 || mode > 2) return;
  frame("kolvo_qt::bridge::ffi::Events::order_placing", [mode, width, length](AppModel& model) {
    if (model.editor) set_selected_order_placing(*model.editor, mode, width, length);
  });
}

}  // namespace kolvo::ui::bridge
