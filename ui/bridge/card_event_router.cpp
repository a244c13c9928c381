// The outline's, the item card's and the order card's handlers: each hands
// what the control reported to the editor's operation for it.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/app/edits/item_events.h"
#include "ui/app/edits/outline_model.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/event_router.h"

namespace kolvo::ui::bridge {





void CardEventRouter::item_param_number(std::string_view key, double value) {
  // A NaN or infinite value becomes a JSON null, since JSON has no such numbers. The key is
  // captured as a view, so its text must stay alive until the lambda has run.
  frame("kolvo_qt::bridge::CardEventRouter::item_param_number", [key, value](AppModel& model) {
    // A number goes out as a floating-point JSON number (12 as 12.0).
    nlohmann::ordered_json number = std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
    // Without an editor the event does nothing; the other handlers here make the same test.
    if (model.editor) edit_selected_item_param(*model.editor, key, std::move(number));
  });
}

// The value goes out as a JSON string whatever it holds: "12" typed here stays "12" and does not
// become the number 12.
void CardEventRouter::item_param_text(std::string_view key, std::string_view value) {
  frame("kolvo_qt::bridge::CardEventRouter::item_param_text", [key, value](AppModel& model) {
    if (model.editor) edit_selected_item_param(*model.editor, key, nlohmann::ordered_json(std::string(value)));
  });
}

// The list is handed on as typed; no splitting or range check takes place at this level.
void CardEventRouter::item_param_list(std::string_view key, std::string_view value) {
  frame("kolvo_qt::bridge::CardEventRouter::item_param_list", [key, value](AppModel& model) {
    if (model.editor) edit_selected_item_list(*model.editor, key, value);
  });
}

void CardEventRouter::item_quantity(std::int32_t quantity) {
  frame("kolvo_qt::bridge::CardEventRouter::item_quantity", [quantity](AppModel& model) {
    if (model.editor) edit_selected_item_quantity(*model.editor, quantity);
  });
}

void CardEventRouter::item_preset(std::int32_t index) {
  // A negative index stands for no entry, as Qt's combo boxes report with -1, and is dropped
  // before the application is reached.
  if (index < 0) return;
  frame("kolvo_qt::bridge::CardEventRouter::item_preset", [index](AppModel& model) {
    if (model.editor) apply_selected_item_preset(*model.editor, index);
  });
}

void CardEventRouter::item_action(std::string_view action) {
  frame("kolvo_qt::bridge::CardEventRouter::item_action", [action](AppModel& model) {
    if (model.editor) run_item_action(*model.editor, action);
  });
}

// A negative index is not dropped here, unlike a preset's: the item's panel uses -1 for a box that
// is not in the list.
void CardEventRouter::item_fits_in(std::int32_t index) {
  frame("kolvo_qt::bridge::CardEventRouter::item_fits_in", [index](AppModel& model) {
    if (model.editor) fit_selected_item(*model.editor, index);
  });
}

void CardEventRouter::item_stock(std::int32_t index) {
  frame("kolvo_qt::bridge::CardEventRouter::item_stock", [index](AppModel& model) {
    if (model.editor) choose_selected_item_stock(*model.editor, index);
  });
}

// Both numbers go on as reported. In the panel that `item_panel` builds, a role's position 0 means
// no listed stock and stock k stands at k + 1, one further than in the item's own stock list.
void CardEventRouter::item_stock_role(std::int32_t role, std::int32_t index) {
  frame("kolvo_qt::bridge::CardEventRouter::item_stock_role", [role, index](AppModel& model) {
    if (model.editor) choose_selected_item_stock_role(*model.editor, role, index);
  });
}

void CardEventRouter::order_action(std::string_view action) {
  frame("kolvo_qt::bridge::CardEventRouter::order_action", [action](AppModel& model) {
    if (model.editor) run_order_action(*model.editor, action);
  });
}

void CardEventRouter::order_rename(std::string_view name) {
  frame("kolvo_qt::bridge::CardEventRouter::order_rename", [name](AppModel& model) {
    if (model.editor) rename_selected_order(*model.editor, name);
  });
}

void CardEventRouter::order_placing(std::int32_t mode, double width, double length) {
  // The modes are the numbers `order_panel` gives: 1 fixed, 2 distribute, 0 for the rest. Another
  // number is dropped here.
  if (mode < 0 || mode > 2) return;
  frame("kolvo_qt::bridge::CardEventRouter::order_placing", [mode, width, length](AppModel& model) {
    // Width and length go along in every mode, not just with the fixed area.
    if (model.editor) set_selected_order_placing(*model.editor, mode, width, length);
  });
}

}  // namespace kolvo::ui::bridge
