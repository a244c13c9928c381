/*
 * Turns clicks in the stock list into design writes and lets a design stock be kept in the stock
 * library. An action enters through stock_action_write, which works out where the stock will stand
 * once the pending removals are done, then hands a closure to start_design_write; that closure
 * later calls the matching send_ function with a client and design id. The set stock_removals,
 * guarded by the editor's lock, ties the paths together: remove_stock marks an id there, and
 * moves, renames, copies and keeps look at it before sending. Keeping a stock queues its own lane
 * step and returns through the UI executor to finish_keep_stock.
 */
#include "ui/app/edits/stock_edits.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "client/body.h"
#include "client/calls_design.h"
#include "client/decode.h"
#include "ui/app/answer_rule.h"
#include "ui/app/app_model.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/stocks_pane.h"

namespace kolvo::ui {

using nlohmann::ordered_json;

namespace {

std::string stocks_path(std::string_view design_id) {
  return "/designs/" + client::encode_path_segment(design_id) + "/stocks";
}

std::string stock_path(std::string_view design_id, std::string_view stock_id) {
  return stocks_path(design_id) + "/" + client::encode_path_segment(stock_id);
}

// Both arms are spelled as ordered_json because the conditional operator needs one common type. An
// absent value becomes an explicit null, so its key still appears in the body.
template <class T>
ordered_json or_null(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

// The closure owns its copy of the id because it runs after this call has returned. `place` goes
// out as given, so callers must already have allowed for pending removals.
bool move_stock(EditorState& editor, std::string stock_id, std::size_t place) {
  return start_design_write(editor, [stock_id = std::move(stock_id), place](const client::Client& client,
                                                                            const std::string& design_id) {
    return send_move_stock(client, design_id, stock_id, place);
  });
}

bool remove_stock(EditorState& editor, std::string stock_id) {
  // Writes run in order, so a second removal would follow the first and be
  // refused as "no stock {id}", naming a stock the list no longer shows.
  {
    // This scope ends before the write starts, since done() below takes the same lock.
    std::lock_guard guard(editor.lock);
    if (!editor.stock_removals.insert(stock_id).second) return false;
  }
  // Takes the mark off again. It holds the editor weakly, so a pending removal does not keep a
  // closed editor alive, and there is nothing to clear once the editor is gone.
  const auto done = [weak = editor.self, stock_id] {
    if (const std::shared_ptr<EditorState> held = weak.lock()) {
      std::lock_guard guard(held->lock);
      held->stock_removals.erase(stock_id);
    }
  };
  const bool started = start_design_write(
      editor,
      [stock_id](const client::Client& client, const std::string& design_id) {
        return send_remove_stock(client, design_id, stock_id);
      },
      {}, done);
  // Without a started write the mark is cleared here; left in place, it would block every later
  // removal, move, rename or copy of this stock.
  if (!started) done();
  return started;
}

bool add_stock(EditorState& editor, AddStockRequest request) {
  return start_design_write(editor, [request = std::move(request)](const client::Client& client,
                                                                   const std::string& design_id) {
    return send_add_stock(client, design_id, request);
  });
}

namespace {

// The server's stocks once the removals sent are answered: `place` among
// them (none: the stock is being removed) and their number. Writes run in
// order, so a move, rename or copy reaches the server after those removals.
struct SettledPlace {
  std::optional<std::size_t> place;
  std::size_t count = 0;
};

// Example: with stocks A, B, C, D and B being removed, D at place 3 gets count 3 and
// removed_before 1, so it settles at place 2, the last one. The result is a snapshot, as the lock
// is released on return.
SettledPlace settled_place(EditorState& editor, const std::string& stock_id, std::size_t place) {
  std::lock_guard guard(editor.lock);
  if (editor.stock_removals.contains(stock_id)) return {};
  // No design, so no write is sent whatever the place.
  if (!editor.design) return {place, 0};
  SettledPlace settled;
  std::size_t removed_before = 0;
  const std::vector<client::StockView>& stocks = editor.design->stocks;
  for (std::size_t at = 0; at < stocks.size(); ++at) {
    // A marked stock ahead of `place` shifts it down by one; a marked stock behind it only lowers
    // the count.
    if (!editor.stock_removals.contains(stocks[at].id.text())) {
      ++settled.count;
    } else if (at < place) {
      ++removed_before;
    }
  }
  // removed_before counts indexes below `place` only, so the unsigned difference cannot wrap.
  settled.place = place - std::min(place, removed_before);
  return settled;
}

}  // namespace

bool stock_being_removed(EditorState& editor, const std::string& stock_id) {
  std::lock_guard guard(editor.lock);
  return editor.stock_removals.contains(stock_id);
}

// "new", "library" and "remove" are handled first because they need no place. `place` is the index
// in the design as currently applied, pending removals included.
bool stock_action_write(EditorState& editor, const std::string& stock_id, std::size_t place, std::string_view action,
                        std::string text) {
  // An empty request leaves all four members absent, so the body carries four nulls.
  if (action == "new") return add_stock(editor, {});
  if (action == "library") {
    AddStockRequest request;
    request.library = std::move(text);
    return add_stock(editor, std::move(request));
  }
  if (action == "remove") return remove_stock(editor, stock_id);
  const SettledPlace settled = settled_place(editor, stock_id, place);
  if (!settled.place) {
    // Only actions that would have changed the stock show the message; other keys return false
    // silently.
    if (action == "up" || action == "down" || action == "default" || action == "copy" || action == "rename")
      editor.access->show_status(std::string(kStockBeingRemoved));
    return false;
  }
  const std::size_t at = *settled.place;
  // The test for 0 comes first, so at - 1 cannot wrap.
  if (action == "up") return at > 0 && move_stock(editor, stock_id, at - 1);
  // With count 3, place 1 moves to 2, while place 2 fails 3 < 3 and sends nothing. Without a
  // design the count is 0, so this is false for any place.
  if (action == "down") return at + 1 < settled.count && move_stock(editor, stock_id, at + 1);
  if (action == "default") return move_stock(editor, stock_id, 0);
  if (action == "copy") {
    AddStockRequest request;
    request.copy = stock_id;
    return add_stock(editor, std::move(request));
  }
  if (action == "rename")
    return start_design_write(editor, [stock_id, name = std::move(text)](const client::Client& client,
                                                                         const std::string& design_id) {
      return send_rename_stock(client, design_id, stock_id, name);
    });
  return false;
}

client::ClientResult<client::DesignView> send_move_stock(const client::Client& client, std::string_view design_id,
                                                         std::string_view stock_id, std::size_t place) {
  ordered_json body = ordered_json::object();
  body["to"] = static_cast<std::uint64_t>(place);
  return client::send_for_design(client, "POST", stock_path(design_id, stock_id) + "/move", body);
}

client::ClientResult<client::DesignView> send_remove_stock(const client::Client& client, std::string_view design_id,
                                                           std::string_view stock_id) {
  return client::delete_for_design(client, stock_path(design_id, stock_id));
}

client::ClientResult<client::DesignView> send_add_stock(const client::Client& client, std::string_view design_id,
                                                        const AddStockRequest& request) {
  // Every member is written, an absent one as null: the server reads the
  // four as one request shape.
  ordered_json body = ordered_json::object();
  // ordered_json keeps insertion order, so these lines fix the order in the body. A copy of stock
  // "s1" gives {"name":null,"params":null,"copy":"s1","library":null}.
  body["name"] = or_null(request.name);
  body["params"] = or_null(request.params);
  body["copy"] = or_null(request.copy);
  body["library"] = or_null(request.library);
  return client::send_for_design(client, "POST", stocks_path(design_id), body);
}

client::ClientResult<client::DesignView> send_rename_stock(const client::Client& client, std::string_view design_id,
                                                           std::string_view stock_id, std::string name) {
  // Rename and settings patch share one client call; the nullopt marks the half that is not being
  // changed.
  return client::set_design_stock(client, design_id, client::StockId(stock_id), std::move(name), std::nullopt);
}

client::ClientResult<client::DesignView> send_stock_patch(const client::Client& client, std::string_view design_id,
                                                          std::string_view stock_id, const ordered_json& patch) {
  return client::set_design_stock(client, design_id, client::StockId(stock_id), std::nullopt, patch);
}

// Looks the remembered id up afresh, so the place follows the stock when the list is reordered,
// and an id no longer in the design gives none. The pair holds a copy of the id, usable after the
// lock is released.
std::optional<std::pair<std::string, std::size_t>> selected_stock(const AppModel& model) {
  // The stock list's current stock, which the list's refresh keeps; the
  // sheet's stock is another choice.
  std::lock_guard guard(model.state_lock);
  if (!model.state.design) return std::nullopt;
  const std::string& selected = model.state.stock_view.selected;
  const std::vector<client::StockView>& stocks = model.state.design->stocks;
  for (std::size_t place = 0; place < stocks.size(); ++place)
    if (stocks[place].id.text() == selected) return std::pair{stocks[place].id.text(), place};
  return std::nullopt;
}

void keep_stock_in_library(AppModel& model, std::string stock_id, std::string name) {
  // The design id is fixed at the click, so a keep still waiting on the lane refers to that design
  // even if the window moves on.
  std::optional<std::string> design_id = model.context->current_design_id();
  if (!design_id) return;
  // Its removal is on its way and reaches the server first: the keep would
  // be refused as "unknown stock: {id}".
  if (model.editor) {
    std::lock_guard guard(model.editor->lock);
    if (model.editor->stock_removals.contains(stock_id)) {
      model.context->show_status(std::string(kKeepRemovedStock));
      return;
    }
  }
  // On the writes lane: a removal or a change of the stock clicked after
  // the keep reaches the server after it, as the user made them.
  model.context->lane(LaneKind::Writes)([client = model.client, name = std::move(name),
                                         design_id = std::move(*design_id), stock_id = std::move(stock_id),
                                         ui = model.context->ui_executor(), weak = model.self_ref]() mutable {
    client::ClientResult<client::LibraryStock> outcome = save_library_stock(client, name, design_id, stock_id);
    // Without an executor there is no way back to the Qt thread, so the outcome is dropped, though
    // the request has already been made.
    if (!ui || !*ui) return;
    (*ui)([weak = std::move(weak), design_id = std::move(design_id), outcome = std::move(outcome)]() mutable {
      finish_keep_stock(weak, design_id, std::move(outcome));
    });
  });
}

client::ClientResult<client::LibraryStock> save_library_stock(const client::Client& client, std::string_view name,
                                                              std::string_view design_id, std::string_view stock_id) {
  const std::string path = "/stock-library/" + client::encode_path_segment(name);
  ordered_json body = ordered_json::object();
  body["design"] = std::string(design_id);
  body["stock"] = std::string(stock_id);
  body["params"] = nullptr;
  // A body that cannot be encoded is returned as a failure before any request goes out.
  client::ClientResult<std::string> text = client::encode_json_body(body);
  if (!text) return client::client_failure(std::move(text).error());
  client::ClientResult<client::Answer> answer = client.request("PUT", path, std::move(*text));
  if (!answer) return client::client_failure(std::move(answer.error()));
  return client::decode_answer(path, *answer, client::decode_library_stock);
}

void finish_keep_stock(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                       client::ClientResult<client::LibraryStock> outcome) {
  const std::shared_ptr<AppModel> held = model.lock();
  if (!held) return;
  if (!outcome) {
    // Only a refusal can be dropped for a window that has moved on; a successful keep is announced
    // regardless, as the library has changed either way.
    if (refusal_dropped(*held->context, design_id, outcome.error())) return;
    held->context->show_status("Error: " + answer_message(outcome.error()));
    return;
  }
  held->context->show_status("Kept " + outcome->name + " in the stock library");
  fetch_stock_library(*held);
}

}  // namespace kolvo::ui
