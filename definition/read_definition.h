// Reading the top-level table of one product text into a Definition.
#pragma once

#include "definition/definition.h"
#include "definition/read_error.h"

namespace kolvo::definition {

// Every key optional and checked for form only; else the first fault in table
// order, with its key path (outermost first). Nothing partial.
Read<Definition> read_definition(const TomlValue& root);

}  // namespace kolvo::definition
