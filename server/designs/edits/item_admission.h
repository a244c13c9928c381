// Admitting a new cut-list item: checked (stocks, stock roles, its build, its
// mounts and decals) before it joins the end of the cut list with fresh ids
// and the design rebuilds.
//
// Locks: add_item_and_rebuild takes the session's lock for the checks, commit,
// rebuild start and publication; the locked form does the same for a caller
// already holding it (a multi-step operation that must not interleave with
// another edit). The checks take no lock.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "design/session_design.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// The item's stock, then each role's stock (in role-name order), must be the
// design's: else Invalid "no stock {id}". Each role must be its product's:
// else Invalid "{product} has no stock role {role}". Then the product's parts
// are built on the item's stock (the default's parameters when it names none)
// with the item's values over them; a failure is Invalid with the build's
// message. Answers the item's stock parameters.
EditResult<mark_base::Settings> check_item_against_design(const DesignState& state, const design::JobItem& item);

// With mounts or decals, the item's one-item job (without its decals) is built
// on these parameters: a failure is Invalid with the build's message (a mount
// that cannot be cut). Each decal must name a built part: else Invalid
// "a decal targets part '{part}', which a {product} with these parameters doesn't have".
// Template fields are filled from the product's readouts and the item's
// settings and the decals placed on the built parts; a failure of either is
// Invalid with its message. The item itself never changes.
EditResult<> check_item_decals(const design::JobItem& item, const mark_base::Settings& stock_params);

// A fresh version-4 id, one fresh id per decal in decal order, no maker-QR
// text, the body as given. Fails only when the random source cannot be read.
Result<StoredItem> new_design_item(design::JobItem item, std::span<const std::string> given_decal_ids = {});

// Both checks above, then the record appended to the cut list, the design
// rebuilt and published (no new revision while a rebuild hold lives). Answers
// the new item's id. A failed check changes nothing; a failed rebuild leaves
// cut list and revision as they were; DesignClosed once the design closed.
EditResult<std::string> add_item_and_rebuild(const std::shared_ptr<DesignSession>& session, design::JobItem item);

// The caller holds the session's lock.
// `given_decal_ids` as new_design_item takes them.
EditResult<std::string> add_item_and_rebuild_locked(const std::shared_ptr<DesignSession>& session,
                                                    design::JobItem item,
                                                    std::span<const std::string> given_decal_ids = {});

}  // namespace kolvo::server
