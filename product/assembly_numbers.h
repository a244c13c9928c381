// Which number each numbered part of an item carries, for the views and
// guides that show where a number goes, and whether the item is assembled
// upside down. Both answer a plain value: a failure on the way gives the
// answer of "nothing known" (false, the empty map), never a guess.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "mark_base/settings.h"
#include "product/item_pieces.h"

namespace kolvo::product {

class DefinedProduct;

// The definition's `built_upside_down` condition in the item's scope; false
// without one, and for a scope error, an evaluation error or a value that is
// no truth value.
bool built_upside_down(const DefinedProduct& product, const mark_base::Settings& settings);

// Label text to number: a part's name for a label of all its copies, the
// name, "_" and the copy index for one copy. Where two labels name the same
// part copy the first one counts, as it is the one engraved on the piece.
// Empty without `numbered` and when any step fails (the cut list, the mates,
// the sub-assembly plan, the labels).
std::map<std::string, std::int32_t> assembly_number_map(const DefinedProduct& product, const mark_base::Settings& settings,
                                                        const CutPieceSteps& steps);

}  // namespace kolvo::product
