// The two text forms of a value tree. The debug form names every kind and
// quotes texts, so distinct trees never print alike (YAML readers key a
// collection standing as a mapping key by it); the display text is plain.
#pragma once

#include <string>

#include "document/design_document.h"

namespace kolvo::document {

// Kind name and payload in parentheses, recursively: Map({"a": Integer(1)}),
// List([Real(2.0), Text("x\n")]), Boolean(true), Null. Reals by the message
// form of base/float_text.h (exponent below 1e-4 and from 1e16 on; NaN, inf);
// texts and keys in double quotes with backslash escapes.
std::string debug_form(const ValueTree& value);

// {a=[1, x], b=null}: keys and texts unchanged and unquoted, reals by
// format_plain_number, integers as their digits, true/false, null.
std::string to_text(const ValueTree& value);

}  // namespace kolvo::document
