// How the repair of an opened design compares two saved values and writes one
// into its messages. Values are settings values: a number, a text or a list
// (lists may nest).
#pragma once

#include <string>

#include "document/design_document.h"

namespace kolvo::design::repair {

// True when the two differ: another kind (the number 3 and the text "3"
// differ), numbers unequal as floats (0 equals -0, NaN differs from itself),
// texts unequal byte for byte, lists of other lengths or with a differing pair.
bool value_tree_ne(const document::ParamValue& a, const document::ParamValue& b);

// A finite whole number below 1e15 in magnitude without a point ("3", "-12"),
// any other number by format_plain_number ("2.5", "1.0E15", "NaN"), a text as
// it is, a list as "[a, b, c]" of its elements' texts.
std::string param_value_text(const document::ParamValue& value);

}  // namespace kolvo::design::repair
