// Putting a new body in place of a stored item's: the id stays, each decal id
// stays while its decal is unchanged at its position, and the maker-QR text
// the item was added with goes once `MAKER_QR` changes.
#pragma once

#include "base/result.h"
#include "document/design_document.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"

namespace kolvo::server {

// Same keys (byte for byte) with equal values: numbers as floats (a NaN
// equals nothing, 0 equals -0), texts by bytes, lists element by element; a
// number never equals a text.
bool params_equal(const mark_base::Settings& a, const mark_base::Settings& b);

// Replaces the item's body. Position k keeps its old decal id when the old
// body had a decal and an id at k and the new decal k equals the old in every
// field; every other decal gets a fresh random version-4 UUID. The maker-QR
// text is cleared when `MAKER_QR` was added, removed or changed. Fails, with
// the item untouched, only when the system's random source cannot be read.
Status replace_item_body(StoredItem& item, design::JobItem body);

}  // namespace kolvo::server
