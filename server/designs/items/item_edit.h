// Changing, duplicating, removing and moving the open design's cut-list
// items. Each edit takes the session's lock once, works on a copy of the item
// until every check passed, and commits through apply_checked_edit; a failure
// leaves design and revision as they were.
//
// A fit names its host by id, so it survives moves; a manual layout names
// pieces by their item's place, so removing and moving renumber those.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "document/design_document.h"
#include "design/session_design.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// An absent field leaves that property as it is.
struct ItemPatch {
  std::shared_ptr<const nlohmann::ordered_json> params;  // an object; null: none given
  std::optional<std::string> order;                      // trimmed; blank: no order
  std::optional<document::OrderPlacing> placing;
  std::optional<std::int32_t> quantity;
  std::optional<std::vector<document::Decal>> decals;
  std::vector<std::string> decal_ids;  // parallel to decals; "": none sent
  std::optional<std::vector<document::Mount>> mounts;
  std::optional<std::string> fits_in;      // a host item's id; blank: none
  std::optional<std::string> fill_finish;  // "inherit", "fill" or "outline"
  std::optional<std::string> stock;        // blank: the default stock
  std::optional<std::map<std::string, std::string>> stock_roles;
  std::optional<bool> enabled;
  std::optional<bool> full_height;
};

// Checked (fit, size preset, quantity, fill finish, `when` conditions,
// stocks, parts, mounts, decals) and committed with a rebuild. Fails NotFound
// for an unknown item or host, Invalid with the failing check's sentence,
// DesignClosed, or the rebuild's failure.
EditResult<> edit_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id,
                       const ItemPatch& patch);

// The caller holds the session's lock. The build failure forgotten when the
// parameters change, the body put at `place` (decal ids kept for unchanged
// decals) and fitted to `fits_in`, a given placing spread to every item of
// its order, then the frame's rebuild and commit.
EditResult<> commit_item_edit(const std::shared_ptr<DesignSession>& session, std::size_t place,
                              design::JobItem body, std::optional<std::string> fits_in, bool placing_given,
                              std::span<const std::string> given_decal_ids = {});

// Fresh ids, appended and fitted to the same host; a build failure copied
// too. Answers the copy's id.
EditResult<std::string> duplicate_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id);

// Items fitted to it become fitted to nothing; its hand placements are
// dropped and later items' pieces renamed.
EditResult<> remove_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id);

// The layout's pieces renamed; the item's own place changes nothing (no
// rebuild, no revision). Invalid "index {i} is outside the cut list of {n} items".
EditResult<> move_design_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id,
                              std::int32_t index);

// Each hand placement's item place mapped through `renumber` (none: gone, the
// placement dropped). A piece id that does not read is carried over.
void renumber_layout_pieces(DesignState& state,
                            const std::function<std::optional<std::size_t>(std::size_t)>& renumber);

}  // namespace kolvo::server
