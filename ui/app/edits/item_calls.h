// The window's direct item calls beside the queued edits. Each is a design
// write's lane step for `start_design_write`, except `add_item`, which
// starts its own.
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
// A dropped outline row: the new order first (a refusal stops), then
// POST ".../move" {"index": index}; with neither, the design read again. The
// last answer is the result.
client::ClientResult<client::DesignView> send_item_move(const client::Client& client, std::string_view design_id,
                                                        std::string_view item_id,
                                                        const std::optional<std::string>& order,
                                                        std::optional<std::int32_t> index);
// POST the product with quantity 1; a new (last) item outside `order` is
// moved there, that answer the result (a refusal leaves it where it landed).
client::ClientResult<client::DesignView> send_item_add(const client::Client& client, std::string_view design_id,
                                                       std::string_view product, std::string_view order,
                                                       std::string* added_id = nullptr);
// POST "/designs/{id}/items/{item}/decals"; a decal that does not convert
// fails unsent: "request body not encoded: {reason}"
client::ClientResult<client::DesignView> send_decal_add(const client::Client& client, std::string_view design_id,
                                                        std::string_view item_id, const client::Decal& decal);
// PATCH "/designs/{id}/stock" with {"patch": patch} (the default stock's
// settings, in the order given).
client::ClientResult<client::DesignView> send_design_stock_patch(const client::Client& client,
                                                                 std::string_view design_id,
                                                                 const nlohmann::ordered_json& patch);

// The selected order, else the selected item's order. Takes the editor lock.
std::optional<std::string> selected_order(EditorState& editor);
// Shows "Adding {product} …"; adds to the selected order, else the outline's
// first, else none, and selects the new item once answered so its card is
// open. False without a current design (the status text stays).
bool add_item(EditorState& editor, std::string product);
// Qt thread. Empty `item_id` (a failed add) does nothing; the selection is
// shown when the held design has the item.
void select_added_item(const std::weak_ptr<EditorState>& editor, const std::string& item_id);

}  // namespace kolvo::ui
