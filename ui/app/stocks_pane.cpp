/*
 * Fills the stocks pane from a design view and from lists the model keeps after loading them from
 * the server. Each fetch function sends a blocking read to the quick lane, and its answer goes
 * through the Qt executor to the matching apply function. That function stores the result under a
 * lock; for the library and the schema it then redraws the pane if a design is current. A refresh
 * compares the design with the stock ids remembered from the last one to decide the selection.
 */
#include "ui/app/stocks_pane.h"

#include <algorithm>
#include <utility>

#include "api_model/json_record.h"
#include "client/decode.h"
#include "client/forms/form_schema.h"
#include "ui/app/app_model.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

void refresh_stocks_pane(AppModel& model, const client::DesignView& design) {
  std::vector<std::string> ids;
  for (const client::StockView& stock : design.stocks) ids.push_back(stock.id.text());
  std::size_t selected = 0;
  std::vector<std::string> library;
  std::vector<client::FormFieldSpec> fields;
  bool other_stock = false;
  {
    std::lock_guard guard(model.state_lock);
    StockPaneMemory& memory = model.state.stock_view;
    // For another design, or one without stocks, index 0 stands: the remembered ids say nothing
    // about it.
    if (!ids.empty() && memory.design_id == design.id) {
      // A stock just added becomes the selected one.
      auto added = std::find_if(ids.begin(), ids.end(), [&](const std::string& id) {
        return std::find(memory.stock_ids.begin(), memory.stock_ids.end(), id) == memory.stock_ids.end();
      });
      // With a and b remembered and a, b, c now in the design, c is new and index 2 is selected.
      // If several are new, the first in design order wins.
      if (added != ids.end()) {
        selected = static_cast<std::size_t>(added - ids.begin());
      } else {
        // Looked up by id because the index can shift: in a, b the stock b has index 1, and index
        // 0 once a is removed.
        auto kept = std::find(ids.begin(), ids.end(), memory.selected);
        selected = kept == ids.end() ? 0 : static_cast<std::size_t>(kept - ids.begin());
      }
    }
    const std::string now_selected = ids.empty() ? std::string() : ids[selected];
    // Must come before memory is overwritten below, as it compares with the old values. Switching
    // to another design does not count as another stock.
    other_stock = memory.design_id == design.id && memory.selected != now_selected;
    memory.design_id = design.id;
    memory.selected = now_selected;
    memory.stock_ids = ids;
    library = model.state.stock_library;
    fields = model.state.stock_fields;
  }
  // The form is about to show another stock (one added or removed
  // elsewhere): a value typed for the one it showed is not given to it.
  if (other_stock) {
    // Dropped before the list and form calls below replace what the edit belonged to.
    if (const std::optional<std::string> dropped = model.window.stocks->drop_edit_in_progress())
      model.context->show_status(*dropped + " was not applied: another stock is shown");
  }
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < design.stocks.size(); ++i)
    labels.push_back(i == 0 ? design.stocks[i].name + " (default)" : design.stocks[i].name);
  model.window.stocks->set_stock_list(labels, selected, library);
  // Without fields there is no form to draw; apply_stock_schema refreshes the pane again once it
  // has stored them.
  if (fields.empty()) return;
  // The index is out of range just when the design has no stocks; its own stock values then fill
  // the form.
  const client::ParamMap& values = selected < design.stocks.size() ? design.stocks[selected].params : design.stock;
  model.window.stocks->set_stock_form(fields, values);
}

client::ClientResult<std::vector<client::LibraryStock>> read_stock_library(const client::Client& client) {
  constexpr std::string_view path = "/stock-library";
  client::ClientResult<client::Answer> answer = client.request("GET", path);
  if (!answer) return client::client_failure(std::move(answer.error()));
  return client::decode_answer(path, *answer, api_model::list_form(client::decode_library_stock));
}

client::ClientResult<std::vector<std::string>> read_engraving_fonts(const client::Client& client) {
  constexpr std::string_view path = "/engraving-fonts";
  client::ClientResult<client::Answer> answer = client.request("GET", path);
  if (!answer) return client::client_failure(std::move(answer.error()));
  return client::decode_answer(path, *answer, api_model::list_form(api_model::read_text));
}

namespace {

// Runs `read` on the quick lane and hands its answer to `apply` on the Qt thread.
template <class Read, class Apply>
void load_on_quick_lane(AppModel& model, Read read, Apply apply) {
  // Taken here so that the lane task need not touch the model, which it holds weakly: a slow
  // request does not keep the model alive.
  std::shared_ptr<const service::Executor> ui = model.context->ui_executor();
  model.context->lane(LaneKind::Quick)([client = model.client, ui, weak = model.self_ref, read, apply]() mutable {
    auto answer = read(client);
    if (!ui || !*ui) return;
    (*ui)([weak = std::move(weak), answer = std::move(answer), apply]() mutable { apply(weak, std::move(answer)); });
  });
}

void refresh_with_current_design(AppModel& model) {
  if (std::optional<client::DesignView> design = current_design_view(model)) refresh_stocks_pane(model, *design);
}

}  // namespace

void fetch_stock_library(AppModel& model) { load_on_quick_lane(model, read_stock_library, apply_stock_library); }

void fetch_stock_schema(AppModel& model) {
  // The schema travels as plain text and is parsed in apply_stock_schema.
  load_on_quick_lane(
      model, [](const client::Client& client) { return client.get_text("/stock"); }, apply_stock_schema);
}

void fetch_engraving_fonts(AppModel& model) {
  load_on_quick_lane(model, read_engraving_fonts, apply_engraving_fonts);
}

void apply_stock_library(const std::weak_ptr<AppModel>& weak,
                         client::ClientResult<std::vector<client::LibraryStock>> answer) {
  std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!answer) {
    model->context->show_status("Error: " + answer.error().message);
    return;
  }
  std::vector<std::string> names;
  names.reserve(answer->size());
  for (client::LibraryStock& stock : *answer) names.push_back(std::move(stock.name));
  {
    // Released before the refresh below, which takes state_lock itself.
    std::lock_guard guard(model->state_lock);
    model->state.stock_library = std::move(names);
  }
  refresh_with_current_design(*model);
}

void apply_stock_schema(const std::weak_ptr<AppModel>& weak, client::ClientResult<std::string> answer) {
  std::shared_ptr<AppModel> model = weak.lock();
  if (!model) return;
  if (!answer) {
    model->context->show_status("Error: " + answer.error().message);
    return;
  }
  Result<std::vector<client::FormFieldSpec>> fields = client::form_from_schema(*answer);
  if (!fields) {
    model->context->show_status("Error: invalid JSON Schema: " + fields.error().message);
    return;
  }
  {
    std::lock_guard guard(model->editor->lock);
    // Copied, since the same fields are moved into the model's state further down.
    model->editor->stock_form = *fields;
  }
  call_hook(model->hooks.refresh_selected_card, *model->editor);
  {
    std::lock_guard guard(model->state_lock);
    model->state.stock_fields = std::move(*fields);
  }
  refresh_with_current_design(*model);
}

void apply_engraving_fonts(const std::weak_ptr<AppModel>& weak, client::ClientResult<std::vector<std::string>> answer) {
  std::shared_ptr<AppModel> model = weak.lock();
  if (!model || !answer) return;
  std::lock_guard guard(model->editor->lock);
  model->editor->engraving_fonts = std::move(*answer);
}

}  // namespace kolvo::ui
