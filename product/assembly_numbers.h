// Which number each numbered part of an item carries, and whether the item is
// assembled upside down. A failure on the way answers "nothing known" (false,
// the empty map), never a guess.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "mark_base/settings.h"
#include "product/item_pieces.h"

namespace kolvo::product {

class DefinedProduct;

// The definition's `built_upside_down` in the item's scope; false without one
// and on any error or non-truth value.
bool built_upside_down(const DefinedProduct& product, const mark_base::Settings& settings);

// Label text to number: a part's name labels all its copies, name "_" index
// one copy. Of two labels on one copy the first counts (it is the one
// engraved). Empty without `numbered` or when any step fails.
std::map<std::string, std::int32_t> assembly_number_map(const DefinedProduct& product, const mark_base::Settings& settings,
                                                        const CutPieceSteps& steps);

}  // namespace kolvo::product
