// Edits of one item's decal list: a copy of the list with its ids is changed,
// then committed whole or not at all. A decal is found by its id, byte for
// byte, never by its place; ids live in a list of their own beside the
// decals, so a changed decal keeps its id and a removed one takes it along.
//
// Locks: every edit here is a DesignEdit, run by the frame under the session's
// lock from the item lookup to the commit, so two edits of one item never
// interleave and each sees the other's result.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "document/decal.h"
#include "server/designs/frame/frame.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// An item's decals and their ids, parallel lists of one length.
struct ItemDecals {
  std::vector<document::Decal> decals;
  std::vector<std::string> ids;
};

// Copies of the item's lists (each as long as the item's own), or NotFound
// with find_item's message for `item_id` when `index` lies past the list.
EditResult<ItemDecals> item_decal_snapshot(std::span<const StoredItem> items, std::size_t index,
                                           std::string_view item_id);

// The edit that finds the item, lets `change` rewrite the copy of its lists,
// checks the item with the new list on its own stock (its parts built, every
// decal on a part the item has, its art placed) and stores the lists; the
// frame then rebuilds and commits. Any failure leaves the design as it was.
using DecalListChange = std::function<EditResult<>(ItemDecals&)>;
DesignEdit item_decals_edit(std::string task, std::string item_id, DecalListChange change);

// The three changes. `fresh_id` is a new version-4 id, used when `requested`
// is absent or blank after trimming; an id already on the item is refused
// Invalid "decal id already in use on the item: {id}". An unknown decal id is
// NotFound "unknown decal: {id}". A patch is merged into the decal's answer
// form and read back as a new decal, which keeps the old decal's line spacing,
// dot pitch and text alignment (fields the API does not carry).
DecalListChange add_decal_change(document::Decal decal, std::optional<std::string> requested, std::string fresh_id);
DecalListChange set_decal_change(std::string decal_id, nlohmann::ordered_json patch);
DecalListChange remove_decal_change(std::string decal_id);

}  // namespace kolvo::server
