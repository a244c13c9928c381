// The two steps of building an item's parts that its settings decide: decal
// template fields filled from readouts and settings, and back faces kept only
// on boards worked on both sides.
#pragma once

#include <vector>

#include "base/result.h"
#include "document/decal.h"
#include "mark_base/settings.h"
#include "part/cut_list_entry.h"
#include "product/product.h"

namespace kolvo::product {

// Double-brace fields filled from the product's readouts (label, value), then
// single-brace settings keys; an unchanged text is copied as is. Readouts are
// asked only when a payload holds a double-brace field; their failure is the
// result.
Result<std::vector<document::Decal>> fill_decal_payloads(const std::vector<document::Decal>& decals, const Product& product,
                                                       const mark_base::Settings& settings);

// SHEET_SIDES (a number as its text; default "one"): exactly "two" keeps the
// parts as they are; otherwise every back-face record is dropped, quantities
// kept. Cannot fail.
std::vector<part::CutListEntry> apply_sheet_sides(std::vector<part::CutListEntry> parts, const mark_base::Settings& settings);

}  // namespace kolvo::product
