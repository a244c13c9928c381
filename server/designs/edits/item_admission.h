// Admitting a new cut-list item to the open design: its stocks must exist,
// its stock roles must be its product's, it must build on its stock, and its
// mounts and decals must land on parts it really has. Only then does it join
// the end of the cut list, with fresh ids, and the design rebuild.
//
// Locks: add_item_and_rebuild takes the session's lock for the checks, the
// commit, the rebuild start and the publication; the locked form runs the
// same steps for a caller that already holds it (an operation of several
// steps that must not interleave with another edit). The checks take no lock.
#pragma once

#include <memory>
#include <string>

#include "design/session_design.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// The item's stock and then each stock role's stock (in role-name order)
// must be the design's: else Invalid "no stock {id}". Each role must be one
// its product declares: else Invalid "{product} has no stock role {role}".
// Then the product's parts are built on the item's stock (the default
// stock's parameters when it names none) with the item's own values over
// them; a failure is Invalid with the build's message. Answers the item's
// stock parameters as a map.
EditResult<mark_base::Settings> check_item_against_design(const DesignState& state, const design::JobItem& item);

// With mounts or decals, the one-item job of the item (in the job, without
// its decals) is built on these stock parameters: its failure is Invalid
// with the build's message (a mount that cannot be cut among them). Each
// decal must name a part the job built: else Invalid "a decal targets part
// '{part}', which a {product} with these parameters doesn't have". The decals'
// template fields are filled from the product's readouts and the item's
// settings, and the filled decals placed on the built parts; a failure of
// either is Invalid with its message. The item itself is never changed.
EditResult<> check_item_decals(const design::JobItem& item, const mark_base::Settings& stock_params);

// The stored record of a new item: a fresh version-4 id, one fresh id per
// decal in decal order, no maker-QR text, the body as given. Fails only when
// the system's random source cannot be read.
Result<StoredItem> new_design_item(design::JobItem item);

// Checks the item (both checks above), makes its record, appends it to the
// cut list and rebuilds the design, then publishes (no new revision while a
// rebuild hold lives). Answers the new item's id. A failed check changes
// nothing; a failed rebuild leaves the cut list and the revision as they
// were; DesignClosed once the design has closed.
EditResult<std::string> add_item_and_rebuild(const std::shared_ptr<DesignSession>& session, design::JobItem item);

// The same with the session's lock already held by the caller.
EditResult<std::string> add_item_and_rebuild_locked(const std::shared_ptr<DesignSession>& session,
                                                    design::JobItem item);

}  // namespace kolvo::server
