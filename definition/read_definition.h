// Reading the top-level table of one product text into a Definition.
#pragma once

#include "definition/definition.h"
#include "definition/read_error.h"

namespace kolvo::definition {

// The Definition of a parsed product text's root table, every key optional and
// checked for form only; or the first fault in table order, with its key path
// (outermost key first). Nothing partial is returned.
Read<Definition> read_definition(const TomlValue& root);

}  // namespace kolvo::definition
