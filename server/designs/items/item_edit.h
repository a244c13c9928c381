// Changing, duplicating, removing and moving cut-list items of the open
// design. Each edit takes the session's lock once, works on a copy of the
// item until every check has passed, and commits through the frame's
// apply_checked_edit (snapshot, item relations, rebuild with its nests, one
// new revision); a failure leaves the design and its revision as they were.
//
// A fit names its host by id, so it holds through moves; a manual layout
// names pieces by their item's place (the job's and the file's piece names),
// so removing and moving renumber those.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "document/design_document.h"
#include "design/session_design.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// A checked change of one item; an absent field leaves that property as it is.
struct ItemPatch {
  std::shared_ptr<const nlohmann::ordered_json> params;  // an object; null: none given
  std::optional<std::string> order;                      // trimmed; blank: no order
  std::optional<document::OrderPlacing> placing;
  std::optional<std::int32_t> quantity;
  std::optional<std::vector<document::Decal>> decals;
  std::optional<std::vector<document::Mount>> mounts;
  std::optional<std::string> fits_in;      // a host item's id; blank: none
  std::optional<std::string> fill_finish;  // "inherit", "fill" or "outline"
  std::optional<std::string> stock;        // blank: the default stock
  std::optional<std::map<std::string, std::string>> stock_roles;
  std::optional<bool> enabled;
  std::optional<bool> full_height;
};

// The item of that id changed by the patch, checked (its fit, size preset,
// quantity, fill finish, `when` conditions, stocks, parts, mounts and decals)
// and committed with a rebuild. Fails NotFound for an unknown item or host,
// Invalid with the failing check's sentence, DesignClosed, or the rebuild's
// failure.
EditResult<> edit_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id,
                       const ItemPatch& patch);

// The commit of a checked item body and host at `place`, the session's lock
// held: the item's build failure forgotten when its parameters change, the
// body put in place (decal ids kept where a decal is unchanged) and fitted to
// `fits_in`, a given placing spread to every item of its order, then the
// frame's rebuild and commit.
EditResult<> commit_item_edit(const std::shared_ptr<DesignSession>& session, std::size_t place,
                              design::JobItem body, std::optional<std::string> fits_in, bool placing_given);

// A copy of the item, with fresh ids, appended to the cut list and fitted to
// the same host; its build failure, if any, copied to the copy. Answers the copy's id.
EditResult<std::string> duplicate_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id);

// The item taken off the cut list: items fitted to it fitted to nothing,
// its hand placements dropped and later items' pieces renamed.
EditResult<> remove_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id);

// The item moved to place `index`, the layout's pieces renamed. An
// index equal to the item's place changes nothing (no rebuild, no revision).
// Invalid "index {i} is outside the cut list of {n} items".
EditResult<> move_design_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id,
                              std::int32_t index);

// The item place of every hand placement's piece id mapped through
// `renumber`, which answers none for a place that is gone: a placement of a
// gone place is dropped. A piece id that does not read is carried over
// unchanged.
void renumber_layout_pieces(DesignState& state,
                            const std::function<std::optional<std::size_t>(std::size_t)>& renumber);

}  // namespace kolvo::server
