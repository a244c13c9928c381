// The design's stock list edits and keeping a design stock in the stock
// library. The list's edits (move, add, copy, bring in from the library,
// rename, remove, a settings change) are design writes: started on the Qt
// thread, sent on the writes lane in the order made, answered as the
// design. Keeping a stock writes only the library, and reads the stock as
// the design writes sent before it left it: its request runs on the writes
// lane too, in order with them, and its outcome goes to the status line.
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

// A stock to add: all absent makes one from the stock defaults; `copy` names
// a design stock to copy, `library` a library stock to bring in.
struct AddStockRequest {
  std::optional<std::string> name;
  std::optional<nlohmann::ordered_json> params;
  std::optional<std::string> copy;
  std::optional<std::string> library;
};

// Qt thread. Each starts one design write (nothing without a current
// design) and answers whether it did; a removal also sends nothing while an
// earlier removal of the same stock is unanswered.
bool move_stock(EditorState& editor, std::string stock_id, std::size_t place);
bool remove_stock(EditorState& editor, std::string stock_id);
bool add_stock(EditorState& editor, AddStockRequest request);

// The stock list's action `action` on the selected stock (its id and place):
// "up" (nothing at place 0), "down" (nothing at the last place), "default"
// (to place 0), "new", "copy", "library" (`text` the library stock's name),
// "rename" (`text` the new name), "remove". Any other action ("select", "keep") is no design write. Answers whether a
// write was started.
// The writes reach the server in order, so the places count without the
// stocks whose removal is unanswered, and an action on such a stock sends
// nothing: a move, a rename or a copy of it shows `kStockBeingRemoved`
// rather than the server's "no stock {id}" or "no place {n} among {n}
// stocks".
inline constexpr std::string_view kStockBeingRemoved = "The stock is being removed, so the change was not sent.";
bool stock_action_write(EditorState& editor, const std::string& stock_id, std::size_t place, std::string_view action,
                        std::string text);
// True while a removal of `stock_id` is sent and unanswered.
bool stock_being_removed(EditorState& editor, const std::string& stock_id);

// The lane steps. POST "/designs/{id}/stocks/{stock}/move" with {"to":
// place}; DELETE "/designs/{id}/stocks/{stock}"; POST "/designs/{id}/stocks"
// with "name", "params", "copy" and "library" in that order, an absent one
// null; PATCH "/designs/{id}/stocks/{stock}" with the new name (the patch
// null) or with the settings patch (the name null).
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

// The stock current in the stock list (the stocks pane's memory) when the
// applied design holds it: its id and its place in the design's stocks (0
// the default). None otherwise.
std::optional<std::pair<std::string, std::size_t>> selected_stock(const AppModel& model);

// Qt thread. Keeps the current design's stock `stock_id` in the stock
// library under `name` (given trimmed and not blank). Without a current
// design nothing happens; while the stock's removal is unanswered nothing is
// sent and `kKeepRemovedStock` is shown. The outcome shows "Kept {name} in
// the stock library" and reloads the library's list, or "Error: {message}".
inline constexpr std::string_view kKeepRemovedStock = "The stock is being removed, so it was not kept in the library.";
void keep_stock_in_library(AppModel& model, std::string stock_id, std::string name);

// Its lane step: PUT "/stock-library/{name}" (one encoded segment) with
// {"design":…,"stock":…,"params":null}; the kept LibraryStock.
client::ClientResult<client::LibraryStock> save_library_stock(const client::Client& client, std::string_view name,
                                                              std::string_view design_id, std::string_view stock_id);
// Its Qt-thread step for a keep sent from `design_id`; a model that is gone
// drops the outcome, and so does the window that has left that design when
// the keep was refused.
void finish_keep_stock(const std::weak_ptr<AppModel>& model, const std::string& design_id,
                       client::ClientResult<client::LibraryStock> outcome);

}  // namespace kolvo::ui
