/*
 * Makes the requests for item, decal and stock changes, each returning a design view or an error
 * for the write cycle to settle. Some changes take two requests, and the second is sent only when
 * the first succeeded. Adding an item spans two threads: the start picks the target order on the
 * Qt thread, the lane step stores the new item's id, and the follow-up selects that item. The
 * request functions work from a client and plain values and never touch the editor.
 */
#include "ui/app/edits/item_calls.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>

#include "client/calls_design.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/outline_refresh.h"

namespace kolvo::ui {

using nlohmann::ordered_json;

client::ClientResult<client::DesignView> send_item_delete(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id) {
  return client::delete_for_design(client, client::item_path(design_id, client::ItemId(item_id), ""));
}

client::ClientResult<client::DesignView> send_item_duplicate(const client::Client& client,
                                                             std::string_view design_id, std::string_view item_id) {
  return client::send_for_design(client, "POST", client::item_path(design_id, client::ItemId(item_id), "/duplicate"),
                                 ordered_json::object());
}

client::ClientResult<client::DesignView> send_item_enabled(const client::Client& client, std::string_view design_id,
                                                           std::string_view item_id, bool enabled) {
  return patch_item_members(client, design_id, item_id, ordered_json{{"enabled", enabled}});
}

client::ClientResult<client::DesignView> send_item_move(const client::Client& client, std::string_view design_id,
                                                        std::string_view item_id,
                                                        const std::optional<std::string>& order,
                                                        std::optional<std::int32_t> index) {
  // Tests presence and not value, so index 0 or an empty order still makes a request. With neither
  // there is nothing to write, and the read supplies the view that the caller has to settle.
  if (!order && !index) return client::get_design(client, design_id);
  if (order) {
    client::ClientResult<client::DesignView> moved =
        client::set_item_order(client, design_id, client::ItemId(item_id), *order);
    // A success without an index ends here. With order "B" and index 2 the item changes order
    // first and is then moved to 2; if that second request fails, its error is the result although
    // the order has already changed.
    if (!moved || !index) return moved;
  }
  return client::send_for_design(client, "POST", client::item_path(design_id, client::ItemId(item_id), "/move"),
                                 ordered_json{{"index", *index}});
}

client::ClientResult<client::DesignView> send_item_add(const client::Client& client, std::string_view design_id,
                                                       std::string_view product, std::string_view order,
                                                       std::string* added_id) {
  client::ClientResult<client::DesignView> added = client::add_item(client, design_id, product);
  // An answer without items has no last item, and the calls to back() below need one.
  if (!added || added->items.empty()) return added;
  const client::ItemId item_id = added->items.back().id;
  // Stored before the order change, so a refusal of that second request still leaves the id for
  // selecting the item, which exists by then.
  if (added_id != nullptr) *added_id = item_id.text();
  // Saves a request when the item landed where it was wanted: landing in "A" takes one request if
  // "A" is wanted and two if "B" is.
  if (added->items.back().order == order) return added;
  return client::set_item_order(client, design_id, item_id, order);
}

client::ClientResult<client::DesignView> send_decal_add(const client::Client& client, std::string_view design_id,
                                                        std::string_view item_id, const client::Decal& decal) {
  client::ClientResult<ordered_json> body = client::decal_object(decal);
  // The failure takes the same result type as a refused request, so the caller settles both in one
  // way.
  if (!body)
    return Unexpected<client::ClientError>{
        client::ClientError::transport("request body not encoded: " + body.error().message)};
  return client::send_for_design(client, "POST", client::decal_path(design_id, client::ItemId(item_id)), *body);
}

client::ClientResult<client::DesignView> send_design_stock_patch(const client::Client& client,
                                                                 std::string_view design_id,
                                                                 const ordered_json& patch) {
  return client::set_stock(client, design_id, patch);
}

std::optional<std::string> selected_order(EditorState& editor) {
  std::lock_guard guard(editor.lock);
  const OutlineKey& key = editor.selection_key;
  if (key.order) return key.order;
  // The key names only the item, so its order is looked up in the loaded design. An item that is
  // not there gives nullopt, and `add_item` then falls back to the outline.
  if (key.item && editor.design)
    for (const client::DesignItemView& item : editor.design->items)
      if (item.id.text() == *key.item) return item.order;
  return std::nullopt;
}

bool add_item(EditorState& editor, std::string product) {
  editor.access->show_status("Adding " + product + " \u2026");
  std::optional<std::string> order = selected_order(editor);
  // `selected_order` has released the editor lock by now, so taking it here does not nest. After
  // this block `order` holds a value, which the dereference in the capture below relies on.
  if (!order) {
    std::lock_guard guard(editor.lock);
    order = std::string();
    for (const OutlineRow& row : editor.rows)
      if (const auto* first = std::get_if<OutlineSelection::Order>(&row.selection.row)) {
        order = first->name;
        break;
      }
  }
  // The lane step writes the new item's id; the Qt thread reads it once the
  // answer has been settled, after the post between them.
  auto added_id = std::make_shared<std::string>();
  // The lane step outlives this call, so it owns the product and the order. The follow-up holds
  // the editor weakly and does not keep a closed one alive.
  return start_design_write(
      editor,
      [product = std::move(product), order = std::move(*order), added_id](const client::Client& client,
                                                                          const std::string& design_id) {
        return send_item_add(client, design_id, product, order, added_id.get());
      },
      {}, [weak = editor.self, added_id] { select_added_item(weak, *added_id); });
}

void select_added_item(const std::weak_ptr<EditorState>& editor, const std::string& item_id) {
  const std::shared_ptr<EditorState> held = editor.lock();
  // The id is still empty after a failed add, since the lane step writes it only from a successful
  // answer.
  if (!held || item_id.empty()) return;
  bool shown = false;
  {
    std::lock_guard guard(held->lock);
    // Replaces the whole key, so that only the item remains selected, whether or not the held
    // design has it yet.
    held->selection_key = OutlineKey{std::nullopt, item_id, std::nullopt, std::nullopt};
    if (held->design)
      shown = std::ranges::any_of(held->design->items,
                                  [&](const client::DesignItemView& item) { return item.id.text() == item_id; });
  }
  // A design the gate held back for a later answer selects it when it comes.
  if (shown) sync_selection(*held);
}

}  // namespace kolvo::ui
