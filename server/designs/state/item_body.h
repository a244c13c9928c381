// Putting a new body in place of a stored item's: the id stays, each decal id
// stays while its decal is unchanged at its position, and the maker-QR text
// the item was added with goes once `MAKER_QR` changes.
#pragma once

#include <string>

#include <span>

#include <optional>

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
// A non-empty `given[k]` (the id a request sent with decal k, checked unique)
// is decal k's id whatever it held; a kept or fresh id equal to a given one
// is drawn again.
Status replace_item_body(StoredItem& item, design::JobItem body, std::span<const std::string> given = {});

// Decal k's id: `given[k]` when sent, else `kept` unless a given id takes it,
// else a fresh one.
Result<std::string> chosen_decal_id(std::span<const std::string> given, std::size_t k, std::optional<std::string> kept);

}  // namespace kolvo::server
