// The Setup tab's stock list actions and stock form fields.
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

// Nothing without a current stock (no design, no stocks, or it is gone).
// "select" makes row `index` (0 if negative) current and refreshes list and
// form; "keep" keeps it in the library under `text` trimmed (blank keeps
// nothing); others go to `stock_action_write`; unknown keys do nothing.
void stock_list_action(AppModel& model, std::string_view key, std::int32_t index, std::string text);

// {key: value} to PATCH ".../stock" while the default stock or none is
// current, else PATCH ".../stocks/{stock}". Answers whether a write started.
bool send_stock_form_edit(AppModel& model, const std::string& key, nlohmann::ordered_json value);

}  // namespace kolvo::ui
