// The direct item calls of the window beside the queued edits: removing,
// duplicating, enabling, moving and adding items, adding a decal, and the
// default stock's settings. Each is a design write's lane step (started with
// `start_design_write`), except `add_item`, which starts its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "client/design_item.h"
#include "client/design_view.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// DELETE "/designs/{id}/items/{item}".
client::ClientResult<client::DesignView> send_item_delete(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id);
// POST "/designs/{id}/items/{item}/duplicate" with {}.
client::ClientResult<client::DesignView> send_item_duplicate(const client::Client& client,
                                                             std::string_view design_id, std::string_view item_id);
// PATCH the item with {"enabled": flag}.
client::ClientResult<client::DesignView> send_item_enabled(const client::Client& client, std::string_view design_id,
                                                           std::string_view item_id, bool enabled);
// A dropped outline row: its new order first (a refusal stops the move),
// then POST ".../move" with {"index": index}; with neither, the design read
// again. The last answer is the result.
client::ClientResult<client::DesignView> send_item_move(const client::Client& client, std::string_view design_id,
                                                        std::string_view item_id,
                                                        const std::optional<std::string>& order,
                                                        std::optional<std::int32_t> index);
// POST the product with quantity 1; when the new (last) item landed in
// another order than `order`, it is moved there and that answer is the
// result (a refusal leaves it where the server put it). The new item's id
// goes to `added_id` when given.
client::ClientResult<client::DesignView> send_item_add(const client::Client& client, std::string_view design_id,
                                                       std::string_view product, std::string_view order,
                                                       std::string* added_id = nullptr);
// POST "/designs/{id}/items/{item}/decals" with the decal; one that does
// not convert fails "request body not encoded: {reason}" unsent.
client::ClientResult<client::DesignView> send_decal_add(const client::Client& client, std::string_view design_id,
                                                        std::string_view item_id, const client::Decal& decal);
// PATCH "/designs/{id}/stock" with {"patch": patch}, the default stock's
// settings in the order given.
client::ClientResult<client::DesignView> send_design_stock_patch(const client::Client& client,
                                                                 std::string_view design_id,
                                                                 const nlohmann::ordered_json& patch);

// The order of the outline's selection: the selected order, else the
// selected item's order; none otherwise. Takes the editor lock.
std::optional<std::string> selected_order(EditorState& editor);
// Adds the product picked ("Adding {product} …" in the status line) to the
// selected order, or the outline's first order, or no order, and selects the
// new item once the answer is in, so its card is open to edit. False without
// a current design (the status text stays).
bool add_item(EditorState& editor, std::string product);
// The added item's step (Qt thread): selects `item_id` (nothing when empty,
// a failed add), and shows the selection when the design held has it.
void select_added_item(const std::weak_ptr<EditorState>& editor, const std::string& item_id);

}  // namespace kolvo::ui
