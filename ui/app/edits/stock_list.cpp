/*
 * Routes the stock list's actions and the stock form's fields to the writes that carry them out.
 * Each entry point first asks selected_stock for the current stock, then acts on that id and
 * place. Selecting changes only the remembered id and redraws the pane from the applied design,
 * while the other paths go on to the library or the design writes.
 */
#include "ui/app/edits/stock_list.h"

#include <mutex>
#include <optional>
#include <utility>

#include "base/unicode.h"
#include "ui/app/app_model.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/item_calls.h"
#include "ui/app/edits/stock_edits.h"
#include "ui/app/stocks_pane.h"

namespace kolvo::ui {

namespace {

void select_stock_row(AppModel& model, std::int32_t index) {
  const std::optional<client::DesignView> design = current_design_view(model);
  if (!design) return;
  // Row -1 is read as row 0. An empty list is still refused below, since 0 >= 0.
  const std::size_t row = index < 0 ? 0 : static_cast<std::size_t>(index);
  if (row >= design->stocks.size()) return;
  {
    std::lock_guard guard(model.state_lock);
    // Stores the id, not the row, so the choice stays with the stock when places change.
    model.state.stock_view.selected = design->stocks[row].id.text();
  }
  refresh_stocks_pane(model, *design);
}

}  // namespace

void stock_list_action(AppModel& model, std::string_view key, std::int32_t index, std::string text) {
  const std::optional<std::pair<std::string, std::size_t>> current = selected_stock(model);
  if (!current) return;
  if (key == "select") {
    select_stock_row(model, index);
    return;
  }
  if (key == "keep") {
    const std::string name(unicode::trim_white_space(text));
    if (!name.empty()) keep_stock_in_library(model, current->first, name);
    return;
  }
  if (model.editor) stock_action_write(*model.editor, current->first, current->second, key, std::move(text));
}

bool send_stock_form_edit(AppModel& model, const std::string& key, nlohmann::ordered_json value) {
  if (!model.editor) return false;
  nlohmann::ordered_json patch = nlohmann::ordered_json::object();
  patch[key] = std::move(value);
  const std::optional<std::pair<std::string, std::size_t>> current = selected_stock(model);
  // Its removal reaches the server first: the edit would be refused as
  // "no stock {id}", or, for the default stock, land on the one after it.
  if (current && stock_being_removed(*model.editor, current->first)) {
    model.context->show_status(std::string(kStockBeingRemoved));
    return false;
  }
  // A stock past place 0 is addressed by id, so the patch still reaches it if a stock ahead of it
  // is removed first.
  if (current && current->second != 0) {
    return start_design_write(*model.editor, [stock_id = current->first, patch = std::move(patch)](
                                                 const client::Client& client, const std::string& design_id) {
      return send_stock_patch(client, design_id, stock_id, patch);
    });
  }
  // The default stock, or no current one, takes the route that names no stock.
  return start_design_write(*model.editor, [patch = std::move(patch)](const client::Client& client,
                                                                      const std::string& design_id) {
    return send_design_stock_patch(client, design_id, patch);
  });
}

}  // namespace kolvo::ui
