// The design's stock list edits and keeping a design stock in the stock
// library. The edits are design writes: started on the Qt thread, sent on the
// writes lane in order, answered as the design. Keeping writes only the
// library but also runs on the writes lane, so it sees the stock as the
// writes before it left it; its outcome goes to the status line.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/calls_stock.h"
#include "client/client.h"
#include "client/design_view.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

struct AppModel;

// All absent: from the defaults; `copy` a design stock, `library` one to add.
struct AddStockRequest {
  std::optional<std::string> name;
  std::optional<nlohmann::ordered_json> params;
  std::optional<std::string> copy;
  std::optional<std::string> library;
};

// Qt thread. Each answers whether it started a write: none without a current
// design, nor a removal while one of the same stock is unanswered.
bool move_stock(EditorState& editor, std::string stock_id, std::size_t place);
bool remove_stock(EditorState& editor, std::string stock_id);
bool add_stock(EditorState& editor, AddStockRequest request);

// Actions on the selected stock: "up" (not at place 0), "down" (not at the
// last), "default" (to place 0), "new", "copy", "library" (`text` the library
// stock's name), "rename" (`text` the new name), "remove"; others ("select",
// "keep") write nothing. Answers whether a write was started.
// Places count without stocks whose removal is unanswered; a move, rename or
// copy of such a stock sends nothing and shows `kStockBeingRemoved` rather
// than the server's "no stock {id}" or "to = {n} is past the design's {n} stocks".
inline constexpr std::string_view kStockBeingRemoved = "The stock is being removed, so the change was not sent.";
bool stock_action_write(EditorState& editor, const std::string& stock_id, std::size_t place, std::string_view action,
                        std::string text);
// While a removal of it is sent and unanswered.
bool stock_being_removed(EditorState& editor, const std::string& stock_id);

// The lane steps: POST "/designs/{id}/stocks/{stock}/move" {"to": place};
// DELETE "/designs/{id}/stocks/{stock}"; POST "/designs/{id}/stocks" with
// "name", "params", "copy", "library" in that order, absent ones null;
// PATCH "/designs/{id}/stocks/{stock}" with the name or the settings patch,
// the other null.
client::ClientResult<client::DesignView> send_move_stock(const client::Client& client, std::string_view design_id,
                                                         std::string_view stock_id, std::size_t place);
client::ClientResult<client::DesignView> send_remove_stock(const client::Client& client, std::string_view design_id,
                                                           std::string_view stock_id);
client::ClientResult<client::DesignView> send_add_stock(const client::Client& client, std::string_view design_id,
                                                        const AddStockRequest& request);
client::ClientResult<client::DesignView> send_rename_stock(const client::Client& client, std::string_view design_id,
                                                           std::string_view stock_id, std::string name);
client::ClientResult<client::DesignView> send_stock_patch(const client::Client& client, std::string_view design_id,
                                                          std::string_view stock_id,
                                                          const nlohmann::ordered_json& patch);

// The stocks pane's current stock if the applied design holds it: id and
// place (0 the default).
std::optional<std::pair<std::string, std::size_t>> selected_stock(const AppModel& model);

// Qt thread. `name` comes trimmed and not blank. Nothing without a current
// design; during the stock's removal shows `kKeepRemovedStock` only. Shows
// "Kept {name} in the stock library" and reloads the library's list, or
// "Error: {message}".
inline constexpr std::string_view kKeepRemovedStock = "The stock is being removed, so it was not kept in the library.";
void keep_stock_in_library(AppModel& model, std::string stock_id, std::string name);

// Lane step: PUT "/stock-library/{name}" (one encoded segment) with
// {"design":…,"stock":…,"params":null}.
client::ClientResult<client::LibraryStock> save_library_stock(const client::Client& client, std::string_view name,
                                                              std::string_view design_id, std::string_view stock_id);
// Qt thread. Dropped when the model is gone, or when the keep was refused
// and the window has left `design_id`.
void finish_keep_stock(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                       client::ClientResult<client::LibraryStock> outcome);

}  // namespace kolvo::ui
