// The calls that act on a whole design and answer it as a DesignView. Each
// is one blocking exchange on the caller's thread, never retried; an answer
// that is not a design fails (code "transport")
// "answer to {path} (HTTP {status}) not decoded: …". Ids in paths are
// encoded as one segment; none adds the "stock" query, whatever the binding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings.h"
#include "client/client.h"
#include "client/design_item.h"
#include "client/design_view.h"

namespace kolvo::client {

// What a load, a new design or a close does with the open design's changes
// that no file holds.
enum class UnsavedChanges : std::uint8_t {
  Kept,       // the server refuses the request, 409 unsaved_changes, and the open design stays
  Discarded,  // the open design is replaced or closed, its changes dropped: its user was asked first
};

// POST /designs with the body "{}", or {"discard_unsaved": true} when
// `unsaved` says Discarded: a new design, open on the server.
ClientResult<DesignView> new_design(const Client& client, UnsavedChanges unsaved = UnsavedChanges::Kept);

// POST /designs/load with {"design_path": path}, and "discard_unsaved": true
// when `unsaved` says Discarded.
ClientResult<DesignView> load_design(const Client& client, std::string_view design_path,
                                     UnsavedChanges unsaved = UnsavedChanges::Kept);
ClientResult<DesignView> get_design(const Client& client, std::string_view design_id);
// GET `path` as it is ("/designs/current", "/designs/{id}").
ClientResult<DesignView> get_design_at(const Client& client, std::string_view path);
// POST /designs/{id}/save with {"design_path": path}; any 2xx succeeds.
ClientResult<void> save_design(const Client& client, std::string_view design_id, std::string_view design_path);
// DELETE /designs/{id}, with ?discard_unsaved=true when `unsaved` says
// Discarded; any 2xx succeeds (202: the close waits for the design's
// followers to leave).
ClientResult<void> close_design(const Client& client, std::string_view design_id,
                                UnsavedChanges unsaved = UnsavedChanges::Kept);

// DELETE `path` (an item, a decal, a stock, a kept-aside entry).
ClientResult<DesignView> delete_for_design(const Client& client, std::string_view path);
// `method` to `path` with `body` written compactly in its member order.
ClientResult<DesignView> send_for_design(const Client& client, std::string_view method, std::string_view path,
                                         const nlohmann::ordered_json& body);
// PATCH `path` with the object `body` (a merge patch: only what changed).
ClientResult<DesignView> patch_for_design(const Client& client, std::string_view path,
                                          const nlohmann::ordered_json& body);

// POST /designs/{id}/items with {"product": product, "quantity": 1}; the
// order, stock and decals are left to the server.
ClientResult<DesignView> add_item(const Client& client, std::string_view design_id, std::string_view product);
// PATCH the item with {"order": order} (the empty text: no order).
ClientResult<DesignView> set_item_order(const Client& client, std::string_view design_id, const ItemId& item_id,
                                        std::string_view order);

// A path that is not UTF-8 fails "request body not encoded: …".
ClientResult<std::string> design_path_body(std::string_view design_path);

// An absent member is left out of the request, never sent as null.
struct ItemChange {
  std::optional<nlohmann::ordered_json> params;  // an object, sent in its order
  std::optional<std::int32_t> quantity;          // the server refuses below 1
  std::optional<std::vector<Decal>> decals;      // an empty list is sent as []
};

// PATCH /designs/{id}/items/{item}, members in the order "params",
// "quantity", "decals" ({} when none). A decal that does not convert fails
// "not encoded: …" and nothing is sent.
ClientResult<DesignView> patch_item(const Client& client, std::string_view design_id, const ItemId& item_id,
                                    const ItemChange& change);
// PATCH /designs/{id}/stock with {"patch": patch}: merged into the default
// stock, every member passed on as it is (null included).
ClientResult<DesignView> set_stock(const Client& client, std::string_view design_id,
                                   const nlohmann::ordered_json& patch);
// PATCH /designs/{id}/stocks/{stock} with {"name": name or null, "patch":
// patch or null}, both members always written. An empty name asks the
// server to name the stock from its material and thickness.
ClientResult<DesignView> set_design_stock(const Client& client, std::string_view design_id,
                                          const StockId& stock_id, const std::optional<std::string>& name,
                                          const std::optional<nlohmann::ordered_json>& patch);

// PATCH /designs/{id}/cam with the merge patch from `before` to `after`
// (nested objects member by member, vanished members null, {} when nothing
// changed), so another client's concurrent edit of another member survives.
ClientResult<DesignView> edit_cam_settings(const Client& client, std::string_view design_id,
                                           const api_model::CamSettings& before,
                                           const api_model::CamSettings& after);
ClientResult<nlohmann::ordered_json> cam_settings_patch(const api_model::CamSettings& before,
                                                        const api_model::CamSettings& after);

// The shared component library: GET /components (the summaries in the
// server's order); POST /designs/{id}/components with {"name": name,
// "quantity": null, "params": null}, the component added as it was saved;
// POST /designs/{id}/save-component with {"name": name, "item_id": id or
// null} (null saves the whole cut list); `replace` replaces a component of
// that name, which is refused otherwise ("name_in_use").
ClientResult<std::vector<ComponentSummary>> list_components(const Client& client);
ClientResult<DesignView> add_component(const Client& client, std::string_view design_id, std::string_view name);
ClientResult<ComponentSummary> save_component(const Client& client, std::string_view design_id,
                                              std::string_view name, const std::optional<ItemId>& item_id,
                                              bool replace = false);

}  // namespace kolvo::client
