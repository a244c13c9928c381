// What the Setup tab's stock list and stock form ask of the design: the
// list's actions on its current stock (choosing another one, adding,
// moving, removing, renaming, keeping it in the stock library) and one
// committed field of the form, sent to the stock it belongs to.
//
// Qt thread. The current stock is the list's own (the stocks pane's memory),
// not the sheet's; it changes only by "select" and by the list's refresh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kolvo::ui {

struct AppModel;

// Without a current stock (no design, no stocks, or the stock remembered is
// gone) nothing happens, whatever the key. "select" makes the stock at row
// `index` (0 for a negative index) current and refreshes the list and the
// form; "keep" keeps the current stock in the library under `text` trimmed
// (a blank name keeps nothing); the other keys are the list's design
// writes (`stock_action_write`); any other key does nothing, silently.
void stock_list_action(AppModel& model, std::string_view key, std::int32_t index, std::string text);

// One field of the stock form, {key: value}: the default stock's settings
// (PATCH ".../stock") while the default stock or none is current, the
// current stock's otherwise (PATCH ".../stocks/{stock}"). Answers whether
// a write started.
bool send_stock_form_edit(AppModel& model, const std::string& key, nlohmann::ordered_json value);

}  // namespace kolvo::ui
