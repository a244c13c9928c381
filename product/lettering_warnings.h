// The product's engraved texts that its fonts cannot wholly draw: for every
// mark that letters a text (sign texts, text lines and blocks, fob and tile
// texts, ruled-line labels, the QR plate's lines, the sign marks' lines and
// the lines of a maker's mark: name, address, order and serial numbers), the
// letters its font has no glyph for, named with the text they are in; and the
// letters of the maker's name and address the guides' footers cannot print.
// Part of the product's warnings, so the item, the design's warnings and the
// job's README all say it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "definition/expr/eval_scope.h"
#include "mark_base/settings.h"
#include "part/cut_list_entry.h"

namespace kolvo::product {

class DefinedProduct;

// One sentence per text that loses letters, in part and mark order, each
// text said once however many faces carry it. A mark whose condition or
// arguments do not evaluate is passed over (its build says why); fails only
// when the built-in sign font does not open.
Result<std::vector<std::string>> lettering_warnings(const DefinedProduct& product, definition::EvalScope& scope,
                                                    const mark_base::Settings& settings);

// "{the maker's name (MAKER_NAME) | the maker's address (MAKER_URL) | the
// serial number (SERIAL_NO)} '{its widest line}' is left off: ..." when the
// product engraves the maker's mark with lettering, a name, address or serial
// was typed, and no built piece carries any of the mark's lettering (its
// lines found no room at the mark's least letter height); else none.
std::optional<std::string> maker_mark_left_off(const DefinedProduct& product, definition::EvalScope& scope,
                                               const mark_base::Settings& settings,
                                               const std::vector<part::CutListEntry>& pieces);

}  // namespace kolvo::product
