// What the guides ask of an item's placed copies before they draw it. New
// lists every time; no input is changed. Millimetres.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "assembly/name_sets.h"
#include "base/result.h"
#include "mark_base/settings.h"
#include "part/placed_part.h"
#include "product/product.h"

namespace kolvo::assembly {

// The copies of the item's assembled view (assembly_model_for_view),
// turned_upside_down for a product built upside down. None for fewer than two
// pieces or no fold; the product's and the model's failures unchanged.
Result<std::optional<std::vector<part::PlacedPart>>> guide_view_parts(const product::Product& product,
                                                                         const mark_base::Settings& settings);

// Every copy turned by −π about the y axis through the middle of the list's
// bounds: the item as it stands when built upside down.
std::vector<part::PlacedPart> turned_upside_down(std::span<const part::PlacedPart> parts);

// Each part's identical copies' frames handed out so copy 0 stands left-most
// (world x, then world y, within 1e-6 mm), copy 1 next, and so on; names stay.
// A part whose copies differ in any field keeps them as they were. The
// pieces are shared, never copied.
std::vector<part::PlacedPart> order_copies_by_position(std::span<const part::PlacedPart> parts);

// `moving` set on the floor of `reference`, its middle over the reference's
// and then slid along the (1, 1) diagonal until its least corner lies on the
// line x + y = gap + half the reference's height.
std::vector<part::PlacedPart> place_beside(std::span<const part::PlacedPart> moving,
                                              std::span<const part::PlacedPart> reference, double gap);

// "{product id}: no assembled view".
Error no_assembled_view(const product::Product& product);

NameSet placed_part_names(std::span<const part::PlacedPart> parts);

}  // namespace kolvo::assembly
