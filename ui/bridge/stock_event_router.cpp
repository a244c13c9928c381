// The Setup tab's stock list and stock form. The form's edit is read
// against the stock form's rows here, where the rows' conversions live; the
// application decides which stock it goes to.
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/app/edits/stock_list.h"
#include "ui/bridge/dialogs.h"
#include "ui/bridge/event_router.h"

namespace kolvo::ui::bridge {

void StockEventRouter::stock_action(std::string_view action, std::int32_t index, std::string_view argument) {
  frame("kolvo_qt::bridge::StockEventRouter::stock_action", [&](AppModel& model) {
    stock_list_action(model, action, index, std::string(argument));
  });
}

void StockEventRouter::stock_edit(std::string_view key, std::uint8_t kind, std::string_view text, double number) {
  frame("kolvo_qt::bridge::StockEventRouter::stock_edit", [&](AppModel& model) {
    std::vector<client::FormFieldSpec> fields;
    {
      std::lock_guard guard(model.state_lock);
      fields = model.state.stock_fields;
    }
    const FormEdit edit{std::string(key), kind, std::string(text), number};
    std::optional<std::pair<std::string, nlohmann::ordered_json>> value = form_edit_value(fields, edit);
    if (!value) return;
    send_stock_form_edit(model, value->first, std::move(value->second));
  });
}

}  // namespace kolvo::ui::bridge
