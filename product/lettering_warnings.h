// The product's engraved texts that its fonts cannot wholly draw: for every
// mark that letters a text (sign texts, text lines and blocks, fob and tile
// texts, ruled-line labels, the QR plate's lines, the sign marks' lines and
// the lines of a maker's mark: name, address, order and serial numbers), the
// letters its font has no glyph for, named with the text they are in; and the
// letters of the maker's name and address the guides' footers cannot print.
// Part of the product's warnings, so the item, the design's warnings and the
// job's README all say it.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "mark_base/settings.h"

namespace kolvo::product {

class DefinedProduct;

// One sentence per text that loses letters, in part and mark order, each
// text said once however many faces carry it. A mark whose condition or
// arguments do not evaluate is passed over (its build says why); fails only
// when the built-in sign font does not open.
Result<std::vector<std::string>> lettering_warnings(const DefinedProduct& product, definition::EvalScope& scope,
                                                    const mark_base::Settings& settings);

}  // namespace kolvo::product
