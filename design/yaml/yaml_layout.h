// The manual layout of a YAML design and the value trees of TOML documents
// (the items a component reference expands to).
#pragma once

#include <vector>

#include "base/result.h"
#include "document/design_document.h"
#include "definition/toml_value.h"

namespace kolvo::design::yaml {

// The placements of a `layout` list, in order (none when absent). The first
// problem ends the reading, no placement kept: "\"layout\" must be a YAML
// list", "a layout placement must be a YAML mapping", "a layout placement's
// board must not be negative", "rotationDeg must be a multiple of 90, got
// {r}", or a piece placed twice.
Result<std::vector<document::PiecePose>> read_manual_layout(const document::ValueTree* layout);

// string, integer, float, boolean as such; a datetime as its text; arrays and
// tables in order.
document::ValueTree doc_value_from_toml(const definition::TomlValue& value);

}  // namespace kolvo::design::yaml
